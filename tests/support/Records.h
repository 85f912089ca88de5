// Records as the program has them at known moments, for tests that check or
// damage a record.
#pragma once

#include <string>

#include "flow/Settings.h"
#include "state/CostTable.h"
#include "state/GameState.h"

namespace korvalis::test {

// The first human's first turn: the defaults, the game start of one human and
// five computers, names, the year 2200.
inline GameState startedGame() {
    game = GameState{};
    session = Session{};
    resetDefaults();
    game.frameStyle = FrameLines;
    setupParticipants();
    for (int p = 0; p < 6; ++p) {
        copyText(game.playerName[p], ("Spieler " + std::to_string(p)).c_str());
        copyText(game.planetName[p], "Heim");
    }
    game.year = FirstYear;
    game.currentPlayer = 0;
    recomputeCostTable();
    return game;
}

// Places 1..n in row order for the record's participants, as every turn's
// standings leave them: a record made up by hand needs them before it loads.
inline void placeInRowOrder(GameState& g) {
    const int n = g.humanCount + g.cpuCount;
    for (int p = 0; p < n && p < MaxParticipants; ++p) g.rankPlace[p] = p + 1;
}

}  // namespace korvalis::test
