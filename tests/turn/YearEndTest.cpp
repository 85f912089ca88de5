/*
 * Checks the year-end step of the game at two levels. First come the pure rules yieldFor and
 * populationGrowthRange, driven by a table of levels and draws. Then computeYearlyYield and
 * runYearEnd run on a headless world w whose screen, colours and key queue the fixtures read back.
 * YearlyYield seats participants, and its tests read and write seat 2 as the player being produced
 * for. YearReport switches to a human at seat 0 with names, stock and levels whose results are
 * known, and AttackNotice reuses that report to check the screen that follows it.
 */
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "state/GameState.h"
#include "state/Random.h"
#include "support/Generator.h"
#include "support/Headless.h"
#include "support/Records.h"
#include "turn/YearEnd.h"

namespace korvalis {
namespace {

using test::drawAfter;

// ---- the production rule ------------------------------------------------------

struct YieldCase {
    // Used both to print a failing case and as the suffix of each instantiated test's name.
    const char* name;
    YieldInputs in;
    // Random draw handed to yieldFor; the table fits growth = draw % range + 5 + clone lab level,
    // e.g. draw 20 with 1000 inhabitants gives 20 % 21 + 5 = 25.
    int32_t draw;
    std::array<uint32_t, ResourceCount> yield;  // Population, Stone, Wood, Metal, Titan
    // Expected populationEstimate; the table fits 5 + clone lab + (range − 1) / 2, e.g. 250
    // inhabitants with clone lab 4 give range 6 and 5 + 4 + 2 = 11.
    uint32_t estimate;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const YieldCase& c, std::ostream* os) { *os << c.name; }

class YieldRule : public ::testing::TestWithParam<YieldCase> {};

TEST_P(YieldRule, ProducesByLevelsWithTheTenLevelStep) {
    const YieldCase& c = GetParam();
    // The draw is passed in, so this check involves no random state at all.
    const Yield y = yieldFor(c.in, c.draw);
    for (int r = 0; r < ResourceCount; ++r) {
        // Tags any failure with the resource index, so a wrong amount shows which of the five
        // columns broke.
        SCOPED_TRACE(r);
        EXPECT_EQ(y.amount[r], c.yield[r]);
    }
    EXPECT_EQ(y.populationEstimate, c.estimate);
}

// Builds YieldInputs positionally, so the argument order here must match the field order of
// YieldInputs.
YieldInputs inputs(int32_t population, int32_t stonePit, int32_t sawmill, int32_t metalWorks, int32_t titanFactory,
                   int32_t cloneLab, int32_t metalResearch) {
    return {population, stonePit, sawmill, metalWorks, titanFactory, cloneLab, metalResearch};
}

// The clamp ceiling as unsigned, so the last row compares against the uint32_t amounts without
// sign conversion.
constexpr uint32_t Max = INT32_MAX;

// The expected amounts fit base × (level + 1) × (level / 10 + 1): stone and wood start at 52, so
// level 9 gives 520, level 10 gives 52 × 11 × 2 = 1144, level 19 gives 52 × 20 × 2 = 2080 and
// level 20 gives 52 × 21 × 3 = 3276; metal starts at 41 plus the research level, so works 10 with
// research 9 give 50 × 22 = 1100; titanium is 21 per factory level.
const YieldCase yieldCases[] = {
    {"nothingBuilt", inputs(0, 0, 0, 0, 0, 0, 0), 0, {5, 52, 52, 41, 0}, 5},
    {"stonePitNine", inputs(0, 9, 0, 0, 0, 0, 0), 0, {5, 520, 52, 41, 0}, 5},
    {"stonePitTen", inputs(0, 10, 0, 0, 0, 0, 0), 0, {5, 1144, 52, 41, 0}, 5},
    {"sawmillNineteenAndTwenty", inputs(0, 19, 20, 0, 0, 0, 0), 0, {5, 2080, 3276, 41, 0}, 5},
    {"metalWorksTenWithResearchNine", inputs(0, 0, 0, 10, 0, 0, 9), 0, {5, 52, 52, 1100, 0}, 5},
    {"metalWorksNineWithoutResearch", inputs(0, 0, 0, 9, 0, 0, 0), 0, {5, 52, 52, 410, 0}, 5},
    {"titanFactoryThree", inputs(0, 0, 0, 0, 3, 0, 0), 0, {5, 52, 52, 41, 63}, 5},
    {"thousandInhabitantsLowestDraw", inputs(1000, 0, 0, 0, 0, 0, 0), 0, {5, 52, 52, 41, 0}, 15},
    {"thousandInhabitantsHighestDraw", inputs(1000, 0, 0, 0, 0, 0, 0), 20, {25, 52, 52, 41, 0}, 15},
    {"cloneLabAddsToGrowthAndEstimate", inputs(250, 0, 0, 0, 0, 4, 0), 3, {12, 52, 52, 41, 0}, 11},
    {"levelsFarOutOfPlayStopAtTheLargestAmount",
     inputs(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX),
     0,
     {Max, Max, Max, Max, Max},
     Max},
};
// The name generator makes each instance read as Levels/YieldRule.<case name> in filters and
// reports.
INSTANTIATE_TEST_SUITE_P(Levels, YieldRule, ::testing::ValuesIn(yieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(YieldRule, GrowthRangeIsPopulationPlusFiftyOverFifty) {
    // Integer division of (population + 50) / 50: 49 still gives 1, 50 steps to 2, and 1049 stays
    // at 21.
    const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {49, 1}, {50, 2}, {99, 2}, {1000, 21}, {1049, 21}};
    for (auto [population, range] : cases) {
        SCOPED_TRACE(population);
        EXPECT_EQ(populationGrowthRange(population), range);
    }
}

// ---- the yield of currentPlayer, with its draw ---------------------------------

class YearlyYield : public test::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        seatParticipants(1, 3, 2);
        // A fixed year, so the report and the progress line show a known pair of years.
        w.game.year = 2201;
    }
};

TEST_F(YearlyYield, GrowthOfAThousandInhabitantsLiesBetweenFiveAndTwentyFive) {
    w.game.resources[2][Population] = 1000;
    bool sawLowest = false, sawHighest = false;
    // 3000 seeds spread by the multiplier 7919 give enough draws that both ends of the 5..25 range
    // turn up.
    for (uint32_t s = 0; s < 3000; ++s) {
        w.random.state = s * 7919u;
        uint32_t expectedState = w.random.state;
        // drawAfter advances its own copy of the state by one draw, so expectedState ends where
        // computeYearlyYield must leave w.random.state.
        const int draw = drawAfter(expectedState);
        computeYearlyYield(w);
        ASSERT_EQ(w.random.state, expectedState) << "exactly one draw per call";
        ASSERT_EQ(w.session.yearlyYield[Population], static_cast<uint32_t>(draw % 21 + 5));
        ASSERT_GE(w.session.yearlyYield[Population], 5u);
        ASSERT_LE(w.session.yearlyYield[Population], 25u);
        sawLowest |= w.session.yearlyYield[Population] == 5;
        sawHighest |= w.session.yearlyYield[Population] == 25;
        // The estimate does not depend on the draw: with 1000 inhabitants it is 5 + (21 − 1) / 2 =
        // 15 for every seed.
        ASSERT_EQ(w.session.populationEstimate, 15u);
    }
    EXPECT_TRUE(sawLowest);
    EXPECT_TRUE(sawHighest);
}

// Only seat 2's levels count, so the sawmill at seat 1 must leave wood at its level-0 amount of
// 52.
TEST_F(YearlyYield, ReadsCurrentPlayersLevels) {
    w.game.buildingLevel[2][StonePit] = 10;
    w.game.buildingLevel[2][MetalWorks] = 10;
    w.game.researchLevel[2][MetalResearch] = 9;
    w.game.buildingLevel[2][TitanFactory] = 2;
    w.game.buildingLevel[1][Sawmill] = 30;  // someone else's
    computeYearlyYield(w);
    EXPECT_EQ(w.session.yearlyYield[Stone], 1144u);
    EXPECT_EQ(w.session.yearlyYield[Wood], 52u);
    EXPECT_EQ(w.session.yearlyYield[Metal], 1100u);
    // Two titan factory levels give 2 × 21 = 42.
    EXPECT_EQ(w.session.yearlyYield[Titan], 42u);
}

TEST_F(YearlyYield, StockStopsAtTheLargestAmount) {
    // Stone INT32_MAX − 10 plus 52 and titanium INT32_MAX − 62 plus 63 both pass the ceiling, the
    // latter by exactly one, while metal 100 + 41 = 141 shows that amounts below the ceiling still
    // add normally.
    const int32_t before[ResourceCount] = {INT32_MAX - 1, INT32_MAX - 10, INT32_MAX, 100, INT32_MAX - 62};
    for (int r = 0; r < ResourceCount; ++r) w.game.resources[2][r] = before[r];
    w.game.buildingLevel[2][TitanFactory] = 3;  // 63 titanium
    // The full year-end step runs, because the stock itself is checked and not just
    // w.session.yearlyYield.
    runYearEnd(w);
    EXPECT_EQ(w.game.resources[2][Population], INT32_MAX);
    EXPECT_EQ(w.game.resources[2][Stone], INT32_MAX);
    EXPECT_EQ(w.game.resources[2][Wood], INT32_MAX);
    EXPECT_EQ(w.game.resources[2][Metal], 141);
    EXPECT_EQ(w.game.resources[2][Titan], INT32_MAX);
}

// ---- the human year report ---------------------------------------------------------

class YearReport : public YearlyYield {
protected:
    void SetUp() override {
        YearlyYield::SetUp();
        // The report is shown for a human at seat 0.
        w.game.currentPlayer = 0;
        copyText(w.game.playerName[0], "Anna");
        copyText(w.game.planetName[0], "Terra");
        // Seat 3's name is what AttackNotice prints when the recorded last-attack seat is 3.
        copyText(w.game.playerName[3], "Bert");
        // Population, stone, wood, metal and titanium, in the order the ResourceCount arrays use.
        const int32_t stock[ResourceCount] = {1000, 100, 200, 300, 400};
        for (int r = 0; r < ResourceCount; ++r) w.game.resources[0][r] = stock[r];
        // These levels cross the ten-level step: stone pit 9 yields 520, sawmill 10 yields 1144,
        // metal works 10 with research 9 yields 1100, titan factory 3 yields 63, and clone lab 2
        // adds 2 to growth.
        w.game.buildingLevel[0][StonePit] = 9;
        w.game.buildingLevel[0][Sawmill] = 10;
        w.game.buildingLevel[0][MetalWorks] = 10;
        w.game.researchLevel[0][MetalResearch] = 9;
        w.game.buildingLevel[0][TitanFactory] = 3;
        w.game.buildingLevel[0][CloneLab] = 2;
        // seeded with 1, the next draw is 130: growth 130 % 21 + 2 + 5 = 11
        keys.onKeyAwaited([this](const ScreenModel&, std::size_t index) {
            // Captures the screen at the first key wait, before that key lets runYearEnd go on and
            // draw over it; AttackNotice needs this because its final screen is the notice.
            if (index == 0) reportScreen = screen();
        });
    }
    // Column of the first character of `text` on row y (1-based), 0 if absent.
    int columnOf(int y, const std::string& text) {
        // Finds only the first occurrence; the +1 turns the 0-based index into the 1-based column
        // that colourAt takes.
        std::size_t i = row(y).find(text);
        return i == std::string::npos ? 0 : static_cast<int>(i) + 1;
    }
    std::string reportScreen;
};

TEST_F(YearReport, ShowsOldPlusYieldEqualsNewStock) {
    // One key is queued for the single wait after the report, and keysRead confirms that nothing
    // else waited.
    type("x");
    runYearEnd(w);
    EXPECT_EQ(keys.keysRead(), 1u);

    // at(x, y, n) reads n characters from column x of row y; the title is in colour 1 and its name
    // part, from column 31 on, in colour 2.
    EXPECT_EQ(at(5, 2, 40), "Jahresbericht von Spieler Anna ( Terra )") << screen();
    EXPECT_EQ(colourAt(w, 5, 2), w.session.colourScheme[1]);
    EXPECT_EQ(colourAt(w, 31, 2), w.session.colourScheme[2]);
    // The year before and the set year are shown as a pair.
    EXPECT_EQ(at(55, 3, 20), " im Jahr 2200 / 2201");
    EXPECT_EQ(colourAt(w, 56, 3), w.session.colourScheme[1]);
    EXPECT_EQ(colourAt(w, 64, 3), w.session.colourScheme[2]);
    EXPECT_EQ(at(2, 4, 1), "─");   // separator
    EXPECT_EQ(at(2, 12, 1), "─");  // bottom of the frame
    // A cell well below the frame shows that the background comes from scheme slot 0.
    EXPECT_EQ(backgroundAt(w, 40, 20), w.session.colourScheme[0]);

    const struct {
        int y;
        std::string line;
    } lines[] = {
        {5, "Einwohner: 1000 + 11 = 1011"},  {7, "Steine:    100 + 520 = 620"}, {8, "Holz:      200 + 1144 = 1344"},
        {9, "Metall:    300 + 1100 = 1400"}, {11, "Titan:     400 + 63 = 463"},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.line);
        // One cell past the line is read too and must be a space, so no leftover digit trails the
        // sum.
        EXPECT_EQ(at(15, l.y, static_cast<int>(l.line.size()) + 1), l.line + " ") << screen();
        const int equals = columnOf(l.y, " = ");
        ASSERT_GT(equals, 15);
        EXPECT_EQ(colourAt(w, 15, l.y), w.session.colourScheme[5]);
        // equals points at the space before '=', so equals − 1 is the last digit of the sum, still
        // in colour 5, and equals + 1 is the '=' that starts colour 3.
        EXPECT_EQ(colourAt(w, equals - 1, l.y), w.session.colourScheme[5]);
        EXPECT_EQ(colourAt(w, equals + 1, l.y), w.session.colourScheme[3]);
    }
    EXPECT_EQ(at(35, 13, 10), "- weiter -");
    EXPECT_EQ(colourAt(w, 35, 13), w.session.colourScheme[2]);

    // The stock written back is 1000 + 11, 100 + 520, 200 + 1144, 300 + 1100 and 400 + 63,
    // matching the report.
    const int32_t after[ResourceCount] = {1011, 620, 1344, 1400, 463};
    for (int r = 0; r < ResourceCount; ++r) EXPECT_EQ(w.game.resources[0][r], after[r]);
    // No attack outcome was set, so this year's flag stays 0.
    EXPECT_EQ(w.game.wasAttacked, 0);
}

struct NoticeCase {
    const char* name;
    // Outcome stored for seat 0 before the year ends.
    int32_t outcome;
    // Seat index stored as the last one to attack; 12345 lies outside the name table.
    int32_t attacker;
    // Notice text expected from column 10 of row 10.
    std::string line;
    // Colour scheme slot of the notice text: 2 for a loss, 1 for a successful defence.
    int slot;
};

void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

// Inherits the whole report setup, so each notice case first passes through the same report and
// its key wait.
class AttackNotice : public YearReport, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(AttackNotice, FollowsTheReportAndClearsTheOutcome) {
    const NoticeCase& c = GetParam();
    w.game.attackOutcome[0] = c.outcome;
    w.game.lastAttacker[0] = c.attacker;
    // Two keys: one ends the report, the other the notice.
    type("xy");
    runYearEnd(w);
    EXPECT_EQ(keys.keysRead(), 2u);
    // reportScreen was captured at the first key wait, which shows the report came before the
    // notice.
    EXPECT_NE(reportScreen.find("Einwohner: 1000 + 11 = 1011"), std::string::npos) << reportScreen;

    EXPECT_NE(row(1).find("Angriff"), std::string::npos) << screen();
    EXPECT_EQ(at(10, 10, static_cast<int>(c.line.size())), c.line) << screen();
    EXPECT_EQ(colourAt(w, 10, 10), w.session.colourScheme[c.slot]);
    // Only a lost outcome adds the two lines saying that just the last one to attack is named.
    if (c.outcome == AttackedLost) {
        EXPECT_EQ(at(15, 13, 60), "hier ist nur der Angeführt, der als letzter Angegriffen hat,");
        EXPECT_EQ(at(15, 14, 60), "dh. es ist möglich, das du von mehreren angegriffen wurdest.");
        EXPECT_EQ(colourAt(w, 15, 13), w.session.colourScheme[5]);
    } else {
        EXPECT_EQ(row(13), "");
    }
    // wasAttacked is set for this year while the seat's outcome is reset, so the notice is not
    // shown again next year.
    EXPECT_EQ(w.game.wasAttacked, 1);
    EXPECT_EQ(w.game.attackOutcome[0], NotAttacked);
}

// The third case stores a seat far outside the name table; the name prints as empty, leaving two
// spaces in the line.
const NoticeCase noticeCases[] = {
    {"lost", AttackedLost, 3, "Du wurdest angegriffen von Bert und hast verloren!", 2},
    {"defended", AttackedDefended, 3, "Du wurdest angegriffen von Bert und hast gewonnen!", 1},
    {"attackerOutsideTheTable", AttackedLost, 12345, "Du wurdest angegriffen von  und hast verloren!", 2},
};
INSTANTIATE_TEST_SUITE_P(Outcomes, AttackNotice, ::testing::ValuesIn(noticeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the computer progress line --------------------------------------------------

TEST_F(YearlyYield, ComputerProgressLineReplacesThePreviousOneInPlace) {
    // These names are longer than the next player's, so any leftover tail on row 8 would show once
    // the shorter line is written.
    copyText(w.game.playerName[1], "Sehrlangername");
    copyText(w.game.planetName[1], "Weitentfernterplanet");
    copyText(w.game.playerName[2], "Zed");
    copyText(w.game.planetName[2], "Io");
    w.game.ruler[2] = 1;
    moveCursor(w, 1, 20);
    writeText(w, "bleibt stehen");  // the screen is not cleared

    w.game.currentPlayer = 1;
    // Seat 1 takes its year as a computer: only a progress line is drawn and no key is awaited.
    runYearEnd(w);
    EXPECT_EQ(row(8), "         CPU 1: Sehrlangername ( Weitentfernterplanet )") << screen();

    w.game.currentPlayer = 2;
    w.game.year = 2202;
    runYearEnd(w);
    // The shorter line fully replaces the longer one on the same row.
    EXPECT_EQ(row(8), "         CPU 1: Zed ( Io )") << screen();
    EXPECT_EQ(colourAt(w, 10, 8), w.session.colourScheme[9]);
    EXPECT_EQ(at(20, 2, 19), "Simulation läft ...");
    EXPECT_EQ(colourAt(w, 20, 2), w.session.colourScheme[2]);
    EXPECT_EQ(at(30, 5, 11), "2201 / 2202");
    EXPECT_EQ(colourAt(w, 30, 5), w.session.colourScheme[1]);
    // The text written before the runs is still on row 20, so the progress screen draws over the
    // old screen without clearing it.
    EXPECT_EQ(row(20), "bleibt stehen");
    // Neither run waited for a key.
    EXPECT_EQ(keys.keysRead(), 0u);
}

TEST_F(YearlyYield, AttackedComputerGetsNoNoticeButWasAttacked) {
    // A lost outcome at the computer's seat, which would bring a notice for a human.
    w.game.attackOutcome[2] = AttackedLost;
    w.game.lastAttacker[2] = 0;
    w.game.resources[2][Stone] = 10;
    runYearEnd(w);  // no keys queued: a key wait would end the test with an error
    EXPECT_EQ(keys.keysRead(), 0u);
    EXPECT_EQ(w.game.wasAttacked, 1);
    EXPECT_EQ(w.game.attackOutcome[2], NotAttacked);
    // 10 + 52: the yield is still added in the year the seat lost.
    EXPECT_EQ(w.game.resources[2][Stone], 62);
    // Row 10, where a human's notice text goes, stays empty.
    EXPECT_EQ(row(10), "");

    runYearEnd(w);  // the next year, nobody attacked
    // wasAttacked reflects only the current year, since the previous run cleared the seat's
    // outcome.
    EXPECT_EQ(w.game.wasAttacked, 0);
}

}  // namespace
}  // namespace korvalis
