/*
 * Tests the research rules and the research screen: how many topics each building level offers,
 * which topic a menu item stands for, how the computer picks a position, and what a visit to
 * doResearch shows and changes. The rule tests call the pure functions directly. The computer
 * choice test primes the generator with a state from test::stateWhere, so the first draw lands on
 * a chosen position. The ResearchScreen fixture feeds keys to a headless console and snapshots the
 * screen at every key wait, so tests can compare what was shown with the levels and stock left
 * behind. ComputerResearch hands participant 0 to the computer with unit prices and replays the
 * generator draw for draw to predict each visit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/Research.h"
#include "actions/ResearchRules.h"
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

// The topic names as the player reads them, written out again so the tests do
// not read the table they check.
const char* const topicDisplayName[TopicCount] = {
    "Geschwindigkeit", "weniger Ereignisse", "Metalforschung",     "Spionage",           "mehr Power",
    "allg. Leben",     "allg. Angriff",      "allg. Verteidigung", "billig herstellung", ""};

// ---------------------------------------------------------------- rules ----

TEST(ResearchRules, EachBuildingListsOneTopicEveryFourLevels) {
    // Each case gives both building levels and the topic count each should list. Topic i is listed
    // while 4 × i + 3 is below the level, so level 4 gives one, level 8 two and level 20 five,
    // capped at five for the TechCenter and four for the BattleStation.
    struct Case {
        int32_t techCenter;
        int32_t battleStation;
        int techTopics;
        int battleTopics;
    };
    // Zero, negative and INT32_MIN levels list nothing, while 1000 and INT32_MAX only reach the
    // caps.
    const Case cases[] = {
        {3, 4, 0, 1},   {4, 3, 1, 0},       {8, 8, 2, 2}, {7, 11, 1, 2},         {19, 15, 4, 3},
        {20, 16, 5, 4}, {1000, 1000, 5, 4}, {0, 0, 0, 0}, {-5, INT32_MAX, 0, 4}, {INT32_MAX, INT32_MIN, 5, 0}};
    // SCOPED_TRACE labels every failure with the levels of the case that produced it.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "TechCenter " << c.techCenter << ", BattleStation " << c.battleStation);
        EXPECT_EQ(offeredTechCenterTopics(c.techCenter), c.techTopics);
        EXPECT_EQ(offeredBattleStationTopics(c.battleStation), c.battleTopics);
    }
}

// Items 1 to researchTopicCount stand for topics 0 onwards in order, and every later item for
// topic 5 onwards. With two TechCenter topics, item 3 is topic 5 and item 4 is topic 6.
TEST(ResearchRules, ItemsAfterTheTechCenterTopicsStartAtTopicFive) {
    struct Case {
        int item;
        int32_t researchTopicCount;
        int topic;
    };
    // Items below 1, or past the last BattleStation topic (item 15 with no TechCenter topics would
    // be topic 19), give -1.
    const Case cases[] = {{1, 0, 5},
                          {4, 0, 8},
                          {1, 2, 0},
                          {2, 2, 1},
                          {3, 2, 5},
                          {4, 2, 6},
                          {1, 1, 0},
                          {2, 1, 5},
                          {5, 5, 4},
                          {6, 5, 5},
                          {9, 5, 8},
                          {3, 3, 2},
                          {4, 3, 5},
                          // no topic for these: nothing to raise
                          {0, 2, -1},
                          {-3, 0, -1},
                          {15, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(researchTopicOfItem(c.item, c.researchTopicCount), c.topic)
            << "item " << c.item << ", " << c.researchTopicCount << " TechCenter topics";
}

// One draw picks a position from 1 to itemCount minus 1, so "zurück" is never drawn. Position 1
// goes to the last topic when speed is above 5, position 2 when the event chance is 0, and
// position 3 when metal research is above 2. Once pass exceeds 5 × difficulty + 2, the result is
// itemCount, which leaves.
TEST(ResearchRules, ComputerChoiceRedirectsOnPositionsAndLeavesAfterItsPasses) {
    test::OwnWorld own;
    World& w = own.w;
    struct Case {
        int itemCount;
        int pick;  // position the draw gives
        int32_t speed, eventChance, metal;
        int32_t pass, difficulty;
        int choice;
    };
    // Difficulty 5 allows 27 passes, so pass 27 keeps position 4 and pass 28 returns 10.
    // Difficulty 1 allows 7 and difficulty 100 allows 502. With INT32_MAX the limit stays at 502,
    // and with INT32_MIN even pass 1 leaves.
    const Case cases[] = {
        // nine topics and "zurück": position 9 is the last topic
        {10, 1, 6, 10, 0, 1, 5, 9},
        {10, 1, 5, 10, 0, 1, 5, 1},
        {10, 2, 0, 0, 0, 1, 5, 9},
        {10, 2, 0, 1, 0, 1, 5, 2},
        {10, 3, 0, 10, 3, 1, 5, 9},
        {10, 3, 0, 10, 2, 1, 5, 3},
        {10, 4, 9, 0, 9, 1, 5, 4},  // positions past 3 are never redirected
        {10, 9, 9, 0, 9, 1, 5, 9},
        // TechCenter 8 and BattleStation 8: position 3 is "allg. Leben", and still
        // follows the metal research rule
        {5, 3, 0, 10, 3, 1, 5, 4},
        {5, 3, 0, 10, 2, 1, 5, 3},
        {5, 1, 6, 10, 0, 1, 5, 4},
        {5, 2, 0, 0, 0, 1, 5, 4},
        // a single topic: its own position is the last one
        {2, 1, 6, 0, 3, 1, 5, 1},
        // 5 × difficulty + 2 attempts, then it leaves, also after a redirection
        {10, 4, 0, 10, 0, 27, 5, 4},
        {10, 4, 0, 10, 0, 28, 5, 10},
        {10, 1, 6, 10, 0, 28, 5, 10},
        {10, 4, 0, 10, 0, 7, 1, 4},
        {10, 4, 0, 10, 0, 8, 1, 10},
        {10, 4, 0, 10, 0, 502, 100, 4},
        {10, 4, 0, 10, 0, 503, 100, 10},
        {10, 4, 0, 10, 0, 503, INT32_MAX, 10},  // a damaged difficulty counts as the highest
        {10, 4, 0, 10, 0, 1, INT32_MIN, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.itemCount << ", position " << c.pick << ", speed " << c.speed
                                        << ", events " << c.eventChance << ", metal " << c.metal << ", pass " << c.pass
                                        << ", difficulty " << c.difficulty);
        // Finds a generator state whose next draw, reduced as the rule reduces it, lands on the
        // wanted position; itemCount minus 1 is the number of drawable positions.
        const uint32_t state = test::stateWhere([&](Lcg& g) { return g.next() % (c.itemCount - 1) + 1 == c.pick; });
        w.random.state = state;
        EXPECT_EQ(computerResearchChoice(w, c.itemCount, c.pass, c.difficulty, c.speed, c.eventChance, c.metal),
                  c.choice);
        // Replaying one draw from the same state must reach the state the rule left, so the choice
        // consumes exactly one draw even when it redirects or leaves.
        Lcg g{state};
        g.next();
        EXPECT_EQ(w.random.state, g.state) << "one draw";
    }
}

// --------------------------------------------------------------- screen ----

class ResearchScreen : public test::HeadlessTest {
protected:
    // Seats the participants, sets the year and rebuilds the cost table before any test touches
    // levels or stock.
    void SetUp() override {
        HeadlessTest::SetUp();
        seatParticipants(1, 1, 0);
        w.game.year = 2230;
        recomputeCostTable(w);
        // Runs at every key wait, so shots holds one Snapshot per wait in order: the 25 rows, the
        // menu mode and title at that moment, and up to 11 menu cells cut to 20 columns and
        // trimmed on the right.
        keys.onKeyAwaited([this](const ScreenModel&, std::size_t) {
            Snapshot shot;
            for (int y = 1; y <= 25; ++y) shot.rows.push_back(row(y));
            shot.menuMode = w.session.menuMode;
            shot.title = toUtf8(w.session.menuText[0]);
            for (int i = 1; i <= 11; ++i) shot.items.push_back(test::trimRight(at(test::cellX(i), test::cellY(i), 20)));
            shots.push_back(shot);
        });
    }

    // Writes participant 0's building levels straight into the record; tests then call
    // recordChanged so doResearch sees them.
    void setLevels(int32_t techCenter, int32_t battleStation) {
        w.game.buildingLevel[0][TechCenter] = techCenter;
        w.game.buildingLevel[0][BattleStation] = battleStation;
    }
    void setStock(const int32_t (&amounts)[ResourceCount]) {
        for (int r = 0; r < ResourceCount; ++r) w.game.resources[0][r] = amounts[r];
    }
    // Thin forwards to the shared support, so cases read in item numbers, prices and visible text.
    static std::string choose(int k) { return test::keysToItem(k); }
    static int64_t shownPrice(const std::string& row) { return test::shownPrice(row); }
    static bool shows(const std::vector<std::string>& rows, const std::string& t) { return test::anyRowShows(rows, t); }

    struct Snapshot {
        std::vector<std::string> rows;
        int menuMode = -1;
        std::string title;
        std::vector<std::string> items;
    };
    // Each looping case clears it before doResearch, so indexes count from that visit's first
    // wait.
    std::vector<Snapshot> shots;

    // Screen rows, counted from 1, where the pane prints each resource's price; tests subtract 1
    // to index Snapshot::rows.
    static constexpr int costRows[ResourceCount] = {7, 9, 10, 11, 13};
};

// With only Esc typed, the visit shows the menu once and returns, so exactly one snapshot is
// taken.
TEST_F(ResearchScreen, ListsTechCenterTopicsThenBattleStationTopicsThenBack) {
    struct Case {
        int32_t techCenter, battleStation;
        std::vector<int> topics;
    };
    // In {12, 19}, TechCenter 12 lists topics 0 to 2 and BattleStation 19 lists all four from 5,
    // giving seven topics plus "zurück".
    const Case cases[] = {
        {3, 4, {5}},
        {8, 8, {0, 1, 5, 6}},
        {20, 16, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {4, 0, {0}},
        {12, 19, {0, 1, 2, 5, 6, 7, 8}},
        {1000, 1000, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "TechCenter " << c.techCenter << ", BattleStation " << c.battleStation);
        shots.clear();
        setLevels(c.techCenter, c.battleStation);
        type("<Esc>");
        recordChanged(w);  // the test wrote the record
        doResearch(w);
        ASSERT_EQ(shots.size(), 1u);
        // n counts the listed topics plus "zurück", which is always the last item.
        const std::size_t n = c.topics.size() + 1;
        for (std::size_t i = 0; i < 11; ++i) {
            // Items before n carry topic names, item n is "zurück", and the remaining cells stay
            // blank.
            const std::string expected = i + 1 < n ? topicDisplayName[c.topics[i]] : i + 1 == n ? "zurück" : "";
            EXPECT_EQ(shots[0].items[i], expected) << "item " << i + 1 << screen();
        }
        // researchTopicCount must equal the topics below 5, the ones the TechCenter lists.
        int techTopics = 0;
        for (int t : c.topics) techTopics += t < 5 ? 1 : 0;
        EXPECT_EQ(w.session.researchTopicCount, techTopics);
        EXPECT_EQ(shots[0].title, "Forschen");
        EXPECT_TRUE(shows(shots[0].rows, "- Korvalis 4 - Forschen")) << screen();
        // The menu mode is MenuResearch while waiting for a key and back to MenuNone once
        // doResearch returns.
        EXPECT_EQ(shots[0].menuMode, MenuResearch);
        EXPECT_EQ(w.session.menuMode, MenuNone);
    }
}

// Each case picks one item with every level at 2 and a large stock. The item must raise only its
// topic to 3 and charge exactly the price shown while it was highlighted.
TEST_F(ResearchScreen, EachItemRaisesItsTopicByThePriceThePaneShowed) {
    struct Case {
        int32_t techCenter, battleStation;
        int item, topic;
    };
    const Case cases[] = {{3, 4, 1, 5},   {8, 8, 1, 0},   {8, 8, 2, 1},   {8, 8, 3, 5},   {8, 8, 4, 6},
                          {20, 16, 3, 2}, {20, 16, 5, 4}, {20, 16, 6, 5}, {20, 16, 9, 8}, {12, 4, 4, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "TechCenter " << c.techCenter << ", BattleStation " << c.battleStation
                                        << ", item " << c.item);
        shots.clear();
        setLevels(c.techCenter, c.battleStation);
        // Equal levels make every pane show "(stufe 2)", so the highlighted name alone identifies
        // the topic.
        for (int t = 0; t < TopicCount; ++t) w.game.researchLevel[0][t] = 2;
        const int32_t before[ResourceCount] = {50000, 500000, 500000, 500000, 50000};
        setStock(before);
        type(choose(c.item) + "<Esc>");
        recordChanged(w);  // the test wrote the record
        doResearch(w);
        ASSERT_FALSE(shots.empty());
        // The last key wait of the first pass is the one Enter was pressed on.
        const Snapshot& chosen = shots[shots.size() - 2];
        // After Enter the menu returns and Esc is pressed at one more wait, so the snapshot before
        // the last is the one where the item was chosen.
        EXPECT_TRUE(shows(chosen.rows, std::string("> ") + topicDisplayName[c.topic] + " (stufe 2)")) << screen();
        for (int t = 0; t < TopicCount; ++t) EXPECT_EQ(w.game.researchLevel[0][t], t == c.topic ? 3 : 2) << t;
        // shownPrice reads the number printed on each cost row, and the stock must drop by exactly
        // that. The Stone check keeps the comparison from passing with an all-zero price.
        for (int r = 0; r < ResourceCount; ++r)
            EXPECT_EQ(w.game.resources[0][r], before[r] - shownPrice(chosen.rows[costRows[r] - 1])) << r;
        EXPECT_LT(w.game.resources[0][Stone], before[Stone]) << "every topic costs stone";
    }
}

TEST_F(ResearchScreen, GeneralLifeAtLevelZeroCostsItsListedPrice) {
    setLevels(3, 4);
    // 2000 × 0 + 10000 Stone, 3000 × 0 + 15000 Wood, 1000 × 0 + 5000 Metal.
    const int32_t before[ResourceCount] = {10, 20000, 20000, 20000, 10};
    setStock(before);
    type("<Enter><Esc>");
    recordChanged(w);  // the test wrote the record
    doResearch(w);
    // The first and last resources stay at 10 because this price charges nothing for them.
    const int32_t after[ResourceCount] = {10, 10000, 5000, 15000, 10};
    for (int r = 0; r < ResourceCount; ++r) EXPECT_EQ(w.game.resources[0][r], after[r]) << r;
    EXPECT_EQ(w.game.researchLevel[0][GeneralLife], 1);
}

// Each run offers Speed alone (TechCenter 4, BattleStation 0) at level 0, and stocks either
// exactly its price or one less of a single resource.
TEST_F(ResearchScreen, UnaffordableIsRefusedExactStockIsEnough) {
    // Speed at level 0: 100 Stone, 1000 Wood, 500 Metal.
    const int32_t price[ResourceCount] = {0, 100, 1000, 500, 0};
    for (int lacking : {-1, int{Stone}, int{Wood}, int{Metal}}) {
        SCOPED_TRACE(lacking);
        shots.clear();
        setLevels(4, 0);
        w.game.researchLevel[0][Speed] = 0;
        int32_t stock[ResourceCount];
        for (int r = 0; r < ResourceCount; ++r) stock[r] = price[r] - (r == lacking ? 1 : 0);
        setStock(stock);
        // Refused runs type an extra "x" before Esc, and keysLeft being 0 shows the visit read
        // every typed key.
        type(std::string("<Enter>") + (lacking >= 0 ? "x" : "") + "<Esc>");
        recordChanged(w);  // the test wrote the record
        doResearch(w);
        EXPECT_EQ(keys.keysLeft(), 0u);
        bool refused = false;
        // A refusal counts if any snapshot shows the message.
        for (const Snapshot& s : shots) refused = refused || shows(s.rows, "> Kannst du dir nicht leisten! <");
        EXPECT_EQ(refused, lacking >= 0);
        EXPECT_EQ(w.game.researchLevel[0][Speed], lacking < 0 ? 1 : 0);
        // Exact stock buys the level and leaves every resource at 0, while a refused attempt
        // leaves the stock untouched.
        for (int r = 0; r < ResourceCount; ++r) EXPECT_EQ(w.game.resources[0][r], lacking < 0 ? 0 : stock[r]) << r;
    }
}

// Item 8 with five TechCenter topics is topic 7, "allg. Verteidigung". A second Enter on the next
// pass, without moving, must land on the same item, so it reaches 2 and Speed, item 1, stays 0.
TEST_F(ResearchScreen, NextPassHighlightsThePreviousChoiceAndAHumanVisitDrawsNothing) {
    setLevels(20, 16);
    const int32_t plenty[ResourceCount] = {0, 1000000, 1000000, 1000000, 0};
    setStock(plenty);
    seedRandom(w.random, 17);
    const uint32_t before = w.random.state;
    type(choose(8) + "<Enter><Esc>");
    recordChanged(w);  // the test wrote the record
    doResearch(w);
    EXPECT_EQ(w.game.researchLevel[0][GeneralDefence], 2);
    EXPECT_EQ(w.game.researchLevel[0][Speed], 0);
    // An unchanged generator state shows a human visit takes no draw.
    EXPECT_EQ(w.random.state, before);
}

// ------------------------------------------------------- computer branch ----

class ComputerResearch : public ResearchScreen {
protected:
    // Hands participant 0 to the computer and writes the prices straight into researchCost, so
    // each attempt costs one unit of every resource except Population.
    void SetUp() override {
        ResearchScreen::SetUp();
        w.game.control[0] = Computer;
        // Prices the test controls: one of each resource but inhabitants, the
        // table as it stood when the computer came in.
        for (int t = 0; t < TopicCount; ++t)
            for (int r = 0; r < ResourceCount; ++r) w.game.researchCost[t][r] = r == Population ? 0 : 1;
        // Leaves room for hundreds of unit-priced attempts.
        const int32_t stock[ResourceCount] = {0, 100000, 100000, 100000, 100000};
        setStock(stock);
    }

    // With unit prices, this sum equals the number of paid attempts.
    int64_t levelSum() {
        int64_t sum = 0;
        for (int32_t l : w.game.researchLevel[0]) sum += l;
        return sum;
    }
};

// For every case and 30 seeds, rebuilds the visit from the rule alone and compares levels and
// final generator state with what doResearch produced.
TEST_F(ComputerResearch, VisitsReplayTheGeneratorDrawForDraw) {
    struct Case {
        int32_t techCenter, battleStation, difficulty, eventChance;
    };
    const Case cases[] = {{20, 16, 5, 10}, {20, 16, 5, 0}, {8, 8, 3, 10},
                          {3, 4, 1, 0},    {12, 0, 2, 5},  {20, 16, 100, 3}};
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 30; ++seed) {
            SCOPED_TRACE(testing::Message()
                         << "TechCenter " << c.techCenter << ", BattleStation " << c.battleStation << ", difficulty "
                         << c.difficulty << ", events " << c.eventChance << ", seed " << seed);
            // Stone is refilled for each seed, while the other resources keep falling by one per
            // raise. That is at most (27+27+17+7+12+502) × 30 = 17760 over the whole test, well
            // inside 100000.
            setLevels(c.techCenter, c.battleStation);
            for (int32_t& l : w.game.researchLevel[0]) l = 0;
            w.game.difficulty = c.difficulty;
            w.game.eventChance = c.eventChance;
            w.game.resources[0][Stone] = 100000;
            seedRandom(w.random, seed);

            // The visit as the rule tells it: the menu's topics, then per pass a
            // position, its redirections, and the topic it stands for.
            std::vector<int> topics;
            // Same listing rule as offeredTechCenterTopics: topic i appears when 4 × i + 3 is
            // below the level.
            for (int i = 0; i < 5 && 4 * i + 3 < c.techCenter; ++i) topics.push_back(i);
            for (int i = 0; i < 4 && 4 * i + 3 < c.battleStation; ++i) topics.push_back(5 + i);
            const int n = static_cast<int>(topics.size()) + 1;
            int32_t levels[TopicCount] = {};
            Lcg g{w.random.state};
            // Each pass draws first, applies the redirections against the levels raised so far,
            // and only then checks the pass limit, so the leaving pass still consumes a draw. Any
            // other pass raises the topic at its position.
            for (int pass = 1;; ++pass) {
                int pick = g.next() % (n - 1) + 1;
                if (pick == 1 && levels[0] > 5) pick = n - 1;
                if (pick == 2 && c.eventChance == 0) pick = n - 1;
                if (pick == 3 && levels[2] > 2) pick = n - 1;
                if (pass > 5 * c.difficulty + 2) break;
                ++levels[topics[pick - 1]];
            }

            doResearch(w);
            for (int t = 0; t < TopicCount; ++t) EXPECT_EQ(w.game.researchLevel[0][t], levels[t]) << t;
            EXPECT_EQ(w.random.state, g.state) << "the same draws in the same order";
            // All 5 × difficulty + 2 attempts are paid, so the level sum equals that count, for
            // example 27 at difficulty 5.
            EXPECT_EQ(levelSum(), 5 * c.difficulty + 2) << "every attempt affordable";
            EXPECT_EQ(w.game.resources[0][Stone], 100000 - levelSum());
            EXPECT_EQ(w.session.menuMode, MenuNone);
            // Stops at the first failing seed, so one fault is not reported across all 180 runs.
            if (HasFailure()) return;
        }
    }
}

TEST_F(ComputerResearch, RedirectedPositionsAllGoToTheLastTopic) {
    // TechCenter 8, BattleStation 8: "Geschwindigkeit", "weniger Ereignisse",
    // "allg. Leben", "allg. Angriff". With speed past 5, events off and metal
    // research past 2, positions 1, 2 and 3 all go to "allg. Angriff".
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        setLevels(8, 8);
        for (int32_t& l : w.game.researchLevel[0]) l = 0;
        w.game.researchLevel[0][Speed] = 6;
        w.game.researchLevel[0][MetalResearch] = 3;
        w.game.eventChance = 0;
        w.game.difficulty = 5;
        seedRandom(w.random, seed);
        doResearch(w);
        // All 27 attempts at difficulty 5 end on "allg. Angriff", whatever position the seed
        // draws.
        EXPECT_EQ(w.game.researchLevel[0][GeneralAttack], 27);
        EXPECT_EQ(w.game.researchLevel[0][Speed], 6);
        EXPECT_EQ(w.game.researchLevel[0][FewerEvents], 0);
        EXPECT_EQ(w.game.researchLevel[0][GeneralLife], 0);
    }
}

TEST_F(ComputerResearch, WithoutTheRedirectionsEveryListedTopicIsReached) {
    // The same menu with speed 5, events on and metal research 2: nothing is
    // redirected, and over a few visits every topic is raised.
    int64_t raised[TopicCount] = {};
    // Difficulty 1 gives 7 attempts per visit, 140 over the 20 seeds, spread over four positions.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        setLevels(8, 8);
        for (int32_t& l : w.game.researchLevel[0]) l = 0;
        w.game.researchLevel[0][Speed] = 5;
        w.game.researchLevel[0][MetalResearch] = 2;
        w.game.eventChance = 1;
        w.game.difficulty = 1;
        seedRandom(w.random, seed);
        doResearch(w);
        for (int t = 0; t < TopicCount; ++t) raised[t] += w.game.researchLevel[0][t];
    }
    for (int t : {int{Speed}, int{FewerEvents}, int{GeneralLife}, int{GeneralAttack}})
        EXPECT_GT(raised[t], 0) << topicDisplayName[t];
}

// With no stock, every attempt is refused, yet each still takes its draw and counts toward the
// pass limit, so difficulty 2 still ends after twelve attempts.
TEST_F(ComputerResearch, UnaffordableAttemptsCostNothingAndStillCount) {
    setLevels(20, 16);
    w.game.difficulty = 2;
    w.game.eventChance = 10;
    for (int r = Stone; r < ResourceCount; ++r) w.game.resources[0][r] = 0;
    seedRandom(w.random, 9);
    Lcg g{w.random.state};
    for (int d = 0; d < 5 * 2 + 2 + 1; ++d) g.next();  // twelve attempts and the pass that leaves
    doResearch(w);
    // The generator must have advanced exactly 13 draws.
    EXPECT_EQ(w.random.state, g.state);
    EXPECT_EQ(levelSum(), 0);
    // Nothing was bought, so every resource, including the first, stays at 0.
    for (int r = 0; r < ResourceCount; ++r) EXPECT_EQ(w.game.resources[0][r], 0) << r;
}

}  // namespace
}  // namespace korvalis
