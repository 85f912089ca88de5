#pragma once

#include "state/GameState.h"
#include "state/World.h"

namespace korvalis {

// Runs one game from its first (or resumed) year to its end.
void runGame(World& w);

// Watchers of a running game for programs that drive it (the benchmark, the
// robustness tests); the game itself installs none. beforeYear is asked at
// the start of every year, before the year counter moves: true ends runGame
// there. afterTurn follows every turn and its victory test.
struct CycleObserver {
    bool (*beforeYear)(World&) = nullptr;
    void (*afterTurn)(World&) = nullptr;
};
void setCycleObserver(World& w, const CycleObserver& observer);

enum class VictoryKind { None, Ruler, Alliance };

struct Victory {
    VictoryKind kind = VictoryKind::None;
    int winner = -1;    // the ruler of every planet (VictoryKind::Ruler)
    int alliance = -1;  // the alliance of every participant (VictoryKind::Alliance)
};

// Whether the game held in g is won: by one ruler over every planet (never in
// a mission), or else by one alliance holding every participant.
Victory victoryOf(const GameState& g);

// After an alliance victory the players may dissolve every alliance and play on.
void dissolveAlliances(GameState& g);

// The victory test after a turn; sets endFlag and currentPlayer when the game
// is over.
void checkVictory(World& w, int& endFlag);

}  // namespace korvalis
