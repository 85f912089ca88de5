#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/Draw.h"
#include "console/TextScreens.h"
#include "support/Headless.h"

namespace korvalis {
namespace {

using test::HeadlessTest;

class TextScreens : public HeadlessTest {};

// Number of characters (not bytes) of a UTF-8 text.
int characters(const std::string& utf8) {
    int n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

TEST_F(TextScreens, TitleBannerKeepsItsCompositionWithinTheScreen) {
    type("x");
    showTitleBanner(w);
    const std::string boxChars = "═║╔╗╚╝╠╣╦╩╬";
    for (int y = 2; y <= 18; ++y) {
        SCOPED_TRACE(testing::Message() << "row " << y << screen());
        const int bannerRow = y - 1;
        const int width = bannerRow <= 9 ? 57 : 76;
        // Written at column 4: nothing left of it, nothing right of its width.
        EXPECT_EQ(at(1, y, 3), "   ");
        EXPECT_NE(at(3 + width, y, 1), " ");
        EXPECT_EQ(std::string(80 - 3 - width, ' '), at(4 + width, y, 80 - 3 - width));
        for (int x = 4; x < 4 + width; ++x) {
            std::string ch = at(x, y, 1);
            EXPECT_TRUE(ch == " " || boxChars.find(ch) != std::string::npos) << "column " << x << ": " << ch;
            if (ch != " ") {
                EXPECT_EQ(colourAt(w, x, y), w.session.colourScheme[1]);
            }
        }
    }
    // Outer and inner frame around the title word.
    EXPECT_EQ(at(4, 2, 2), "╔═");
    EXPECT_EQ(at(59, 2, 2), "═╗");
    EXPECT_EQ(at(4, 3, 2), "║╔");
    EXPECT_EQ(at(4, 10, 2), "╚═");
    EXPECT_EQ(at(59, 10, 2), "═╝");
    // The double line down the left, at banner column 11, from row 8 to 17.
    for (int bannerRow = 8; bannerRow <= 17; ++bannerRow)
        EXPECT_NE(at(14, bannerRow + 1, 1), " ") << "banner row " << bannerRow;
    EXPECT_EQ(at(14, 18, 1), "╚");
    // Left of that line the lower rows stay empty.
    for (int y = 11; y <= 18; ++y) EXPECT_EQ(at(4, y, 10), std::string(10, ' ')) << "row " << y;
    // The progress bar follows on the next row, then "weiter".
    EXPECT_EQ(at(1, 19, 3), "  ╔");
    EXPECT_EQ(at(31, 20, 21), "wird geladen .. 100 %");
    EXPECT_EQ(at(37, 23, 6), "weiter");
    EXPECT_EQ(keys.keysLeft(), 0u);
}

struct Line {
    int x, y, slot;
    const char* text;
};

void expectLines(World& w, const std::vector<Line>& lines) {
    for (const Line& l : lines) {
        SCOPED_TRACE(l.text);
        const int n = characters(l.text);
        EXPECT_EQ(toUtf8(textAt(w, l.x, l.y, n)), l.text);
        EXPECT_EQ(colourAt(w, l.x, l.y), w.session.colourScheme[l.slot]);
        EXPECT_EQ(backgroundAt(w, l.x, l.y), w.session.colourScheme[0]);
    }
}

TEST_F(TextScreens, AboutTextIsDrawnOverWhatIsThere) {
    moveCursor(w, 60, 6);
    writeText(w, "#");
    moveCursor(w, 1, 20);
    writeText(w, "#");
    drawAboutText(w);
    expectLines(w, {
                       {10, 6, 1, "Ein kleines Strategie Spiel"},
                       {10, 7, 1, "Jeder Teilnehmer hat einen Planeten, auf dem"},
                       {10, 8, 1, "er sich aufbauen kann!"},
                       {10, 9, 1, "1 mal im Jahr kann man seinem Planeten \"Aufträge\" erteilen"},
                       {10, 10, 1, "Je weiter Minen entwickelt sind, desto mehr von diesem"},
                       {10, 11, 1, "Rohstoff erhält man jährlich!"},
                       {10, 12, 1, "Im Laufe der Zeit kann man Angreifen und andere Planeten übernehmen"},
                   });
    // The maker's credit line at (25, 15) in the red slot, within the screen.
    EXPECT_NE(at(25, 15, 1), " ");
    EXPECT_EQ(colourAt(w, 25, 15), w.session.colourScheme[2]);
    EXPECT_EQ(at(24, 15, 1), " ");
    EXPECT_EQ(at(80, 15, 1), " ");
    EXPECT_EQ(at(60, 6, 1), "#");
    EXPECT_EQ(at(1, 20, 1), "#");
}

TEST_F(TextScreens, InfoTextStandsInRowsFourToThirteen) {
    drawInfoText(w);
    expectLines(w, {
                       {5, 4, 3, "info ..."},
                       {8, 5, 1, "man kann nur 2 Spiele (ein normales, eine Mission) abspeichern."},
                       {8, 6, 1, "Spiel Missionen, um Cheats zu erhalten."},
                       {8, 7, 1, "die Nummern die manchmal in der Klammer stehen, sind nur"},
                       {8, 8, 1, "vom Computer zugeordnete Nummern, und nicht wichtig."},
                       {5, 10, 3, "kleiner Tipp"},
                       {8, 11, 1, "Baue am Anfang nur Minen, damit du schneller mehr Rohstoffen bekommst."},
                       {8, 12, 1, "Schwierigkeit 5 ist am Anfang zu schwierig."},
                       {8, 13, 1, "Schwierigkeit >15 ist praktisch unmöglich."},
                   });
    EXPECT_EQ(row(9), "");
    EXPECT_EQ(row(14), "");
}

// Keeps a copy of the screen (code page 850 rows) at every pause.
class FrameRecorder : public HeadlessBackend {
public:
    std::vector<std::vector<std::string>> frames;  // [pause][row 1..25]
    // Every pause shows the screen first.
    void present(const ScreenModel& model) override { shown_ = model; }
    void sleepMs(int) override {
        std::vector<std::string> rows(26);
        for (int y = 1; y <= 25; ++y) {
            rows[y].assign(ScreenWidth, ' ');
            for (int x = 0; x < ScreenWidth; ++x) rows[y][x] = static_cast<char>(shown_.cells[y - 1][x].ch);
        }
        frames.push_back(rows);
    }

private:
    ScreenModel shown_;
};

// Columns 2..79 of a row holding text centred at 40 - length / 2.
std::string centredInterior(const std::string& cp850) {
    std::string interior(78, ' ');
    if (!cp850.empty()) interior.replace(40 - static_cast<int>(cp850.size()) / 2 - 2, cp850.size(), cp850);
    return interior;
}

TEST_F(TextScreens, FarewellRisesOneRowPerFrame) {
    w.game.frameStyle = 1;
    drawFrame(w, 24);
    FrameRecorder recorder;
    recorder.addKeys("x");
    setBackend(w, &recorder);
    setPauseUnitMs(w, 1);
    std::size_t pausesBeforeKey = 0;
    recorder.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        pausesBeforeKey = recorder.frames.size();
        EXPECT_EQ(colourAt(w, 31, 6), w.session.colourScheme[3]);  // "Das war Korvalis 4"
        EXPECT_EQ(colourAt(w, 39, 9), w.session.colourScheme[8]);  // "von"
    });
    showExitScreen(w);
    EXPECT_EQ(recorder.keysLeft(), 0u);
    ASSERT_EQ(pausesBeforeKey, 22u);  // eleven frames, two pauses each

    // Farewell line 1..10; "?" marks the maker's credit lines, which only
    // have to be there.
    const std::vector<std::string> lines = {"", "Das war Korvalis 4",     "?",   "", "von", "?", "?", "?",
                                            "", "Thank you for playing!", "Ende"};
    const std::string border = "║"_cp;
    for (int k = 1; k <= 11; ++k) {
        const auto& rows = recorder.frames[2 * (k - 1)];
        ASSERT_EQ(recorder.frames[2 * (k - 1) + 1], rows);
        const int n = 12 - k;
        for (int y = 3; y <= 16; ++y) {
            SCOPED_TRACE(testing::Message() << "frame " << k << ", row " << y << ": " << toUtf8(rows[y]));
            // The right border of the full frame survives every clearing.
            EXPECT_EQ(rows[y].substr(79, 1), border);
            const std::string interior = rows[y].substr(1, 78);
            const int line = y - n - 4;
            if (y < 5 || line < 1 || line > 10) {
                EXPECT_EQ(interior, std::string(78, ' '));
            } else if (lines[line] == "?") {
                EXPECT_NE(interior, std::string(78, ' '));
                EXPECT_LE(interior.find_last_not_of(' ') - interior.find_first_not_of(' ') + 1, 69u);
            } else {
                EXPECT_EQ(interior, centredInterior(lines[line]));
            }
        }
    }
    // First frame: only the top line, on row 16; last frame: lines 1..10 on rows 6..15.
    EXPECT_EQ(recorder.frames[0][16].substr(30, 18), "Das war Korvalis 4");
    EXPECT_EQ(recorder.frames[20][6].substr(30, 18), "Das war Korvalis 4");
    EXPECT_EQ(recorder.frames[20][14].substr(28, 22), "Thank you for playing!");
    EXPECT_EQ(recorder.frames[20][15].substr(37, 4), "Ende");
}

}  // namespace
}  // namespace korvalis
