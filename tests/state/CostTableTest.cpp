/*
 * Checks the tables that recomputeCostTable writes into the record for the participant whose turn
 * it is: building, unit, development and research prices, unit strengths, texts, points, ranking
 * places and alliance counts. Each test starts from freshGame, sets levels for participant 2 or
 * another, runs a recompute and compares the record against worked numbers or a slow reference
 * such as literalPlaces. Several tests drive the kept-table path. There, levels are changed and
 * announced through levelsChanged, alliancesChanged or recordChanged, and the result must equal a
 * recompute from scratch after forgetKeptCostTables. costTableOf and unitStatsOf must agree with a
 * recompute while leaving the record untouched, and a debug build must abort when a change goes
 * unannounced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

#include "state/Changes.h"
#include "state/CostTable.h"
#include "state/Cp850.h"
#include "state/GameState.h"
#include "support/Records.h"

namespace korvalis {
namespace {

using Row = std::array<int32_t, ResourceCount>;

// Copies a raw record row into a std::array so EXPECT_EQ compares a whole row at once and prints
// it on failure. The five listed elements match the five resource columns of every expected row
// below.
Row rowOf(const int32_t (&r)[ResourceCount]) { return {r[0], r[1], r[2], r[3], r[4]}; }

// A fresh record with six participants in play; participant 2 is the one priced.
void freshGame(World& w, int current = 2) {
    // Both structs are cleared before resetDefaults, so defaults land on an empty record, and
    // nothing from an earlier loop pass over the same World survives.
    w.game = GameState{};
    w.session = Session{};
    resetDefaults(w);
    // One human plus five computer participants makes six in play, indices 0 to 5. Ranking and
    // alliance counting read only that many rows.
    w.game.humanCount = 1;
    w.game.cpuCount = 5;
    // recomputeCostTable prices the participant whose turn it is, so the default of 2 matches the
    // [2] rows most tests fill.
    w.game.currentPlayer = current;
}

// ---- building prices -------------------------------------------------------

struct BuildingCase {
    int building;
    int level;
    Row cost;  // Population, Stone, Wood, Metal, Titan
};

// Lets gtest name a failing parameter by building and level instead of dumping its bytes.
void PrintTo(const BuildingCase& c, std::ostream* os) { *os << "building " << c.building << " at level " << c.level; }

class BuildingPrice : public ::testing::TestWithParam<BuildingCase> {};

TEST_P(BuildingPrice, FollowsTheLevelBeforeThePurchase) {
    test::OwnWorld own;
    World& w = own.w;
    const BuildingCase& c = GetParam();
    freshGame(w);
    // Every other building stands at another level, so a row reading the wrong
    // building's level shows.
    for (int b = 0; b < BuildingCount; ++b) w.game.buildingLevel[2][b] = 7;
    w.game.buildingLevel[2][c.building] = c.level;
    recomputeCostTable(w);
    // Only the tested building's row is compared; all others stand at 7, so a mix-up between
    // buildings changes this row.
    EXPECT_EQ(rowOf(w.game.buildingCost[c.building]), c.cost);
}

// For MainHouse the columns follow stone 70l + 100, wood 50l + 50 and metal l*l + 20. Level 10
// gives 800, 550 and 120, level 40 gives 2900, 2050 and 1620, and level 100 gives 7100, 5050 and
// 10020.
const BuildingCase buildingCases[] = {
    // level 0: the constant terms
    {MainHouse, 0, {0, 100, 50, 20, 0}},
    {StonePit, 0, {0, 50, 40, 30, 0}},
    {Sawmill, 0, {0, 50, 60, 50, 0}},
    {MetalWorks, 0, {0, 50, 50, 50, 0}},
    {DefenceShield, 0, {0, 50, 20, 10, 0}},
    {Spaceport, 0, {0, 20, 5, 50, 0}},
    {TechCenter, 0, {0, 100, 150, 50, 0}},
    {TrainingCamp, 0, {0, 5, 50, 50, 0}},
    {BattleStation, 0, {0, 100, 50, 100, 0}},
    {TitanFactory, 0, {0, 100, 100, 100, 0}},
    {SpyCenter, 0, {5, 1000, 100, 100, 0}},
    {CloneLab, 0, {0, 100, 100, 100, 100}},
    {ColonyStation, 0, {200, 3000, 1000, 1500, 1000}},
    // level 1
    {MainHouse, 1, {0, 170, 100, 21, 0}},
    {StonePit, 1, {0, 70, 55, 40, 0}},
    {Sawmill, 1, {0, 65, 80, 65, 0}},
    {MetalWorks, 1, {0, 60, 60, 80, 0}},
    {DefenceShield, 1, {0, 70, 30, 15, 0}},
    {Spaceport, 1, {0, 25, 45, 170, 0}},
    {TechCenter, 1, {0, 120, 200, 70, 0}},
    {TrainingCamp, 1, {0, 10, 80, 150, 0}},
    {BattleStation, 1, {0, 150, 80, 200, 0}},
    {TitanFactory, 1, {0, 130, 130, 130, 0}},
    {SpyCenter, 1, {5, 1100, 150, 150, 0}},
    {CloneLab, 1, {0, 130, 200, 130, 150}},
    {ColonyStation, 1, {250, 3500, 1100, 1700, 1050}},
    // level 10
    {MainHouse, 10, {0, 800, 550, 120, 0}},
    {StonePit, 10, {0, 250, 190, 130, 0}},
    {Sawmill, 10, {0, 200, 260, 200, 0}},
    {MetalWorks, 10, {0, 150, 150, 350, 0}},
    {DefenceShield, 10, {0, 250, 120, 60, 0}},
    {Spaceport, 10, {0, 70, 405, 1250, 0}},
    {TechCenter, 10, {0, 300, 650, 250, 0}},
    {TrainingCamp, 10, {0, 55, 350, 1050, 0}},
    {BattleStation, 10, {0, 600, 350, 1100, 0}},
    {TitanFactory, 10, {0, 400, 400, 400, 0}},
    {SpyCenter, 10, {5, 2000, 600, 600, 0}},
    {CloneLab, 10, {0, 400, 1100, 400, 600}},
    {ColonyStation, 10, {700, 8000, 2000, 3500, 1500}},
    // at and beyond the purchase caps the formulas go on
    {ColonyStation, 2, {300, 4000, 1200, 1900, 1100}},
    {ColonyStation, 20, {1200, 13000, 3000, 5500, 2000}},
    {MainHouse, 40, {0, 2900, 2050, 1620, 0}},
    {MainHouse, 100, {0, 7100, 5050, 10020, 0}},
};
INSTANTIATE_TEST_SUITE_P(Levels, BuildingPrice, ::testing::ValuesIn(buildingCases));

// ---- unit prices -----------------------------------------------------------

struct UnitCase {
    // CheapProduction research level of participant 2, the x passed to cheaperUnitPrice.
    int cheapProduction;
    int unit;
    Row cost;
};

void PrintTo(const UnitCase& c, std::ostream* os) {
    *os << "unit " << c.unit << " at CheapProduction " << c.cheapProduction;
}

class UnitPrice : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnitPrice, FallsWithCheapProductionExceptPopulation) {
    test::OwnWorld own;
    World& w = own.w;
    const UnitCase& c = GetParam();
    freshGame(w);
    w.game.researchLevel[2][CheapProduction] = c.cheapProduction;
    w.game.cheaperUnitsLevel[2] = 999;  // a stale copy; the recompute refreshes it
    recomputeCostTable(w);
    // The recompute stores the CheapProduction level it used in cheaperUnitsLevel, so the stale
    // 999 must be replaced by the case's level.
    EXPECT_EQ(w.game.cheaperUnitsLevel[2], c.cheapProduction);
    // Population, the first column, keeps its base value at every level. The other four go through
    // cheaperUnitPrice: SmallShuttle wood at level 10 is 50 * 50 / 60 = 41.
    EXPECT_EQ(rowOf(w.game.unitCost[c.unit]), c.cost);
}

// At 50 the factor is 50/100, so Rocket wood 28 becomes 14. At 150 it is 50/200, so Battleship
// stone 150 becomes 37.5, stored as 37.
const UnitCase unitCases[] = {
    // CheapProduction 0: the base prices
    {0, SmallShuttle, {1, 0, 50, 100, 0}},
    {0, Rocket, {2, 200, 28, 28, 0}},
    {0, Battleship, {5, 150, 200, 240, 0}},
    {0, SpaceShuttle, {5, 600, 300, 510, 0}},
    {0, BattleProbe, {2, 0, 200, 150, 50}},
    {0, Mothership, {10, 600, 800, 600, 50}},
    {0, Bomber, {15, 400, 700, 1300, 60}},
    {0, Ufo, {2, 600, 500, 600, 21}},
    {0, Cruiser, {20, 100, 1500, 2000, 50}},
    {0, DeathStar, {100, 1400, 4000, 12000, 440}},
    // 10: five sixths, rounded down
    {10, SmallShuttle, {1, 0, 41, 83, 0}},
    {10, Rocket, {2, 166, 23, 23, 0}},
    {10, Battleship, {5, 125, 166, 200, 0}},
    {10, SpaceShuttle, {5, 500, 250, 425, 0}},
    {10, BattleProbe, {2, 0, 166, 125, 41}},
    {10, Mothership, {10, 500, 666, 500, 41}},
    {10, Bomber, {15, 333, 583, 1083, 50}},
    {10, Ufo, {2, 500, 416, 500, 17}},
    {10, Cruiser, {20, 83, 1250, 1666, 41}},
    {10, DeathStar, {100, 1166, 3333, 10000, 366}},
    // 50: half, rounded down
    {50, SmallShuttle, {1, 0, 25, 50, 0}},
    {50, Rocket, {2, 100, 14, 14, 0}},
    {50, Battleship, {5, 75, 100, 120, 0}},
    {50, SpaceShuttle, {5, 300, 150, 255, 0}},
    {50, BattleProbe, {2, 0, 100, 75, 25}},
    {50, Mothership, {10, 300, 400, 300, 25}},
    {50, Bomber, {15, 200, 350, 650, 30}},
    {50, Ufo, {2, 300, 250, 300, 10}},
    {50, Cruiser, {20, 50, 750, 1000, 25}},
    {50, DeathStar, {100, 700, 2000, 6000, 220}},
    // 150: a quarter, rounded down
    {150, SmallShuttle, {1, 0, 12, 25, 0}},
    {150, Rocket, {2, 50, 7, 7, 0}},
    {150, Battleship, {5, 37, 50, 60, 0}},
    {150, SpaceShuttle, {5, 150, 75, 127, 0}},
    {150, BattleProbe, {2, 0, 50, 37, 12}},
    {150, Mothership, {10, 150, 200, 150, 12}},
    {150, Bomber, {15, 100, 175, 325, 15}},
    {150, Ufo, {2, 150, 125, 150, 5}},
    {150, Cruiser, {20, 25, 375, 500, 12}},
    {150, DeathStar, {100, 350, 1000, 3000, 110}},
};
INSTANTIATE_TEST_SUITE_P(CheapProduction, UnitPrice, ::testing::ValuesIn(unitCases));

// Pins cheaperUnitPrice itself to 50 * base / (50 + x) with integer division, on bases and levels
// around 50 and on the largest base of the table.
TEST(UnitPriceFormula, EqualsFiftyTimesBaseOverFiftyPlusLevelRoundedDown) {
    for (int32_t base : {0, 1, 21, 28, 49, 50, 51, 440, 12000}) {
        for (int32_t x : {0, 1, 7, 10, 49, 50, 51, 99, 100, 150, 1000}) {
            SCOPED_TRACE(::testing::Message() << "base " << base << ", level " << x);
            // The reference stays in int: 50 * 12000 = 600000 and 50 + 1000 are far inside the
            // range, so the reference cannot overflow.
            EXPECT_EQ(cheaperUnitPrice(base, x), 50 * base / (50 + x));
        }
    }
}

// Every level a game reaches is worked out in 32 bits; far beyond, the
// formulas stop at the edge of the range. Both sides of that border, with the
// largest factors of each table, and the squared MainHouse metal price.
TEST(PriceFormulas, HoldOnBothSidesOfTheLevelsWorkedOutIn32Bits) {
    test::OwnWorld own;
    World& w = own.w;
    // Clamps an exact 64-bit value to INT32_MAX, which is what the record is expected to hold once
    // a formula passes the 32-bit range.
    const auto edge = [](int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX)); };
    // 46340 and 46341 straddle the squared term. 46340 squared plus 20 is 2147395620, inside the
    // range, while 46341 squared is 2147488281, above INT32_MAX, so the MainHouse metal price must
    // clamp from there on. INT32_MAX makes every checked formula clamp.
    for (int32_t level : {0, 7, 32766, 32767, 32768, 46340, 46341, 50000, 65536, 1 << 20, INT32_MAX}) {
        SCOPED_TRACE(::testing::Message() << "level " << level);
        freshGame(w);
        w.game.buildingLevel[2][MainHouse] = level;
        w.game.unitDevLevel[2][DeathStar] = level;
        w.game.researchLevel[2][GeneralLife] = level;
        w.game.researchLevel[2][Speed] = level;
        recomputeCostTable(w);
        // Widened so each expected value is computed exactly in 64 bits before edge clamps it.
        const int64_t l = level;
        EXPECT_EQ(w.game.buildingCost[MainHouse][Stone], edge(70 * l + 100));
        EXPECT_EQ(w.game.buildingCost[MainHouse][Metal], edge(l * l + 20));
        EXPECT_EQ(w.game.unitDevCost[DeathStar][Metal], edge(1000 * l + 20500));
        EXPECT_EQ(w.game.researchCost[Speed][Metal], edge(700 * l + 500));
        // DeathStar life adds 1000 per development level, 1000 per GeneralLife level and 11000.
        // Both levels are set to the same value, hence the two equal terms.
        EXPECT_EQ(w.game.unitStats[DeathStar][Life], edge(1000 * l + 1000 * l + 11000));
    }
}

// The unit prices of one CheapProduction level share their divisor; each
// comes out as the formula has it, at every level up to 3000 and beyond the
// levels a game reaches.
TEST(UnitPriceFormula, EveryUnitPriceOfTheTableAtEveryLevel) {
    // Compares every unit price column against cheaperUnitPrice at each CheapProduction level,
    // going through the announced path on every step.
    test::OwnWorld own;
    World& w = own.w;
    freshGame(w);
    recomputeCostTable(w);
    int32_t base[UnitKindCount][ResourceCount];
    // Taken at CheapProduction 0, so base holds each base price that the loop below feeds to
    // cheaperUnitPrice.
    std::memcpy(base, w.game.unitCost, sizeof base);  // CheapProduction 0: the base prices
    std::vector<int32_t> levels;
    for (int32_t x = 0; x <= 3000; ++x) levels.push_back(x);
    // Levels past 3000 reach INT32_MAX, where 50 + x would pass the int32 range; the table must
    // still equal what cheaperUnitPrice returns there.
    for (int32_t x : {32766, 32767, 32768, 40000, 100000, INT32_MAX}) levels.push_back(x);
    for (int32_t x : levels) {
        w.game.researchLevel[2][CheapProduction] = x;
        // Announces the one topic that moved, so the next recompute works the unit rows out again
        // instead of keeping the previous ones.
        researchLevelChanged(w, 2, CheapProduction);
        recomputeCostTable(w);
        // The inner loop starts at Stone because Population is not reduced; only the four columns
        // that fall with CheapProduction are compared.
        for (int u = 0; u < UnitKindCount; ++u)
            for (int r = Stone; r < ResourceCount; ++r)
                ASSERT_EQ(w.game.unitCost[u][r], cheaperUnitPrice(base[u][r], x))
                    << "unit " << u << ", resource " << r << ", level " << x;
    }
}

// ---- development and research prices ----------------------------------------

struct LevelCase {
    // A unit kind for development prices, a research topic for research prices.
    int row;
    int level;
    Row cost;
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << "row " << c.row << " at level " << c.level; }

class DevelopmentPrice : public ::testing::TestWithParam<LevelCase> {};

TEST_P(DevelopmentPrice, FollowsTheStoredDevelopmentLevel) {
    test::OwnWorld own;
    World& w = own.w;
    const LevelCase& c = GetParam();
    freshGame(w);
    // Every other kind stands at 5, so a row that read another kind's level would show.
    for (int u = 0; u < UnitKindCount; ++u) w.game.unitDevLevel[2][u] = 5;
    w.game.unitDevLevel[2][c.row] = c.level;
    // The working copy is refreshed from the stored level before any price is read.
    for (int u = 0; u < UnitKindCount; ++u) w.game.unitDevLevelWork[2][u] = 77;
    recomputeCostTable(w);
    // The recompute copies unitDevLevel into unitDevLevelWork for the priced participant, so the
    // 77 set above must be gone for the tested kind.
    EXPECT_EQ(w.game.unitDevLevelWork[2][c.row], c.level);
    EXPECT_EQ(rowOf(w.game.unitDevCost[c.row]), c.cost);
}

// Each column rises by a fixed step per level. Bomber stone goes 2500, 2605, 2815 at levels 0, 1,
// 3, which is 105 a level. Its metal goes 15000, 15600, 16800, which is 600 a level.
const LevelCase developmentCases[] = {
    {SmallShuttle, 0, {0, 200, 2000, 200, 0}},    {Rocket, 0, {0, 5000, 1000, 2000, 0}},
    {Battleship, 0, {0, 2000, 5000, 2000, 0}},    {SpaceShuttle, 0, {0, 1500, 3000, 10000, 0}},
    {BattleProbe, 0, {0, 2000, 5000, 5000, 200}}, {Mothership, 0, {0, 5000, 10000, 5000, 250}},
    {Bomber, 0, {0, 2500, 2500, 15000, 250}},     {Ufo, 0, {0, 10000, 10000, 10000, 1000}},
    {Cruiser, 0, {0, 15000, 15000, 20000, 1500}}, {DeathStar, 0, {0, 15000, 15000, 20500, 2000}},
    {SmallShuttle, 1, {0, 400, 2080, 400, 0}},    {Rocket, 1, {0, 5400, 1400, 2100, 0}},
    {Battleship, 1, {0, 2200, 5800, 2500, 0}},    {SpaceShuttle, 1, {0, 2000, 3500, 10500, 0}},
    {BattleProbe, 1, {0, 2100, 5200, 5105, 222}}, {Mothership, 1, {0, 5220, 10220, 5250, 290}},
    {Bomber, 1, {0, 2605, 2700, 15600, 270}},     {Ufo, 1, {0, 10200, 10200, 10200, 1020}},
    {Cruiser, 1, {0, 15400, 15400, 20400, 1600}}, {DeathStar, 1, {0, 16000, 16000, 21500, 2100}},
    {Bomber, 3, {0, 2815, 3100, 16800, 310}},
};
INSTANTIATE_TEST_SUITE_P(Levels, DevelopmentPrice, ::testing::ValuesIn(developmentCases));

class ResearchPrice : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ResearchPrice, ChargesStoneWoodMetalOnly) {
    test::OwnWorld own;
    World& w = own.w;
    const LevelCase& c = GetParam();
    freshGame(w);
    // All topics at 3, so a row that read the wrong topic's level would show.
    for (int t = 0; t < TopicCount; ++t) w.game.researchLevel[2][t] = 3;
    w.game.researchLevel[2][c.row] = c.level;
    std::memset(w.game.researchCost, 0x11, sizeof w.game.researchCost);  // stale contents
    recomputeCostTable(w);
    // Every expected research row has zero Population and Titan, so the 0x11 bytes must be
    // overwritten in those columns too.
    EXPECT_EQ(rowOf(w.game.researchCost[c.row]), c.cost);
}

// Speed follows stone 100l + 100, wood 500l + 1000 and metal 700l + 500; level 12 gives 1300, 7000
// and 8900.
const LevelCase researchCases[] = {
    {Speed, 0, {0, 100, 1000, 500, 0}},
    {FewerEvents, 0, {0, 500, 5000, 500, 0}},
    {MetalResearch, 0, {0, 1000, 1000, 1000, 0}},
    {Espionage, 0, {0, 100, 100, 100, 0}},
    {MorePower, 0, {0, 2000, 100, 100, 0}},
    {GeneralLife, 0, {0, 10000, 15000, 5000, 0}},
    {GeneralAttack, 0, {0, 5000, 10000, 15000, 0}},
    {GeneralDefence, 0, {0, 15000, 5000, 10000, 0}},
    {CheapProduction, 0, {0, 1000, 5000, 5000, 0}},
    {UnnamedTopic, 0, {0, 1, 1, 1, 0}},
    {Speed, 1, {0, 200, 1500, 1200, 0}},
    {FewerEvents, 1, {0, 510, 5050, 510, 0}},
    {MetalResearch, 1, {0, 1050, 1100, 1100, 0}},
    {Espionage, 1, {0, 200, 200, 200, 0}},
    {MorePower, 1, {0, 2500, 200, 200, 0}},
    {GeneralLife, 1, {0, 12000, 18000, 6000, 0}},
    {GeneralAttack, 1, {0, 6000, 12000, 18000, 0}},
    {GeneralDefence, 1, {0, 18000, 6000, 12000, 0}},
    {CheapProduction, 1, {0, 1500, 5500, 6000, 0}},
    {UnnamedTopic, 1, {0, 2, 2, 2, 0}},
    {Speed, 12, {0, 1300, 7000, 8900, 0}},
};
INSTANTIATE_TEST_SUITE_P(Levels, ResearchPrice, ::testing::ValuesIn(researchCases));

// ---- unit strengths --------------------------------------------------------

struct StrengthCase {
    const char* name;
    int development;            // every kind at this level
    int life, attack, defence;  // GeneralLife, GeneralAttack, GeneralDefence
    // Expected Life, Attack and Defence for each unit kind, indexed by kind, then by stat.
    std::array<std::array<int32_t, StatCount>, UnitKindCount> stats;
};

void PrintTo(const StrengthCase& c, std::ostream* os) { *os << c.name; }

class UnitStrength : public ::testing::TestWithParam<StrengthCase> {};

// Development of every kind and the three general topics are set together, and all three stats of
// every kind are compared.
TEST_P(UnitStrength, GrowsWithDevelopmentAndTheMatchingGeneralResearch) {
    test::OwnWorld own;
    World& w = own.w;
    const StrengthCase& c = GetParam();
    freshGame(w);
    for (int u = 0; u < UnitKindCount; ++u) w.game.unitDevLevel[2][u] = c.development;
    w.game.researchLevel[2][GeneralLife] = c.life;
    w.game.researchLevel[2][GeneralAttack] = c.attack;
    w.game.researchLevel[2][GeneralDefence] = c.defence;
    recomputeCostTable(w);
    for (int u = 0; u < UnitKindCount; ++u) {
        SCOPED_TRACE(u);
        EXPECT_EQ(w.game.unitStats[u][Life], c.stats[u][Life]);
        EXPECT_EQ(w.game.unitStats[u][Attack], c.stats[u][Attack]);
        EXPECT_EQ(w.game.unitStats[u][Defence], c.stats[u][Defence]);
    }
}

// For Bomber, life 178 rises by 28 for each development level and by 28 for each GeneralLife
// level. That gives 206 at development 1 and 234 at GeneralLife 2. Ufo does not follow that
// pattern: a development level adds 100 to each stat, a general level adds 45.
const StrengthCase strengthCases[] = {
    {"nothing",
     0,
     0,
     0,
     0,
     {{{12, 4, 2},
       {19, 13, 8},
       {15, 31, 15},
       {39, 32, 35},
       {24, 37, 35},
       {270, 110, 110},
       {178, 321, 71},
       {95, 95, 95},
       {489, 437, 385},
       {11000, 11000, 5500}}}},
    {"developedOnce",
     1,
     0,
     0,
     0,
     {{{14, 5, 3},
       {23, 16, 11},
       {20, 37, 20},
       {48, 44, 45},
       {38, 54, 50},
       {290, 125, 125},
       {206, 342, 92},
       {195, 195, 195},
       {528, 474, 420},
       {12000, 12000, 6000}}}},
    {"generalResearch",
     0,
     2,
     1,
     3,
     {{{16, 5, 5},
       {27, 16, 17},
       {25, 37, 30},
       {57, 44, 65},
       {52, 54, 80},
       {310, 125, 155},
       {234, 342, 134},
       {185, 140, 230},
       {567, 474, 490},
       {13000, 12000, 7000}}}},
};
// The name generator turns each case's name field into the instance name, so failures read
// nothingdevelopedOnce or generalResearch.
INSTANTIATE_TEST_SUITE_P(Levels, UnitStrength, ::testing::ValuesIn(strengthCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UnitStrengthRows, EachKindReadsItsOwnDevelopmentLevel) {
    test::OwnWorld own;
    World& w = own.w;
    freshGame(w);
    w.game.unitDevLevel[2][Bomber] = 3;
    recomputeCostTable(w);
    // Only Bomber is developed. Mothership and Ufo must keep their level-0 values, which fails if
    // one kind's level were applied to the others.
    EXPECT_EQ(w.game.unitStats[Bomber][Life], 28 * 3 + 178);
    EXPECT_EQ(w.game.unitStats[Bomber][Attack], 21 * 3 + 321);
    EXPECT_EQ(w.game.unitStats[Bomber][Defence], 21 * 3 + 71);
    EXPECT_EQ(w.game.unitStats[Mothership][Life], 270);
    EXPECT_EQ(w.game.unitStats[Ufo][Life], 95);
}

// unitStatsOf must give, for any participant, the stats a recompute for that participant would
// write, without writing anything itself.
TEST(UnitStatsOf, GivesWhatARecomputeForThatParticipantPutsInTheTable) {
    test::OwnWorld own;
    World& w = own.w;
    freshGame(w, 0);
    std::mt19937 rng(11);
    for (int p = 0; p < 6; ++p) {
        // Random levels for all six participants; the fixed seed keeps each run the same.
        for (int u = 0; u < UnitKindCount; ++u) w.game.unitDevLevel[p][u] = static_cast<int32_t>(rng() % 25);
        for (int t = 0; t < TopicCount; ++t) w.game.researchLevel[p][t] = static_cast<int32_t>(rng() % 40);
    }
    w.game.unitDevLevel[4][DeathStar] = INT32_MAX;  // held at the edge in both
    // A negative level, which no game action sets, must come out the same from unitStatsOf and
    // from a recompute.
    w.game.researchLevel[5][GeneralAttack] = -3;

    for (int p = 0; p < 6; ++p) {
        SCOPED_TRACE(p);
        // The table is filled for the next participant first, so unitStatsOf cannot pass by
        // returning what the table already holds for p.
        w.game.currentPlayer = (p + 1) % 6;  // the table belongs to somebody else
        recomputeCostTable(w);
        // A stale working copy, as an event can leave it: the recompute
        // replaces it before it reads it.
        for (int u = 0; u < UnitKindCount; ++u) w.game.unitDevLevelWork[p][u] = 1000 + u;
        // A full copy, so the memcmp below can prove unitStatsOf changed no byte of the record.
        const GameState before = w.game;

        UnitStats stats;
        unitStatsOf(w, p, stats);
        EXPECT_EQ(std::memcmp(&w.game, &before, sizeof w.game), 0) << "neither the table nor a working copy is touched";

        w.game.currentPlayer = p;
        // Now the recompute for p itself; its unitStats rows must equal what unitStatsOf returned.
        recomputeCostTable(w);
        for (int u = 0; u < UnitKindCount; ++u)
            for (int s = 0; s < StatCount; ++s) EXPECT_EQ(stats[u][s], w.game.unitStats[u][s]) << u << " " << s;
    }
}

TEST(UnitStatsOf, RowOutsideTheTablesHasNoValues) {
    test::OwnWorld own;
    World& w = own.w;
    freshGame(w);
    // -1, one past the last row and INT32_MIN all lie outside the per-participant tables.
    for (int p : {-1, MaxParticipants, INT32_MIN}) {
        UnitStats stats;
        // Filled with 0x5A first, so the zeros checked below show unitStatsOf wrote them.
        std::memset(stats, 0x5A, sizeof stats);
        unitStatsOf(w, p, stats);
        for (int u = 0; u < UnitKindCount; ++u)
            for (int s = 0; s < StatCount; ++s) EXPECT_EQ(stats[u][s], 0) << p;
    }
}

// ---- whose table ------------------------------------------------------------

TEST(CostTableOwner, HoldsOnlyTheLastParticipantsValuesWhileCopiesStay) {
    test::OwnWorld own;
    World& w = own.w;
    // Participant 1 is priced first, then participant 3; the table must follow the owner while
    // each participant's working copies keep their values.
    freshGame(w, 1);
    w.game.buildingLevel[1][MainHouse] = 10;
    w.game.unitDevLevel[1][Rocket] = 4;
    w.game.researchLevel[1][CheapProduction] = 50;
    w.game.buildingLevel[3][MainHouse] = 1;
    recomputeCostTable(w);
    // MainHouse at 10 gives 70 * 10 + 100 = 800 stone for participant 1.
    EXPECT_EQ(w.game.buildingCost[MainHouse][Stone], 800);

    w.game.currentPlayer = 3;
    recomputeCostTable(w);
    // Participant 3 has MainHouse at 1 and no CheapProduction or Rocket development, so every row
    // is 3's. Nothing of 1's 800 stone, halved unit prices or Rocket level 4 remains.
    EXPECT_EQ(rowOf(w.game.buildingCost[MainHouse]), (Row{0, 170, 100, 21, 0}));
    EXPECT_EQ(rowOf(w.game.unitCost[DeathStar]), (Row{100, 1400, 4000, 12000, 440}));
    EXPECT_EQ(rowOf(w.game.unitDevCost[Rocket]), (Row{0, 5000, 1000, 2000, 0}));
    // participant 1's copies are those made for it
    EXPECT_EQ(w.game.unitDevLevelWork[1][Rocket], 4);
    EXPECT_EQ(w.game.cheaperUnitsLevel[1], 50);
    // Participant 3 has neither a development nor a CheapProduction level, so the copies made for
    // it read 0.
    EXPECT_EQ(w.game.unitDevLevelWork[3][Rocket], 0);
    EXPECT_EQ(w.game.cheaperUnitsLevel[3], 0);
}

TEST(CostTableOwner, ChangesNoLevelUnitOrStock) {
    test::OwnWorld own;
    World& w = own.w;
    freshGame(w);
    std::mt19937 rng(7);
    // All MaxParticipants rows get random inputs, not only the six in play.
    for (int p = 0; p < MaxParticipants; ++p) {
        for (int r = 0; r < ResourceCount; ++r) w.game.resources[p][r] = static_cast<int32_t>(rng() % 100000);
        for (int b = 0; b < BuildingCount; ++b) w.game.buildingLevel[p][b] = static_cast<int32_t>(rng() % 30);
        for (int u = 0; u < UnitKindCount; ++u) w.game.unitCount[p][u] = static_cast<int32_t>(rng() % 30);
        for (int t = 0; t < TopicCount; ++t) w.game.researchLevel[p][t] = static_cast<int32_t>(rng() % 30);
    }
    // A full copy; only the inputs are compared below, since the recompute is expected to rewrite
    // the tables.
    const GameState before = w.game;
    recomputeCostTable(w);
    EXPECT_EQ(std::memcmp(w.game.resources, before.resources, sizeof w.game.resources), 0);
    EXPECT_EQ(std::memcmp(w.game.buildingLevel, before.buildingLevel, sizeof w.game.buildingLevel), 0);
    EXPECT_EQ(std::memcmp(w.game.unitCount, before.unitCount, sizeof w.game.unitCount), 0);
    EXPECT_EQ(std::memcmp(w.game.researchLevel, before.researchLevel, sizeof w.game.researchLevel), 0);
    EXPECT_EQ(std::memcmp(w.game.unitDevLevel, before.unitDevLevel, sizeof w.game.unitDevLevel), 0);
}

TEST(CostTableOwner, FollowsEverySingleLevelChangeOfTheSameParticipant) {
    test::OwnWorld own;
    World& w = own.w;
    // Between two recomputes for the same participant only the rows whose
    // levels moved are worked out again. After each change the table must
    // equal the one a recompute from scratch gives, also when something wrote
    // over the table.
    std::mt19937 rng(4242);
    freshGame(w, 2);
    // first and bytes span the record from buildingCost up to, but not including,
    // unitDevLevelWork. The test treats this span as the table the recompute writes.
    unsigned char* first = reinterpret_cast<unsigned char*>(&w.game.buildingCost);
    const std::size_t bytes = reinterpret_cast<unsigned char*>(&w.game.unitDevLevelWork) - first;
    std::vector<unsigned char> kept(bytes);
    for (int step = 0; step < 600; ++step) {
        const int32_t level = static_cast<int32_t>(rng() % 40);
        // Cases 2 and 3 both set research levels; case 3 always hits CheapProduction, the level
        // that divides every unit price.
        switch (rng() % 5) {
            case 0: w.game.buildingLevel[2][rng() % BuildingCount] = level; break;
            case 1: w.game.unitDevLevel[2][rng() % UnitKindCount] = level; break;
            case 2: w.game.researchLevel[2][rng() % TopicCount] = level; break;
            case 3: w.game.researchLevel[2][CheapProduction] = level; break;
            default:
                first[rng() % bytes] ^= 0x5A;  // as a damaged load would
                // recordChanged says the record was written from outside, so the next recompute
                // must not trust what it kept.
                recordChanged(w);
                break;
        }
        // Announced on every step, including after damage, so each recompute runs through the
        // kept-table path.
        levelsChanged(w, 2);
        recomputeCostTable(w);
        // kept holds the table as the kept-table path produced it.
        std::memcpy(kept.data(), first, bytes);

        // Another participant's table in between, as in a game, then this
        // one from scratch.
        w.game.currentPlayer = 3;
        recomputeCostTable(w);
        // With every kept table dropped, the following recompute for 2 starts from scratch, and
        // its bytes must equal kept.
        forgetKeptCostTables(w);
        w.game.currentPlayer = 2;
        recomputeCostTable(w);
        SCOPED_TRACE(::testing::Message() << "step " << step);
        ASSERT_EQ(std::memcmp(kept.data(), first, bytes), 0);
    }
}

// ---- texts -------------------------------------------------------------------

TEST(TextTables, AreRewrittenByEveryRecompute) {
    test::OwnWorld own;
    World& w = own.w;
    freshGame(w);
    // The 'x' fill leaves no terminating zero, so EXPECT_STREQ below only passes if the recompute
    // writes each text with its own terminator.
    std::memset(w.session.unitName, 'x', sizeof w.session.unitName);
    std::memset(w.session.researchName, 'x', sizeof w.session.researchName);
    std::memset(w.game.researchInfo, 'x', sizeof w.game.researchInfo);
    std::memset(w.game.buildingInfo, 'x', sizeof w.game.buildingInfo);
    recomputeCostTable(w);
    EXPECT_STREQ(w.session.unitName[SmallShuttle], "kl. Shuttle");
    EXPECT_STREQ(w.session.unitName[Cruiser], "R. Enterprise");
    EXPECT_STREQ(w.session.unitName[DeathStar], "Todesstern");
    EXPECT_STREQ(w.session.researchName[FewerEvents], "weniger Ereignisse");
    EXPECT_STREQ(w.session.researchName[CheapProduction], "billig herstellung");
    // The unnamed topic's name and info are expected empty, not left as the 'x' fill.
    EXPECT_STREQ(w.session.researchName[UnnamedTopic], "");
    // The _cp literals from Cp850.h give the expected text in the single-byte form the record
    // holds.
    EXPECT_STREQ(w.game.researchInfo[Speed], "Man kann öfter je Jahr angreifen"_cp);
    EXPECT_STREQ(w.game.researchInfo[Espionage], "Mann kann öfter je Jahr Spoinieren"_cp);
    EXPECT_STREQ(w.game.researchInfo[UnnamedTopic], "");
    EXPECT_STREQ(w.game.buildingInfo[MainHouse], "um mehr Gebäude zu bekommen (alle 5 Stufen)"_cp);
    EXPECT_STREQ(w.game.buildingInfo[SpyCenter], "man kann seine Gegner ausspionieren (am Anfang 0x Jährlich)"_cp);
    EXPECT_STREQ(w.game.buildingInfo[ColonyStation], "um andere Planeten kolonialisieren zu können"_cp);
    // umlauts are single code page 850 bytes: ä is 0x84
    EXPECT_EQ(static_cast<unsigned char>(w.game.buildingInfo[StonePit][16]), 0x84);
}

// ---- points and places ---------------------------------------------------------

struct PointsCase {
    const char* name;
    std::vector<std::pair<int, int>> levels;  // building, level
    int32_t points;
};

void PrintTo(const PointsCase& c, std::ostream* os) { *os << c.name; }

class Points : public ::testing::TestWithParam<PointsCase> {};

TEST_P(Points, SumLevelTimesLevelPlusTenOverTenPerBuilding) {
    test::OwnWorld own;
    World& w = own.w;
    freshGame(w);
    // Participant 4 is not the priced participant 2, so points are expected for everyone in play,
    // not only for the table's owner.
    for (auto [b, l] : GetParam().levels) w.game.buildingLevel[4][b] = l;
    recomputeCostTable(w);
    EXPECT_EQ(w.session.points[4], GetParam().points);
}

// Each building adds l * (l + 10) / 10 with integer division. StonePit 5 gives 75 / 10 = 7,
// Sawmill 9 gives 171 / 10 = 17, CloneLab 3 gives 39 / 10 = 3, and ColonyStation 20 gives 600 / 10
// = 60.
const PointsCase pointsCases[] = {
    {"noBuildings", {}, 0},
    {"allThirteenAtOne",
     {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 1}},
     13},
    {"mainHouseTen", {{MainHouse, 10}}, 20},
    {"eachTermTruncated", {{StonePit, 5}, {Sawmill, 9}, {CloneLab, 3}}, 7 + 17 + 3},
    {"cappedColonyStation", {{ColonyStation, 20}}, 60},
};
INSTANTIATE_TEST_SUITE_P(Levels, Points, ::testing::ValuesIn(pointsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Ranking, EqualPointsGoByIndex) {
    test::OwnWorld own;
    World& w = own.w;
    freshGame(w);
    // Three computer participants only, so places run from 1 to 3.
    w.game.humanCount = 0;
    w.game.cpuCount = 3;
    w.game.buildingLevel[0][StonePit] = 4;  // 5 points
    w.game.buildingLevel[1][StonePit] = 4;  // 10 points
    w.game.buildingLevel[1][Sawmill] = 4;
    w.game.buildingLevel[2][MetalWorks] = 4;  // 10 points
    w.game.buildingLevel[2][TitanFactory] = 4;
    recomputeCostTable(w);
    EXPECT_EQ(w.session.points[0], 5);
    EXPECT_EQ(w.session.points[1], 10);
    EXPECT_EQ(w.session.points[2], 10);
    // Participants 1 and 2 tie on 10. The lower index takes place 1 and participant 2 moves to 2,
    // while 0, with two ahead of it, is third.
    EXPECT_EQ(w.game.rankPlace[0], 3);
    EXPECT_EQ(w.game.rankPlace[1], 1);
    EXPECT_EQ(w.game.rankPlace[2], 2);
}

TEST(Ranking, ParticipantsBeyondTheCountAreUntouched) {
    test::OwnWorld own;
    World& w = own.w;
    freshGame(w);
    // Four in play; rows 4 onward carry -5 and -6, so any write to them shows.
    w.game.humanCount = 2;
    w.game.cpuCount = 2;
    for (int p = 0; p < MaxParticipants; ++p) {
        w.game.buildingLevel[p][MainHouse] = p % 7;
        w.game.rankPlace[p] = -5;
        w.session.points[p] = -6;
    }
    recomputeCostTable(w);
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        EXPECT_GE(w.session.points[p], 0);
        EXPECT_GE(w.game.rankPlace[p], 1);
    }
    for (int p = 4; p < MaxParticipants; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(w.session.points[p], -6);
        EXPECT_EQ(w.game.rankPlace[p], -5);
    }
}

// The ranking exactly as the rules word it, quadratic and all.
std::vector<int32_t> literalPlaces(const int32_t* points, int n) {
    std::vector<int32_t> place(n);
    for (int p = 0; p < n; ++p) {
        // Start at 1 plus the number of participants with strictly more points.
        int32_t pl = 1;
        for (int q = 0; q < n; ++q)
            if (points[q] > points[p]) ++pl;
        // Then step past each earlier participant already holding that place, which spreads ties
        // over consecutive places in index order. Points 10, 10, 5 give places 1, 2, 3.
        for (int q = 0; q < p; ++q)
            if (place[q] == pl) ++pl;
        place[p] = pl;
    }
    return place;
}

TEST(Ranking, EqualsTheLiteralRuleOnRandomScoreTables) {
    test::OwnWorld own;
    World& w = own.w;
    std::mt19937 rng(2024);
    for (int round = 0; round < 300; ++round) {
        freshGame(w);
        // n from 1 to MaxParticipants, split at random between humans and computers.
        const int n = static_cast<int>(rng() % MaxParticipants) + 1;
        w.game.humanCount = static_cast<int32_t>(rng() % (n + 1));
        w.game.cpuCount = n - w.game.humanCount;
        // Few distinct levels make many ties; a wide spread in some rounds makes few.
        const unsigned spread = round % 3 == 0 ? 40 : 3;
        // One to four buildings per participant carry levels.
        const int used = 1 + static_cast<int>(rng() % 4);
        for (int p = 0; p < n; ++p)
            for (int b = 0; b < used; ++b) w.game.buildingLevel[p][b] = static_cast<int32_t>(rng() % spread);
        recomputeCostTable(w);
        // The reference ranks the points the recompute produced, so this checks places only; the
        // Points tests cover the points themselves.
        const std::vector<int32_t> expected = literalPlaces(w.session.points, n);
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << n << " participants");
        std::vector<int32_t> seen(w.game.rankPlace, w.game.rankPlace + n);
        ASSERT_EQ(seen, expected);
        // Sorted, the places must be exactly 1 to n, each once, so no tie shares a place.
        std::sort(seen.begin(), seen.end());
        for (int i = 0; i < n; ++i) ASSERT_EQ(seen[i], i + 1);
    }
}

TEST(Ranking, FollowsEveryChangeAndRepairsPlacesALoadBroughtIn) {
    test::OwnWorld own;
    World& w = own.w;
    // The standings are kept between recomputes; they must still follow each
    // single change of a level, an alliance or a ruler, and put back places
    // that something else wrote over.
    std::mt19937 rng(77);
    freshGame(w);
    // Thirty computer participants, each its own ruler at the start.
    const int n = 30;
    w.game.cpuCount = n;
    for (int p = 0; p < n; ++p) w.game.ruler[p] = p;
    for (int step = 0; step < 400; ++step) {
        const int p = static_cast<int>(rng() % n);
        switch (rng() % 4) {
            case 0:
                w.game.buildingLevel[p][rng() % BuildingCount] = static_cast<int32_t>(rng() % 6);
                levelsChanged(w, p);
                break;
            case 1:
                // Alliance values -1 to 2; -1 matches no alliance index the check below loops
                // over.
                w.game.alliance[p] = static_cast<int32_t>(rng() % 4) - 1;
                alliancesChanged(w);
                break;
            case 2:
                w.game.ruler[p] = static_cast<int32_t>(rng() % n);
                alliancesChanged(w);
                break;
            default:  // as a load would
                // Writes nonsense into a kept place and a kept count and announces it with
                // recordChanged, as a loaded record would. The recompute must rebuild both.
                w.game.rankPlace[p] = 77;
                w.game.allianceMembers[0] = 55;
                recordChanged(w);
                break;
        }
        recomputeCostTable(w);
        SCOPED_TRACE(::testing::Message() << "step " << step);
        // Points are checked for all thirty, not only the changed participant, so a stale entry
        // anywhere fails the step.
        for (int q = 0; q < n; ++q) ASSERT_EQ(w.session.points[q], buildingPoints(w.game.buildingLevel[q]));
        std::vector<int32_t> seen(w.game.rankPlace, w.game.rankPlace + n);
        ASSERT_EQ(seen, literalPlaces(w.session.points, n));
        // Reference counts: the planets in the alliance, and the distinct rulers among those
        // planets.
        for (int a = 0; a < MaxAlliances; ++a) {
            int planets = 0;
            std::vector<int32_t> rulers;
            for (int q = 0; q < n; ++q)
                if (w.game.alliance[q] == a) {
                    ++planets;
                    if (std::find(rulers.begin(), rulers.end(), w.game.ruler[q]) == rulers.end())
                        rulers.push_back(w.game.ruler[q]);
                }
            ASSERT_EQ(w.game.alliancePlanets[a], planets) << a;
            ASSERT_EQ(w.game.allianceMembers[a], static_cast<int32_t>(rulers.size())) << a;
        }
    }
}

// ---- alliance counts -----------------------------------------------------------

TEST(AllianceCounts, CountPlanetsAndDistinctRulers) {
    test::OwnWorld own;
    World& w = own.w;
    freshGame(w);
    w.game.humanCount = 2;
    // Eight in play, indices 0 to 7; planets 8 and 50 lie beyond.
    w.game.cpuCount = 6;
    // 99 everywhere first, so alliances with no planets must be reset to 0.
    for (int a = 0; a < MaxAlliances; ++a) w.game.alliancePlanets[a] = w.game.allianceMembers[a] = 99;
    // alliance 1: planets 0, 2, 5; participant 0 rules planets 0 and 2
    w.game.alliance[0] = 1;
    w.game.alliance[2] = 1;
    w.game.ruler[2] = 0;
    w.game.alliance[5] = 1;
    // alliance 4: planets 3, 6, 7, all ruled by 6
    w.game.alliance[3] = 4;
    w.game.alliance[6] = 4;
    w.game.alliance[7] = 4;
    w.game.ruler[3] = 6;
    w.game.ruler[7] = 6;
    // alliance 9: planet 1 only
    w.game.alliance[1] = 9;
    // beyond the participant count: not counted
    w.game.alliance[8] = 1;
    w.game.alliance[50] = 4;
    recomputeCostTable(w);
    const std::array<int32_t, MaxAlliances> planets = {0, 3, 0, 0, 3, 0, 0, 0, 0, 1};
    // Alliance 1 counts two distinct rulers over its three planets, and alliance 4 one ruler over
    // three.
    const std::array<int32_t, MaxAlliances> members = {0, 2, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int a = 0; a < MaxAlliances; ++a) {
        SCOPED_TRACE(a);
        EXPECT_EQ(w.game.alliancePlanets[a], planets[a]);
        EXPECT_EQ(w.game.allianceMembers[a], members[a]);
    }
}

TEST(AllianceCounts, RulerOfPlanetsInSeveralAlliancesCountsInEach) {
    test::OwnWorld own;
    World& w = own.w;
    freshGame(w);
    w.game.alliance[0] = 0;
    w.game.alliance[1] = 2;
    // Participant 0 rules planet 0 in alliance 0 and planet 1 in alliance 2, so it counts as a
    // member of both.
    w.game.ruler[1] = 0;
    recomputeCostTable(w);
    EXPECT_EQ(w.game.allianceMembers[0], 1);
    EXPECT_EQ(w.game.allianceMembers[2], 1);
    EXPECT_EQ(w.game.alliancePlanets[2], 1);
}

// ---- a damaged record ------------------------------------------------------------

TEST(DamagedRecord, StaysInsideEveryTable) {
    test::OwnWorld own;
    World& w = own.w;
    freshGame(w);
    w.game.humanCount = 70;
    w.game.cpuCount = 70;  // more than the tables hold: only 100 rows are read
    for (int p = 0; p < MaxParticipants; ++p) {
        // 12345 and -9 lie outside the alliance tables; only the 7s are counted.
        w.game.alliance[p] = p % 3 == 0 ? 7 : (p % 3 == 1 ? 12345 : -9);
        // 500 and -1 are no participant index, so planet 10's ruler is the only one the member
        // count can use.
        w.game.ruler[p] = p % 2 ? 500 : -1;
    }
    w.game.alliance[10] = 7;
    w.game.ruler[10] = 10;
    w.game.buildingLevel[2][MainHouse] = INT32_MAX;
    w.game.researchLevel[2][CheapProduction] = -50;  // would make the divisor 0
    w.game.unitDevLevel[2][DeathStar] = INT32_MAX;
    recomputeCostTable(w);
    // prices far out of play stop at the largest amount instead of turning negative
    EXPECT_EQ(w.game.buildingCost[MainHouse][Stone], INT32_MAX);
    EXPECT_EQ(w.game.buildingCost[MainHouse][Metal], INT32_MAX);
    EXPECT_EQ(w.game.unitStats[DeathStar][Life], INT32_MAX);
    // Rocket is expected at its level-0 base row despite the -50 level.
    EXPECT_EQ(rowOf(w.game.unitCost[Rocket]), (Row{2, 200, 28, 28, 0}));
    // 34 planets in alliance 7 (every third of 100, plus 10); only ruler 10 is a real index
    EXPECT_EQ(w.game.alliancePlanets[7], 35);
    EXPECT_EQ(w.game.allianceMembers[7], 1);
    // Every one of the 100 rows gets a place of at least 1, although the counts claim 140
    // participants.
    for (int p = 0; p < MaxParticipants; ++p) ASSERT_GE(w.game.rankPlace[p], 1);
}

TEST(DamagedRecord, NoParticipantToPriceLeavesTheTableAlone) {
    test::OwnWorld own;
    World& w = own.w;
    freshGame(w, 100);  // the game has ended
    // 0x22 in every byte lets the check below see that no price was written.
    std::memset(w.game.buildingCost, 0x22, sizeof w.game.buildingCost);
    w.game.buildingLevel[1][MainHouse] = 10;
    recomputeCostTable(w);
    // 0x22222222 is the int32 made of four 0x22 bytes.
    EXPECT_EQ(w.game.buildingCost[0][0], 0x22222222);
    EXPECT_EQ(w.session.points[1], 20);  // the ranking still runs
    // Participant 1, with 20 points against none for the others, takes place 1.
    EXPECT_EQ(w.game.rankPlace[1], 1);
}

// ---- prices of any participant ----------------------------------------------

TEST(CostTableOf, IsWhatARecomputeForTheParticipantPutsInTheRecordAndTouchesNothing) {
    test::OwnWorld own;
    World& w = own.w;
    freshGame(w, 0);
    std::mt19937 rng(9);
    for (int p = 0; p < 6; ++p) {
        for (int b = 0; b < BuildingCount; ++b) w.game.buildingLevel[p][b] = static_cast<int32_t>(rng() % 30);
        for (int t = 0; t < TopicCount; ++t) w.game.researchLevel[p][t] = static_cast<int32_t>(rng() % 12);
        for (int u = 0; u < UnitKindCount; ++u) w.game.unitDevLevel[p][u] = static_cast<int32_t>(rng() % 9);
    }
    // Announces the bulk level changes before the first recompute.
    recordChanged(w);
    recomputeCostTable(w);
    for (int p = 0; p < 6; ++p) {
        SCOPED_TRACE(p);
        const GameState before = w.game;
        const Session sessionBefore = w.session;
        // costTableOf works out p's table without writing into the record; it is copied into table
        // here.
        const CostRows table = costTableOf(w, p);
        EXPECT_EQ(std::memcmp(&before, &w.game, sizeof before), 0) << "the record is not touched";
        EXPECT_EQ(std::memcmp(&sessionBefore, &w.session, sizeof sessionBefore), 0);

        // Whoever's turn it is, a recompute for p puts the same table into
        // the record, with p's working copies, and leaves the turn alone.
        recomputeCostTableFor(w, p);
        EXPECT_EQ(w.game.currentPlayer, 0);
        // The bytes from buildingCost on are compared directly with the CostRows copy, so both
        // must share one layout.
        EXPECT_EQ(std::memcmp(&w.game.buildingCost, &table, sizeof table), 0);
        EXPECT_EQ(std::memcmp(w.game.unitDevLevelWork[p], w.game.unitDevLevel[p], sizeof w.game.unitDevLevel[p]), 0);
        EXPECT_EQ(w.game.cheaperUnitsLevel[p], w.game.researchLevel[p][CheapProduction]);
        // From scratch, the same again.
        forgetKeptCostTables(w);
        // Compared in place: after forgetKeptCostTables, costTableOf must rebuild the same table
        // from scratch.
        EXPECT_EQ(std::memcmp(&costTableOf(w, p), &table, sizeof table), 0);
    }
    // An index one past the tables gives an all-zero table.
    const CostRows outside = costTableOf(w, MaxParticipants);
    const CostRows zero{};
    EXPECT_EQ(std::memcmp(&outside, &zero, sizeof zero), 0);
}

// ---- change announcements ----------------------------------------------------

#ifndef NDEBUG
// The caches trust whoever changes an input to say so. A debug build checks
// every recompute it skipped, so a change that went unannounced stops the
// tests instead of leaving stale prices, points or alliance counts behind.
TEST(ChangeAnnouncements, AnUnannouncedChangeStopsTheNextRecomputeOfADebugBuild) {
    struct Case {
        const char* what;
        void (*change)(World&);
        void (*announce)(World&);
        void (*announceAnother)(World&) = nullptr;  // announced instead, in the unannounced run
    };
    // Each case changes one input and names the call that announces it; the last three name a
    // wrong row of the same kind.
    const Case cases[] = {
        {"a building level", [](World& w) { ++w.game.buildingLevel[2][Sawmill]; },
         [](World& w) { levelsChanged(w, 2); }},
        {"a research level", [](World& w) { ++w.game.researchLevel[2][CheapProduction]; },
         [](World& w) { levelsChanged(w, 2); }},
        {"a development level", [](World& w) { ++w.game.unitDevLevel[2][Ufo]; }, [](World& w) { levelsChanged(w, 2); }},
        {"another participant's building", [](World& w) { w.game.buildingLevel[4][MainHouse] = 9; },
         [](World& w) { levelsChanged(w, 4); }},
        {"an alliance", [](World& w) { w.game.alliance[3] = 1; }, [](World& w) { alliancesChanged(w); }},
        {"a ruler", [](World& w) { w.game.ruler[1] = 2; }, [](World& w) { alliancesChanged(w); }},
        {"a price in the record", [](World& w) { w.game.buildingCost[Sawmill][Wood] = 1; }, recordChanged},
        {"a ranking place", [](World& w) { w.game.rankPlace[0] = 6; }, recordChanged},
        {"a text", [](World& w) { w.session.unitName[Ufo][0] = 'X'; }, recordChanged},
        {"a building, another announced", [](World& w) { ++w.game.buildingLevel[2][Sawmill]; },
         [](World& w) { buildingLevelChanged(w, 2, Sawmill); },
         [](World& w) { buildingLevelChanged(w, 2, MainHouse); }},
        {"a topic, another announced", [](World& w) { ++w.game.researchLevel[2][Speed]; },
         [](World& w) { researchLevelChanged(w, 2, Speed); },
         [](World& w) { researchLevelChanged(w, 2, GeneralLife); }},
        {"a kind, another announced", [](World& w) { ++w.game.unitDevLevel[2][Rocket]; },
         [](World& w) { developmentLevelChanged(w, 2, Rocket); },
         [](World& w) { developmentLevelChanged(w, 2, SmallShuttle); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Builds its own world on each run, so the unannounced and the announced run start from
        // the same state.
        const auto changeThenRecompute = [&c](bool announced) {
            test::OwnWorld own;
            World& w = own.w;
            freshGame(w);
            // Participants 1 and 2 in alliance 0 under rulers of their own.
            w.game.alliance[1] = 0;
            w.game.alliance[2] = 0;
            // The first recompute fills the kept tables that the change below makes stale.
            recomputeCostTable(w);
            c.change(w);
            if (announced) {
                c.announce(w);
            } else if (c.announceAnother) {
                // Another row of the same level announced in its place.
                c.announceAnother(w);
            }
            // In a debug build this recompute checks what it skipped, and aborts when an input
            // moved without a matching announcement.
            recomputeCostTable(w);
        };
        // EXPECT_DEATH runs the unannounced change in a child process and expects it to die with
        // this text on stderr.
        EXPECT_DEATH(changeThenRecompute(false), "changed without being announced");
        // Announced, the same change is worked out like any other.
        changeThenRecompute(true);
    }
}
#endif

}  // namespace
}  // namespace korvalis
