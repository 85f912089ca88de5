// Prices, unit strengths, text tables, points, ranking places and alliance
// counts, all derived from the levels of currentPlayer.
#pragma once

#include <cstdint>

#include "state/GameState.h"

namespace korvalis {

void recomputeCostTable();

// Copies the constant display texts (unit and research names, research and
// building descriptions) into their fields. Part of every recompute; callers
// that only need a name may call it on its own.
void fillTextTables();

// Price of one unit for a base price at CheapProduction level x:
// (50 × base + 50 + x) / (50 + x) − 1, which is 50 × base / (50 + x) rounded down.
int32_t cheaperUnitPrice(int32_t base, int32_t x);

// Score of one set of building levels: the sum of L × (L + 10) / 10.
int32_t buildingPoints(const int32_t (&levels)[BuildingCount]);

}  // namespace korvalis
