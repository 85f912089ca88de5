#include "actions/Units.h"

#include <algorithm>

#include "actions/PurchaseScreen.h"
#include "actions/UnitRules.h"
#include "state/Amounts.h"
#include "state/GameState.h"
#include "state/Random.h"

namespace korvalis {

// Entry c is unlocked once the level is above 4c + 3, i.e. level / 4 entries.
int unlockedByLevel(int32_t level, int entries) {
    if (level < 4 || entries < 1) return 0;
    return level / 4 < entries ? level / 4 : entries;
}

int offeredUnitKinds(int32_t level) { return unlockedByLevel(level, UnitKindCount); }

int32_t passDifficulty(int32_t difficulty) { return difficulty > HighestDifficulty ? HighestDifficulty : difficulty; }

int32_t plannedUnitPurchases(World& w, int32_t difficulty) {
    const int64_t draw = randomBelow(w.random, 10);
    return clampToInt32((draw + passDifficulty(difficulty)) * 5);
}

int64_t lastUnitPurchasePass(int32_t plannedPasses, int32_t population) {
    if (population < UnitPurchasePopulation) return 1;
    return std::max<int64_t>(1, int64_t{plannedPasses} + 1);
}

int computerUnitPurchaseChoice(World& w, int itemCount, int32_t pass, int32_t plannedPasses, int32_t population) {
    int pick = randomBelow(w.random, itemCount - 1) + 1;  // a listed kind, never "zurück"
    if (pass >= lastUnitPurchasePass(plannedPasses, population)) pick = itemCount;
    return pick;
}

int64_t lastUnitDevelopmentPass(int32_t difficulty) {
    return std::max<int64_t>(1, 5 * int64_t{passDifficulty(difficulty)} + 1);
}

int computerUnitDevelopmentChoice(World& w, int itemCount, int32_t pass, int32_t difficulty) {
    int pick = randomBelow(w.random, itemCount - 1) + 1;
    if (pass >= lastUnitDevelopmentPass(difficulty)) pick = itemCount;
    return pick;
}

void buyUnits(World& w) { runPurchaseScreen(w, shops[UnitShop]); }

void developUnits(World& w) { runPurchaseScreen(w, shops[DevelopmentShop]); }

}  // namespace korvalis
