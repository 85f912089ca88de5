/*
 * Tests the cheat pages screen without a display. Each test registers a hook that runs whenever
 * the screen waits for a key and records what is shown at that moment: the title and arrows, the
 * text rows, or the colours. It then queues a key script and runs showCheatPages. The recorded
 * snapshots are compared with the expected titles, arrows, lines and colour-scheme entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/Draw.h"
#include "flow/CheatPages.h"
#include "support/Headless.h"

namespace korvalis {
namespace {

using test::HeadlessTest;

class CheatPages : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        w.session.menuMode = MenuPlain;  // opened from the main menu
    }
    struct Page {
        std::string title;
        std::string rightArrow;          // at (75, 24)
        std::string leftArrow;           // at (2, 24)
        std::vector<std::string> lines;  // rows 5..24 from column 10, trailing blanks cut
    };
    std::vector<Page> shown;
    void recordPages() {
        keys.onKeyAwaited([this](const ScreenModel&, std::size_t) {
            Page p{at(20, 1, 16), at(75, 24, 2), at(2, 24, 2), {}};
            for (int y = 5; y <= 24; ++y) {
                std::string line = textAt(w, 10, y, 71);
                // Cutting row 24 at 65 characters ends it at column 74 (10 + 65 - 1), so the arrow
                // at column 75 never enters the text.
                if (y == 24) line = textAt(w, 10, y, 65);  // the arrow of page 1 stands at column 75
                while (!line.empty() && line.back() == ' ') line.pop_back();
                p.lines.push_back(line);
            }
            shown.push_back(p);
        });
    }
};

TEST_F(CheatPages, ArrowsTurnThePagesOnlyWhereThereIsOne) {
    recordPages();
    // Each key gives one wait. Left on page 1 stays there, Right goes to page 2, a second Right
    // and the x leave it there, Left returns to page 1 and Esc closes. That makes the six titles
    // below.
    type("<Left><Right><Right>x<Left><Esc>");
    showCheatPages(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    const std::vector<std::string> titles = {"Cheats (Seite 1)", "Cheats (Seite 1)", "Cheats (Seite 2)",
                                             "Cheats (Seite 2)", "Cheats (Seite 2)", "Cheats (Seite 1)"};
    ASSERT_EQ(shown.size(), titles.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].title, titles[i]);
        const bool first = titles[i] == "Cheats (Seite 1)";
        EXPECT_EQ(shown[i].rightArrow, first ? "->" : "  ");
        EXPECT_EQ(shown[i].leftArrow, first ? "  " : "<-");
    }
}

TEST_F(CheatPages, FirstPageListsTheSixteenLinesAndTheSecondIsEmpty) {
    recordPages();
    type("<Right><Enter>");
    showCheatPages(w);
    ASSERT_EQ(shown.size(), 2u);
    const Page& first = shown[0];
    // Rows 5 to 24 give 20 lines. Only the first 16 carry cheat lines, and the remaining four stay
    // blank.
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(first.lines[k], k < 16 ? std::string(w.session.cheatLine[k]) : "");
    }
    EXPECT_EQ(toUtf8(first.lines[0]), "Spieler Name: Runde Backe ....... keine Rohstoffe");
    EXPECT_EQ(toUtf8(first.lines[14]), "Planet Name:  Hinterödlandhain .. alle Mienen auf 100");
    EXPECT_EQ(toUtf8(first.lines[15]), "Spieler Name: BFalk ............. alle Gebäude fertig bzw auf 100");
    for (int k = 0; k < 20; ++k) EXPECT_EQ(shown[1].lines[k], "") << "line " << k + 20;
}

TEST_F(CheatPages, ColoursOfLinesAndArrows) {
    std::vector<int> colours;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t n) {
        // n counts the keys read so far. At 0 the screen is on page 1 and shows its text and right
        // arrow. At 1 it is on page 2 and shows the left arrow.
        if (n == 0) colours = {colourAt(w, 10, 5), colourAt(w, 75, 24)};
        if (n == 1) colours.push_back(colourAt(w, 2, 24));
    });
    type("<Right><Esc>");
    showCheatPages(w);
    EXPECT_EQ(colours,
              (std::vector<int>{w.session.colourScheme[3], w.session.colourScheme[2], w.session.colourScheme[2]}));
}

}  // namespace
}  // namespace korvalis
