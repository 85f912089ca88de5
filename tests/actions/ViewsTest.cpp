/*
 * Checks the pure view rules and then drives the unit-list and ranking screens headlessly. The
 * rules covered are how many unit kinds a spaceport level lists, which general research figures a
 * battle station unlocks, how the ranking window scrolls, how places become a display order, which
 * colour slot a ranking row takes, and when a row gets the alliance background. Screen tests first
 * script keys with type(), then call showUnitList or showRanking. Every time the screen waits for
 * a key, the fixture records a ScreenModel and the menu mode, and assertions read cells by 1-based
 * column and row. Tests that write game records between runs call recordChanged, and
 * recomputeCostTable where costs matter, before showing the screen.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "actions/ViewRules.h"
#include "actions/Views.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "platform/Backend.h"
#include "state/Changes.h"
#include "state/CostTable.h"
#include "state/GameState.h"
#include "support/Headless.h"
#include "support/ScreenText.h"

namespace korvalis {
namespace {

// ---------------------------------------------------------------- rules ----

TEST(ViewRules, SpaceportLevelListsOneMoreUnitKindEveryFourLevels) {
    struct Case {
        int32_t spaceport;
        int kinds;
    };
    // Levels 4 to 39 list (level - 4) / 4 + 1 kinds, fewer than 4 lists none, and 40 or more caps
    // at ten. For example, 12 gives (12 - 4) / 4 + 1 = 3 and 39 gives 9. INT32_MAX must still give
    // 10.
    const Case cases[] = {{-9, 0}, {0, 0},  {3, 0},  {4, 1},   {7, 1},   {8, 2},         {11, 2},
                          {12, 3}, {36, 9}, {39, 9}, {40, 10}, {41, 10}, {INT32_MAX, 10}};
    for (const Case& c : cases) EXPECT_EQ(listedUnitKinds(c.spaceport), c.kinds) << "Spaceport " << c.spaceport;
}

TEST(ViewRules, BattleStationUnlocksTheGeneralFiguresAbove3And7And11) {
    struct Case {
        int32_t battleStation;
        bool life, attack, defence;
    };
    // Life appears from level 4, attack from 8 and defence from 12; a negative level shows none of
    // them.
    const Case cases[] = {{0, false, false, false}, {3, false, false, false}, {4, true, false, false},
                          {7, true, false, false},  {8, true, true, false},   {11, true, true, false},
                          {12, true, true, true},   {16, true, true, true},   {-4, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.battleStation);
        EXPECT_EQ(showsGeneralFigure(GeneralLife, c.battleStation), c.life);
        EXPECT_EQ(showsGeneralFigure(GeneralAttack, c.battleStation), c.attack);
        EXPECT_EQ(showsGeneralFigure(GeneralDefence, c.battleStation), c.defence);
        // Only the three general topics can ever show, so every other topic, including the
        // out-of-range -1 and TopicCount, must stay hidden at every level.
        for (int other : {int{Speed}, int{Espionage}, int{CheapProduction}, int{UnnamedTopic}, -1, int{TopicCount}})
            EXPECT_FALSE(showsGeneralFigure(other, c.battleStation)) << "topic " << other;
    }
}

TEST(ViewRules, RankingWindowScrollsWithinItsBounds) {
    struct Case {
        int offset, n, scan, after;
    };
    // The window holds 19 rows, so with n participants the largest offset is n - 19. PageDown
    // moves 19 only while offset <= n - 38, so with 40, offset 2 goes to 21 and offset 3 stays
    // put. PageUp moves back 19 only from offset 19 or more, so 18 stays put. Down and Up move one
    // row within 0..n-19.
    const Case cases[] = {
        // 40 participants: the last window starts at 21, a page needs 38 still ahead.
        {0, 40, ScanPageDown, 19},
        {2, 40, ScanPageDown, 21},
        {3, 40, ScanPageDown, 3},
        {19, 40, ScanPageDown, 19},
        {19, 40, ScanDown, 20},
        {20, 40, ScanDown, 21},
        {21, 40, ScanDown, 21},
        {21, 40, ScanPageUp, 2},
        {19, 40, ScanPageUp, 0},
        {18, 40, ScanPageUp, 18},
        {2, 40, ScanUp, 1},
        {1, 40, ScanUp, 0},
        {0, 40, ScanUp, 0},
        {0, 40, ScanPageUp, 0},
        // Up to 19 participants fit: nothing moves down.
        {0, 19, ScanDown, 0},
        {0, 19, ScanPageDown, 0},
        {0, 20, ScanDown, 1},
        {1, 20, ScanDown, 1},
        {0, 37, ScanPageDown, 0},
        {0, 38, ScanPageDown, 19},
        {0, 100, ScanPageDown, 19},
        {62, 100, ScanPageDown, 81},
        {63, 100, ScanPageDown, 63},
        {61, 100, ScanPageDown, 80},
        {80, 100, ScanDown, 81},
        {81, 100, ScanDown, 81},
        {0, 0, ScanDown, 0},
        // Other keys leave the window where it is.
        {5, 40, ScanLeft, 5},
        {5, 40, ScanRight, 5},
        {5, 40, ScanF5, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scrollRanking(c.offset, c.n, c.scan), c.after)
            << "offset " << c.offset << ", " << c.n << " participants, scan " << c.scan;
}

// The first PageDown takes 0 to 19, and the next four are refused because 19 > 40 - 38. Ten Downs
// then stop at the last offset, 21.
TEST(ViewRules, FortyParticipantsPageDownOnceThenArrowDownTo21) {
    int offset = 0;
    for (int k = 0; k < 5; ++k) offset = scrollRanking(offset, 40, ScanPageDown);
    EXPECT_EQ(offset, 19);
    for (int k = 0; k < 10; ++k) offset = scrollRanking(offset, 40, ScanDown);
    EXPECT_EQ(offset, 21);
}

// Places are 1-based: participant q with place p lands in order[p - 1]. Participant 1 holds place
// 1, so order[0] is 1, and participant 0 holds place 3, so order[2] is 0. Positions past the count
// stay NoParticipant.
TEST(ViewRules, OrderListPutsPlaceKAtPositionKMinus1) {
    int32_t places[MaxParticipants] = {3, 1, 2, 5, 4};
    int order[MaxParticipants];
    buildRankOrder(places, 5, order);
    const int expected[5] = {1, 2, 0, 4, 3};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(order[k], expected[k]) << "position " << k;
    for (int k = 5; k < MaxParticipants; ++k) ASSERT_EQ(order[k], NoParticipant) << "position " << k;
}

TEST(ViewRules, OrderListLeavesPositionsOfDamagedPlacesEmpty) {
    // Places 0, 7 (beyond 4 participants) and a negative one name no position.
    int32_t places[MaxParticipants] = {0, 2, 7, -3};
    int order[MaxParticipants];
    // Only participant 1, with place 2, names a valid position, so order[1] is its only entry.
    buildRankOrder(places, 4, order);
    EXPECT_EQ(order[0], NoParticipant);
    EXPECT_EQ(order[1], 1);
    EXPECT_EQ(order[2], NoParticipant);
    EXPECT_EQ(order[3], NoParticipant);
    for (int k = 4; k < MaxParticipants; ++k) ASSERT_EQ(order[k], NoParticipant) << "position " << k;

    // Participant counts outside the table are clamped.
    int32_t all[MaxParticipants];
    // Participant q gets place MaxParticipants - q, so the last participant holds place 1 and
    // participant 0 the last place.
    for (int q = 0; q < MaxParticipants; ++q) all[q] = MaxParticipants - q;
    // A count of 250 is clamped to the table size, so all places are used, reversed.
    buildRankOrder(all, 250, order);
    EXPECT_EQ(order[0], 99);
    EXPECT_EQ(order[99], 0);
    // A negative count clamps to zero and leaves every position empty.
    buildRankOrder(all, -5, order);
    for (int k = 0; k < MaxParticipants; ++k) ASSERT_EQ(order[k], NoParticipant);
}

TEST(ViewRules, RowColourLaterRulesWin) {
    struct Case {
        bool human, sameRuler, viewer;
        int slot;
    };
    // Slot 1 is the default and a human row takes 6. Sharing the viewer's ruler overrides that
    // with 8, and the viewer's own row takes 3 whatever else holds.
    const Case cases[] = {
        {false, false, false, 1}, {true, false, false, 6}, {false, true, false, 8}, {true, true, false, 8},
        {false, false, true, 3},  {true, false, true, 3},  {false, true, true, 3},  {true, true, true, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rankingRowSlot(c.human, c.sameRuler, c.viewer), c.slot) << c.human << c.sameRuler << c.viewer;
}

TEST(ViewRules, AllianceBackgroundOnlyInAllianceGamesForTheViewersAlliance) {
    struct Case {
        int32_t gameType, viewerAlliance, alliance;
        bool highlighted;
    };
    // A row is marked only in Alliances games, when both indices are equal and inside the alliance
    // table; -1, 10 and -7 never match. Mission games still show the column in the screen tests,
    // but the rule marks nothing there.
    const Case cases[] = {
        {Alliances, 2, 2, true},    {Alliances, 2, 3, false}, {Alliances, 2, -1, false},
        {Alliances, -1, -1, false},  // two without an alliance share none
        {Alliances, 0, 0, true},    {Alliances, 9, 9, true},  {Alliances, 10, 10, false},  // damaged index
        {Alliances, -7, -7, false}, {Normal, 2, 2, false},    {CpuVsHuman, 2, 2, false},
        {Mission, 2, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inViewersAlliance(c.gameType, c.viewerAlliance, c.alliance), c.highlighted)
            << "game type " << c.gameType << ", viewer " << c.viewerAlliance << ", row " << c.alliance;
}

// --------------------------------------------------------------- screens ----

class ViewScreen : public test::HeadlessTest {
protected:
    // The hook runs each time the screen blocks on a key, so shots[k] and modes[k] show the screen
    // as it stood before the k-th scripted key was read.
    void SetUp() override {
        HeadlessTest::SetUp();
        keys.onKeyAwaited([this](const ScreenModel& m, std::size_t) {
            shots.push_back(m);
            modes.push_back(w.session.menuMode);
        });
    }

    // A game of `humans` + `computers` participants, everyone with MainHouse 1
    // and named after its index.
    void seat(int humans, int computers, int viewer) { seatNamedParticipants(humans, computers, viewer); }

    static std::string text(const ScreenModel& m, int x, int y, int n) { return test::cellsText(m, x, y, n); }
    static std::string word(const ScreenModel& m, int x, int y) { return test::cellsWord(m, x, y); }
    // The ranking's place column: columns 3..10, up to the points.
    static std::string place(const ScreenModel& m, int y) { return test::trimRight(text(m, 3, y, 8)); }
    static std::string line(const ScreenModel& m, int y) { return test::trimRight(text(m, 1, y, ScreenWidth)); }
    // Cells are stored [row][column] from zero, while every helper here takes 1-based screen
    // coordinates.
    static int fg(const ScreenModel& m, int x, int y) { return m.cells[y - 1][x - 1].fg; }
    static int bg(const ScreenModel& m, int x, int y) { return m.cells[y - 1][x - 1].bg; }
    int slot(int s) { return w.session.colourScheme[s]; }
    // The tests treat the scheme value modulo 8 as the background colour a slot gives.
    int backgroundOfSlot(int s) { return w.session.colourScheme[s] % 8; }

    // Parallel to shots: the session menu mode at each key wait.
    std::vector<ScreenModel> shots;
    std::vector<int> modes;
};

// ---- unit list ----

class UnitList : public ViewScreen {
protected:
    // One human and two computers, with the human participant 0 viewing.
    void SetUp() override {
        ViewScreen::SetUp();
        seat(1, 2, 0);
    }
};

TEST_F(UnitList, HeadingsThenOneRowPerKindTheSpaceportOffers) {
    // The levels sit on and just below the thresholds where one more kind appears.
    for (int32_t spaceport : {0, 3, 4, 8, 12, 39, 40}) {
        SCOPED_TRACE(spaceport);
        shots.clear();
        w.game.buildingLevel[0][Spaceport] = spaceport;
        recordChanged(w);  // the test wrote the record
        recomputeCostTable(w);
        // One key lets the list's menu return, giving exactly one shot.
        type("<Enter>");
        recordChanged(w);  // the test wrote the record
        showUnitList(w);
        ASSERT_EQ(shots.size(), 1u);
        const ScreenModel& m = shots[0];
        const int headingX[6] = {5, 20, 30, 45, 55, 65};
        const char* headings[6] = {"Name", "Anzahl", "Entwickelt", "Leben", "Angriff", "Verteidigung"};
        for (int h = 0; h < 6; ++h) {
            EXPECT_EQ(word(m, headingX[h], 4), headings[h]);
            EXPECT_EQ(fg(m, headingX[h], 4), slot(2));
        }
        const char* names[UnitKindCount] = {"kl. Shuttle",   "Rakete",       "Kampfschiff", "Space Shuttle",
                                            "Kampfsonde",    "Mutterschiff", "Kampfbomber", "Ufo",
                                            "R. Enterprise", "Todesstern"};
        // 4 × i + 3 below the level: 4 gives one row, 8 two, 12 three, 39 nine, 40 all ten.
        const int expectedRows = spaceport >= 40 ? 10 : spaceport < 4 ? 0 : (spaceport - 4) / 4 + 1;
        for (int i = 0; i < UnitKindCount; ++i) {
            // Rows past the unlocked kinds must be fully blank, not left over from an earlier run.
            if (i < expectedRows) {
                EXPECT_EQ(word(m, 5, 5 + i), names[i]) << line(m, 5 + i);
                EXPECT_EQ(fg(m, 5, 5 + i), slot(1));
            } else {
                EXPECT_EQ(line(m, 5 + i), "") << "row " << 5 + i;
            }
        }
    }
}

TEST_F(UnitList, RowsShowCountWorkingLevelAndTheViewersStrengths) {
    w.game.buildingLevel[0][Spaceport] = 12;  // three kinds
    w.game.buildingLevel[0][BattleStation] = 8;
    w.game.unitCount[0][SmallShuttle] = 7;
    w.game.unitCount[0][Rocket] = 0;
    w.game.unitCount[0][Battleship] = 12;
    w.game.unitDevLevel[0][SmallShuttle] = 2;
    w.game.unitDevLevel[0][Battleship] = 3;
    w.game.researchLevel[0][GeneralLife] = 1;
    w.game.researchLevel[0][GeneralAttack] = 2;
    w.game.researchLevel[0][GeneralDefence] = 0;
    recomputeCostTable(w);
    // A level that is saved but not yet copied shows the working copy.
    w.game.unitDevLevel[0][SmallShuttle] = 9;
    // The viewer's own counts, not another planet's.
    w.game.unitCount[1][SmallShuttle] = 555;

    type("<Enter>");
    showUnitList(w);
    ASSERT_EQ(shots.size(), 1u);
    const ScreenModel& m = shots[0];

    // Expected texts for one list row, read at the heading columns 20, 30, 45, 55 and 65.
    struct Row {
        const char* count;
        const char* level;
        const char* life;
        const char* attack;
        const char* defence;
    };
    // SmallShuttle D 2: 2D + 2RL + 12 = 18, D + RA + 4 = 8, D + RD + 2 = 4.
    // Rocket D 0: 4RL + 19 = 23, 3RA + 13 = 19, 8.
    // Battleship D 3: 5D + 5RL + 15 = 35, 6D + 6RA + 31 = 61, 5D + 15 = 30.
    const Row rows[3] = {{"7", "2", "18", "8", "4"}, {"0", "0", "23", "19", "8"}, {"12", "3", "35", "61", "30"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int y = 5 + i;
        EXPECT_EQ(word(m, 20, y), rows[i].count) << line(m, y);
        EXPECT_EQ(word(m, 30, y), rows[i].level) << line(m, y);
        EXPECT_EQ(word(m, 45, y), rows[i].life) << line(m, y);
        EXPECT_EQ(word(m, 55, y), rows[i].attack) << line(m, y);
        EXPECT_EQ(word(m, 65, y), rows[i].defence) << line(m, y);
        for (int x : {20, 30, 45, 55, 65}) EXPECT_EQ(fg(m, x, y), slot(1)) << x;
    }

    // BattleStation 8: life and attack, not defence.
    EXPECT_EQ(word(m, 5, 16), "allg. Leben: 1");
    EXPECT_EQ(word(m, 30, 16), "allg. Angriff: 2");
    // Level 8 unlocks only life and attack, so the defence field at column 55 stays blank.
    EXPECT_EQ(text(m, 55, 16, 20), std::string(20, ' ')) << line(m, 16);
    EXPECT_EQ(fg(m, 5, 16), slot(6));
    EXPECT_EQ(fg(m, 30, 16), slot(6));
}

TEST_F(UnitList, GeneralFiguresFollowTheBattleStation) {
    w.game.researchLevel[0][GeneralLife] = 4;
    w.game.researchLevel[0][GeneralAttack] = 5;
    w.game.researchLevel[0][GeneralDefence] = 6;
    struct Case {
        int32_t battleStation;
        bool life, attack, defence;
    };
    const Case cases[] = {{3, false, false, false},
                          {4, true, false, false},
                          {8, true, true, false},
                          {11, true, true, false},
                          {12, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.battleStation);
        shots.clear();
        w.game.buildingLevel[0][BattleStation] = c.battleStation;
        recordChanged(w);  // the test wrote the record
        recomputeCostTable(w);
        // Esc leaves the list just as Enter does, so any leave key gives one shot.
        type("<Esc>");
        recordChanged(w);  // the test wrote the record
        showUnitList(w);
        ASSERT_EQ(shots.size(), 1u);
        const ScreenModel& m = shots[0];
        EXPECT_EQ(word(m, 5, 16), c.life ? "allg. Leben: 4" : "");
        EXPECT_EQ(word(m, 30, 16), c.attack ? "allg. Angriff: 5" : "");
        EXPECT_EQ(word(m, 55, 16), c.defence ? "allg. Verteidigung: 6" : "");
        // Colour is checked only when the figure is drawn; a blank field has no meaningful
        // foreground.
        if (c.defence) {
            EXPECT_EQ(fg(m, 55, 16), slot(6));
        }
    }
}

TEST_F(UnitList, EndsInAOneItemMenuWithoutPane) {
    w.game.buildingLevel[0][Spaceport] = 4;
    w.game.unitCount[0][SmallShuttle] = 3;
    recomputeCostTable(w);
    // With a single item, Down has nowhere to go and only redraws, so Enter ends the menu after
    // two shots.
    type("<Down><Enter>");
    showUnitList(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    ASSERT_EQ(shots.size(), 2u);
    for (std::size_t k = 0; k < shots.size(); ++k) {
        const ScreenModel& m = shots[k];
        EXPECT_EQ(modes[k], MenuNone);
        EXPECT_EQ(word(m, 10, 18), "zurück");
        EXPECT_EQ(text(m, 30, 18, 20), std::string(20, ' ')) << "only one item";
        EXPECT_EQ(text(m, 10, 19, 20), std::string(20, ' ')) << "only one item";
        EXPECT_NE(line(m, 1).find("Einheiten ansehen"), std::string::npos) << line(m, 1);
        // The one-item menu is drawn below the list without clearing it, so the first row stays
        // readable in both shots.
        EXPECT_EQ(word(m, 5, 5), "kl. Shuttle") << "the menu keeps the list on screen";
        EXPECT_EQ(word(m, 20, 5), "3");
    }
    EXPECT_EQ(w.session.menuMode, MenuNone);
}

TEST_F(UnitList, ChangesNothing) {
    w.game.buildingLevel[0][Spaceport] = 40;
    w.game.buildingLevel[0][BattleStation] = 16;
    w.game.unitCount[0][Ufo] = 4;
    recomputeCostTable(w);
    // A full copy of the record, compared byte for byte after the screen runs.
    const GameState before = w.game;
    type("<Esc>");
    showUnitList(w);
    EXPECT_EQ(std::memcmp(&before, &w.game, sizeof w.game), 0);
}

// ---- ranking ----

class RankingScreen : public ViewScreen {};

TEST_F(RankingScreen, FreshGameRanksByIndex) {
    // Two humans and five computers, all with equal points, so only the index tie-break orders
    // them.
    seat(2, 5, 0);
    // Stale places: the screen works them out again on entry.
    for (int p = 0; p < 7; ++p) w.game.rankPlace[p] = 7 - p;
    type("<Esc>");
    showRanking(w);
    ASSERT_EQ(shots.size(), 1u);
    const ScreenModel& m = shots[0];
    EXPECT_EQ(place(m, 4), "Platz");
    EXPECT_EQ(word(m, 11, 4), "Punkte");
    EXPECT_EQ(word(m, 20, 4), "Name");
    EXPECT_EQ(text(m, 55, 4, 4), "    ") << "no alliance column outside alliance games";
    for (int x : {3, 11, 20}) EXPECT_EQ(fg(m, x, 4), slot(2));
    EXPECT_EQ(word(m, 35, 24), "zurück");
    EXPECT_NE(line(m, 1).find("Spieler Ansehen"), std::string::npos) << line(m, 1);
    for (int p = 0; p < 7; ++p) {
        SCOPED_TRACE(p);
        const int y = 5 + p;
        // The bracket shows the row's ruler, which in a freshly seated game equals the
        // participant's index.
        EXPECT_EQ(place(m, y), std::to_string(p + 1) + " (" + std::to_string(p) + ")");
        EXPECT_EQ(word(m, 11, y), "1") << "MainHouse 1 gives one point";
        EXPECT_EQ(word(m, 20, y), "Spieler " + std::to_string(p));
        EXPECT_EQ(text(m, 55, y, 4), "    ");
    }
    // With seven participants, rows 12 to 23 of the window stay empty.
    for (int y = 12; y <= 23; ++y) EXPECT_EQ(line(m, y), "") << y;
    // The places worked out on entry are written back to the record, replacing the stale reversed
    // ones.
    for (int p = 0; p < 7; ++p) EXPECT_EQ(w.game.rankPlace[p], p + 1);
}

TEST_F(RankingScreen, HigherScoreFirstTiesToTheLowerIndex) {
    seat(1, 4, 0);
    // Points: 0 -> 1; 1 and 3 -> MainHouse 10 gives 10 × 20 / 10 = 20;
    // 2 -> MainHouse 1 + StonePit 5 (5 × 15 / 10 = 7) = 8; 4 -> 1.
    w.game.buildingLevel[1][MainHouse] = 10;
    w.game.buildingLevel[3][MainHouse] = 10;
    w.game.buildingLevel[2][StonePit] = 5;
    w.game.ruler[4] = 1;
    type("<Enter>");
    showRanking(w);
    ASSERT_EQ(shots.size(), 1u);
    const ScreenModel& m = shots[0];
    struct Row {
        const char* place;
        const char* points;
        const char* name;
    };
    // Participants 1 and 3 tie at 20, and the lower index goes first; 0 and 4 tie at 1 the same
    // way.
    const Row rows[5] = {{"1 (1)", "20", "Spieler 1"},
                         {"2 (3)", "20", "Spieler 3"},
                         {"3 (2)", "8", "Spieler 2"},
                         {"4 (0)", "1", "Spieler 0"},
                         {"5 (1)", "1", "Spieler 4"}};  // the ruler, not the index
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(place(m, 5 + k), rows[k].place);
        EXPECT_EQ(word(m, 11, 5 + k), rows[k].points);
        EXPECT_EQ(word(m, 20, 5 + k), rows[k].name);
    }
}

TEST_F(RankingScreen, RowColoursForViewerRulerAndHumans) {
    // Humans 0..2, computers 3..6; the viewer is 1; planets 4 and 2 are ruled
    // by the viewer's ruler, which is 1 itself.
    seat(3, 4, 1);
    w.game.ruler[4] = 1;
    w.game.ruler[2] = 1;
    type("<Esc>");
    showRanking(w);
    ASSERT_EQ(shots.size(), 1u);
    const ScreenModel& m = shots[0];
    // Participant 0 is a human other than the viewer (6) and 1 is the viewer (3). Participant 2 is
    // a human ruled by 1 and 4 a computer ruled by 1, both 8. The remaining computers take 1.
    const int expectedSlot[7] = {6, 3, 8, 1, 8, 1, 1};
    for (int p = 0; p < 7; ++p) {
        SCOPED_TRACE(p);
        for (int x : {3, 11, 20}) EXPECT_EQ(fg(m, x, 5 + p), slot(expectedSlot[p])) << x;
        // Outside alliance games no row is marked, so each keeps the plain background of slot 0.
        EXPECT_EQ(bg(m, 3, 5 + p), backgroundOfSlot(0));
    }
}

TEST_F(RankingScreen, AllianceGameShowsTheColumnAndMarksTheViewersAlliance) {
    seat(1, 5, 0);
    w.game.gameType = Alliances;
    w.game.allianceCount = 2;
    copyText(w.game.allianceName[0], "Nordbund");
    copyText(w.game.allianceName[1], "Suedring");
    // The viewer is in alliance 1, so participants 2 and 4 share it and are marked. A -1 or an
    // index past allianceCount shows " -" instead of a name.
    const int32_t alliances[6] = {1, 0, 1, -1, 1, 12};  // 12: a damaged index
    for (int p = 0; p < 6; ++p) w.game.alliance[p] = alliances[p];
    type("<Esc>");
    showRanking(w);
    ASSERT_EQ(shots.size(), 1u);
    const ScreenModel& m = shots[0];
    EXPECT_EQ(word(m, 55, 4), "Alli");
    EXPECT_EQ(fg(m, 55, 4), slot(2));
    const char* column[6] = {"Suedring ", "Nordbund ", "Suedring ", " -", "Suedring ", " -"};
    const bool marked[6] = {true, false, true, false, true, false};
    for (int p = 0; p < 6; ++p) {
        SCOPED_TRACE(p);
        const int y = 5 + p;
        const std::string expected = column[p];
        // One more cell than the text is read, to prove nothing is written past the name and its
        // blank.
        EXPECT_EQ(text(m, 55, y, static_cast<int>(expected.size()) + 1), expected + " ");
        const int background = marked[p] ? backgroundOfSlot(7) : backgroundOfSlot(0);
        for (int x : {3, 11, 20, 55}) EXPECT_EQ(bg(m, x, y), background) << x;
        if (expected.back() == ' ') {
            // The blank after the name is written too: it carries the row's background.
            const int blankX = 55 + static_cast<int>(expected.size()) - 1;
            EXPECT_EQ(bg(m, blankX, y), background);
            EXPECT_EQ(bg(m, blankX + 1, y), backgroundOfSlot(0));
        }
    }
    // Without distinct backgrounds, the marked and plain cases above could not be told apart.
    EXPECT_NE(backgroundOfSlot(7), backgroundOfSlot(0)) << "the test needs two different backgrounds";
}

TEST_F(RankingScreen, ALongAllianceNameStopsBeforeTheFrame) {
    seat(1, 1, 0);
    w.game.gameType = Alliances;
    w.game.frameStyle = FrameDouble;
    copyText(w.game.allianceName[0], "Bund der neunundzwanzig Stern");  // 29 characters
    w.game.alliance[0] = 0;
    type("<Esc>");
    showRanking(w);
    ASSERT_EQ(shots.size(), 1u);
    const ScreenModel& m = shots[0];
    // Columns 55..78 take the name, 79 the blank behind it, 80 is the frame's.
    EXPECT_EQ(text(m, 55, 5, 26), "Bund der neunundzwanzig  ║") << line(m, 5);
    // Participant 1 sits on the next row, place 2 with ruler 1, and the left frame at column 1
    // survives.
    EXPECT_EQ(text(m, 1, 6, 6), "║ 2 (1") << "the next row keeps its frame";
}

TEST_F(RankingScreen, MarkedLastRowLeavesNoBackgroundBehind) {
    // 25 participants, the one on row 23 in the viewer's alliance: after a
    // key the list area is cleared in the plain background again.
    seat(1, 24, 0);
    w.game.gameType = Alliances;
    copyText(w.game.allianceName[4], "Ostkreis");
    w.game.alliance[0] = 4;
    w.game.alliance[18] = 4;
    // The letter only redraws the screen, so the cleared list is captured again before Esc ends
    // it.
    type("a<Esc>");
    showRanking(w);
    ASSERT_EQ(shots.size(), 2u);
    // Participant 18 sits on row 23 (5 + 18), which is the last row of the window.
    EXPECT_EQ(bg(shots[0], 3, 23), backgroundOfSlot(7));
    for (const ScreenModel& m : shots) {
        // Only written cells take the mark, so gaps at columns 10 and 40 stay plain on every row
        // of both shots.
        for (int y = 5; y <= 23; ++y) EXPECT_EQ(bg(m, 40, y), backgroundOfSlot(0)) << y;
        EXPECT_EQ(bg(m, 10, 23), backgroundOfSlot(0));
    }
}

TEST_F(RankingScreen, NoMarkWithoutAViewerAllianceOrOutsideAllianceGames) {
    struct Case {
        int32_t gameType;
        int32_t viewerAlliance;
        bool column;
    };
    // Alliances with the viewer at -1 shows the column but no mark, and Mission also shows the
    // column. Normal and CpuVsHuman show neither.
    const Case cases[] = {{Alliances, -1, true}, {Mission, 0, true}, {Normal, 0, false}, {CpuVsHuman, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gameType);
        shots.clear();
        seat(1, 3, 0);
        w.game.gameType = c.gameType;
        copyText(w.game.allianceName[0], "Nordbund");
        w.game.alliance[0] = c.viewerAlliance;
        w.game.alliance[1] = c.viewerAlliance;
        w.game.alliance[2] = -1;
        w.game.alliance[3] = 0;
        type("<Esc>");
        recordChanged(w);  // the test wrote the record
        showRanking(w);
        ASSERT_EQ(shots.size(), 1u);
        const ScreenModel& m = shots[0];
        for (int y = 5; y <= 8; ++y) EXPECT_EQ(bg(m, 3, y), backgroundOfSlot(0)) << y;
        EXPECT_EQ(word(m, 55, 4), c.column ? "Alli" : "");
        // Participant 3 on row 8 belongs to alliance 0, whose name appears only where the column
        // is drawn.
        EXPECT_EQ(word(m, 55, 8), c.column ? "Nordbund" : "");
    }
}

TEST_F(RankingScreen, FortyParticipantsScrollByPageAndRow) {
    seat(1, 39, 0);
    // Each key's window, read from its top row's place.
    type("<PgDn><PgDn><Down><Down><Down><PgUp><PgUp><Up><Up><Up>x<Enter>");
    showRanking(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    const int expectedOffset[] = {0, 19, 19, 20, 21, 21, 2, 2, 1, 0, 0, 0};
    ASSERT_EQ(shots.size(), std::size(expectedOffset));
    for (std::size_t k = 0; k < shots.size(); ++k) {
        SCOPED_TRACE(k);
        const ScreenModel& m = shots[k];
        const int top = expectedOffset[k];
        for (int y = 5; y <= 23; ++y) {
            const int position = top + y - 5;
            // Every participant has equal points, so the position shown on each row equals its
            // index and its ruler.
            EXPECT_EQ(place(m, y), std::to_string(position + 1) + " (" + std::to_string(position) + ")");
            EXPECT_EQ(word(m, 20, y), "Spieler " + std::to_string(position));
        }
    }
}

TEST_F(RankingScreen, ScrollingBackClearsLongerTextsAndSparesTheFrame) {
    // 30 participants: PgDn is refused (0 > 30 - 38); one row down and back
    // up, row 14 goes from place 11 back to place 10, shorter texts on it.
    seat(1, 29, 0);
    w.game.frameStyle = FrameDouble;
    copyText(w.game.playerName[9], "Ann");
    // Four keys give four shots. shots[1] follows the refused PgDn, shots[2] follows Down, and
    // shots[3] follows Up.
    type("<PgDn><Down><Up><Esc>");
    showRanking(w);
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_EQ(place(shots[1], 5), "1 (0)") << "no page to go to";
    EXPECT_EQ(place(shots[2], 14), "11 (10)");
    EXPECT_EQ(word(shots[2], 20, 14), "Spieler 10");
    const ScreenModel& back = shots[3];
    // The trailing blanks prove the longer "11 (10)" and "Spieler 10" left by the previous frame
    // were overwritten.
    EXPECT_EQ(text(back, 3, 14, 8), "10 (9)  ") << line(back, 14);
    EXPECT_EQ(text(back, 20, 14, 12), "Ann         ") << line(back, 14);
    // The redraw must not touch the double frame at columns 1 and 80 on any list row.
    for (int y = 5; y <= 23; ++y) {
        EXPECT_EQ(text(back, 1, y, 1), "║") << y;
        EXPECT_EQ(text(back, 80, y, 1), "║") << y;
    }
}

TEST_F(RankingScreen, NineteenParticipantsDoNotScroll) {
    seat(1, 18, 0);
    // Nineteen participants fill the window exactly, so Down and PgDn are refused and the window
    // stays at offset 0 in all five shots.
    type("<Down><PgDn><Down>a<Esc>");
    showRanking(w);
    ASSERT_EQ(shots.size(), 5u);
    for (const ScreenModel& m : shots) {
        EXPECT_EQ(place(m, 5), "1 (0)");
        EXPECT_EQ(place(m, 23), "19 (18)");
    }
}

TEST_F(RankingScreen, EnterAndEscLeaveOtherKeysRedraw) {
    for (const char* leave : {"<Enter>", "<Esc>"}) {
        SCOPED_TRACE(leave);
        shots.clear();
        seat(1, 2, 0);
        // q, 7 and space each only redraw, so the leave key is the fourth key read and the fourth
        // shot.
        type(std::string("q7 ") + leave);
        showRanking(w);
        EXPECT_EQ(keys.keysLeft(), 0u);
        EXPECT_EQ(shots.size(), 4u);
    }
}

TEST_F(RankingScreen, ComputerViewerRecomputesAndReadsNoKey) {
    // With one human, viewer 2 is a computer, so the screen draws nothing to wait on.
    seat(1, 3, 2);
    w.game.buildingLevel[3][MainHouse] = 5;
    w.game.rankPlace[3] = 4;
    // No keys are scripted, so the call must finish without reading one.
    EXPECT_NO_THROW(showRanking(w));
    EXPECT_TRUE(shots.empty());
    // Places are still recomputed: MainHouse 5 lifts participant 3 from its stale place 4 to
    // first.
    EXPECT_EQ(w.game.rankPlace[3], 1);
}

}  // namespace
}  // namespace korvalis
