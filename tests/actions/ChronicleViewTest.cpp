#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actions/ChronicleView.h"
#include "console/Console.h"
#include "state/Catalog.h"
#include "state/GameState.h"
#include "support/Chronicles.h"
#include "support/Headless.h"
#include "support/ScreenText.h"

namespace korvalis {
namespace {

using test::ChronicleYear;

// Anna (0) looks, and comes last. Zorg holds 300 points, the top of the
// chart, from the first year to the last; Blip climbs from 0 to 200; the
// others stay where they are. Tarn, sixth, is left out.
const std::vector<std::string> names = {"Anna", "Zorg", "Blip", "Kral", "Vex", "Omu", "Tarn"};

std::vector<ChronicleYear> hundredYears() {
    std::vector<ChronicleYear> years;
    for (int32_t y = 2200; y <= 2300; ++y) years.push_back({y, {3, 300, 2 * (y - 2200), 150, 100, 50, 10}});
    return years;
}

class ChronicleViewTest : public test::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        seatNamedParticipants(1, 6, 0);
    }
    // Shows the chronicle to `viewer` and answers it with `key`; true when
    // the screen took that one key and went back.
    bool show(int viewer, const std::string& key = "x") {
        const std::size_t read = keys.keysRead();
        type(key);
        showChronicle(w, viewer);
        return keys.keysRead() == read + 1 && keys.keysLeft() == 0;
    }
    int colourOf(int slot) const { return w.session.colourScheme[slot]; }
    bool screenShows(const std::string& text) { return screen().find(text) != std::string::npos; }
    // The rows of the chart's column x that show a line in `colour`, the
    // highest and the lowest (0, 0: none); and whether all between do.
    struct Piece {
        int highest = 0, lowest = 0;
        bool whole = true;
    };
    Piece pieceOf(int x, int colour) {
        Piece piece;
        for (int y = 3; y <= 19; ++y)
            if (colourAt(w, x, y) == colour && at(x, y, 1) != " ") {
                if (!piece.highest) piece.highest = y;
                piece.lowest = y;
            }
        for (int y = piece.highest; piece.highest && y <= piece.lowest; ++y)
            if (colourAt(w, x, y) != colour || at(x, y, 1) == " ") piece.whole = false;
        return piece;
    }
};

TEST_F(ChronicleViewTest, ShowsTheFiveLeadersAndTheViewerWithItsLineMarked) {
    w.log.chronicle = test::chronicleOf(names, hundredYears());
    ASSERT_TRUE(show(0)) << screen();

    EXPECT_EQ(shown(3, 1, "Chronik: Punkte im Lauf der Jahre"), "Chronik: Punkte im Lauf der Jahre");
    EXPECT_EQ(shown(3, 25, "Zurück mit einer Taste"), "Zurück mit einer Taste") << screen();
    // The legend, best first, two to a row: swatch, name, points of the last year.
    struct Entry {
        int x, y;
        const char* name;
        const char* points;
        int slot;
    };
    const Entry legend[] = {{2, 22, "Zorg", "300", SlotDeveloped}, {41, 22, "Blip", "200", SlotListing},
                            {2, 23, "Kral", "150", SlotAlert},     {41, 23, "Vex", "100", SlotHint},
                            {2, 24, "Omu", "50", SlotAlliance},    {41, 24, "Anna", "3", SlotHeading}};
    for (const Entry& e : legend) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(shown(e.x + 1, e.y, "██"), "██") << screen();
        EXPECT_EQ(colourAt(w, e.x + 1, e.y), colourOf(e.slot));
        EXPECT_EQ(shown(e.x + 4, e.y, e.name), e.name);
        EXPECT_EQ(test::trimRight(at(e.x + 25, e.y, 10)), e.points);
        // Only the viewer's entry is marked.
        EXPECT_EQ(at(e.x, e.y, 1), e.slot == SlotHeading ? "»" : " ");
    }
    EXPECT_FALSE(screenShows("Tarn")) << screen();
    // The mark explained over the column of the marks, at the right; the
    // viewer's line ends in its mark at 3 points: the bottom row.
    EXPECT_EQ(shown(66, 2, "» deine Linie"), "» deine Linie") << screen();
    EXPECT_EQ(test::characters(row(2)), 78);
    EXPECT_EQ(at(78, 19, 1), "«");
    EXPECT_EQ(colourAt(w, 78, 19), colourOf(SlotHeading));
}

TEST_F(ChronicleViewTest, AxesAreMarkedWithRoundPointsAndYears) {
    w.log.chronicle = test::chronicleOf(names, hundredYears());
    ASSERT_TRUE(show(0));
    EXPECT_EQ(shown(1, 2, "Punkte"), "Punkte");
    EXPECT_EQ(shown(1, 21, "Jahr"), "Jahr");
    // 0 to 300 by 100: a third of the 33 half rows between marks.
    struct Mark {
        int y;
        const char* number;
    };
    for (const Mark& m : {Mark{3, "300"}, Mark{8, "200"}, Mark{14, "100"}, Mark{19, "0"}}) {
        SCOPED_TRACE(m.number);
        EXPECT_EQ(at(1, m.y, 8), std::string(7 - std::strlen(m.number), ' ') + m.number + "┤") << screen();
    }
    // 2200 to 2300 by 20 over columns 9..77, each year under its tick.
    struct Year {
        int x;
        const char* year;
    };
    for (const Year& y :
         {Year{9, "2200"}, Year{23, "2220"}, Year{36, "2240"}, Year{50, "2260"}, Year{63, "2280"}, Year{77, "2300"}}) {
        SCOPED_TRACE(y.year);
        EXPECT_EQ(at(y.x, 20, 1), "┴") << screen();
        EXPECT_EQ(at(y.x - 2, 21, 4), y.year) << screen();
    }
    EXPECT_EQ(at(8, 20, 1), "└");
}

TEST_F(ChronicleViewTest, LinesRunInHalfBlocksWithTheViewersOnTop) {
    w.log.chronicle = test::chronicleOf(names, hundredYears());
    ASSERT_TRUE(show(0));
    // Zorg's 300 points all along: the upper halves of the top row. Anna's 3
    // points: the lower halves of the bottom row, over Blip's start.
    for (int x = 9; x <= 77; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(at(x, 3, 1), "▀") << screen();
        EXPECT_EQ(colourAt(w, x, 3), colourOf(SlotDeveloped));
        EXPECT_EQ(at(x, 19, 1), "▄");
        EXPECT_EQ(colourAt(w, x, 19), colourOf(SlotHeading));
    }
    // Blip climbs without a gap: from the sixth column on (before, Anna's
    // line covers its start) each column holds one unbroken piece of it,
    // reaching down to the row of the column before or the one above it,
    // up to 200 points (row 8) at the end.
    Piece before;
    for (int x = 14; x <= 77; ++x) {
        SCOPED_TRACE(x);
        const Piece piece = pieceOf(x, colourOf(SlotListing));
        ASSERT_NE(piece.highest, 0) << screen();
        EXPECT_TRUE(piece.whole) << screen();
        if (before.highest) {
            EXPECT_LE(piece.lowest, before.highest) << screen();
            EXPECT_GE(piece.lowest, before.highest - 1) << screen();
        }
        before = piece;
    }
    EXPECT_EQ(at(77, 8, 1), "▄");
    EXPECT_EQ(colourAt(w, 77, 8), colourOf(SlotListing));
}

// A jump of the whole height in a year: the column where it lies stands
// upright from the bottom row to the top, so the line stays one line.
TEST_F(ChronicleViewTest, AJumpIsJoinedByAnUprightPiece) {
    struct Case {
        const char* name;
        int32_t before, after;
    };
    for (const Case& k : {Case{"up", 0, 300}, Case{"down", 300, 0}}) {
        SCOPED_TRACE(k.name);
        std::vector<ChronicleYear> years;
        for (int32_t y = 2200; y <= 2300; ++y) years.push_back({y, {y <= 2250 ? k.before : k.after}});
        w.log.chronicle = test::chronicleOf({"Zorg"}, years);
        clearScreen(w);
        ASSERT_TRUE(show(-1));
        const int zorg = colourOf(SlotDeveloped);
        Piece before;
        for (int x = 9; x <= 77; ++x) {
            SCOPED_TRACE(x);
            const Piece piece = pieceOf(x, zorg);
            ASSERT_NE(piece.highest, 0) << screen();
            EXPECT_TRUE(piece.whole) << screen();
            if (before.highest) {
                EXPECT_GE(piece.lowest, before.highest - 1) << screen();
                EXPECT_LE(piece.highest, before.lowest + 1) << screen();
            }
            before = piece;
        }
        // 2250 lies under column 43, 2251 a little before column 44.
        const Piece jump = pieceOf(44, zorg);
        EXPECT_EQ(jump.highest, 3) << screen();
        EXPECT_EQ(jump.lowest, 19);
    }
}

TEST_F(ChronicleViewTest, AViewerAmongTheLeadersGetsNoSixthLine) {
    w.log.chronicle = test::chronicleOf(names, hundredYears());
    ASSERT_TRUE(show(2));
    EXPECT_EQ(shown(41, 22, "»██ Blip"), "»██ Blip") << screen();
    EXPECT_EQ(colourAt(w, 42, 22), colourOf(SlotHeading));
    EXPECT_EQ(test::trimRight(at(41, 24, 40)), "") << screen();
    EXPECT_FALSE(screenShows("Anna"));
    EXPECT_EQ(at(78, 8, 1), "«");
    // Blip is a computer (the winner, on the victory page): the mark names it.
    EXPECT_EQ(shown(73, 2, "» Blip"), "» Blip") << screen();
    EXPECT_EQ(test::characters(row(2)), 78);
}

TEST_F(ChronicleViewTest, NobodyLookingMarksNoLine) {
    w.log.chronicle = test::chronicleOf(names, hundredYears());
    for (int viewer : {-1, GameOverPlayer, 7}) {
        SCOPED_TRACE(viewer);
        clearScreen(w);
        ASSERT_TRUE(show(viewer));
        EXPECT_FALSE(screenShows("»")) << screen();
        EXPECT_FALSE(screenShows("«"));
        EXPECT_TRUE(screenShows("Omu"));
        EXPECT_FALSE(screenShows("Anna"));
    }
}

TEST_F(ChronicleViewTest, TooShortAChronicleGivesANotice) {
    const std::vector<std::vector<ChronicleYear>> chronicles = {{}, {{2200, {1, 2, 3, 4, 5, 6, 7}}}};
    for (const auto& years : chronicles) {
        SCOPED_TRACE(years.size());
        w.log.chronicle = test::chronicleOf(names, years);
        clearScreen(w);
        ASSERT_TRUE(show(0));
        EXPECT_EQ(row(11), "         Die Chronik ist noch zu kurz für ein Bild:") << screen();
        EXPECT_EQ(row(12), "         sie braucht mindestens zwei Jahre.");
        EXPECT_EQ(shown(3, 25, "Zurück mit einer Taste"), "Zurück mit einer Taste");
        EXPECT_FALSE(screenShows("Zorg"));
        EXPECT_FALSE(screenShows("┤"));
    }
}

TEST_F(ChronicleViewTest, AnyKeyGoesBackAndNothingOfTheGameChanges) {
    w.log.chronicle = test::chronicleOf(names, hundredYears());
    auto before = std::make_unique<GameState>(w.game);
    const Random random = w.random;
    for (const char* key : {"x", "c", "<Enter>", "<Esc>", "<F1>", "<F5>", "<Down>", "<PgDn>", " "}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(show(0, key));
    }
    EXPECT_EQ(std::memcmp(before.get(), &w.game, sizeof w.game), 0);
    EXPECT_EQ(w.random.draws, random.draws);
    EXPECT_EQ(w.random.state, random.state);
    EXPECT_EQ(w.log.chronicle.rows(), 101);
}

TEST_F(ChronicleViewTest, SpeaksEnglishWithinTheGermanFields) {
    std::string error;
    const auto english = Catalog::fromFile(std::string(KORVALIS_CATALOG_DIR) + "/en/LC_MESSAGES/korvalis.mo", &error);
    ASSERT_TRUE(english) << error;
    w.texts = english.get();
    w.log.chronicle = test::chronicleOf(names, hundredYears());
    ASSERT_TRUE(show(0));
    EXPECT_EQ(row(1), "  Chronicle: points over the years") << screen();
    EXPECT_EQ(shown(1, 2, "Points"), "Points");
    EXPECT_EQ(shown(68, 2, "» your line"), "» your line") << screen();
    EXPECT_EQ(test::characters(row(2)), 78);
    EXPECT_EQ(shown(1, 21, "Year"), "Year");
    EXPECT_EQ(row(25), "  Any key to go back");

    w.log.chronicle.clear();
    clearScreen(w);
    ASSERT_TRUE(show(0));
    EXPECT_EQ(row(11), "         The chronicle is too short for a chart:") << screen();
    EXPECT_EQ(row(12), "         it needs at least two years.");
    w.texts = nullptr;
}

}  // namespace
}  // namespace korvalis
