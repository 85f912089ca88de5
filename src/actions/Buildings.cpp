#include "actions/Buildings.h"

#include "actions/BuildingRules.h"
#include "actions/PurchaseScreen.h"
#include "state/Amounts.h"
#include "state/GameState.h"
#include "state/Random.h"

namespace korvalis {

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

void buyBuildings(World& w) { runPurchaseScreen(w, shops[BuildingShop]); }

}  // namespace korvalis
