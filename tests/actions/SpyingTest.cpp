/*
 * Checks the spy rules and the spy screens: how many report lines a SpyCenter level allows, how a
 * computer picks a target from the shared generator, and how the participant list and the report
 * are drawn and react to keys. Screen tests script their keys first, then run selectParticipant or
 * spyOn. The fixture records a ScreenModel each time a key is awaited, so shots[k] is the screen
 * as it stood before key k was read. Rule tests pin the generator to a chosen start state and
 * count the draws taken by stepping a copy of it with the same recurrence.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "actions/SpyRules.h"
#include "actions/Spying.h"
#include "console/Console.h"
#include "platform/Backend.h"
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
using test::stateWhere;

// ---------------------------------------------------------------- rules ----

TEST(SpyRules, SpyCenterLevelDecidesHowManyLinesOfEachList) {
    struct Case {
        int32_t level;
        SpyReportLines lines;  // unit kinds, resources, research topics, buildings
    };
    // Read across the rows, item i of a list appears once the level exceeds 4i + 3 for unit kinds,
    // 8i + 3 for resources, 5i + 4 for research topics and 3i + 3 for buildings. Level 40 is the
    // first at which every list is full, and levels outside the range clamp to the ends.
    const Case cases[] = {
        {INT32_MIN, {0, 0, 0, 0}}, {0, {0, 0, 0, 0}},           {3, {0, 0, 0, 0}},
        {4, {1, 1, 0, 1}},  // 3 < 4 for units, resources and buildings; research needs 4 < L
        {5, {1, 1, 1, 1}},         {6, {1, 1, 1, 1}},           {7, {1, 1, 1, 2}},  // building 1: 3 + 3 < 7
        {8, {2, 1, 1, 2}},                                                          // unit 1: 4 + 3 < 8
        {10, {2, 1, 2, 3}},  // topic 1: 5 + 4 < 10; building 2: 6 + 3 < 10
        {12, {3, 2, 2, 3}},  // resource 1: 8 + 3 < 12
        {35, {8, 4, 7, 11}},       {36, {9, 5, 7, 11}},         {39, {9, 5, 7, 12}},
        {40, {10, 5, 8, 13}},  // the SpyCenter's cap: everything there is
        {41, {10, 5, 8, 13}},      {INT32_MAX, {10, 5, 8, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const SpyReportLines got = spyReportLines(c.level);
        EXPECT_EQ(got.unitKinds, c.lines.unitKinds);
        EXPECT_EQ(got.resources, c.lines.resources);
        EXPECT_EQ(got.topics, c.lines.topics);
        EXPECT_EQ(got.buildings, c.lines.buildings);
    }
}

// Number of draws between two generator states.
int drawsBetween(uint32_t from, uint32_t to) {
    // Steps a copy forward until it reaches the target state. A result of -1 means the target was
    // not reached within 1000 draws, which fails any comparison with a count.
    Lcg g{from};
    for (int k = 0; k < 1000; ++k) {
        if (g.state == to) return k;
        g.next();
    }
    return -1;
}

TEST(SpyRules, ComputerSpiesOnceInAHundredAndNeverOnItself) {
    test::OwnWorld own;
    World& w = own.w;
    const int self = 2;
    const int n = 5;
    struct Case {
        const char* what;
        std::function<bool(Lcg&)> wanted;
        int draws;
        bool spies;
    };
    // Each predicate describes the draw sequence it needs. A first draw that is a multiple of 100
    // decides to spy, then target draws modulo n repeat while they land on self, so draws counts
    // the 1-in-100 draw plus every target draw.
    const Case cases[] = {
        {"the first draw is not a multiple of 100", [](Lcg& g) { return g.next() % 100 == 37; }, 1, false},
        {"a hit, and the target is another planet", [](Lcg& g) { return g.next() % 100 == 0 && g.next() % n == 4; }, 2,
         true},
        {"a hit, a target of 0", [](Lcg& g) { return g.next() % 100 == 0 && g.next() % n == 0; }, 2, true},
        {"a hit, itself first, then another",
         [](Lcg& g) { return g.next() % 100 == 0 && g.next() % n == self && g.next() % n == 1; }, 3, true},
        {"a hit, itself twice, then another",
         [](Lcg& g) {
             return g.next() % 100 == 0 && g.next() % n == self && g.next() % n == self && g.next() % n == 3;
         },
         4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The start state is one whose draws satisfy the case's predicate, which fixes the
        // sequence computerSpyTarget will see.
        const uint32_t start = stateWhere(c.wanted);
        // The target is the last draw the case asked for.
        Lcg g{start};
        int last = 0;
        for (int k = 0; k < c.draws; ++k) last = g.next();
        w.random.state = start;
        const int target = computerSpyTarget(w, self, n);
        // A hit returns the last draw modulo n; a miss returns -1.
        EXPECT_EQ(target, c.spies ? last % n : -1);
        EXPECT_NE(target, self);
        // The draws consumed must match exactly, so an extra or a missing draw does not go
        // unnoticed.
        EXPECT_EQ(drawsBetween(start, w.random.state), c.draws);
    }
}

TEST(SpyRules, AloneThereIsNobodyToSpyOn) {
    test::OwnWorld own;
    World& w = own.w;
    const uint32_t hit = stateWhere([](Lcg& g) { return g.next() % 100 == 0; });
    // With one participant, none or a negative count there is nobody else to pick. Only the
    // 1-in-100 draw is taken and the result is -1, so with n = 1 no redraw runs even though self
    // is the only index.
    for (int n : {1, 0, -3}) {
        SCOPED_TRACE(n);
        w.random.state = hit;
        EXPECT_EQ(computerSpyTarget(w, 0, n), -1);
        EXPECT_EQ(drawsBetween(hit, w.random.state), 1) << "only the 1-in-100 draw";
    }
}

// --------------------------------------------------------------- screens ----

class SpyScreen : public test::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // Each awaited key stores the screen as drawn at that moment, so the number of shots
        // equals the number of keys read.
        keys.onKeyAwaited([this](const ScreenModel& m, std::size_t) { shots.push_back(m); });
    }

    void seat(int humans, int computers, int viewer) { seatNamedParticipants(humans, computers, viewer); }

    static std::string text(const ScreenModel& m, int x, int y, int n) { return test::cellsText(m, x, y, n); }
    static std::string word(const ScreenModel& m, int x, int y) { return test::cellsWord(m, x, y); }
    // Columns and rows are 1-based here as on the screen; the whole row is read and trailing
    // blanks are dropped.
    static std::string line(const ScreenModel& m, int y) { return test::trimRight(text(m, 1, y, ScreenWidth)); }
    static bool shows(const ScreenModel& m, const std::string& what) {
        for (int y = 1; y <= ScreenHeight; ++y)
            if (line(m, y).find(what) != std::string::npos) return true;
        return false;
    }
    // Cells are stored 0-based, hence the -1 on both coordinates.
    static int fg(const ScreenModel& m, int x, int y) { return m.cells[y - 1][x - 1].fg; }
    // Maps a colour-scheme slot to the colour the session uses for it, so colour checks follow the
    // scheme rather than fixed numbers.
    int slot(int s) { return w.session.colourScheme[s]; }

    std::vector<ScreenModel> shots;
};

// ---- the participant list ----

class ParticipantList : public SpyScreen {
protected:
    void SetUp() override {
        SpyScreen::SetUp();
        // Thirty participants in all. The two building levels give participants 29 and 1 scores in
        // column 5 that differ from the others.
        seat(2, 28, 0);                            // humans 0 and 1
        w.game.buildingLevel[29][MainHouse] = 10;  // 20 points
        w.game.buildingLevel[1][StonePit] = 5;     // 1 + 7 points
        recomputeCostTable(w);
    }
    static std::string downs(int k) {
        std::string s;
        for (int i = 0; i < k; ++i) s += "<Down>";
        return s;
    }
};

TEST_F(ParticipantList, StartsWithParticipant0OnTheCursorRow) {
    type("<Esc>");
    // Esc leaves the list with -1, and row 1 carries the title passed in.
    EXPECT_EQ(selectParticipant(w, "Spionieren"), -1);
    ASSERT_EQ(shots.size(), 1u);
    const ScreenModel& m = shots[0];
    EXPECT_NE(line(m, 1).find("Spionieren"), std::string::npos) << line(m, 1);
    // Participant 0 stands on cursor row 15, so the ten rows above it are empty and rows 15 to 23
    // hold participants 0 to 8.
    for (int y = 5; y < 15; ++y) EXPECT_EQ(line(m, y), "") << y;
    for (int y = 15; y <= 23; ++y) EXPECT_EQ(word(m, 15, y), "Spieler " + std::to_string(y - 15)) << y;
    EXPECT_EQ(word(m, 5, 15), "1");
    EXPECT_EQ(word(m, 5, 16), "8");
    EXPECT_EQ(text(m, 60, 15, 5), "     ") << "no alliance column outside alliance games";
    // The text cursor is parked in the bottom-right corner while the list waits.
    EXPECT_EQ(m.cursorX, 80);
    EXPECT_EQ(m.cursorY, 25);
}

TEST_F(ParticipantList, ArrowDown29TimesBringsParticipant29AndNoFurther) {
    type(downs(29) + "<Enter>");
    EXPECT_EQ(selectParticipant(w, "Spionieren"), 29);
    const ScreenModel& m = shots.back();
    EXPECT_EQ(word(m, 15, 15), "Spieler 29");
    EXPECT_EQ(word(m, 5, 15), "20");
    // Row 5, ten rows above the cursor row, holds participant 19: the list scrolls so the chosen
    // participant stays on row 15.
    EXPECT_EQ(word(m, 15, 5), "Spieler 19");
    for (int y = 16; y <= 23; ++y) EXPECT_EQ(line(m, y), "") << "nobody below the last participant";

    shots.clear();
    // Two downs past the last participant do not move the cursor.
    type(downs(31) + "<Enter>");
    EXPECT_EQ(selectParticipant(w, "Spionieren"), 29);
    EXPECT_EQ(word(shots.back(), 15, 15), "Spieler 29");
}

TEST_F(ParticipantList, ArrowUpStopsAtParticipant0) {
    type("<Up><Down><Down><Up><Up><Up><Enter>");
    EXPECT_EQ(selectParticipant(w, "Angriff"), 0);
    // Seven keys give seven shots, each taken before its key is read. Up on 0 stays at 0, two
    // Downs reach 2, and the third Up is held at 0.
    const int onCursor[] = {0, 0, 1, 2, 1, 0, 0};
    ASSERT_EQ(shots.size(), std::size(onCursor));
    for (std::size_t k = 0; k < shots.size(); ++k)
        EXPECT_EQ(word(shots[k], 15, 15), "Spieler " + std::to_string(onCursor[k])) << k;
}

TEST_F(ParticipantList, OtherKeysRedrawWithoutMoving) {
    type("<Down>a<Left>7<Enter>");
    EXPECT_EQ(selectParticipant(w, "Spionieren"), 1);
    // Five keys give five shots. The letter, Left and the digit each redraw the list without
    // moving the cursor, so Enter still picks participant 1.
    EXPECT_EQ(shots.size(), 5u);
}

TEST_F(ParticipantList, ColoursByControlViewerAndCursorRow) {
    type("<Down><Down><Enter>");
    EXPECT_EQ(selectParticipant(w, "Spionieren"), 2);
    // Offset 2: participant 0 (the viewer) on row 13, 1 (human) on 14, 2 on
    // the cursor row, 3 (computer) below it.
    const ScreenModel& m = shots.back();
    // Colour slots: 3 for the viewer, 6 for another human, 9 for the cursor row and 1 for a
    // computer.
    const int expected[4] = {3, 6, 9, 1};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(word(m, 15, 13 + k), "Spieler " + std::to_string(k));
        EXPECT_EQ(fg(m, 5, 13 + k), slot(expected[k]));
        EXPECT_EQ(fg(m, 15, 13 + k), slot(expected[k]));
    }
    // At offset 0 the viewer itself is on the cursor row: the cursor wins.
    EXPECT_EQ(fg(shots[0], 15, 15), slot(9));
    // Participant 1, a human who is not the viewer, keeps slot 6 below the cursor row.
    EXPECT_EQ(fg(shots[0], 15, 16), slot(6));
}

TEST_F(ParticipantList, AllianceColumnInAllianceGames) {
    // Both game types show the alliance column from column 60.
    for (int32_t gameType : {Alliances, Mission}) {
        SCOPED_TRACE(gameType);
        shots.clear();
        w.game.gameType = gameType;
        copyText(w.game.allianceName[3], "Ringbund");
        w.game.alliance[0] = 3;
        w.game.alliance[1] = -1;
        w.game.alliance[2] = 11;  // damaged: shown as none
        type("<Esc>");
        EXPECT_EQ(selectParticipant(w, "Angriff"), -1);
        const ScreenModel& m = shots[0];
        EXPECT_EQ(word(m, 60, 15), "Ringbund");
        // A participant without an alliance and one with an index out of range both show a dash.
        EXPECT_EQ(text(m, 60, 16, 3), " - ");
        EXPECT_EQ(text(m, 60, 17, 3), " - ");
        EXPECT_EQ(fg(m, 60, 15), slot(9));
    }
}

TEST_F(ParticipantList, ALongAllianceNameStopsBeforeTheFrame) {
    w.game.gameType = Alliances;
    w.game.frameStyle = FrameDouble;
    copyText(w.game.allianceName[0], "Bund der neunundzwanzig Stern");  // 29 characters
    w.game.alliance[0] = 0;
    type("<Esc>");
    EXPECT_EQ(selectParticipant(w, "Angriff"), -1);
    const ScreenModel& m = shots[0];
    // Only 20 characters of the name fit; column 80 keeps the double-frame character.
    EXPECT_EQ(text(m, 60, 15, 21), "Bund der neunundzwan║") << line(m, 15);
    EXPECT_EQ(text(m, 1, 16, 23), "║   8         Spieler 1") << "the next row keeps its frame";
}

// ---- spying ----

class Spying : public SpyScreen {
protected:
    void SetUp() override {
        SpyScreen::SetUp();
        // One human viewer and two computers. SpyCenter 4 is the lowest level that gives any
        // report line.
        seat(1, 2, 0);
        w.game.buildingLevel[0][SpyCenter] = 4;
        recomputeCostTable(w);
        // Planet 1, as the spy sees it.
        for (int i = 0; i < UnitKindCount; ++i) {
            w.game.unitCount[1][i] = 10 + i;
            w.game.unitDevLevelWork[1][i] = i;
            w.game.unitDevLevel[1][i] = 50 + i;  // saved, not the working copy
        }
        for (int r = 0; r < ResourceCount; ++r) w.game.resources[1][r] = 100 * (r + 1);
        // A negative stock is printed as it stands.
        w.game.resources[1][Stone] = -5;
        for (int t = 0; t < TopicCount; ++t) w.game.researchLevel[1][t] = 20 + t;
        for (int b = 0; b < BuildingCount; ++b) w.game.buildingLevel[1][b] = 30 + b;
    }

    // Picks participant 1 in the list and reads the report with one key.
    static constexpr const char* spyOnOne = "<Down><Enter>x";

    int reports() const {
        int n = 0;
        // Counted over all shots, so a test can tell a report from a refusal whenever it was
        // drawn.
        for (const ScreenModel& m : shots) n += shows(m, "Spionage Bericht");
        return n;
    }
    int refusals() const {
        int n = 0;
        for (const ScreenModel& m : shots) n += shows(m, "> Du darfst dieses Jahr nicht mehr spionieren! <");
        return n;
    }
};

TEST_F(Spying, SpyCenter4ShowsNameAndOneLineOfUnitsResourcesAndBuildings) {
    type(spyOnOne);
    spyOn(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    // Three shots: the list, the list after Down, and the report waiting for its dismissal key.
    ASSERT_EQ(shots.size(), 3u);
    const ScreenModel& m = shots[2];
    EXPECT_NE(line(m, 1).find("Spionage Bericht"), std::string::npos) << line(m, 1);
    EXPECT_EQ(word(m, 4, 4), "Spieler 1");
    EXPECT_EQ(fg(m, 4, 4), slot(9));
    EXPECT_EQ(word(m, 40, 4), "Schiff 1: 10 (stufe 0)");
    EXPECT_EQ(word(m, 5, 20), "Rohstoff 1: 100");
    EXPECT_EQ(word(m, 5, 6), "Gebaude 1: 30");
    // All three report lists are drawn in slot 5.
    for (auto [x, y] : {std::pair{40, 4}, {5, 20}, {5, 6}}) EXPECT_EQ(fg(m, x, y), slot(5)) << x << "," << y;
    EXPECT_EQ(text(m, 40, 5, 6), "      ") << "one unit kind";
    EXPECT_EQ(text(m, 5, 21, 8), "        ") << "one resource";
    EXPECT_EQ(text(m, 5, 7, 7), "       ") << "one building";
    EXPECT_EQ(text(m, 40, 15, 9), "         ") << "no research below level 5";
    EXPECT_EQ(word(m, 35, 25), "weiter");
    EXPECT_EQ(fg(m, 35, 25), slot(2));
    EXPECT_EQ(line(m, 15), "") << "the list is gone";
    // A report that is shown uses up one spy of the turn.
    EXPECT_EQ(w.game.spiesThisTurn, 1);
}

TEST_F(Spying, EveryLineUpToTheSpyCenterLevel) {
    struct Case {
        int32_t level;
        int units, resources, topics, buildings;
    };
    // Levels and counts come from the rule table above. Each case resets the counter so the
    // allowance never blocks.
    const Case cases[] = {{5, 1, 1, 1, 1}, {12, 3, 2, 2, 3}, {36, 9, 5, 7, 11}, {40, 10, 5, 8, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        shots.clear();
        w.game.spiesThisTurn = 0;
        w.game.buildingLevel[0][SpyCenter] = c.level;
        type(spyOnOne);
        spyOn(w);
        ASSERT_EQ(shots.size(), 3u);
        const ScreenModel& m = shots[2];
        for (int i = 0; i < UnitKindCount; ++i) {
            const std::string expected = "Schiff " + std::to_string(i + 1) + ": " + std::to_string(10 + i) +
                                         " (stufe " + std::to_string(i) + ")";
            EXPECT_EQ(word(m, 40, 4 + i), i < c.units ? expected : "") << i;
        }
        for (int r = 0; r < ResourceCount; ++r) {
            const std::string amount = r == Stone ? "-5" : std::to_string(100 * (r + 1));
            EXPECT_EQ(word(m, 5, 20 + r), r < c.resources ? "Rohstoff " + std::to_string(r + 1) + ": " + amount : "")
                << r;
        }
        // Nine rows are checked, one more than the eight topics level 40 shows, so the row below
        // the last topic must stay empty.
        for (int t = 0; t < 9; ++t) {
            const std::string expected = "Forschung " + std::to_string(t + 1) + ": " + std::to_string(20 + t);
            EXPECT_EQ(word(m, 40, 15 + t), t < c.topics ? expected : "") << t;
        }
        for (int b = 0; b < BuildingCount; ++b) {
            const std::string expected = "Gebaude " + std::to_string(b + 1) + ": " + std::to_string(30 + b);
            EXPECT_EQ(word(m, 5, 6 + b), b < c.buildings ? expected : "") << b;
        }
        EXPECT_EQ(w.game.spiesThisTurn, 1);
    }
}

TEST_F(Spying, EspionageLevelKGivesKPlusOneReports) {
    // The allowance per turn is the Espionage level plus one. Attempts 0 to level show a report;
    // the next shows the refusal and leaves the counter at level + 1.
    for (int32_t level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        w.game.researchLevel[0][Espionage] = level;
        w.game.spiesThisTurn = 0;
        for (int attempt = 0; attempt <= level + 1; ++attempt) {
            SCOPED_TRACE(attempt);
            shots.clear();
            type(spyOnOne);
            spyOn(w);
            EXPECT_EQ(keys.keysLeft(), 0u);
            const bool allowed = attempt <= level;
            EXPECT_EQ(reports(), allowed ? 1 : 0);
            EXPECT_EQ(refusals(), allowed ? 0 : 1);
            EXPECT_EQ(w.game.spiesThisTurn, allowed ? attempt + 1 : level + 1);
        }
    }
}

TEST_F(Spying, EventsLiftOrForbidTheAllowance) {
    // A negative counter is below any allowance, so the spy is allowed and the counter still goes
    // up by one.
    w.game.spiesThisTurn = -1000;
    type(spyOnOne);
    spyOn(w);
    EXPECT_EQ(reports(), 1);
    EXPECT_EQ(w.game.spiesThisTurn, -999);

    shots.clear();
    // Espionage 999 allows 1000 spies, and a counter of 1000 has used them all, so this is refused
    // and the counter is not changed.
    w.game.spiesThisTurn = 1000;
    w.game.researchLevel[0][Espionage] = 999;
    type(spyOnOne);
    spyOn(w);
    EXPECT_EQ(reports(), 0);
    EXPECT_EQ(refusals(), 1);
    EXPECT_EQ(w.game.spiesThisTurn, 1000);
}

TEST_F(Spying, ChoosingOneselfShowsTheListAgain) {
    // Enter on participant 0, the spy itself, starts the list over. Down Down then picks
    // participant 2, whose empty fleet shows as 0 at level 0.
    type("<Enter><Down><Down><Enter>x");
    spyOn(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    // Five keys give five shots: shots[1] is the restarted list and shots[4] the report.
    ASSERT_EQ(shots.size(), 5u);
    // After Enter on itself the list starts over, participant 0 on the cursor row.
    EXPECT_EQ(word(shots[1], 15, 15), "Spieler 0");
    EXPECT_NE(line(shots[1], 1).find("Spionieren"), std::string::npos);
    EXPECT_EQ(word(shots[4], 4, 4), "Spieler 2");
    EXPECT_EQ(word(shots[4], 40, 4), "Schiff 1: 0 (stufe 0)");
    EXPECT_EQ(refusals(), 0);
    EXPECT_EQ(w.game.spiesThisTurn, 1);
}

TEST_F(Spying, EscLeavesWithoutAMessage) {
    // Esc on the first list, Esc after starting over on oneself, and Esc after moving back to
    // oneself all end without a report or a refusal.
    for (const char* script : {"<Esc>", "<Enter><Esc>", "<Down><Up><Enter><Esc>"}) {
        SCOPED_TRACE(script);
        shots.clear();
        const GameState before = w.game;
        type(script);
        spyOn(w);
        EXPECT_EQ(keys.keysLeft(), 0u);
        EXPECT_EQ(reports(), 0);
        EXPECT_EQ(refusals(), 0);
        // The whole state is compared byte by byte, so even the spy counter must be untouched.
        EXPECT_EQ(std::memcmp(&before, &w.game, sizeof w.game), 0) << "nothing changes";
    }
}

TEST_F(Spying, EscAfterTheAllowanceIsUsedUpShowsNoMessageEither) {
    // The allowance is checked only after a participant is chosen, so leaving the list first shows
    // no refusal.
    w.game.spiesThisTurn = 1;
    type("<Esc>");
    spyOn(w);
    EXPECT_EQ(refusals(), 0);
    EXPECT_EQ(shots.size(), 1u);
}

// ---- a computer spy ----

class ComputerSpy : public Spying {
protected:
    void SetUp() override {
        Spying::SetUp();
        // Participant 0 becomes a computer, so spyOn takes the computer branch.
        w.game.control[0] = Computer;
    }
};

TEST_F(ComputerSpy, MakesOnlyTheDrawsAndChangesNothing) {
    const int n = 3;  // the spy is participant 0
    struct Case {
        const char* what;
        std::function<bool(Lcg&)> wanted;
        int draws;
    };
    const Case cases[] = {
        {"no spying this time", [](Lcg& g) { return g.next() % 100 == 50; }, 1},
        {"spies on planet 2", [](Lcg& g) { return g.next() % 100 == 0 && g.next() % n == 2; }, 2},
        {"draws itself, then planet 1",
         [](Lcg& g) { return g.next() % 100 == 0 && g.next() % n == 0 && g.next() % n == 1; }, 3},
    };
    // The draws are the same whether or not the allowance is used up, and in neither case does the
    // state change.
    for (int32_t spies : {0, 5}) {  // an allowance left, and one used up
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", spiesThisTurn " << spies);
            w.game.spiesThisTurn = spies;
            const uint32_t start = stateWhere(c.wanted);
            w.random.state = start;
            const GameState before = w.game;
            const ScreenModel screenBefore = screenModel(w);
            EXPECT_NO_THROW(spyOn(w)) << "a computer reads no key";
            EXPECT_EQ(drawsBetween(start, w.random.state), c.draws);
            EXPECT_EQ(std::memcmp(&before, &w.game, sizeof w.game), 0);
            // The screen is compared cell by cell before and after, so a computer spy draws
            // nothing.
            bool same = true;
            for (int y = 0; y < ScreenHeight; ++y)
                for (int x = 0; x < ScreenWidth; ++x)
                    same = same && screenBefore.cells[y][x] == screenModel(w).cells[y][x];
            EXPECT_TRUE(same) << "nothing drawn" << screen();
            EXPECT_TRUE(shots.empty());
        }
    }
}

TEST_F(ComputerSpy, AloneInTheGameItStopsAfterOneDraw) {
    // A single computer has nobody to spy on, so a hit takes only the 1-in-100 draw.
    seat(0, 1, 0);
    const uint32_t start = stateWhere([](Lcg& g) { return g.next() % 100 == 0; });
    w.random.state = start;
    EXPECT_NO_THROW(spyOn(w));
    EXPECT_EQ(drawsBetween(start, w.random.state), 1);
}

}  // namespace
}  // namespace korvalis
