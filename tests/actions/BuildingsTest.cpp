/*
 * Tests the building rules and the screen for buying buildings. The rules (how many buildings a
 * MainHouse level lists, caps, years with only mines, planned passes, the computer's choice) are
 * checked against arithmetic written out again in this file. The screen tests queue keys, and a
 * hook set in SetUp takes a Snapshot at every key wait. ComputerBuildings models a whole computer
 * visit draw by draw, replays it from the same seed, and requires the same building levels, the
 * same costs and the same final generator state. Its prices are fixed so that the amount each
 * purchase costs can be counted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/Alliances.h"
#include "actions/BuildingRules.h"
#include "actions/Buildings.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "console/SelectionMenu.h"
#include "state/Changes.h"
#include "state/GameState.h"
#include "state/Random.h"
#include "support/Headless.h"
#include "support/Records.h"
#include "support/ScreenText.h"

namespace korvalis {
namespace {

// The rules' own numbers, written out again so the tests do not read the
// tables they check.
constexpr int32_t capOf[BuildingCount] = {40, 0, 0, 0, 0, 40, 20, 40, 16, 0, 40, 0, 20};  // 0: none
// The entries follow building ids, so menu item k shows building k - 1.
const char* const displayName[BuildingCount] = {"Haupthaus",    "Steingrube",   "Sägewerk",       "Metallwerk",
                                                "Abwehrschild", "Raumhafen",    "Technikcenter",  "Ausbildungslager",
                                                "Kampfstation", "Titan-Fabrik", "Spionagecenter", "Clon-Labor",
                                                "Kolo-Station"};

// Buildings listed for a MainHouse level: five always, then one more for
// every step "above 4", "above 9", ... "above 39".
int listedFor(int32_t mainHouse) {
    // Tracing MainHouse 10: it lies above 4 and 9 but not above 14, so 5 + 2 = 7 buildings are
    // listed. From 40 upward all 13 are listed.
    int listed = 5;
    for (int32_t above = 4; above <= 39; above += 5)
        if (mainHouse > above) ++listed;
    return listed;
}

// ---------------------------------------------------------------- rules ----

TEST(BuildingRules, MainHouseLevelListsALeadingRunOfBuildings) {
    struct Case {
        int32_t mainHouse;
        int listed;
    };
    // The cases sit on both sides of each step; negative levels and very large levels stay within
    // 5 and 13.
    const Case cases[] = {{-7, 5},  {0, 5},   {1, 5},   {4, 5},   {5, 6},   {9, 6},   {10, 7},
                          {14, 7},  {15, 8},  {19, 8},  {20, 9},  {24, 9},  {25, 10}, {29, 10},
                          {30, 11}, {34, 11}, {35, 12}, {39, 12}, {40, 13}, {41, 13}, {2000000000, 13}};
    for (const Case& c : cases) EXPECT_EQ(listedBuildingCount(c.mainHouse), c.listed) << "MainHouse " << c.mainHouse;
}

TEST(BuildingRules, CappedBuildingsStopAtTheirCapOthersNever) {
    for (int b = 0; b < BuildingCount; ++b) {
        SCOPED_TRACE(displayName[b]);
        if (capOf[b] == 0) {
            // A building without a cap is never at its cap, even at INT32_MAX.
            for (int32_t level : {0, 16, 20, 40, 1000, INT32_MAX}) EXPECT_FALSE(isAtBuildingCap(b, level)) << level;
        } else {
            EXPECT_FALSE(isAtBuildingCap(b, 0));
            EXPECT_FALSE(isAtBuildingCap(b, capOf[b] - 1));
            EXPECT_TRUE(isAtBuildingCap(b, capOf[b]));
            EXPECT_TRUE(isAtBuildingCap(b, capOf[b] + 1));
            EXPECT_TRUE(isAtBuildingCap(b, INT32_MAX));
        }
    }
    // Ids outside the table always count as capped, so nothing outside it can be bought.
    EXPECT_TRUE(isAtBuildingCap(-1, 0)) << "no building outside the table can be bought";
    EXPECT_TRUE(isAtBuildingCap(BuildingCount, 0));
}

TEST(BuildingRules, ComputerBuildsOnlyMinesBefore2210AndInYearsDivisibleByQ) {
    struct Case {
        int32_t year;
        int32_t difficulty;
        bool minesOnly;
    };
    // The rhythm is q = (difficulty + 100) / difficulty, so difficulty 5 gives q = 21, and 2226 =
    // 21 × 106 is a year with only mines. Difficulty -1 gives q = -99, which divides 2277 = -99 ×
    // -23. INT32_MIN truncates to q = 0, which means no rhythm at all.
    const Case cases[] = {
        {2200, 5, true},          {2209, 5, true},         {2210, 5, false},  {2215, 5, false},
        {2226, 5, true},                                                                           // q = 21
        {2227, 5, false},         {2247, 5, true},         {2210, 100, true}, {2211, 100, false},  // q = 2
        {2222, 1, true},          {2221, 1, false},        {2323, 1, true},                        // q = 101
        {2214, 50, true},         {2215, 50, false},                                               // q = 3
        {2215, 0, false},         {2209, 0, true},          // damaged: no rhythm, no division by zero
        {2215, -100, false},                                // q would be 0
        {2277, -1, true},         {2278, -1, false},        // q = -99
        {2215, 200, true},                                  // q = 1: above 100 every year
        {2215, INT32_MIN, false}, {2215, INT32_MAX, true},  // q = 0 and q = 1, without overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(minesOnlyYear(c.year, c.difficulty), c.minesOnly) << c.year << " difficulty " << c.difficulty;
    // Every difficulty of the settings over twenty thousand years, and years
    // up to the largest, against the rule as a plain division.
    std::vector<int32_t> years;
    // For difficulties 1 to 100 the rule is compared year by year with the plain division.
    for (int32_t year = 2200; year < 22200; ++year) years.push_back(year);
    // A few very large years, up to INT32_MAX, are added to the same comparison.
    for (int32_t year : {(1 << 24) - 1, 1 << 24, INT32_MAX - 1, INT32_MAX}) years.push_back(year);
    for (int32_t difficulty = 1; difficulty <= 100; ++difficulty)
        for (int32_t year : years)
            ASSERT_EQ(minesOnlyYear(year, difficulty), year < 2210 || year % ((difficulty + 100) / difficulty) == 0)
                << year << " difficulty " << difficulty;
}

TEST(BuildingRules, PlannedPassesMakeExactlyOneDraw) {
    test::OwnWorld own;
    World& w = own.w;
    struct Case {
        int32_t year;
        int32_t startResources;
        int32_t difficulty;
    };
    const Case cases[] = {{2201, 500, 5},         {2215, 500, 1}, {2300, 500, 100}, {2215, 500, 0},  {2215, 500, -4},
                          {2215, 500, INT32_MAX}, {2200, 500, 5}, {2200, 99999, 5}, {2200, 50, 100}, {2200, 500, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << " " << c.startResources << " " << c.difficulty);
        for (uint32_t seed : {1u, 77u, 123456u}) {
            seedRandom(w.random, seed);
            const uint32_t before = w.random.state;
            const int draw = randomNumber(w.random);
            const uint32_t after = w.random.state;
            int32_t expected;
            if (c.year == 2200)
                expected = (c.startResources + 1000) / 1000 + c.difficulty;
            else if (c.difficulty < 1)
                expected = 2;  // an empty range yields 0
            else if (c.difficulty > 16383)
                expected = draw + 2;  // the range exceeds every draw
            else
                expected = draw % (2 * c.difficulty) + 2;
            // The state is rewound so that the call under test makes the same draw the expectation
            // used.
            w.random.state = before;
            EXPECT_EQ(plannedBuildingPasses(w, c.year, c.startResources, c.difficulty), expected);
            EXPECT_EQ(w.random.state, after) << "one draw, also when the year 2200 replaces its result";
        }
    }
    seedRandom(w.random, 1);
    EXPECT_EQ(plannedBuildingPasses(w, 2200, 500, 5), 6);
}

TEST(BuildingRules, ComputerChoiceDrawsPickRepickAndMinesInThisOrder) {
    test::OwnWorld own;
    World& w = own.w;
    struct Case {
        int itemCount;
        int32_t population;
        int32_t year;
        int32_t difficulty;
    };
    const Case cases[] = {{6, 5000, 2215, 5}, {14, 500, 2215, 5}, {14, 999, 2205, 5}, {14, 1000, 2215, 5},
                          {14, 500, 2226, 5}, {8, 100, 2205, 5},  {10, 0, 2240, 100}, {14, -3, 2231, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.itemCount << ", population " << c.population << ", year " << c.year
                                        << ", difficulty " << c.difficulty);
        for (uint32_t seed = 1; seed <= 300; ++seed) {
            seedRandom(w.random, seed);
            const uint32_t before = w.random.state;
            // The pick lies in 1..n-1, so item n, "zurück", cannot be picked. Item 13 with fewer
            // than 1000 inhabitants is picked again as 12 minus a draw modulo 12, which gives
            // 1..12.
            int pick = randomNumber(w.random) % (c.itemCount - 1) + 1;
            if (pick == 13 && c.population < 1000) pick = 13 - randomNumber(w.random) % 12 - 1;
            // Every difficulty in these cases is at least 1, so the model never divides by zero.
            const int q = (c.difficulty + 100) / c.difficulty;
            // In a year with only mines the pick is replaced by 2, 3 or 4, the three mines, after
            // one more draw.
            if (c.year < 2210 || c.year % q == 0) pick = randomNumber(w.random) % 3 + 2;
            const uint32_t after = w.random.state;

            w.random.state = before;
            ASSERT_EQ(computerBuildingChoice(w, c.itemCount, c.population, c.year, c.difficulty, 1, 5), pick) << seed;
            ASSERT_EQ(w.random.state, after) << seed;
            ASSERT_GE(pick, 1);
            ASSERT_LT(pick, c.itemCount) << "a computer never picks \"zurück\" by chance";

            // Past the planned passes the same draws are made, and it leaves.
            w.random.state = before;
            // From the arguments 6 and 5, a pass beyond the planned five, it makes the same draws
            // and then returns itemCount, which leaves the menu.
            ASSERT_EQ(computerBuildingChoice(w, c.itemCount, c.population, c.year, c.difficulty, 6, 5), c.itemCount);
            ASSERT_EQ(w.random.state, after) << seed;
        }
    }
}

// --------------------------------------------------------------- screen ----

class BuildingsScreen : public test::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // One participant is seated and the year is 2230.
        seatParticipants(1, 1, 0);
        w.game.year = 2230;
        keys.onKeyAwaited([this](const ScreenModel&, std::size_t) {
            Snapshot shot;
            for (int y = 1; y <= 25; ++y) shot.rows.push_back(row(y));
            shot.menuMode = w.session.menuMode;
            for (int i = 0; i < 14; ++i) {
                // Items fill columns of six: item i sits at column 10 + 20 × (i / 6), row 18 + i %
                // 6, so the eighth item (i = 7) is at column 30, row 19.
                shot.itemBackground[i] = backgroundAt(w, 10 + 20 * (i / 6), 18 + i % 6);
                shot.items[i] = at(10 + 20 * (i / 6), 18 + i % 6, 20);
                while (!shot.items[i].empty() && shot.items[i].back() == ' ') shot.items[i].pop_back();
            }
            shots.push_back(shot);
        });
    }

    // The amounts are given in resource order, beginning with resource 0.
    void setStock(std::initializer_list<int32_t> amounts) {
        int r = 0;
        for (int32_t a : amounts) w.game.resources[0][r++] = a;
    }

    // The keys that move the highlight from item 1 to item k and choose it.
    static std::string choose(int k) { return test::keysToItem(k); }

    static int64_t shownPrice(const std::string& row) { return test::shownPrice(row); }

    static bool shows(const std::vector<std::string>& rows, const std::string& t) { return test::anyRowShows(rows, t); }

    struct Snapshot {
        std::vector<std::string> rows;  // rows 1..25 at index 0..24
        int menuMode = -1;
        int itemBackground[14] = {};
        std::string items[14];  // item cells in menu order, trailing blanks dropped
    };
    std::vector<Snapshot> shots;
};

TEST_F(BuildingsScreen, ListsTheBuildingsOfTheMainHouseLevelThenBack) {
    for (int32_t mainHouse : {1, 4, 5, 9, 10, 23, 39, 40, 77}) {
        SCOPED_TRACE(mainHouse);
        shots.clear();
        w.game.buildingLevel[0][MainHouse] = mainHouse;
        type("<Esc>");
        recordChanged(w);  // the test wrote the record
        buyBuildings(w);
        ASSERT_EQ(shots.size(), 1u);
        // n counts the listed buildings plus "zurück".
        const int n = listedFor(mainHouse) + 1;
        for (int i = 0; i < 14; ++i) {
            const std::string& item = shots[0].items[i];
            // The listed buildings come first, "zurück" sits at item n, and every cell after it is
            // empty.
            const std::string expected = i < n - 1 ? displayName[i] : i == n - 1 ? "zurück" : "";
            EXPECT_EQ(item, expected) << "item " << i + 1 << screen();
        }
        EXPECT_EQ(shots[0].menuMode, MenuBuildings) << "the pane knows it shows buildings";
        EXPECT_TRUE(shows(shots[0].rows, "Gebäude kaufen")) << "the header names the screen";
        EXPECT_EQ(w.session.menuMode, MenuNone);
    }
}

TEST_F(BuildingsScreen, HumanPaysThePriceThePaneShows) {
    w.game.buildingLevel[0][MainHouse] = 1;
    setStock({100, 5000, 5000, 5000, 50});
    type("<Enter><Esc>");
    buyBuildings(w);
    ASSERT_EQ(shots.size(), 2u);

    // MainHouse at level 1: 70L + 100 Stone, 50L + 50 Wood, L x L + 20 Metal.
    const int rows[ResourceCount] = {7, 9, 10, 11, 13};
    const int64_t expectedFirst[ResourceCount] = {0, 170, 100, 21, 0};
    int64_t paid[ResourceCount];
    for (int r = 0; r < ResourceCount; ++r) {
        SCOPED_TRACE(r);
        paid[r] = shownPrice(shots[0].rows[rows[r] - 1]);
        EXPECT_EQ(paid[r], expectedFirst[r]);
    }
    const int32_t before[ResourceCount] = {100, 5000, 5000, 5000, 50};
    for (int r = 0; r < ResourceCount; ++r) EXPECT_EQ(w.game.resources[0][r], before[r] - paid[r]) << r;
    EXPECT_EQ(w.game.buildingLevel[0][MainHouse], 2);

    // The second pass shows the next level's price against the new stock.
    EXPECT_NE(shots[1].rows[8].find("Steinkosten:  240 / 4830"), std::string::npos) << screen();
    EXPECT_NE(shots[1].rows[4].find("> Haupthaus (stufe 2)"), std::string::npos) << screen();
}

TEST_F(BuildingsScreen, NextPassHighlightsThePreviousChoice) {
    w.game.buildingLevel[0][MainHouse] = 3;
    setStock({0, 100000, 100000, 100000, 0});
    type("<Down><Down><Enter><Enter><Esc>");
    buyBuildings(w);
    // Item 3 is the Sawmill. It was bought twice, and MainHouse did not change.
    EXPECT_EQ(w.game.buildingLevel[0][Sawmill], 2);
    EXPECT_EQ(w.game.buildingLevel[0][MainHouse], 3);
    ASSERT_EQ(shots.size(), 5u);
    // Key waits: item 1, item 2, item 3 (Enter), pass 2 on item 3 (Enter), pass 3 on item 3 (Esc).
    for (std::size_t k : {3u, 4u}) {
        // colourScheme[1] is the highlighted background and colourScheme[0] the plain one.
        EXPECT_EQ(shots[k].itemBackground[2], w.session.colourScheme[1]) << "pass " << k;
        EXPECT_EQ(shots[k].itemBackground[0], w.session.colourScheme[0]) << "pass " << k;
    }
}

TEST_F(BuildingsScreen, EveryCappedBuildingIsRefusedAtItsCapTheOthersNever) {
    for (int b = 0; b < BuildingCount; ++b) {
        SCOPED_TRACE(displayName[b]);
        shots.clear();
        for (int k = 0; k < BuildingCount; ++k) w.game.buildingLevel[0][k] = 0;
        w.game.buildingLevel[0][MainHouse] = 40;  // everything listed
        // Buildings without a cap are set at or above every cap in the table, StonePit far above
        // them, so a buy that went through shows that no cap applies.
        const int32_t level = capOf[b] != 0 ? capOf[b] : (b == StonePit ? 1000 : 40);
        w.game.buildingLevel[0][b] = level;
        setStock({1000000000, 1000000000, 1000000000, 1000000000, 1000000000});
        // The x closes the refusal message, which only a capped building shows.
        type(choose(b + 1) + (capOf[b] != 0 ? "x" : "") + "<Esc>");
        recordChanged(w);  // the test wrote the record
        buyBuildings(w);
        EXPECT_EQ(keys.keysLeft(), 0u);
        bool refused = false;
        for (const Snapshot& s : shots)
            refused = refused || shows(s.rows, "> du bist bereits auf der höchsten Stufe! <");
        if (capOf[b] != 0) {
            EXPECT_TRUE(refused);
            EXPECT_EQ(w.game.buildingLevel[0][b], level);
            EXPECT_EQ(w.game.resources[0][Stone], 1000000000) << "a refusal costs nothing";
        } else {
            EXPECT_FALSE(refused);
            EXPECT_EQ(w.game.buildingLevel[0][b], level + 1);
        }
    }
}

TEST_F(BuildingsScreen, ExactStockBuysOneUnitLessIsRefused) {
    // ColonyStation at level 2: 300 Population, 4000 Stone, 1200 Wood, 1900 Metal, 1100 Titan.
    const int32_t price[ResourceCount] = {300, 4000, 1200, 1900, 1100};
    // A lacking value of -1 means every resource is exact; any other value leaves that one
    // resource short by 1.
    for (int lacking = -1; lacking < ResourceCount; ++lacking) {
        SCOPED_TRACE(lacking);
        shots.clear();
        w.game.buildingLevel[0][MainHouse] = 40;
        w.game.buildingLevel[0][ColonyStation] = 2;
        int32_t stock[ResourceCount];
        for (int r = 0; r < ResourceCount; ++r) stock[r] = price[r] - (r == lacking ? 1 : 0);
        for (int r = 0; r < ResourceCount; ++r) w.game.resources[0][r] = stock[r];
        // Item 13 is the ColonyStation.
        type(choose(13) + (lacking >= 0 ? "x" : "") + "<Esc>");
        recordChanged(w);  // the test wrote the record
        buyBuildings(w);
        EXPECT_EQ(keys.keysLeft(), 0u);
        bool refused = false;
        for (const Snapshot& s : shots) refused = refused || shows(s.rows, "> kannst du dir nicht leisten! <");
        if (lacking < 0) {
            EXPECT_FALSE(refused);
            EXPECT_EQ(w.game.buildingLevel[0][ColonyStation], 3);
            // Paying an exact stock leaves every resource at 0.
            for (int r = 0; r < ResourceCount; ++r) EXPECT_EQ(w.game.resources[0][r], 0) << r;
        } else {
            EXPECT_TRUE(refused);
            EXPECT_EQ(w.game.buildingLevel[0][ColonyStation], 2);
            for (int r = 0; r < ResourceCount; ++r) EXPECT_EQ(w.game.resources[0][r], stock[r]) << r;
        }
    }
}

TEST_F(BuildingsScreen, LeavingTheMenuThroughAnAllianceKeyBuysNothing) {
    w.game.gameType = Alliances;
    w.game.allianceCount = 3;
    w.game.alliance[0] = 2;
    w.game.buildingLevel[0][MainHouse] = 1;
    setStock({0, 100000, 100000, 100000, 0});
    GameKeyHooks hooks;
    hooks.allianceKey = &allianceKey;  // as the game installs it at start-up
    installGameKeyHooks(w, hooks);
    // "1" leaves the alliance and ends the menu with n + 1; the screen comes
    // back with item 1 highlighted.
    type("1<Enter><Esc>");
    // After key 1 the screen comes back with item 1 highlighted, so Enter buys MainHouse, which
    // rises to level 2, and Esc leaves.
    buyBuildings(w);
    // Removing the hooks keeps the alliance key from reaching later tests.
    installGameKeyHooks(w, GameKeyHooks{});
    EXPECT_EQ(w.game.alliance[0], -1);
    EXPECT_EQ(w.game.buildingLevel[0][MainHouse], 2);
    for (int b = 1; b < BuildingCount; ++b) EXPECT_EQ(w.game.buildingLevel[0][b], 0) << displayName[b];
}

TEST_F(BuildingsScreen, HumanVisitAlsoDrawsThePlannedPasses) {
    seedRandom(w.random, 99);
    const uint32_t before = w.random.state;
    randomNumber(w.random);
    const uint32_t afterOne = w.random.state;
    w.random.state = before;
    type("<Esc>");
    buyBuildings(w);
    // A human visit still draws its planned passes, and that single draw is the only one it makes.
    EXPECT_EQ(w.random.state, afterOne);
}

// ------------------------------------------------------- computer branch ----

class ComputerBuildings : public BuildingsScreen {
protected:
    void SetUp() override {
        BuildingsScreen::SetUp();
        w.game.control[0] = Computer;
        // Prices the test controls: the computer pays the table as it stood on
        // entry, never recomputed during the visit.
        for (int b = 0; b < BuildingCount; ++b) {
            const int32_t cost[ResourceCount] = {0, 1, 2, 3, 0};
            // Each purchase costs 1 Stone, 2 Wood and 3 Metal, so the stock shows how many
            // purchases were made.
            for (int r = 0; r < ResourceCount; ++r) w.game.buildingCost[b][r] = cost[r];
        }
    }

    struct Visit {
        int32_t levels[BuildingCount];
        int purchases;
        int attempts;
        uint32_t stateAfter;
    };

    // Replays one computer visit from the generator's present state, by the
    // rules as they are told: plannedPasses first, then per pass the pick, the
    // ColonyStation re-pick and the mine pick; every price is affordable.
    Visit replay(int32_t year, int32_t difficulty, int32_t startResources, int32_t population) {
        // The model makes its draws in the same order as the code: planned passes, then for each
        // pass the pick, the ColonyStation re-pick and the mine pick. The list is counted again
        // every pass, because a MainHouse purchase makes it longer.
        Visit v{};
        for (int b = 0; b < BuildingCount; ++b) v.levels[b] = w.game.buildingLevel[0][b];
        // This draw is made even in 2200, where its result is replaced, so the count of draws
        // stays the same. Only difficulties of at least 1 reach this model.
        int planned = randomNumber(w.random) % (2 * difficulty) + 2;
        if (year == 2200) planned = (startResources + 1000) / 1000 + difficulty;
        for (int pass = 1;; ++pass) {
            const int n = listedFor(v.levels[MainHouse]) + 1;
            int pick = randomNumber(w.random) % (n - 1) + 1;
            if (pick == 13 && population < 1000) pick = 13 - randomNumber(w.random) % 12 - 1;
            if (year < 2210 || year % ((difficulty + 100) / difficulty) == 0) pick = randomNumber(w.random) % 3 + 2;
            // The pass after the last planned one still makes its draws before it breaks off, just
            // as the real visit does before it leaves.
            if (pass > planned) break;
            ++v.attempts;
            const int b = pick - 1;
            // A pick of a building at its cap counts as an attempt but buys nothing.
            if (capOf[b] != 0 && v.levels[b] >= capOf[b]) continue;
            ++v.levels[b];
            ++v.purchases;
        }
        v.stateAfter = w.random.state;
        return v;
    }

    void setLevels(int32_t mainHouse) {
        for (int b = 0; b < BuildingCount; ++b) w.game.buildingLevel[0][b] = 0;
        w.game.buildingLevel[0][MainHouse] = mainHouse;
    }

    Visit runVisit(uint32_t seed, int32_t year, int32_t difficulty, int32_t population) {
        w.game.year = year;
        w.game.difficulty = difficulty;
        // The population goes into resource 0. Titan stays at 0, since no price asks for it.
        setStock({population, 1000000, 1000000, 1000000, 0});
        seedRandom(w.random, seed);
        const uint32_t before = w.random.state;
        Visit expected = replay(year, difficulty, w.game.startResources, population);
        // The model consumed the draws, so the state is rewound for the real visit.
        w.random.state = before;
        EXPECT_NO_THROW(buyBuildings(w)) << "a computer visit never waits for a key";
        return expected;
    }

    void expectMatches(const Visit& expected) {
        for (int b = 0; b < BuildingCount; ++b) EXPECT_EQ(w.game.buildingLevel[0][b], expected.levels[b]) << b;
        EXPECT_EQ(w.random.state, expected.stateAfter) << "the same draws in the same order";
        // Stone, Wood and Metal fall by 1, 2 and 3 for each purchase.
        EXPECT_EQ(w.game.resources[0][Stone], 1000000 - 1 * expected.purchases);
        EXPECT_EQ(w.game.resources[0][Wood], 1000000 - 2 * expected.purchases);
        EXPECT_EQ(w.game.resources[0][Metal], 1000000 - 3 * expected.purchases);
        EXPECT_EQ(w.session.menuMode, MenuNone);
    }
};

TEST_F(ComputerBuildings, VisitsReplayTheGeneratorDrawForDraw) {
    struct Case {
        int32_t mainHouse;
        int32_t year;
        int32_t difficulty;
        int32_t population;
    };
    const Case cases[] = {
        {1, 2200, 5, 5000}, {1, 2205, 5, 5000},  {12, 2215, 5, 5000}, {12, 2226, 5, 5000}, {4, 2231, 1, 5000},
        {40, 2215, 5, 999}, {40, 2215, 5, 1000}, {38, 2211, 3, 200},  {40, 2240, 100, 50}, {39, 2213, 7, 2000},
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(testing::Message() << "MainHouse " << c.mainHouse << ", year " << c.year << ", difficulty "
                                            << c.difficulty << ", population " << c.population << ", seed " << seed);
            setLevels(c.mainHouse);
            Visit expected = runVisit(seed, c.year, c.difficulty, c.population);
            expectMatches(expected);
            // The test stops at the first seed that fails, so one fault does not flood the output.
            if (HasFailure()) return;
        }
    }
}

TEST_F(ComputerBuildings, FirstYearMakesStartStockPlusDifficultyAttempts) {
    w.game.startResources = 500;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        setLevels(1);
        runVisit(seed, 2200, 5, 5000);
        int bought = 0;
        // Tracing the first year: (500 + 1000) / 1000 + 5 = 6 passes. The starting MainHouse level
        // of 1 is subtracted, and 2200 comes before 2210, so every pass buys a mine.
        for (int b = 0; b < BuildingCount; ++b) bought += w.game.buildingLevel[0][b] - (b == MainHouse ? 1 : 0);
        EXPECT_EQ(bought, (500 + 1000) / 1000 + 5);  // 6, all of them mines
        const int32_t* level = w.game.buildingLevel[0];
        EXPECT_EQ(level[StonePit] + level[Sawmill] + level[MetalWorks], 6);
    }
}

TEST_F(ComputerBuildings, WithDifficulty5Year2215IsFreeAnd2226OnlyMines) {
    bool otherThanMines2215 = false;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        setLevels(12);
        runVisit(seed, 2226, 5, 5000);  // 21 x 106
        // With 12 the list ends at the TechCenter, so these four are all the non-mine buildings
        // that can be bought; none of them rises in 2226.
        for (int b : {MainHouse, DefenceShield, Spaceport, TechCenter})
            EXPECT_EQ(w.game.buildingLevel[0][b], b == MainHouse ? 12 : 0) << displayName[b];

        setLevels(12);
        runVisit(seed, 2215, 5, 5000);
        for (int b : {MainHouse, DefenceShield, Spaceport, TechCenter})
            otherThanMines2215 = otherThanMines2215 || w.game.buildingLevel[0][b] != (b == MainHouse ? 12 : 0);
    }
    // 2215 is not a multiple of 21, so across thirty seeds at least one non-mine is expected.
    EXPECT_TRUE(otherThanMines2215) << "in 2215 the random pick stands";
}

TEST_F(ComputerBuildings, BelowThousandInhabitantsTheColonyStationIsNeverRaised) {
    int raisedWithEnough = 0;
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE(seed);
        // Level 40 lists all thirteen, so the ColonyStation can be drawn, and 999 inhabitants
        // force the re-pick.
        setLevels(40);
        runVisit(seed, 2215, 5, 999);
        EXPECT_EQ(w.game.buildingLevel[0][ColonyStation], 0);

        setLevels(40);
        runVisit(seed, 2215, 5, 1000);
        raisedWithEnough += w.game.buildingLevel[0][ColonyStation];
    }
    EXPECT_GT(raisedWithEnough, 0) << "with 1000 inhabitants the same seeds do raise it";
}

TEST_F(ComputerBuildings, DamagedDifficultyNeitherCrashesNorChangesTheDrawCount) {
    for (int32_t difficulty : {0, -3, INT32_MIN}) {
        SCOPED_TRACE(difficulty);
        setLevels(12);  // eight items: no ColonyStation re-pick possible
        w.game.year = 2215;
        w.game.difficulty = difficulty;
        setStock({5000, 1000000, 1000000, 1000000, 0});
        seedRandom(w.random, 5);
        const uint32_t before = w.random.state;
        // A damaged difficulty gives two planned passes. 2215 has no rhythm, so no mine draws are
        // made, and the eight items rule out the re-pick: one draw plus one pick in each of passes
        // 1 to 3.
        for (int d = 0; d < 1 + 3; ++d) randomNumber(w.random);  // planned passes, then a pick in each of three passes
        const uint32_t after = w.random.state;
        w.random.state = before;
        EXPECT_NO_THROW(buyBuildings(w));
        EXPECT_EQ(w.random.state, after);
        int bought = 0;
        for (int b = 0; b < BuildingCount; ++b) bought += w.game.buildingLevel[0][b] - (b == MainHouse ? 12 : 0);
        EXPECT_EQ(bought, 2) << "an empty range counts as 0: two planned passes";
    }
}

}  // namespace
}  // namespace korvalis
