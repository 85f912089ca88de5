// Anna at the keyboard, participant 0, with two computers beside her, Bruno
// and Cleo: each on a planet of its own with a main house of level 3 and
// `stock` of every resource, in 2210 with the attack lock long over. Tests
// raise Anna's buildings as far as their screens need.
#pragma once

#include <cstdint>

#include "state/GameState.h"
#include "state/World.h"

namespace korvalis::test {

inline void annaBrunoCleo(World& w, uint32_t stock) {
    GameState& g = w.game;
    g.humanCount = 1;
    g.cpuCount = 2;
    const char* names[] = {"Anna", "Bruno", "Cleo"};
    for (int p = 0; p < 3; ++p) {
        g.control[p] = p == 0 ? Human : Computer;
        copyText(g.playerName[p], names[p]);
        copyText(g.planetName[p], p == 0 ? "Erde" : "Mars");
        g.ruler[p] = p;
        g.alliance[p] = -1;
        g.rankPlace[p] = p + 1;
        g.planetCount[p] = 1;
        g.buildingLevel[p][MainHouse] = 3;
        for (int r = 0; r < ResourceCount; ++r) g.resources[p][r] = stock;
    }
    g.unitCount[0][0] = 12;
    g.year = 2210;
    g.attackLockYear = 2200;
    g.currentPlayer = 0;
}

}  // namespace korvalis::test
