#pragma once

#include <cstdint>

#include "state/GameState.h"
#include "state/World.h"

namespace korvalis {

// Fills session.yearlyYield and session.populationEstimate for currentPlayer
// (one random draw).
void computeYearlyYield(World& w);
// Adds this year's production for currentPlayer and shows the report (human)
// or the progress line (computer), then the attack notice.
void runYearEnd(World& w);

// ---- the production rule, without generator or record ----

// What a planet's production depends on.
struct YieldInputs {
    int32_t population = 0;
    int32_t stonePit = 0;
    int32_t sawmill = 0;
    int32_t metalWorks = 0;
    int32_t titanFactory = 0;
    int32_t cloneLab = 0;
    int32_t metalResearch = 0;
};

struct Yield {
    uint32_t amount[ResourceCount];
    uint32_t populationEstimate;
};

// The population growth is cloneLab + 5 + a draw below this range, (P + 50) / 50.
int32_t populationGrowthRange(int32_t population);

// One year's production, given the growth draw (0 .. range − 1). Every amount
// lies within 0 .. 2,147,483,647.
Yield yieldFor(const YieldInputs& in, int32_t growthDraw);

}  // namespace korvalis
