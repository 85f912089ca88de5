// The rules of the two unit screens, apart from the screens: which unit kinds
// a Spaceport or TrainingCamp level lists, and how a computer participant
// picks what to buy or develop.
#pragma once

#include <algorithm>
#include <cstdint>

#include "state/Random.h"
#include "state/World.h"

namespace korvalis {

// Below this many inhabitants a computer participant buys no more units.
constexpr int32_t UnitPurchasePopulation = 800;
// The highest difficulty the settings offer.
constexpr int32_t HighestDifficulty = 100;

// Entries a building level unlocks, one every four levels: entry i (from 0)
// once 4 × i + 3 is below the level, never more than `entries`. Serves the
// unit kinds of the Spaceport and TrainingCamp and the research topics.
inline int unlockedByLevel(int32_t level, int entries) {
    if (level < 4 || entries < 1) return 0;
    return level / 4 < entries ? level / 4 : entries;
}

// Unit kinds listed for a level of the building that gates the screen
// (Spaceport for buying, TrainingCamp for developing): 0..10, kinds 0, 1, ...
inline int offeredUnitKinds(int32_t level) { return unlockedByLevel(level, UnitKindCount); }

// The difficulty a computer's number of passes is worked out from. A damaged
// record may hold any number; beyond the highest setting a visit would run
// for billions of passes, so it counts as the highest setting there.
inline int32_t passDifficulty(int32_t difficulty) {
    return difficulty > HighestDifficulty ? HighestDifficulty : difficulty;
}

// Purchase passes a computer participant plans for one visit of "Einheiten
// kaufen": (draw % 10 + difficulty) × 5. Exactly one draw, made for humans too,
// before anything else of the screen.
int32_t plannedUnitPurchases(World& w, int32_t difficulty);

// A computer participant's choice in pass `pass` of the purchase menu of
// itemCount items (the last one "zurück"). One draw for a listed kind; the
// choice becomes itemCount (leave) once the pass is past plannedPasses or the
// population has fallen below UnitPurchasePopulation.
int computerUnitPurchaseChoice(World& w, int itemCount, int32_t pass, int32_t plannedPasses, int32_t population);

// A computer participant's choice in pass `pass` of the development menu. One
// draw for a listed kind; itemCount (leave) once the pass is past 5 × difficulty.
int computerUnitDevelopmentChoice(World& w, int itemCount, int32_t pass, int32_t difficulty);

// The two choices on a generator of their own: a computer's visit draws from
// a copy it keeps at hand and hands back as it leaves. Written out here, as a
// visit makes some fifty of them. The first pass (from 1) in which they leave
// for certain: every pass before it and that pass itself draw exactly once.
inline int64_t lastUnitPurchasePass(int32_t plannedPasses, int32_t population) {
    if (population < UnitPurchasePopulation) return 1;
    return std::max<int64_t>(1, int64_t{plannedPasses} + 1);
}
inline int computerUnitPurchaseChoice(Random& random, int itemCount, int32_t pass, int32_t plannedPasses,
                                      int32_t population) {
    int pick = randomBelow(random, itemCount - 1) + 1;  // a listed kind, never "zurück"
    // pass >= lastUnitPurchasePass(plannedPasses, population), spelt out.
    if (pass >= 1 && (population < UnitPurchasePopulation || pass > plannedPasses)) pick = itemCount;
    return pick;
}
inline int64_t lastUnitDevelopmentPass(int32_t difficulty) {
    return std::max<int64_t>(1, 5 * int64_t{passDifficulty(difficulty)} + 1);
}
inline int computerUnitDevelopmentChoice(Random& random, int itemCount, int32_t pass, int32_t difficulty) {
    int pick = randomBelow(random, itemCount - 1) + 1;
    if (pass >= lastUnitDevelopmentPass(difficulty)) pick = itemCount;
    return pick;
}

}  // namespace korvalis
