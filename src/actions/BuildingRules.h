// The rules of the buildings screen, apart from the screen: which buildings a
// MainHouse level lists, where each building stops, whether a price can be
// paid, and how a computer participant picks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "state/Cp850.h"
#include "state/GameState.h"
#include "state/Random.h"
#include "state/World.h"

namespace korvalis {

// A cap of 0 means the building can be raised for ever.
constexpr int32_t NoCap = 0;
// The first five buildings are listed whatever the MainHouse level.
constexpr int32_t AlwaysListed = -1;

struct BuildingRow {
    const char* name;     // menu text, code page 850
    int32_t listedAbove;  // listed once the MainHouse level is above this
    int32_t cap;          // purchases refused from this level on
};

// Legend: name, MainHouse level it needs to be exceeded, level cap.
// A building's item number in the menu is its index + 1.
inline constexpr std::array<BuildingRow, BuildingCount> buildingRows = {{
    {"Haupthaus"_cp, AlwaysListed, 40},
    {"Steingrube"_cp, AlwaysListed, NoCap},
    {"Sägewerk"_cp, AlwaysListed, NoCap},
    {"Metallwerk"_cp, AlwaysListed, NoCap},
    {"Abwehrschild"_cp, AlwaysListed, NoCap},
    {"Raumhafen"_cp, 4, 40},
    {"Technikcenter"_cp, 9, 20},
    {"Ausbildungslager"_cp, 14, 40},
    {"Kampfstation"_cp, 19, 16},
    {"Titan-Fabrik"_cp, 24, NoCap},
    {"Spionagecenter"_cp, 29, 40},
    {"Clon-Labor"_cp, 34, NoCap},
    {"Kolo-Station"_cp, 39, 20},
}};
static_assert(buildingRows.size() == BuildingCount);

// Number of buildings the menu lists for a MainHouse level (5..13). The
// thresholds only grow, so the listed buildings are always a leading run.
constexpr int listedBuildingCountByRows(int32_t mainHouseLevel) {
    int count = 0;
    while (count < BuildingCount &&
           (buildingRows[count].listedAbove == AlwaysListed || mainHouseLevel > buildingRows[count].listedAbove))
        ++count;
    return count;
}

// The same, looked up: a computer's building visit asks for it in every pass.
// Below -1 and above the last threshold the count no longer changes.
inline constexpr int32_t LastListingThreshold = buildingRows[BuildingCount - 1].listedAbove;
inline constexpr auto listedBuildingCounts = [] {
    std::array<uint8_t, LastListingThreshold + 3> counts{};
    for (int32_t level = -1; level <= LastListingThreshold + 1; ++level)
        counts[static_cast<std::size_t>(level + 1)] = static_cast<uint8_t>(listedBuildingCountByRows(level));
    return counts;
}();
constexpr int listedBuildingCount(int32_t mainHouseLevel) {
    const int32_t level = mainHouseLevel < -1                         ? -1
                          : mainHouseLevel > LastListingThreshold + 1 ? LastListingThreshold + 1
                                                                      : mainHouseLevel;
    return listedBuildingCounts[static_cast<std::size_t>(level + 1)];
}
static_assert(listedBuildingCount(INT32_MIN) == listedBuildingCountByRows(INT32_MIN));
static_assert(listedBuildingCount(INT32_MAX) == listedBuildingCountByRows(INT32_MAX));

// True when building b at this level may not be raised any further. An index
// outside the table counts as capped, so it can never be bought.
inline bool isAtBuildingCap(int b, int32_t level) {
    if (b < 0 || b >= BuildingCount) return true;
    const int32_t cap = buildingRows[static_cast<std::size_t>(b)].cap;
    return cap != NoCap && level >= cap;
}

// Years in which a computer participant raises only its three mines: all years
// before 2210, later every year divisible by (difficulty + 100) / difficulty.
namespace building_detail {
// For the difficulties the settings offer (1..100): the year rhythm
// (difficulty + 100) / difficulty, 2..101, and 2^32 / rhythm rounded up. With
// that factor the remainder of a year below 2^24 is two multiplications
// instead of a division: its error stays below one rhythm step, as the
// rhythm has at most 7 bits and the factor 32.
struct YearRhythm {
    uint32_t rhythm[101];
    uint32_t factor[101];
};
inline constexpr YearRhythm yearRhythms = [] {
    YearRhythm r{};
    for (uint32_t d = 1; d <= 100; ++d) {
        r.rhythm[d] = (d + 100) / d;
        r.factor[d] = UINT32_MAX / r.rhythm[d] + 1;
    }
    return r;
}();
}  // namespace building_detail

inline bool minesOnlyYear(int32_t year, int32_t difficulty) {
    if (year < 2210) return true;
    // Asked in every pass of a computer's visit to the shop.
    if (difficulty >= 1 && difficulty <= 100 && year < (1 << 24)) {
        const uint32_t rhythm = building_detail::yearRhythms.rhythm[difficulty];
        const uint32_t fraction = building_detail::yearRhythms.factor[difficulty] * static_cast<uint32_t>(year);
        return ((uint64_t{fraction} * rhythm) >> 32) == 0;
    }
    // A damaged record may hold a difficulty of 0 or below; then there is no
    // year rhythm to keep and the random pick stands. 64 bits keep the
    // quotient and the remainder clear of overflow for any stored value.
    if (difficulty == 0) return false;
    int64_t q = (static_cast<int64_t>(difficulty) + 100) / difficulty;
    if (q == 0) return false;
    return year % q == 0;
}

// Purchase attempts a computer participant plans for one visit. Makes exactly
// one draw, for humans too, before anything else of the screen.
int32_t plannedBuildingPasses(World& w, int32_t year, int32_t startResources, int32_t difficulty);

// A computer participant's menu choice in pass `pass` of a menu of itemCount
// items (the last one "zurück"). Draws the pick, the ColonyStation re-pick and
// the mine pick in that order, each only where the rule calls for it.
inline int computerBuildingChoice(Random& random, int itemCount, int32_t population, int32_t year, int32_t difficulty,
                                  int32_t pass, int32_t plannedPasses) {
    int pick = randomBelow(random, itemCount - 1) + 1;  // any listed building, never "zurück"
    // Without 1000 inhabitants a colony station would only eat the population.
    if (pick == ColonyStation + 1 && population < 1000) pick = 13 - randomBelow(random, 12) - 1;
    if (minesOnlyYear(year, difficulty)) pick = randomBelow(random, 3) + 2;  // StonePit, Sawmill or MetalWorks
    if (pass > plannedPasses) pick = itemCount;
    return pick;
}
inline int computerBuildingChoice(World& w, int itemCount, int32_t population, int32_t year, int32_t difficulty,
                                  int32_t pass, int32_t plannedPasses) {
    return computerBuildingChoice(w.random, itemCount, population, year, difficulty, pass, plannedPasses);
}

}  // namespace korvalis
