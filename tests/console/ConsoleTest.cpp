#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "console/Console.h"
#include "console/Draw.h"
#include "state/Cp850.h"
#include "support/Headless.h"

namespace korvalis {
namespace {

using test::HeadlessTest;

TEST(CodePage, EveryByteSurvivesTheRoundTripThroughUtf8) {
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        char utf8[4];
        int n = cp850ToUtf8(static_cast<unsigned char>(b), utf8);
        if (b == '\n' || b == '\r' || b == '<') continue;  // layout and key-name characters in scripts
        auto keys = parseKeyScript(std::string(utf8, n));
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0].code, b);
        EXPECT_EQ(unicodeToCp850(cp850ToUnicode[b]), b);
    }
}

TEST(CodePage, LiteralsBecomeSingleBytes) {
    EXPECT_STREQ("Ä"_cp, "\x8E");
    EXPECT_STREQ("Sägewerk"_cp, "S\x84gewerk");
    EXPECT_EQ(std::strlen("Planet Name:  Hinterödlandhain"_cp), 30u);
    EXPECT_STREQ("╔═╗"_cp, "\xC9\xCD\xBB");
    EXPECT_EQ(unicodeToCp850(U'€'), -1);  // no such character: not taken at the keyboard
}

TEST(NumberToText, Cases) {
    struct Case {
        int value;
        const char* text;
    };
    const Case cases[] = {{0, "0"}, {7, "7"}, {2200, "2200"}, {2147483647, "2147483647"}, {-1, ""}, {INT_MIN, ""}};
    for (const Case& c : cases) {
        char buf[12] = "garbage!!!";
        numberToText(buf, c.value);
        EXPECT_STREQ(buf, c.text) << c.value;
    }
}

class ConsoleScreen : public HeadlessTest {};

TEST_F(ConsoleScreen, WriteTextKnowsItsConversions) {
    moveCursor(w, 1, 3);
    writeText(w, "%s|%d|%lu|%c|%li|%li|%d%", "ab", -12, -1, 'x', -1, int32_t{INT32_MIN}, 50);
    EXPECT_EQ(row(3), "ab|-12|4294967295|x|-1|-2147483648|50%");
    moveCursor(w, 78, 4);
    writeText(w, "wrap");
    EXPECT_EQ(at(78, 4, 3), "wra");
    EXPECT_EQ(at(1, 5, 1), "p");
}

// A drawing of two counted writes whose text and colour follow `arg`.
int marksDrawn = 0;
void drawMark(World& w, int arg) {
    ++marksDrawn;
    moveCursor(w, 5, 3);
    setTextColour(w, 2 + arg);
    writeText(w, "mark %d", arg);
    moveCursor(w, 5, 4);
    writeText(w, "second line %d", arg);
}
constexpr int MarkWrites = 2;

// What anybody could find out about the console.
struct Seen {
    ScreenModel model;
    int fg, bg;
    unsigned writes;
    bool operator==(const Seen& o) const {
        return std::memcmp(&model, &o.model, sizeof model) == 0 && fg == o.fg && bg == o.bg && writes == o.writes;
    }
};

class DeferredDrawing : public HeadlessTest {
protected:
    Seen seen() {
        Seen s;
        s.model = screenModel(w);
        s.fg = textColour(w);
        s.bg = backgroundColour(w);
        s.writes = console_.writesSinceCheck;
        return s;
    }
    void restart() {
        setTextColour(w, 7);
        clearScreen(w);
        console_.writesSinceCheck = 10;
        marksDrawn = 0;
    }
};

TEST_F(DeferredDrawing, IsDrawnBeforeAnythingLooksOrDrawsAndLooksAsIfDrawnAtOnce) {
    // Each of these looks at the screen or draws on it; the drawing put off
    // must be there first, in front of whatever they do.
    struct Look {
        const char* name;
        void (*look)(World& w);
    };
    const Look looks[] = {
        {"row text", [](World& w) { (void)rowText(w, 3); }},
        {"cursor", [](World& w) { (void)cursorColumn(w); }},
        {"colour", [](World& w) { (void)textColour(w); }},
        {"a write over it", [](World& w) { moveCursor(w, 7, 3), writeText(w, "XY"); }},
        {"a colour set", [](World& w) { setTextColour(w, 12); }},
        {"a cleared line", [](World& w) { moveCursor(w, 8, 4), clearToLineEnd(w); }},
        {"the model", [](World& w) { (void)screenModel(w); }},
        {"a present", [](World& w) { presentScreen(w); }},
    };
    for (const Look& l : looks) {
        SCOPED_TRACE(l.name);
        restart();
        drawMark(w, 1);
        l.look(w);
        const Seen direct = seen();

        restart();
        deferDrawing(w, drawMark, 1, 0, MarkWrites);
        EXPECT_EQ(marksDrawn, 0) << "nothing looked yet";
        l.look(w);
        EXPECT_EQ(marksDrawn, 1);
        EXPECT_TRUE(seen() == direct);
    }
}

TEST_F(DeferredDrawing, OneOfTheSameKeyReplacesTheWaitingOneUnseen) {
    restart();
    drawMark(w, 1);
    drawMark(w, 2);
    const Seen direct = seen();

    restart();
    deferDrawing(w, drawMark, 1, 7, MarkWrites);
    deferDrawing(w, drawMark, 2, 7, MarkWrites);
    EXPECT_TRUE(seen() == direct) << "the writes of both are counted";
    EXPECT_EQ(marksDrawn, 1) << "only the second was drawn";

    // Another key: the waiting one is drawn before the next is put off.
    restart();
    deferDrawing(w, drawMark, 1, 7, MarkWrites);
    deferDrawing(w, drawMark, 2, 8, MarkWrites);
    EXPECT_EQ(marksDrawn, 1);
    EXPECT_TRUE(seen() == direct);
    EXPECT_EQ(marksDrawn, 2);
}

TEST_F(DeferredDrawing, IsDrawnAtOnceWhereTheScreenWouldReachTheTerminalDuringIt) {
    // The check for a present comes every 256 writes: a drawing whose writes
    // reach it is made at once, so the terminal gets exactly what it got.
    // One of the same key waits before it: a drawing made now may reach the
    // terminal half drawn, over what the one before left, so that one is
    // drawn first.
    for (unsigned before : {251u, 252u, 253u, 254u, 255u, 0u}) {
        SCOPED_TRACE(before);
        restart();
        console_.writesSinceCheck = before;
        drawMark(w, 2);
        const Seen firstDirect = seen();
        drawMark(w, 3);
        const Seen direct = seen();

        restart();
        console_.writesSinceCheck = before;
        deferDrawing(w, drawMark, 2, 0, MarkWrites);
        const bool firstReaches = before + MarkWrites >= 256;
        EXPECT_EQ(marksDrawn, firstReaches ? 1 : 0);
        EXPECT_EQ(console_.writesSinceCheck, firstDirect.writes) << "counted as the drawing counts";
        deferDrawing(w, drawMark, 3, 0, MarkWrites);
        const bool secondReaches = !firstReaches && firstDirect.writes + MarkWrites >= 256;
        EXPECT_EQ(marksDrawn, firstReaches ? 1 : secondReaches ? 2 : 0);
        EXPECT_EQ(console_.writesSinceCheck, direct.writes);
        EXPECT_TRUE(seen() == direct);
    }
}

TEST_F(ConsoleScreen, ClearToLineEndSparesTheRightBorderOnlyWithTheFullFrame) {
    struct Case {
        int style;
        int fromX;
        int firstUntouched;  // first column left as it was, 81 = none
    };
    const Case cases[] = {{0, 10, 81}, {1, 10, 79}, {2, 10, 81}, {1, 79, 79}, {1, 80, 79}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " from " << c.fromX);
        w.game.frameStyle = c.style;
        moveCursor(w, 1, 6);
        for (int i = 0; i < 80; ++i) putChar(w, '#');
        moveCursor(w, c.fromX, 6);
        clearToLineEnd(w);
        EXPECT_EQ(cursorColumn(w), c.fromX);
        EXPECT_EQ(cursorRow(w), 6);
        for (int x = 1; x <= 80; ++x) {
            bool cleared = x >= c.fromX && x < c.firstUntouched;
            EXPECT_EQ(at(x, 6, 1), cleared ? " " : "#") << "column " << x;
        }
    }
}

TEST_F(ConsoleScreen, HeaderPlacementFollowsTheFrameStyle) {
    w.game.currentPlayer = 0;
    w.game.control[0] = Human;
    w.session.menuMode = MenuNone;
    w.game.frameStyle = FrameLines;
    drawHeader(w, "Titel");
    EXPECT_EQ(at(5, 1, 20), "- Korvalis 4 - Titel");
    EXPECT_EQ(colourAt(w, 5, 1), w.session.colourScheme[2]);
    EXPECT_EQ(colourAt(w, 20, 1), w.session.colourScheme[1]);
    EXPECT_EQ(at(1, 2, 3), " ──");
    EXPECT_EQ(at(79, 2, 2), "─ ");  // 79 characters: column 80 stays

    clearScreen(w);
    w.game.frameStyle = 0;
    drawHeader(w, "Titel");
    EXPECT_EQ(at(5, 2, 20), "- Korvalis 4 - Titel");
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(3), "");
}

TEST_F(ConsoleScreen, HeaderIsDrawnForComputersOnlyInTheUpperMenuModes) {
    w.game.currentPlayer = 1;
    w.game.control[1] = Computer;
    for (int mode = MenuNone; mode <= MenuOrders; ++mode) {
        SCOPED_TRACE(mode);
        clearScreen(w);
        w.session.menuMode = mode;
        drawHeader(w, "X");
        EXPECT_EQ(row(1).empty(), mode < MenuSettings);
    }
}

TEST_F(ConsoleScreen, MessageBoxShowsAndWaitsForHumansAndOutsideGames) {
    w.game.currentPlayer = 0;
    w.game.control[0] = Human;
    type("x");
    moveCursor(w, 1, 20);
    writeText(w, "bleibt");
    showMessage(w, "kannst du dir nicht leisten!");
    EXPECT_EQ(keys.keysLeft(), 0u);
    // cleared again after the key, the rest of the screen untouched
    EXPECT_EQ(row(9), "");
    EXPECT_EQ(row(20), "bleibt");

    // shown while the key is awaited
    std::string seen9, seen12;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        seen9 = row(9);
        seen12 = row(12);
    });
    type("x");
    showMessage(w, "kannst du dir nicht leisten!");
    EXPECT_EQ(seen9, std::string(35, ' ') + "FALSCH!!");
    // centred at 40 - 28 / 2 = 26
    EXPECT_EQ(seen12, std::string(25, ' ') + "> kannst du dir nicht leisten! <");

    // no participant in play (main menu): shown as well
    w.game.control[0] = Absent;
    type("x");
    showMessage(w, "laden fehlgeschlagen");
    EXPECT_EQ(keys.keysLeft(), 0u);
}

TEST_F(ConsoleScreen, MessageBoxIsSilentInAComputerTurn) {
    w.game.currentPlayer = 2;
    w.game.control[2] = Computer;
    showMessage(w, "kannst du dir nicht leisten!");  // no key queued: a wait would throw
    EXPECT_EQ(row(9), "");
    EXPECT_EQ(row(12), "");
}

TEST_F(ConsoleScreen, ReadNumberTakesOnlyWhole32BitNumbers) {
    struct Case {
        const char* typed;
        int64_t value;
    };
    const Case cases[] = {{"42", 42},
                          {"0", 0},
                          {"-7", -7},
                          {" 15 ", 15},
                          {"2147483647", 2147483647},
                          {"2147483648", NotANumber},
                          {"99999999999999999999", NotANumber},
                          {"", NotANumber},
                          {"abc", NotANumber},
                          {"12a", NotANumber},
                          {"1 2", NotANumber},
                          {"-", NotANumber}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        type(std::string(c.typed) + "<Enter>");
        EXPECT_EQ(readNumber(w), c.value);
    }
}

TEST_F(ConsoleScreen, ReadLineEchoesAndTakesBackspace) {
    moveCursor(w, 10, 5);
    type("Ha<Bksp>ölle<Up><Enter>");
    EXPECT_EQ(toUtf8(readLine(w)), "Hölle");
    EXPECT_EQ(at(10, 5, 6), "Hölle ");
    // a line longer than the screen is read whole
    moveCursor(w, 1, 25);
    type(std::string(200, 'z') + "<Enter>");
    EXPECT_EQ(readLine(w).size(), 200u);
}

TEST_F(ConsoleScreen, ReadLineEchoesOnlyOnItsRowBeforeTheLastColumn) {
    // The screen is filled with '#' first: every cell the echo may not touch
    // must still hold one afterwards.
    struct Case {
        int x, y;
        const char* typed;
        const char* line;   // what readLine returns
        const char* shown;  // the prompt's row from x on
        int cursorX;        // where the cursor waits afterwards
    };
    const Case cases[] = {
        {75, 5, "abcd", "abcd", "abcd##", 79},
        {75, 5, "abcdefgh", "abcdefgh", "abcde#", 80},
        // Backspace takes back the unseen characters first, then the echo.
        {75, 5, "abcdefgh<Bksp><Bksp><Bksp><Bksp>", "abcd", "abcd #", 79},
        {75, 5, "abcdefgh<Bksp><Bksp><Bksp><Bksp>XY", "abcdXY", "abcdX#", 80},
        {75, 5, "abcdef<Bksp><Bksp><Bksp><Bksp><Bksp><Bksp><Bksp>", "", "     #", 75},
        {80, 5, "abc", "abc", "#", 80},
        {80, 5, "abc<Bksp>", "ab", "#", 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + c.typed);
        for (int y = 1; y <= ScreenHeight; ++y) {
            moveCursor(w, 1, y);
            for (int x = 1; x <= ScreenWidth; ++x) putChar(w, '#');
        }
        moveCursor(w, c.x, c.y);
        type(std::string(c.typed) + "<Enter>");
        EXPECT_EQ(readLine(w), c.line);
        EXPECT_EQ(at(c.x, c.y, ScreenWidth), c.shown);
        EXPECT_EQ(cursorColumn(w), c.cursorX);
        EXPECT_EQ(cursorRow(w), c.y);
        for (int y = 1; y <= ScreenHeight; ++y) {
            if (y == c.y) continue;
            EXPECT_EQ(row(y), std::string(ScreenWidth, '#')) << "row " << y << screen();
        }
        EXPECT_EQ(at(1, c.y, c.x - 1), std::string(c.x - 1, '#'));
    }
    // However much is typed, the whole line comes back and the last row keeps
    // its last column.
    moveCursor(w, 1, 25);
    type(std::string(1500, 'z') + "<Enter>");
    EXPECT_EQ(readLine(w), std::string(1500, 'z'));
    EXPECT_EQ(at(1, 25, ScreenWidth), std::string(ScreenWidth - 1, 'z') + "#");
}

TEST_F(ConsoleScreen, ExtendedKeysArriveAsOneKeyValueEach) {
    type("<F5>a<Down>");
    EXPECT_EQ(nextKey(w), namedKey(KeyName::F5));
    EXPECT_EQ(nextKey(w), characterKey('a'));
    EXPECT_EQ(nextKey(w), namedKey(KeyName::Down));
    EXPECT_THROW(nextKey(w), ScriptExhausted);
}

TEST_F(ConsoleScreen, ProgressBarEndsSolidAtOneHundredPercent) {
    moveCursor(w, 1, 19);
    type(" ");
    showProgressBar(w, "wird geladen ..");
    EXPECT_EQ(at(31, 20, 21), "wird geladen .. 100 %");
    EXPECT_EQ(at(3, 19, 1), "╔");
    EXPECT_EQ(at(4, 21, 1), " ");
    for (int x = 5; x <= 76; ++x) EXPECT_EQ(at(x, 21, 1), "█") << x;
    EXPECT_EQ(at(37, 23, 6), "weiter");
    EXPECT_EQ(colourAt(w, 37, 23), 4);
}

}  // namespace
}  // namespace korvalis
