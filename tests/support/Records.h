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

}  // namespace korvalis::test
