// Records as the program has them at known moments, for tests that check or
// damage a record.
#pragma once

#include <memory>
#include <string>

#include "console/Console.h"
#include "flow/Settings.h"
#include "state/CostTable.h"
#include "state/GameState.h"
#include "state/World.h"

namespace korvalis::test {

// A world of its own, on a console without a backend, for tests that need
// no fixture.
struct OwnWorld {
    std::unique_ptr<World> world = std::make_unique<World>();
    Console console;
    World& w = *world;
    OwnWorld() { w.console = &console; }
};

// The first human's first turn: the defaults, the game start of one human and
// five computers, names, the year 2200.
inline GameState startedGame(World& w) {
    w.game = GameState{};
    w.session = Session{};
    resetDefaults(w);
    w.game.frameStyle = FrameLines;
    setupParticipants(w);
    for (int p = 0; p < 6; ++p) {
        copyText(w.game.playerName[p], ("Spieler " + std::to_string(p)).c_str());
        copyText(w.game.planetName[p], "Heim");
    }
    w.game.year = FirstYear;
    w.game.currentPlayer = 0;
    recomputeCostTable(w);
    return w.game;
}

// The same in a world of its own.
inline GameState startedGame() {
    const auto world = std::make_unique<World>();
    Console console;
    world->console = &console;
    return startedGame(*world);
}

// Places 1..n in row order for the record's participants, as every turn's
// standings leave them: a record made up by hand needs them before it loads.
inline void placeInRowOrder(GameState& g) {
    const int n = g.humanCount + g.cpuCount;
    for (int p = 0; p < n && p < MaxParticipants; ++p) g.rankPlace[p] = p + 1;
}

// An extermination of participant 1 by participant 0 with `shuttles` small
// shuttles: the defender's points come from MainHouse `mainHouse`, MorePower 5
// and a Rocket developed to 3; the defender is human.
inline void exterminationDefender(World& w, int32_t shuttles, int32_t mainHouse) {
    w.game.unitCount[0][SmallShuttle] = shuttles;
    w.game.buildingLevel[1][MainHouse] = mainHouse;
    w.game.researchLevel[1][MorePower] = 5;
    w.game.unitDevLevel[1][Rocket] = 3;
    w.game.unitDevLevelWork[1][Rocket] = 3;
    w.game.control[1] = Human;
}

}  // namespace korvalis::test
