#include "console/Draw.h"

#include <cstring>

#include "console/Console.h"
#include "state/Cp850.h"
#include "state/GameState.h"

namespace korvalis {

const char* const headerCredit = "(c) 2026 Sternwerft Lindau"_cp;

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

void clearToLineEnd() {
    if (game.frameStyle == FrameDouble) {
        int x = cursorColumn(), y = cursorRow();
        for (int c = x; c <= 78; ++c) putChar(' ');
        moveCursor(x, y);
    } else {
        clearLineEnd();
    }
}

namespace {
void clearRows(int first, int last, int column) {
    for (int row = first; row <= last; ++row) {
        moveCursor(column, row);
        clearToLineEnd();
    }
}
void repeat(const char* ch, int times) {
    for (int i = 0; i < times; ++i) putText(ch);
}
}  // namespace

void clearListArea() { clearRows(5, 23, 3); }

void writeFitting(const char* text, int lastColumn) {
    for (int room = lastColumn - cursorColumn() + 1; room > 0 && *text; --room, ++text)
        putChar(static_cast<unsigned char>(*text));
}
void clearMessageArea() { clearRows(3, 16, 2); }

void drawSeparator(int row) {
    useColour(1);
    moveCursor(1, row);
    if (game.frameStyle == FrameDouble) {
        putText("╠"_cp);
        repeat("═"_cp, 78);
        putText("╣"_cp);
    } else if (game.frameStyle == FrameLines) {
        putChar(' ');
        repeat("─"_cp, 78);
    }
}

void drawFrame(int bottomRow) {
    useColour(1);
    if (game.frameStyle == FrameDouble) {
        moveCursor(1, 1);
        putText("╔"_cp);
        repeat("═"_cp, 78);
        putText("╗"_cp);
        for (int row = 2; row < bottomRow; ++row) {
            moveCursor(1, row);
            putText("║"_cp);
            moveCursor(80, row);
            putText("║"_cp);
        }
        moveCursor(1, bottomRow);
        putText("╚"_cp);
        repeat("═"_cp, 78);
        putText("╝"_cp);
    } else if (game.frameStyle == FrameLines) {
        moveCursor(1, bottomRow);
        putChar(' ');
        repeat("─"_cp, 78);
    }
}

void drawHeader(const char* title) {
    if (session.menuMode < MenuSettings && !isHumanTurn()) return;
    int r = game.frameStyle == FrameLines ? 1 : 2;
    moveCursor(5, r);
    useBackground(0);
    useColour(2);
    writeText("- Korvalis 4 - ");
    clearToLineEnd();
    useColour(1);
    writeText("%s", title);
    moveCursor(50, r);
    useColour(2);
    writeText("%s", headerCredit);
    if (game.frameStyle == FrameLines) drawSeparator(2);
}

void showMessage(const char* text) {
    int p = game.currentPlayer;
    if (p >= 0 && p < MaxParticipants && game.control[p] == Computer) return;
    clearMessageArea();
    drawHeader("ERROR");
    useColour(2);
    moveCursor(40 - 8 / 2, 9);
    writeText("FALSCH!!");
    int len = static_cast<int>(std::strlen(text));
    int x = 40 - len / 2;
    moveCursor(x < 1 ? 1 : x, 12);
    writeText("> %s <", text);
    pause(10);
    pause(50);
    (void)readKey();
    clearMessageArea();
}

void showProgressBar(const char* text) {
    int y = cursorRow();
    if (y > ScreenHeight - 4) y = ScreenHeight - 4;
    useColour(1);
    moveCursor(1, y);
    writeText("  ");
    putText("╔"_cp);
    repeat("═"_cp, 74);
    putText("╗"_cp);
    moveCursor(1, y + 1);
    writeText("  ");
    putText("║"_cp);
    repeat(" ", 74);
    putText("║"_cp);
    moveCursor(1, y + 2);
    writeText("  ");
    putText("║"_cp);
    putChar(' ');
    repeat("░"_cp, 72);
    putChar(' ');
    putText("║"_cp);
    moveCursor(1, y + 3);
    writeText("  ");
    putText("╚"_cp);
    repeat("═"_cp, 74);
    putText("╝"_cp);
    int len = static_cast<int>(std::strlen(text));
    for (int i = 1; i <= 100; ++i) {
        int x = 38 - len / 2;
        moveCursor(x < 1 ? 1 : x, y + 1);
        useColour(2);
        writeText("%s %d %", text, i);
        useColour(1);
        if (i <= 70) {
            moveCursor(i + 6, y + 2);
            putText("▒"_cp);
        }
        if (i >= 14 && i <= 85) {
            moveCursor(i - 9, y + 2);
            putText("▓"_cp);
        }
        if (i >= 29) {
            pause(25);
            moveCursor(i - 24, y + 2);
            putText("█"_cp);
        }
    }
    setTextColour(4);
    moveCursor(37, y + 4 > ScreenHeight ? ScreenHeight : y + 4);
    writeText("weiter");
    (void)readKey();
}

}  // namespace korvalis
