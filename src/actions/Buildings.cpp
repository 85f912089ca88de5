#include "actions/Buildings.h"

#include "actions/BuildingRules.h"
#include "actions/PurchaseScreen.h"
#include "state/Amounts.h"
#include "state/GameState.h"
#include "state/Random.h"

namespace korvalis {

bool isAtBuildingCap(int b, int32_t level) {
    if (b < 0 || b >= BuildingCount) return true;
    int32_t cap = buildingRows[b].cap;
    return cap != NoCap && level >= cap;
}

bool minesOnlyYear(int32_t year, int32_t difficulty) {
    if (year < 2210) return true;
    // A damaged record may hold a difficulty of 0 or below; then there is no
    // year rhythm to keep and the random pick stands. 64 bits keep the
    // quotient and the remainder clear of overflow for any stored value.
    if (difficulty == 0) return false;
    int64_t q = (static_cast<int64_t>(difficulty) + 100) / difficulty;
    if (q == 0) return false;
    return year % q == 0;
}

int32_t plannedBuildingPasses(World& w, int32_t year, int32_t startResources, int32_t difficulty) {
    // A draw is 0..32767, so a range beyond that gives the draw itself; below 1
    // the draw is made and counts as 0.
    int64_t range = 2 * static_cast<int64_t>(difficulty);
    int32_t passes = randomBelow(w.random, static_cast<int>(range > 32768 ? 32768 : range)) + 2;
    // In the very first year everyone builds up from the same start, so the
    // number of attempts follows the starting stock instead.
    if (year == FirstYear) passes = clampToInt32((static_cast<int64_t>(startResources) + 1000) / 1000 + difficulty);
    return passes;
}

int computerBuildingChoice(World& w, int itemCount, int32_t population, int32_t year, int32_t difficulty, int32_t pass,
                           int32_t plannedPasses) {
    int pick = randomBelow(w.random, itemCount - 1) + 1;  // any listed building, never "zurück"
    // Without 1000 inhabitants a colony station would only eat the population.
    if (pick == ColonyStation + 1 && population < 1000) pick = 13 - randomBelow(w.random, 12) - 1;
    if (minesOnlyYear(year, difficulty)) pick = randomBelow(w.random, 3) + 2;  // StonePit, Sawmill or MetalWorks
    if (pass > plannedPasses) pick = itemCount;
    return pick;
}

void buyBuildings(World& w) { runPurchaseScreen(w, shops[BuildingShop]); }

}  // namespace korvalis
