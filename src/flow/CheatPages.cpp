/*
 * Shows the session's cheat lines on two pages of twenty, one page at a time, until the player
 * chooses or goes back. Each pass redraws the header with the page number, the page's lines in the
 * player's language, and an arrow to the other page. It then reads one key as a menu command.
 */
#include "flow/CheatPages.h"

#include <cstring>

#include "console/Console.h"
#include "console/Draw.h"
#include "console/MenuCommands.h"
#include "state/Catalog.h"
#include "state/GameState.h"

namespace korvalis {

namespace {
constexpr int LinesPerPage = 20;
constexpr int PageCount = 2;
// Both pages together must cover every entry of cheatLine, so resizing it fails to compile instead
// of skipping or overrunning lines.
static_assert(LinesPerPage * PageCount == sizeof(Session::cheatLine) / sizeof(Session::cheatLine[0]));
}  // namespace

void showCheatPages(World& w) {
    int page = 1;
    for (;;) {
        clearScreen(w);
        char number[12];
        numberToText(number, page);
        char title[32] = "Cheats (Seite ";
        std::strcat(title, number);
        std::strcat(title, ")");
        drawHeader(w, title);

        useColour(w, SlotHeading);
        for (int k = 0; k < LinesPerPage; ++k) {
            moveCursor(w, 10, 5 + k);
            // Page 2 row k reads entry (2-1)*20+k, so 20 to 39.
            writeText(w, "%s", text(w, w.session.cheatLine[(page - 1) * LinesPerPage + k]));
        }
        useColour(w, SlotAlert);
        if (page == 1) {
            moveCursor(w, 75, 24);
            writeText(w, "->");
        } else {
            moveCursor(w, 2, 24);
            writeText(w, "<-");
        }

        const MenuCommand command = menuCommandFor(nextKey(w));
        if (command == MenuCommand::Right && page == 1) page = 2;
        if (command == MenuCommand::Left && page == 2) page = 1;
        if (command == MenuCommand::Choose || command == MenuCommand::Back) return;
    }
}

}  // namespace korvalis
