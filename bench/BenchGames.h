// What the benchmarks start from: a game of computers only, the defaults of
// a new game in place.
#pragma once

#include "state/GameState.h"
#include "state/World.h"

namespace korvalis {

inline void computersOnlyGame(World& w, int n) {
    w.game = GameState{};
    w.session = Session{};
    resetDefaults(w);
    w.game.humanCount = 0;
    w.game.cpuCount = n;
}

}  // namespace korvalis
