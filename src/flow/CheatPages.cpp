#include "flow/CheatPages.h"

#include <cstring>

#include "console/Console.h"
#include "console/Draw.h"
#include "platform/Backend.h"
#include "state/GameState.h"

namespace korvalis {

namespace {
constexpr int LinesPerPage = 20;
constexpr int PageCount = 2;
static_assert(LinesPerPage * PageCount == sizeof session.cheatLine / sizeof session.cheatLine[0]);
}  // namespace

void showCheatPages() {
    int page = 1;
    for (;;) {
        clearScreen();
        char number[12];
        numberToText(number, page);
        char title[32] = "Cheats (Seite ";
        std::strcat(title, number);
        std::strcat(title, ")");
        drawHeader(title);

        useColour(3);
        for (int k = 0; k < LinesPerPage; ++k) {
            moveCursor(10, 5 + k);
            writeText("%s", session.cheatLine[(page - 1) * LinesPerPage + k]);
        }
        useColour(2);
        if (page == 1) {
            moveCursor(75, 24);
            writeText("->");
        } else {
            moveCursor(2, 24);
            writeText("<-");
        }

        int key = readKey();
        if (key == 0) {
            int scan = readKey();
            if (scan == ScanRight && page == 1) page = 2;
            if (scan == ScanLeft && page == 2) page = 1;
        } else if (key == KeyEnter || key == KeyEscape) {
            return;
        }
    }
}

}  // namespace korvalis
