/*
 * Checks the unit rules and the buy and develop screens: how many kinds a gating building level
 * lists, how a computer plans and picks purchases and developments from the shared generator, and
 * what each purchase or development costs and changes. Human screen tests script their keys, mark
 * the record changed, then call buyUnits or developUnits. A snapshot of the rows, the menu mode
 * and the item cells is taken at each awaited key. Computer tests fix the cost tables and replay
 * the expected rule with a copy of the generator, then compare counts, stocks and the final
 * generator state draw for draw.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/UnitRules.h"
#include "actions/Units.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "state/Changes.h"
#include "state/CostTable.h"
#include "state/GameState.h"
#include "state/Random.h"
#include "support/Generator.h"
#include "support/Headless.h"
#include "support/Records.h"
#include "support/ScreenText.h"

namespace korvalis {
namespace {

using test::Lcg;

// The unit names as the player reads them, written out again so the tests do
// not read the table they check.
const char* const unitDisplayName[UnitKindCount] = {"kl. Shuttle",   "Rakete",       "Kampfschiff", "Space Shuttle",
                                                    "Kampfsonde",    "Mutterschiff", "Kampfbomber", "Ufo",
                                                    "R. Enterprise", "Todesstern"};

// The generator state after `draws` further draws from the present one.
uint32_t stateAfterDraws(World& w, int draws) {
    // Steps a copy, so the world's generator is left where it is.
    Lcg g{w.random.state};
    for (int d = 0; d < draws; ++d) g.next();
    return g.state;
}

// ---------------------------------------------------------------- rules ----

TEST(UnitRules, GatingLevelListsOneKindEveryFourLevels) {
    struct Case {
        int32_t level;
        int kinds;
    };
    // The number of kinds is the level divided by four, clamped to 0..10. For example, 7 gives 1,
    // 8 gives 2, and 40 is the first level that lists all ten.
    const Case cases[] = {{INT32_MIN, 0}, {-4, 0},  {0, 0},   {3, 0},   {4, 1},     {7, 1},
                          {8, 2},         {11, 2},  {12, 3},  {35, 8},  {36, 9},    {39, 9},
                          {40, 10},       {41, 10}, {43, 10}, {44, 10}, {1000, 10}, {INT32_MAX, 10}};
    for (const Case& c : cases) EXPECT_EQ(offeredUnitKinds(c.level), c.kinds) << "level " << c.level;
}

TEST(UnitRules, PlannedPurchasesAreOneDrawModTenPlusDifficultyTimesFive) {
    test::OwnWorld own;
    World& w = own.w;
    struct Case {
        int32_t difficulty;
        int32_t used;  // the difficulty the plan is made with
    };
    // Beyond the highest setting (only a damaged record holds that) the plan
    // is made as for the highest setting.
    const Case cases[] = {{1, 1}, {5, 5}, {100, 100}, {0, 0}, {-3, -3}, {101, 100}, {INT32_MAX, 100}};
    for (const Case& c : cases) {
        for (uint32_t seed : {1u, 2u, 77u, 4242u, 99999u}) {
            SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << ", seed " << seed);
            seedRandom(w.random, seed);
            Lcg g{w.random.state};
            const int draw = g.next();
            EXPECT_EQ(plannedUnitPurchases(w, c.difficulty), (draw % 10 + c.used) * 5);
            EXPECT_EQ(w.random.state, g.state) << "exactly one draw";
        }
    }
    seedRandom(w.random, 3);
    EXPECT_LT(plannedUnitPurchases(w, INT32_MIN), 1) << "no overflow into a positive plan";
}

TEST(UnitRules, ComputerPurchaseLeavesPastThePlanOrBelow800Inhabitants) {
    test::OwnWorld own;
    World& w = own.w;
    struct Case {
        int itemCount;
        int32_t pass;
        int32_t planned;
        int32_t population;
        bool leaves;
    };
    // A pass leaves when it is past the plan or the population is below 800, and then returns
    // itemCount, the "zurück" item. Otherwise it picks 1 to itemCount - 1 from the draw: a draw of
    // 47 with 11 items picks 47 % 10 + 1 = 8. Pass 5 against plan 5 and a population of exactly
    // 800 both stay.
    const Case cases[] = {
        {2, 1, 5, 5000, false},
        {2, 5, 5, 800, false},
        {2, 6, 5, 5000, true},
        {11, 1, 25, 799, true},
        {11, 1, 25, -1, true},
        {11, 30, 30, 800, false},
        {11, 31, 30, 801, true},
        {5, 1, 0, 5000, true},
        {5, 1, -5, 5000, true},
        {1, 1, 50, 5000, true},  // no kind listed: the empty range yields 0, pick 1 is "zurück"
        // No pass before the first leaves, whatever the plan or the population;
        // the largest plan never runs out.
        {11, 0, 25, 799, false},
        {11, 0, -5, 5000, false},
        {11, -3, 25, 100, false},
        {11, INT32_MAX, INT32_MAX, 5000, false},
        {11, INT32_MAX, INT32_MAX, 799, true},
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            SCOPED_TRACE(testing::Message() << "n " << c.itemCount << ", pass " << c.pass << ", planned " << c.planned
                                            << ", population " << c.population << ", seed " << seed);
            seedRandom(w.random, seed);
            Lcg g{w.random.state};
            const int draw = g.next();
            // The modulo runs only for cases that stay, so itemCount 1, which always leaves, never
            // divides by zero.
            const int expected = c.leaves ? c.itemCount : draw % (c.itemCount - 1) + 1;
            ASSERT_EQ(computerUnitPurchaseChoice(w, c.itemCount, c.pass, c.planned, c.population), expected);
            // The draw is taken even when the pass leaves, so a replay of a visit must count the
            // leaving pass too.
            ASSERT_EQ(w.random.state, g.state) << "one draw, also when it leaves";
        }
    }
}

TEST(UnitRules, ComputerDevelopmentLeavesAfterFiveTimesDifficultyPasses) {
    test::OwnWorld own;
    World& w = own.w;
    struct Case {
        int itemCount;
        int32_t pass;
        int32_t difficulty;
        bool leaves;
    };
    // A pass leaves once it exceeds 5 × difficulty, with the difficulty capped at 100, so
    // INT32_MAX leaves at pass 501. Zero and negative difficulties leave on the first pass.
    const Case cases[] = {{11, 5, 1, false},    {11, 6, 1, true},       {4, 25, 5, false},         {4, 26, 5, true},
                          {4, 500, 100, false}, {4, 501, 100, true},    {4, 501, INT32_MAX, true}, {4, 1, 0, true},
                          {4, 1, -3, true},     {4, 1, INT32_MIN, true}};
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            SCOPED_TRACE(testing::Message() << "n " << c.itemCount << ", pass " << c.pass << ", difficulty "
                                            << c.difficulty << ", seed " << seed);
            seedRandom(w.random, seed);
            Lcg g{w.random.state};
            const int draw = g.next();
            const int expected = c.leaves ? c.itemCount : draw % (c.itemCount - 1) + 1;
            ASSERT_EQ(computerUnitDevelopmentChoice(w, c.itemCount, c.pass, c.difficulty), expected);
            ASSERT_EQ(w.random.state, g.state);
        }
    }
}

// --------------------------------------------------------------- screen ----

class UnitsScreen : public test::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // One human viewer and one computer.
        seatParticipants(1, 1, 0);
        w.game.year = 2230;
        recomputeCostTable(w);  // the turn leaves the table current for the screens
        keys.onKeyAwaited([this](const ScreenModel&, std::size_t) {
            Snapshot shot;
            // Rows 1..25 are kept as text, and the 11 item cells are read 20 characters wide at
            // the positions cellX and cellY give.
            for (int y = 1; y <= 25; ++y) shot.rows.push_back(row(y));
            // The menu mode is captured while the screen waits, because it is reset when the
            // screen returns.
            shot.menuMode = w.session.menuMode;
            for (int i = 1; i <= 11; ++i) shot.items.push_back(test::trimRight(at(test::cellX(i), test::cellY(i), 20)));
            shots.push_back(shot);
        });
    }

    void setStock(const int32_t (&amounts)[ResourceCount]) {
        for (int r = 0; r < ResourceCount; ++r) w.game.resources[0][r] = amounts[r];
    }

    static int64_t shownPrice(const std::string& row) { return test::shownPrice(row); }

    static bool shows(const std::vector<std::string>& rows, const std::string& t) { return test::anyRowShows(rows, t); }

    bool anyShotShows(const std::string& text) const {
        for (const Snapshot& s : shots)
            if (shows(s.rows, text)) return true;
        return false;
    }

    struct Snapshot {
        std::vector<std::string> rows;  // rows 1..25 at index 0..24
        int menuMode = -1;
        std::vector<std::string> items;  // item cells 1..11, trailing blanks dropped
    };
    std::vector<Snapshot> shots;

    // Screen row of each resource's price in the pane, indexed by resource.
    static constexpr int costRows[ResourceCount] = {7, 9, 10, 11, 13};
};

TEST_F(UnitsScreen, BothScreensListTheKindsOfTheirGatingBuildingThenBack) {
    struct Case {
        bool buying;
        int32_t level;  // of the Spaceport when buying, of the TrainingCamp when developing
        int kinds;
    };
    // Buying is gated by the Spaceport and developing by the TrainingCamp, at one kind per four
    // levels.
    const Case cases[] = {{true, 3, 0},   {true, 4, 1},     {true, 7, 1},    {true, 8, 2},
                          {true, 40, 10}, {true, 1000, 10}, {false, 4, 1},   {false, 7, 1},
                          {false, 8, 2},  {false, 23, 5},   {false, 40, 10}, {false, 1000, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.buying ? "buying" : "developing") << ", level " << c.level);
        shots.clear();
        // The other building stands high, so only the gating one can limit the list.
        w.game.buildingLevel[0][Spaceport] = c.buying ? c.level : 40;
        w.game.buildingLevel[0][TrainingCamp] = c.buying ? 40 : c.level;
        type("<Esc>");
        recordChanged(w);  // the test wrote the record
        c.buying ? buyUnits(w) : developUnits(w);
        ASSERT_EQ(shots.size(), 1u);
        for (int i = 0; i < 11; ++i) {
            // Items 1 to kinds are the unit names, the next one is "zurück", and the rest are
            // empty.
            const std::string expected = i < c.kinds ? unitDisplayName[i] : i == c.kinds ? "zurück" : "";
            EXPECT_EQ(shots[0].items[i], expected) << "item " << i + 1 << screen();
        }
        // A menu text holds 19 characters, one fewer than "Einheiten entwickeln" has.
        const std::string title = c.buying ? "Einheiten kaufen" : "Einheiten entwickel";
        EXPECT_TRUE(shows(shots[0].rows, "- Korvalis 4 - " + title)) << "the header names the screen" << screen();
        // The menu mode names the screen while it runs and is MenuNone after it returns.
        EXPECT_EQ(shots[0].menuMode, c.buying ? MenuUnitPurchase : MenuUnitDevelopment);
        EXPECT_EQ(w.session.menuMode, MenuNone);
    }
}

TEST_F(UnitsScreen, BuyingOneMovesTheStockByExactlyThePriceThePaneShowed) {
    struct Case {
        int32_t cheapProduction;
        int32_t price[ResourceCount];  // of one small shuttle: 50 × base / (50 + x), inhabitants never cheaper
    };
    // CheapProduction x scales each price by 50 / (50 + x), rounded down. At 25 the third resource
    // costs 50 × 50 / 75 = 33 and the fourth 100 × 50 / 75 = 66, while the inhabitant price stays
    // 1.
    const Case cases[] = {{0, {1, 0, 50, 100, 0}}, {25, {1, 0, 33, 66, 0}}, {50, {1, 0, 25, 50, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cheapProduction);
        shots.clear();
        w.game.buildingLevel[0][Spaceport] = 4;
        w.game.unitCount[0][SmallShuttle] = 0;
        w.game.researchLevel[0][CheapProduction] = c.cheapProduction;
        // A table left over from before: the pane refreshes it before the player chooses.
        for (auto& row : w.game.unitCost)
            for (int32_t& amount : row) amount = 7;
        const int32_t before[ResourceCount] = {100, 500, 500, 500, 10};
        setStock(before);
        type("<Enter><Esc>");
        recordChanged(w);  // the test wrote the record
        buyUnits(w);
        // Two keys give two shots: the pane before Enter and the pane after the purchase.
        ASSERT_EQ(shots.size(), 2u);
        EXPECT_TRUE(shows(shots[0].rows, "> kl. Shuttle (derzeitige anzahl 0)")) << screen();
        for (int r = 0; r < ResourceCount; ++r) {
            SCOPED_TRACE(r);
            // The price is read off the pane, and the stock must drop by exactly that amount.
            const int64_t shown = shownPrice(shots[0].rows[costRows[r] - 1]);
            EXPECT_EQ(shown, c.price[r]);
            EXPECT_EQ(w.game.resources[0][r], before[r] - shown);
        }
        EXPECT_EQ(w.game.unitCount[0][SmallShuttle], 1);
        EXPECT_TRUE(shows(shots[1].rows, "> kl. Shuttle (derzeitige anzahl 1)")) << screen();
    }
}

TEST_F(UnitsScreen, UnaffordableIsRefusedAndChangesNothingExactStockIsEnough) {
    struct Case {
        bool buying;
        int32_t price[ResourceCount];  // rocket, or its first development level
    };
    const Case cases[] = {{true, {2, 200, 28, 28, 0}}, {false, {0, 5000, 1000, 2000, 0}}};
    for (const Case& c : cases) {
        // With lacking at -1 the stock equals the price exactly, which must succeed and leave
        // every stock at 0. Otherwise each resource in turn is one short; resources priced 0 are
        // skipped.
        for (int lacking = -1; lacking < ResourceCount; ++lacking) {
            if (lacking >= 0 && c.price[lacking] == 0) continue;
            SCOPED_TRACE(testing::Message() << (c.buying ? "buying" : "developing") << ", lacking " << lacking);
            shots.clear();
            w.game.buildingLevel[0][Spaceport] = 8;
            w.game.buildingLevel[0][TrainingCamp] = 8;
            w.game.unitCount[0][Rocket] = 3;
            w.game.unitDevLevel[0][Rocket] = 0;
            int32_t stock[ResourceCount];
            for (int r = 0; r < ResourceCount; ++r) stock[r] = c.price[r] - (r == lacking ? 1 : 0);
            setStock(stock);
            // Down selects the rocket. A refusal message waits for one extra key before Esc.
            type(std::string("<Down><Enter>") + (lacking >= 0 ? "x" : "") + "<Esc>");
            recordChanged(w);  // the test wrote the record
            c.buying ? buyUnits(w) : developUnits(w);
            EXPECT_EQ(keys.keysLeft(), 0u);
            const std::string refusal = c.buying ? "> zu wenig Rohstoffe! <" : "> Rohstoffe fehlen! <";
            // A refused purchase or development leaves the count at 3 and the level at 0.
            const int32_t count = c.buying && lacking < 0 ? 4 : 3;
            const int32_t developed = !c.buying && lacking < 0 ? 1 : 0;
            EXPECT_EQ(anyShotShows(refusal), lacking >= 0);
            EXPECT_EQ(w.game.unitCount[0][Rocket], count);
            EXPECT_EQ(w.game.unitDevLevel[0][Rocket], developed);
            for (int r = 0; r < ResourceCount; ++r) EXPECT_EQ(w.game.resources[0][r], lacking < 0 ? 0 : stock[r]) << r;
        }
    }
}

TEST_F(UnitsScreen, DevelopmentRaisesLevelAndWorkingCopyByOneAndKeepsTheCount) {
    w.game.buildingLevel[0][Spaceport] = 8;
    w.game.buildingLevel[0][TrainingCamp] = 8;
    w.game.unitCount[0][Rocket] = 5;
    w.game.unitDevLevel[0][Rocket] = 3;
    w.game.unitDevLevelWork[0][Rocket] = 3;
    const int32_t before[ResourceCount] = {1000, 100000, 100000, 100000, 100};
    setStock(before);
    type("<Down><Enter><Esc>");
    recordChanged(w);  // the test wrote the record
    developUnits(w);
    EXPECT_EQ(w.game.unitDevLevel[0][Rocket], 4);
    EXPECT_EQ(w.game.unitDevLevelWork[0][Rocket], 4);
    EXPECT_EQ(w.game.unitCount[0][Rocket], 5);
    EXPECT_EQ(w.game.unitDevLevel[0][SmallShuttle], 0);
    // Rocket at development level 3: 400 × 3 + 5000 Stone, 400 × 3 + 1000 Wood, 100 × 3 + 2000 Metal.
    const int32_t paid[ResourceCount] = {0, 6200, 2200, 2300, 0};
    for (int r = 0; r < ResourceCount; ++r) EXPECT_EQ(w.game.resources[0][r], before[r] - paid[r]) << r;
    // Three keys give three shots: the menu, the pane at level 3, and the pane after the raise at
    // level 4.
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_TRUE(shows(shots[1].rows, "> Rakete (stufe 3)")) << screen();
    EXPECT_TRUE(shows(shots[2].rows, "> Rakete (stufe 4)")) << screen();
}

TEST_F(UnitsScreen, NextPassHighlightsThePreviousChoice) {
    w.game.buildingLevel[0][Spaceport] = 12;
    const int32_t plenty[ResourceCount] = {100000, 100000, 100000, 100000, 100000};
    setStock(plenty);
    // Item 3 is chosen, and the second Enter takes the item the menu comes back on.
    type("<Down><Down><Enter><Enter><Esc>");
    recordChanged(w);  // the test wrote the record
    buyUnits(w);
    // Neither item 1 nor item 2 was bought, so the second Enter acted on item 3 again.
    EXPECT_EQ(w.game.unitCount[0][Battleship], 2);
    EXPECT_EQ(w.game.unitCount[0][SmallShuttle], 0);
    EXPECT_EQ(w.game.unitCount[0][Rocket], 0);
}

TEST_F(UnitsScreen, LeavingTheMenuThroughAnAllianceKeyBuysNothing) {
    w.game.gameType = Alliances;
    w.game.allianceCount = 2;
    w.game.alliance[0] = 1;
    w.game.buildingLevel[0][Spaceport] = 8;
    const int32_t plenty[ResourceCount] = {100000, 100000, 100000, 100000, 100000};
    setStock(plenty);
    // On item 2, "1" leaves the alliance and the menu; it comes back on item 1.
    type("<Down>1<Enter><Esc>");
    recordChanged(w);  // the test wrote the record
    buyUnits(w);
    EXPECT_EQ(w.game.alliance[0], -1);
    EXPECT_EQ(w.game.unitCount[0][SmallShuttle], 1);
    for (int k = Rocket; k < UnitKindCount; ++k) EXPECT_EQ(w.game.unitCount[0][k], 0) << unitDisplayName[k];
    // Only the shuttle bought after the menu came back cost an inhabitant.
    EXPECT_EQ(w.game.resources[0][Population], 100000 - 1);
}

TEST_F(UnitsScreen, HumanPurchaseVisitDrawsThePlanDevelopmentDrawsNothing) {
    w.game.buildingLevel[0][Spaceport] = 40;
    w.game.buildingLevel[0][TrainingCamp] = 40;
    seedRandom(w.random, 31);
    // A human purchase visit still draws the plan once, so the generator advances one step;
    // development draws nothing.
    uint32_t expected = stateAfterDraws(w, 1);
    type("<Esc>");
    recordChanged(w);  // the test wrote the record
    buyUnits(w);
    EXPECT_EQ(w.random.state, expected);

    expected = w.random.state;
    type("<Esc>");
    recordChanged(w);  // the test wrote the record
    developUnits(w);
    EXPECT_EQ(w.random.state, expected);
}

TEST_F(UnitsScreen, CountAtTheLargestValueStaysThere) {
    w.game.buildingLevel[0][Spaceport] = 4;
    // Buying one more at the largest count must leave the count at INT32_MAX rather than overflow.
    w.game.unitCount[0][SmallShuttle] = INT32_MAX;
    const int32_t before[ResourceCount] = {10, 0, 50, 100, 0};
    setStock(before);
    type("<Enter><Esc>");
    recordChanged(w);  // the test wrote the record
    buyUnits(w);
    EXPECT_EQ(w.game.unitCount[0][SmallShuttle], INT32_MAX);
}

// ------------------------------------------------------- computer branch ----

class ComputerUnits : public UnitsScreen {
protected:
    void SetUp() override {
        UnitsScreen::SetUp();
        w.game.control[0] = Computer;
        // Prices the test controls: a computer pays the table as it stood when
        // it came in, never a recomputed one. Kind k costs 1 inhabitant and
        // k + 1 of each other resource.
        for (int k = 0; k < UnitKindCount; ++k)
            for (int r = 0; r < ResourceCount; ++r) {
                w.game.unitCost[k][r] = r == Population ? 1 : k + 1;
                w.game.unitDevCost[k][r] = r == Population ? 0 : 10 * (k + 1);
            }
    }

    // What a visit leaves behind: the count of each kind, the inhabitants left, and the generator
    // state after the last draw.
    struct Visit {
        int32_t counts[UnitKindCount];
        int32_t population;
        uint32_t stateAfter;
    };

    // A purchase visit from the generator's present state, by the rule as it
    // is told: the plan, then per pass a kind, leaving past the plan or below
    // 800 inhabitants. Every kind is affordable in the resources but the
    // inhabitants.
    Visit replayPurchases(int kinds, int32_t difficulty, int32_t population) {
        Visit v{};
        for (int k = 0; k < UnitKindCount; ++k) v.counts[k] = w.game.unitCount[0][k];
        Lcg g{w.random.state};
        const int planned = (g.next() % 10 + difficulty) * 5;
        for (int pass = 1;; ++pass) {
            // The pick is drawn before the leaving check, so the leaving pass costs a draw too.
            // For example, a plan of 15 takes 1 + 16 draws while the inhabitants hold out.
            const int pick = g.next() % kinds + 1;
            if (pass > planned || population < 800) break;
            ++v.counts[pick - 1];
            // Each unit takes one inhabitant, which can end the visit by bringing the population
            // below 800.
            --population;
        }
        v.population = population;
        v.stateAfter = g.state;
        return v;
    }

    void setUp(int32_t spaceport, int32_t difficulty, int32_t population) {
        for (int32_t& c : w.game.unitCount[0]) c = 0;
        w.game.buildingLevel[0][Spaceport] = spaceport;
        w.game.difficulty = difficulty;
        // A million of each other resource outlasts even the largest plan: at difficulty 100 that
        // is at most (9 + 100) × 5 = 545 units at no more than 10 each.
        const int32_t stock[ResourceCount] = {population, 1000000, 1000000, 1000000, 1000000};
        setStock(stock);
    }
};

TEST_F(ComputerUnits, PurchaseVisitsReplayTheGeneratorDrawForDraw) {
    struct Case {
        int32_t spaceport;
        int kinds;
        int32_t difficulty;
        int32_t population;
    };
    // The cases cover every gating range, difficulty 100, and populations near 800 where the
    // inhabitants end the visit before the plan does.
    const Case cases[] = {{4, 1, 5, 5000}, {12, 3, 1, 5000},   {40, 10, 5, 5000}, {40, 10, 100, 100000},
                          {23, 5, 3, 820}, {1000, 10, 2, 810}, {8, 2, 5, 799}};
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(testing::Message() << "Spaceport " << c.spaceport << ", difficulty " << c.difficulty
                                            << ", population " << c.population << ", seed " << seed);
            setUp(c.spaceport, c.difficulty, c.population);
            seedRandom(w.random, seed);
            const Visit expected = replayPurchases(c.kinds, c.difficulty, c.population);
            buyUnits(w);
            int64_t units = 0;
            int64_t paid = 0;
            for (int k = 0; k < UnitKindCount; ++k) {
                EXPECT_EQ(w.game.unitCount[0][k], expected.counts[k]) << unitDisplayName[k];
                units += w.game.unitCount[0][k];
                // Kind k costs k + 1 of each other resource, so the stocks must fall by the sum of
                // count × (k + 1).
                paid += int64_t{w.game.unitCount[0][k]} * (k + 1);
            }
            EXPECT_EQ(w.random.state, expected.stateAfter) << "the same draws in the same order";
            EXPECT_EQ(w.game.resources[0][Population], c.population - units);
            EXPECT_EQ(w.game.resources[0][Stone], 1000000 - paid);
            EXPECT_EQ(w.game.resources[0][Titan], 1000000 - paid);
            EXPECT_EQ(w.session.menuMode, MenuNone);
            // Stops at the first failing seed instead of repeating the failure for every remaining
            // one.
            if (HasFailure()) return;
        }
    }
}

TEST_F(ComputerUnits, With799InhabitantsNothingIsBought) {
    for (int32_t difficulty : {1, 5, 100}) {
        for (uint32_t seed = 1; seed <= 30; ++seed) {
            SCOPED_TRACE(testing::Message() << "difficulty " << difficulty << ", seed " << seed);
            setUp(40, difficulty, 799);
            seedRandom(w.random, seed);
            const uint32_t expected = stateAfterDraws(w, 2);  // the plan, and the pick of the one pass
            buyUnits(w);
            for (int k = 0; k < UnitKindCount; ++k) EXPECT_EQ(w.game.unitCount[0][k], 0) << unitDisplayName[k];
            EXPECT_EQ(w.game.resources[0][Population], 799);
            EXPECT_EQ(w.game.resources[0][Stone], 1000000);
            EXPECT_EQ(w.random.state, expected);
        }
    }
}

TEST_F(ComputerUnits, BuyingStopsOnceTheInhabitantsFallBelow800) {
    // Every unit takes one inhabitant: from 810 down to 799 are eleven units,
    // fewer than the 25 passes difficulty 5 plans at the least.
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        setUp(40, 5, 810);
        seedRandom(w.random, seed);
        buyUnits(w);
        int64_t units = 0;
        for (int32_t c : w.game.unitCount[0]) units += c;
        EXPECT_EQ(units, 11);
        EXPECT_EQ(w.game.resources[0][Population], 799);
    }
}

TEST_F(ComputerUnits, Difficulty1MakesExactlyFiveDevelopmentAttempts) {
    // TrainingCamp 4 lists the small shuttle alone, so every attempt is for it.
    struct Case {
        int32_t stone;  // each attempt costs 10 of every resource but inhabitants
        int32_t raised;
    };
    // Each attempt costs 10 Stone, so 1000 pays for all five, 30 for three and 9 for none; the
    // other stocks are large enough.
    const Case cases[] = {{1000, 5}, {30, 3}, {9, 0}};
    for (const Case& c : cases) {
        for (uint32_t seed : {1u, 8u, 555u}) {
            SCOPED_TRACE(testing::Message() << "stone " << c.stone << ", seed " << seed);
            w.game.difficulty = 1;
            w.game.buildingLevel[0][TrainingCamp] = 4;
            w.game.unitCount[0][SmallShuttle] = 2;
            // The working copy may differ from the level until the next recompute;
            // each keeps its own value and gains one per development.
            w.game.unitDevLevel[0][SmallShuttle] = 3;
            w.game.unitDevLevelWork[0][SmallShuttle] = 7;
            const int32_t stock[ResourceCount] = {500, c.stone, 1000, 1000, 1000};
            setStock(stock);
            seedRandom(w.random, seed);
            const uint32_t expected = stateAfterDraws(w, 6);  // five attempts and the pass that leaves
            developUnits(w);
            EXPECT_EQ(w.random.state, expected);
            EXPECT_EQ(w.game.unitDevLevel[0][SmallShuttle], 3 + c.raised);
            EXPECT_EQ(w.game.unitDevLevelWork[0][SmallShuttle], 7 + c.raised);
            EXPECT_EQ(w.game.unitCount[0][SmallShuttle], 2);
            EXPECT_EQ(w.game.resources[0][Stone], c.stone - 10 * c.raised);
            EXPECT_EQ(w.game.resources[0][Wood], 1000 - 10 * c.raised);
            EXPECT_EQ(w.game.resources[0][Population], 500);
        }
    }
}

TEST_F(ComputerUnits, CostsEqualToTheStockAreAcceptedAndLeaveNothing) {
    w.game.difficulty = 1;
    w.game.buildingLevel[0][Spaceport] = 4;
    w.game.buildingLevel[0][TrainingCamp] = 4;
    // The development price equals the stock, so the first attempt spends all of it and later
    // attempts find nothing left.
    const int32_t price[ResourceCount] = {0, 40, 30, 20, 10};
    for (int r = 0; r < ResourceCount; ++r) w.game.unitDevCost[SmallShuttle][r] = price[r];
    setStock(price);
    seedRandom(w.random, 4);
    developUnits(w);
    EXPECT_EQ(w.game.unitDevLevel[0][SmallShuttle], 1) << "the first attempt pays, the others cannot";
    for (int r = 0; r < ResourceCount; ++r) EXPECT_EQ(w.game.resources[0][r], 0) << r;
}

TEST_F(ComputerUnits, LevelsAtTheLargestValueStayThere) {
    w.game.difficulty = 1;
    w.game.buildingLevel[0][TrainingCamp] = 4;
    w.game.unitDevLevel[0][SmallShuttle] = INT32_MAX;
    // Five attempts at 10 each are affordable. The working copy climbs from INT32_MAX - 2 and must
    // stop at INT32_MAX rather than overflow.
    w.game.unitDevLevelWork[0][SmallShuttle] = INT32_MAX - 2;
    const int32_t stock[ResourceCount] = {0, 1000, 1000, 1000, 1000};
    setStock(stock);
    developUnits(w);
    EXPECT_EQ(w.game.unitDevLevel[0][SmallShuttle], INT32_MAX);
    EXPECT_EQ(w.game.unitDevLevelWork[0][SmallShuttle], INT32_MAX);
}

TEST_F(ComputerUnits, ADamagedDifficultyEndsTheVisitAsTheHighestSetting) {
    // Nothing affordable: every pass only draws, and the visit still ends.
    for (int k = 0; k < UnitKindCount; ++k)
        for (int r = 0; r < ResourceCount; ++r) w.game.unitCost[k][r] = w.game.unitDevCost[k][r] = 2000000;
    w.game.buildingLevel[0][Spaceport] = 40;
    w.game.buildingLevel[0][TrainingCamp] = 40;
    w.game.difficulty = INT32_MAX;
    const int32_t stock[ResourceCount] = {5000, 1000, 1000, 1000, 1000};
    setStock(stock);

    seedRandom(w.random, 12);
    Lcg g{w.random.state};
    // The damaged difficulty counts as 100. The plan is (draw % 10 + 100) × 5 passes, and the
    // visit takes that many pass draws plus one for the pass that leaves.
    const int planned = (g.next() % 10 + 100) * 5;
    buyUnits(w);
    Lcg expected{g.state};
    for (int d = 0; d < planned + 1; ++d) expected.next();
    EXPECT_EQ(w.random.state, expected.state);

    const uint32_t before = w.random.state;
    developUnits(w);
    Lcg dev{before};
    // Development at the capped difficulty makes 5 × 100 = 500 attempts, then one more draw for
    // the pass that leaves.
    for (int d = 0; d < 500 + 1; ++d) dev.next();
    EXPECT_EQ(w.random.state, dev.state);
    for (int k = 0; k < UnitKindCount; ++k) EXPECT_EQ(w.game.unitCount[0][k], 0);
}

}  // namespace
}  // namespace korvalis
