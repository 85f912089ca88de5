/*
 * Draws the pieces every screen is built from, picking the double frame, a single rule or no frame
 * from game.frameStyle. Clearing to the line end, the frame, the separator and the header all
 * branch on that style, so a screen that draws only through them looks right in each style. The
 * message box and the progress bar clear and draw their own area, pause through the console and
 * end by waiting for a key; the message box is left out entirely while a computer plays.
 */
#include "console/Draw.h"

#include <cstring>

#include "console/Console.h"
#include "state/Catalog.h"
#include "state/Cp850.h"
#include "state/GameState.h"

namespace korvalis {

const char* const headerCredit = "(c) 2026 Sternwerft Lindau"_cp;

// Collects the digits lowest first in a scratch array and copies them back reversed. The do-while
// gives "0" for zero. Example 407: digits 7, 0, 4, written out as 407. The largest int has ten
// digits, which with the terminator makes the 11-character buffer.
void numberToText(char* buffer, int value) {
    if (value < 0) {
        buffer[0] = 0;
        return;
    }
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    int i = 0;
    while (n) buffer[i++] = digits[--n];
    buffer[i] = 0;
}

// clearLineEnd clears to the end of the row, which in the double frame holds the right border in
// column 80. So spaces go only up to column 78 and the cursor is put back; other styles clear to
// the real line end.
void clearToLineEnd(World& w) {
    if (w.game.frameStyle == FrameDouble) {
        int x = cursorColumn(w), y = cursorRow(w);
        for (int c = x; c <= 78; ++c) putChar(w, ' ');
        moveCursor(w, x, y);
    } else {
        clearLineEnd(w);
    }
}

namespace {
void clearRows(World& w, int first, int last, int column) {
    for (int row = first; row <= last; ++row) {
        moveCursor(w, column, row);
        clearToLineEnd(w);
    }
}
void repeat(World& w, const char* ch, int times) {
    for (int i = 0; i < times; ++i) putText(w, ch);
}
}  // namespace

void clearListArea(World& w) { clearRows(w, 5, 23, 3); }

// room counts the columns from the cursor to lastColumn inclusive, so a cursor already past
// lastColumn writes nothing.
void writeFitting(World& w, const char* text, int lastColumn) {
    for (int room = lastColumn - cursorColumn(w) + 1; room > 0 && *text; --room, ++text)
        putChar(w, static_cast<unsigned char>(*text));
}
void clearMessageArea(World& w) { clearRows(w, 3, 16, 2); }

// Example: a 20-character path with room 10 gives "..." and its last 7 characters. A room below 3
// keeps only the last room characters and no dots, and room 0 gives the empty text.
std::string pathTail(const char* path, std::size_t room) {
    constexpr std::size_t dots = 3;
    const std::size_t length = std::strlen(path);
    if (length <= room) return path;
    if (room < dots) return std::string(path + length - room);
    return std::string(dots, '.') + (path + length - (room - dots));
}

void writeNamingPath(World& w, int x, int y, const char* format, const char* path) {
    // The characters of the text besides the path, as the language words it.
    int around = 0;
    // Counts over the translated format, since that is what appears: the %s is left out and %%
    // counts as the one sign it prints.
    for (const char* f = text(w, format); *f; ++f) {
        if (f[0] == '%' && f[1] == 's') {
            ++f;  // the path's place
            continue;
        }
        if (f[0] == '%' && f[1] == '%') ++f;  // one percent sign
        ++around;
    }
    // What the row has left from column x after the surrounding text. A negative room becomes 0,
    // so the path disappears rather than wrapping.
    const int room = ScreenWidth - (x - 1) - around;
    writeAt(w, x, y, format, pathTail(path, room > 0 ? static_cast<std::size_t>(room) : 0));
}

// The lines style puts a blank in column 1 and a rule in columns 2 to 79; any other style besides
// double draws nothing.
void drawSeparator(World& w, int row) {
    useColour(w, SlotBody);
    moveCursor(w, 1, row);
    if (w.game.frameStyle == FrameDouble) {
        putText(w, "╠"_cp);
        repeat(w, "═"_cp, 78);
        putText(w, "╣"_cp);
    } else if (w.game.frameStyle == FrameLines) {
        putChar(w, ' ');
        repeat(w, "─"_cp, 78);
    }
}

void drawFrame(World& w, int bottomRow) {
    useColour(w, SlotBody);
    if (w.game.frameStyle == FrameDouble) {
        moveCursor(w, 1, 1);
        putText(w, "╔"_cp);
        repeat(w, "═"_cp, 78);
        putText(w, "╗"_cp);
        for (int row = 2; row < bottomRow; ++row) {
            moveCursor(w, 1, row);
            putText(w, "║"_cp);
            moveCursor(w, 80, row);
            putText(w, "║"_cp);
        }
        moveCursor(w, 1, bottomRow);
        putText(w, "╚"_cp);
        repeat(w, "═"_cp, 78);
        putText(w, "╝"_cp);
    } else if (w.game.frameStyle == FrameLines) {
        moveCursor(w, 1, bottomRow);
        putChar(w, ' ');
        repeat(w, "─"_cp, 78);
    }
}

void drawHeader(World& w, const char* title) {
    title = text(w, title);
    // Screens below the settings mode get no header while a computer takes its turn.
    if (w.session.menuMode < MenuSettings && !isHumanTurn(w.game)) return;
    int r = w.game.frameStyle == FrameLines ? 1 : 2;
    moveCursor(w, 5, r);
    useBackground(w, SlotBackground);
    useColour(w, SlotAlert);
    // The 15-character tag fills columns 5 to 19, so the title starts at column 20 and has room up
    // to column 49 before the credit overwrites it.
    writeText(w, "- Korvalis 4 - ");
    clearToLineEnd(w);
    useColour(w, SlotBody);
    writeText(w, "%s", title);
    moveCursor(w, 50, r);
    useColour(w, SlotAlert);
    writeText(w, "%s", headerCredit);
    if (w.game.frameStyle == FrameLines) drawSeparator(w, 2);
}

void showMessage(World& w, const char* message) {
    const char* text = korvalis::text(w, message);
    int p = w.game.currentPlayer;
    // A computer's turn shows no message and waits for no key.
    if (p >= 0 && p < MaxParticipants && w.game.control[p] == Computer) return;
    clearMessageArea(w);
    drawHeader(w, "ERROR");
    useColour(w, SlotAlert);
    moveCursor(w, 40 - 8 / 2, 9);
    writeText(w, "FALSCH!!");
    int len = static_cast<int>(std::strlen(text));
    int x = 40 - len / 2;
    moveCursor(w, x < 1 ? 1 : x, 12);
    writeText(w, "> %s <", text);
    noticePause(w, 10);
    waitForKey(w);
    clearMessageArea(w);
}

void showProgressBar(World& w, const char* message) {
    const char* text = korvalis::text(w, message);
    int y = cursorRow(w);
    // Keeps the box's four rows on screen. "weiter" goes one row below them, held to the last row.
    if (y > ScreenHeight - 4) y = ScreenHeight - 4;
    useColour(w, SlotBody);
    moveCursor(w, 1, y);
    writeText(w, "  ");
    putText(w, "╔"_cp);
    repeat(w, "═"_cp, 74);
    putText(w, "╗"_cp);
    moveCursor(w, 1, y + 1);
    writeText(w, "  ");
    putText(w, "║"_cp);
    repeat(w, " ", 74);
    putText(w, "║"_cp);
    moveCursor(w, 1, y + 2);
    writeText(w, "  ");
    putText(w, "║"_cp);
    putChar(w, ' ');
    repeat(w, "░"_cp, 72);
    putChar(w, ' ');
    putText(w, "║"_cp);
    moveCursor(w, 1, y + 3);
    writeText(w, "  ");
    putText(w, "╚"_cp);
    repeat(w, "═"_cp, 74);
    putText(w, "╝"_cp);
    int len = static_cast<int>(std::strlen(text));
    bool hurry = false;
    // Three shades sweep across the 72 cells in columns 5 to 76, each starting later: medium at
    // steps 1 to 70, dark at 14 to 85, full block at 29 to 100. Only steps from 29 on pause, 25
    // units each, until a key is typed; after that the rest runs without pausing.
    for (int i = 1; i <= 100; ++i) {
        int x = 38 - len / 2;
        moveCursor(w, x < 1 ? 1 : x, y + 1);
        useColour(w, SlotAlert);
        writeText(w, "%s %d %", text, i);
        useColour(w, SlotBody);
        if (i <= 70) {
            moveCursor(w, i + 6, y + 2);
            putText(w, "▒"_cp);
        }
        if (i >= 14 && i <= 85) {
            moveCursor(w, i - 9, y + 2);
            putText(w, "▓"_cp);
        }
        if (i >= 29) {
            // A key typed while the bar runs fills it at once.
            if (!hurry) {
                pause(w, 25);
                hurry = typedAhead(w);
            }
            moveCursor(w, i - 24, y + 2);
            putText(w, "█"_cp);
        }
    }
    setTextColour(w, 4);
    moveCursor(w, 37, y + 4 > ScreenHeight ? ScreenHeight : y + 4);
    writeText(w, "weiter");
    waitForKey(w);
}

}  // namespace korvalis
