/*
 * Tests of the detail pane drawn beside a purchase menu for participant 0. Each test writes levels
 * and stock into the record, sets the menu item's text, and works the cost table out before
 * drawing the pane. It then reads the pane back at fixed cells: the title on row 5 from column 15,
 * cost lines on rows 7, 9, 10, 11 and 13 from column 20, the meaning on row 16 from column 5, and
 * unit figures from column 50. The last test shows the pane draws the table as last worked out,
 * without reading the levels or changing any state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/Console.h"
#include "console/DetailPane.h"
#include "console/Draw.h"
#include "state/Changes.h"
#include "state/CostTable.h"
#include "state/Cp850.h"
#include "support/Headless.h"

namespace korvalis {
namespace {

class DetailPane : public test::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        seatParticipants(1, 1, 0);
        useBackground(w, 0);
    }

    void setStock(int32_t population, int32_t stone, int32_t wood, int32_t metal, int32_t titan) {
        const int32_t stock[ResourceCount] = {population, stone, wood, metal, titan};
        // Stock is written in resource order: population, stone, wood, metal, titan. This matches
        // the label order the cost lines are checked in.
        for (int r = 0; r < ResourceCount; ++r) w.game.resources[0][r] = stock[r];
    }

    void setItem(World& w, int s, const char* text) { copyText(w.session.menuText[s], text); }

    // What a purchase screen does for a menu with a pane: the table is worked
    // out from the levels first, then the pane draws it.
    void drawPane(int s) {
        recordChanged(w);  // the test wrote the record
        // The table must be worked out before the pane draws. The pane only reads the table, as
        // the last test shows, so without this call it would draw stale prices.
        recomputeCostTable(w);
        drawDetailPane(w, s);
    }

    // Text from column x to the end of row y, trailing blanks dropped.
    std::string lineFrom(int x, int y) {
        // Taking 81 - x columns reaches column 80 inclusive. For example, x = 20 gives 61 columns.
        std::string text = at(x, y, 81 - x);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }

    std::string trimmed(std::string text) {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }

    // The five cost lines as "label price / stock", in resource order. Beside
    // the unit figures (rows 9..13 from column 50) only columns 20..49 count.
    void expectCostLines(const std::string (&values)[ResourceCount], bool figuresBeside = false) {
        // Row 12 carries no cost line. Titanium stands on row 13.
        const int rows[ResourceCount] = {7, 9, 10, 11, 13};
        const char* labels[ResourceCount] = {
            "erforderliche Einwohner: ", "Steinkosten:  ", "Holzkosten:   ", "Metallkosten: ", "Titan kosten: "};
        for (int r = 0; r < ResourceCount; ++r) {
            SCOPED_TRACE(labels[r]);
            std::string line = lineFrom(20, rows[r]);
            // The unit figures from column 50 share rows 9 to 13 with the cost lines. Keeping the
            // first 30 characters keeps only columns 20 to 49. Population, on row 7, has no
            // figures beside it.
            if (figuresBeside && r != Population) line = trimmed(line.substr(0, 30));
            EXPECT_EQ(line, labels[r] + values[r]) << screen();
            EXPECT_EQ(colourAt(w, 20, rows[r]), 15) << "cost lines are drawn in slot 3";
        }
    }
};

// Building rows of the price table, from the building's level.
TEST_F(DetailPane, BuildingShowsLevelPricesAgainstStockAndMeaning) {
    struct Case {
        int s;
        const char* name;
        int level;
        std::string costs[ResourceCount];
        const char* meaning;
    };
    const Case cases[] = {
        {1, "Haupthaus", 10, {"0", "800", "550", "120", "0"}, "um mehr Gebäude zu bekommen (alle 5 Stufen)"},
        {11,
         "Spionagecenter",
         0,
         {"5", "1000", "100", "100", "0"},
         "man kann seine Gegner ausspionieren (am Anfang 0x Jährlich)"},
        {13,
         "Kolo-Station",
         2,
         {"300", "4000", "1200", "1900", "1100"},
         "um andere Planeten kolonialisieren zu können"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearScreen(w);
        w.session.menuMode = MenuBuildings;
        // Item s shows the building at index s - 1, so each case's level is set there.
        w.game.buildingLevel[0][c.s - 1] = c.level;
        // The stock is the same in every case, so only the price half of each line changes between
        // cases.
        setStock(1234, 5000, 600, 120, 7);
        setItem(w, c.s, c.name);  // the three names are plain ASCII
        drawPane(c.s);

        EXPECT_EQ(lineFrom(15, 5), std::string("> ") + c.name + " (stufe " + std::to_string(c.level) + ")");
        EXPECT_EQ(colourAt(w, 15, 5), 2) << "the title line is drawn in slot 1";
        const std::string stock[ResourceCount] = {"1234", "5000", "600", "120", "7"};
        std::string lines[ResourceCount];
        for (int r = 0; r < ResourceCount; ++r) lines[r] = c.costs[r] + " / " + stock[r];
        expectCostLines(lines);
        EXPECT_EQ(lineFrom(5, 16), std::string("Bedeutung: ") + c.meaning);
        EXPECT_EQ(colourAt(w, 5, 16), 0) << "the meaning is drawn in slot 4";
    }
}

TEST_F(DetailPane, UnitPurchaseShowsCountPricesAndFightingValues) {
    w.session.menuMode = MenuUnitPurchase;
    w.game.unitCount[0][Rocket] = 17;
    w.game.unitDevLevel[0][Rocket] = 2;
    w.game.researchLevel[0][CheapProduction] = 10;
    w.game.researchLevel[0][GeneralLife] = 1;
    setStock(40, 900, 80, 70, 3);
    setItem(w, 2, "Rakete");
    drawPane(2);

    EXPECT_EQ(lineFrom(15, 5), "> Rakete (derzeitige anzahl 17)");
    // CheapProduction 10: each material price is 50 x base / 60, rounded down.
    expectCostLines({"2 / 40", "166 / 900", "23 / 80", "23 / 70", "0 / 3"}, true);
    // Rocket: life 4D + 4RL + 19, attack 3D + 3RA + 13, defence 3D + 3RD + 8 with D 2, RL 1.
    EXPECT_EQ(lineFrom(50, 9), "Leben:        31");
    EXPECT_EQ(lineFrom(50, 10), "Angriff:      19");
    EXPECT_EQ(lineFrom(50, 11), "Verteidigung: 14");
    EXPECT_EQ(lineFrom(50, 13), "Entwickelt:   2");
    EXPECT_EQ(colourAt(w, 50, 9), 0) << "fighting values are drawn in slot 4";
    EXPECT_EQ(colourAt(w, 50, 13), 14) << "the development line is drawn in slot 7";
}

TEST_F(DetailPane, UnitDevelopmentShowsLevelAndPriceOfTheNextLevel) {
    w.session.menuMode = MenuUnitDevelopment;
    w.game.unitDevLevel[0][Bomber] = 3;
    setStock(10, 3000, 3000, 20000, 400);
    setItem(w, 7, "Kampfbomber");
    drawPane(7);

    EXPECT_EQ(lineFrom(15, 5), "> Kampfbomber (stufe 3)");
    // The prices shown are those of the level after 3, next to the stock. Wood (3100) is shown
    // above the stock (3000) without being refused.
    expectCostLines({"0 / 10", "2815 / 3000", "3100 / 3000", "16800 / 20000", "310 / 400"});
    EXPECT_EQ(lineFrom(5, 16), "") << "the development pane has no meaning line";
}

TEST_F(DetailPane, ResearchItemsMapToTopicsBehindTheTechCenterOnes) {
    w.session.menuMode = MenuResearch;
    // Every topic at its own level, so the title tells which topic is shown.
    for (int t = 0; t < TopicCount; ++t) w.game.researchLevel[0][t] = 20 + t;
    struct Case {
        int topicCount;
        int s;
        int topic;
    };
    // From these cases: items up to researchTopicCount map to topic s - 1, and later items to s -
    // researchTopicCount + 4. For example, count 5 and item 9 gives 9 - 5 + 4 = 8, and count 0 and
    // item 1 gives topic 5.
    const Case cases[] = {
        {0, 1, 5}, {0, 3, 7}, {0, 4, 8}, {3, 1, 0}, {3, 3, 2}, {3, 4, 5}, {5, 5, 4}, {5, 6, 5}, {5, 9, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "researchTopicCount " << c.topicCount << ", item " << c.s);
        clearScreen(w);
        w.session.researchTopicCount = c.topicCount;
        setItem(w, c.s, "Thema");
        drawPane(c.s);
        EXPECT_EQ(lineFrom(15, 5), "> Thema (stufe " + std::to_string(20 + c.topic) + ")");
    }
}

TEST_F(DetailPane, ResearchShowsPricesAndMeaningOfTheMappedTopic) {
    w.session.menuMode = MenuResearch;
    w.session.researchTopicCount = 0;
    w.game.researchLevel[0][GeneralLife] = 2;
    setStock(1, 20000, 20000, 20000, 0);
    setItem(w, 1, "allg. Leben");
    // With researchTopicCount 0, item 1 maps to topic 5, which is GeneralLife by the mapping
    // above.
    drawPane(1);

    EXPECT_EQ(lineFrom(15, 5), "> allg. Leben (stufe 2)");
    // GeneralLife at 2: 2000R + 10000, 3000R + 15000, 1000R + 5000; nothing else.
    expectCostLines({"0 / 1", "14000 / 20000", "21000 / 20000", "7000 / 20000", "0 / 0"});
    EXPECT_EQ(lineFrom(5, 16), "Bedeutung: entwickelte Leben aller Einheiten werden mehr");
}

TEST_F(DetailPane, ShorterValuesLeaveNoRemainsInEitherFrameStyle) {
    for (int style : {1, 2}) {
        SCOPED_TRACE(style);
        w.game.frameStyle = style;
        clearScreen(w);
        useColour(w, 1);
        moveCursor(w, 80, 9);
        putText(w, "║"_cp);  // the right border of the full frame
        w.session.menuMode = MenuBuildings;
        w.game.buildingLevel[0][TrainingCamp] = 12;
        w.game.buildingLevel[0][MainHouse] = 3;
        // The first draw uses ten-digit stock, so it leaves long text. The second draw must then
        // blank the leftover characters.
        setStock(2000000000, 2000000000, 2000000000, 2000000000, 2000000000);
        setItem(w, 8, "Ausbildungslager");
        drawPane(8);
        // This is an ASSERT, because if the long values were never drawn, the checks on the
        // shorter redraw would prove nothing.
        ASSERT_EQ(trimmed(lineFrom(20, 9).substr(0, 40)), "Steinkosten:  65 / 2000000000");

        setStock(9, 8, 7, 6, 5);
        setItem(w, 1, "Haupthaus");
        drawPane(1);
        EXPECT_EQ(trimmed(lineFrom(15, 5).substr(0, 60)), "> Haupthaus (stufe 3)");
        EXPECT_EQ(trimmed(lineFrom(20, 7).substr(0, 56)), "erforderliche Einwohner: 0 / 9");
        // The price is 70 × 3 + 100 = 310 for Haupthaus at level 3, the same formula the last test
        // uses for level 10.
        EXPECT_EQ(trimmed(lineFrom(20, 9).substr(0, 56)), "Steinkosten:  310 / 8");
        EXPECT_EQ(trimmed(lineFrom(5, 16).substr(0, 70)), "Bedeutung: um mehr Gebäude zu bekommen (alle 5 Stufen)");
        // With frame style 1 the border drawn at column 80 must still be there. With style 2
        // nothing may remain after the shorter value.
        if (style == 1)
            EXPECT_EQ(at(80, 9, 1), "║") << "the right frame border survives the clearing";
        else
            EXPECT_EQ(lineFrom(20, 9), "Steinkosten:  310 / 8");
    }
}

TEST_F(DetailPane, NegativeAmountsShowAsUnsigned) {
    w.session.menuMode = MenuBuildings;
    setStock(-1, 0, 0, 0, 0);
    setItem(w, 2, "Steingrube");
    drawPane(2);
    // Population -1 is printed as the unsigned 32-bit value 4294967295. The price half shows 0 for
    // Steingrube at level 0.
    EXPECT_EQ(lineFrom(20, 7), "erforderliche Einwohner: 0 / 4294967295");
}

TEST_F(DetailPane, ItemsOutsideTheTablesDrawNothing) {
    struct Case {
        int mode;
        int s;
        int topicCount;
    };
    // Each case pairs a menu mode with an item number or research count that no table entry
    // answers, or uses a mode with no pane at all. Every one must leave the screen blank.
    const Case cases[] = {
        {MenuBuildings, 14, 0},       {MenuBuildings, 0, 0}, {MenuBuildings, 30, 0}, {MenuUnitPurchase, 11, 0},
        {MenuUnitDevelopment, 11, 0}, {MenuResearch, 6, 0},  {MenuResearch, 11, 12}, {MenuResearch, 1, -9},
        {MenuResearch, -3, 0},        {MenuNone, 1, 0},      {MenuOrders, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", item " << c.s);
        clearScreen(w);
        w.session.menuMode = c.mode;
        w.session.researchTopicCount = c.topicCount;
        drawDetailPane(w, c.s);
        // This is an ASSERT per row, so a case that draws stops the loop with a screen dump
        // instead of flooding the output.
        for (int y = 1; y <= 25; ++y) ASSERT_EQ(row(y), "") << screen();
    }
}

TEST_F(DetailPane, DrawsTheTableAsTheScreenLeftItAndChangesNothing) {
    struct Case {
        int mode;
        int s;
        const char* price;  // the stone line, from the table worked out at MainHouse 10
    };
    // MainHouse 10 was priced; the levels have moved since, with no recompute.
    const Case cases[] = {
        {MenuBuildings, 1, "Steinkosten:  800 / 0"},         // 70L + 100 at L 10, not 100 at L 0
        {MenuUnitPurchase, 2, "Steinkosten:  200 / 0"},      // Rocket at CheapProduction 0, not 8
        {MenuUnitDevelopment, 3, "Steinkosten:  2000 / 0"},  // Battleship at D 0, not 3
        {MenuResearch, 1, "Steinkosten:  100 / 0"},          // Speed at R 0, not 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", item " << c.s);
        // Kept tables are dropped first, so each case prices from its own recompute at MainHouse
        // 10.
        forgetKeptCostTables(w);
        w.game.buildingLevel[0][MainHouse] = 10;
        for (int t = 0; t < TopicCount; ++t) w.game.researchLevel[0][t] = 0;
        for (int u = 0; u < UnitKindCount; ++u) w.game.unitDevLevel[0][u] = 0;
        recordChanged(w);  // the test wrote the record
        recomputeCostTable(w);
        // The levels change after the recompute and are never recomputed. The pane must still show
        // prices from the table.
        w.game.buildingLevel[0][MainHouse] = 0;
        w.game.researchLevel[0][CheapProduction] = 8;
        w.game.researchLevel[0][Speed] = 4;
        w.game.unitDevLevel[0][Battleship] = 3;

        w.session.menuMode = c.mode;
        w.session.researchTopicCount = 5;
        setItem(w, c.s, "Ding");
        // The record, session, random state and computation count are snapshotted before drawing.
        // Afterwards they are compared byte for byte, and the count as a number.
        const GameState game = w.game;
        const Session session = w.session;
        const Random random = w.random;
        const uint64_t computations = costTableComputations(w);
        clearScreen(w);
        drawDetailPane(w, c.s);

        // Only columns 20 to 49 are compared, which skips any unit figures standing from column
        // 50.
        EXPECT_EQ(trimmed(lineFrom(20, 9).substr(0, 30)), c.price) << screen();
        EXPECT_EQ(std::memcmp(&w.game, &game, sizeof game), 0) << "the pane wrote into the record";
        EXPECT_EQ(std::memcmp(&w.session, &session, sizeof session), 0) << "the pane wrote into the session";
        EXPECT_EQ(std::memcmp(&w.random, &random, sizeof random), 0) << "the pane drew";
        EXPECT_EQ(costTableComputations(w), computations) << "the pane worked the table out";
    }
}

}  // namespace
}  // namespace korvalis
