/*
 * Backs the two unit screens. The World wrappers hand the shared generator w.random to the
 * Random-taking rules of UnitRules.h, and buying and developing both run the common purchase
 * screen, each over its own shop entry.
 */
#include "actions/Units.h"

#include <algorithm>

#include "actions/PurchaseScreen.h"
#include "actions/UnitRules.h"
#include "state/Amounts.h"
#include "state/GameState.h"
#include "state/Random.h"

namespace korvalis {

int32_t plannedUnitPurchases(World& w, int32_t difficulty) {
    const int64_t draw = randomBelow(w.random, 10);
    // The draw lies below 10, so difficulty 20 with draw 3 plans (3 + 20) × 5 = 115 passes.
    // clampToInt32 bounds the int64 product.
    return clampToInt32((draw + passDifficulty(difficulty)) * 5);
}

int computerUnitPurchaseChoice(World& w, int itemCount, int32_t pass, int32_t plannedPasses, int32_t population) {
    return computerUnitPurchaseChoice(w.random, itemCount, pass, plannedPasses, population);
}

int computerUnitDevelopmentChoice(World& w, int itemCount, int32_t pass, int32_t difficulty) {
    return computerUnitDevelopmentChoice(w.random, itemCount, pass, difficulty);
}

void buyUnits(World& w) { runPurchaseScreen(w, shops[UnitShop]); }

void developUnits(World& w) { runPurchaseScreen(w, shops[DevelopmentShop]); }

}  // namespace korvalis
