#include "actions/Spying.h"

#include "console/Console.h"
#include "console/Draw.h"
#include "state/GameState.h"

namespace korvalis {

namespace {

// The list keeps its cursor on the middle row and scrolls under it.
constexpr int CursorRow = 15;
constexpr int FirstListRow = 5;
constexpr int LastListRow = 23;

// The alliance column of the participant lists: the name, or " -".
void writeAllianceOf(int q) {
    const int32_t a = game.alliance[q];
    if (a >= 0 && a < MaxAlliances)
        writeText("%s", game.allianceName[a]);
    else
        writeText(" -");
}

void drawParticipantList(const char* title, int offset, int n) {
    drawHeader(title);
    drawFrame(25);
    for (int y = FirstListRow; y <= LastListRow; ++y) {
        const int q = y + offset - CursorRow;
        if (q < 0 || q >= n) continue;
        int slot = game.control[q] == Human ? 6 : 1;
        if (q == game.currentPlayer) slot = 3;
        if (y == CursorRow) slot = 9;
        useBackground(0);
        useColour(slot);
        writeAt(5, y, "%lu", session.points[q]);
        writeAt(15, y, "%s", game.playerName[q]);
        if (game.gameType >= Alliances) {
            moveCursor(60, y);
            writeAllianceOf(q);
        }
    }
}

}  // namespace

int selectParticipant(const char* title) {
    const int n = participantCount();
    if (isHumanTurn()) clearScreen();
    int offset = 0;
    for (;;) {
        drawParticipantList(title, offset, n);
        moveCursor(80, 25);
        int key = readKey();
        clearListArea();
        if (key == 0) {
            const int scan = readKey();
            if (scan == ScanDown && offset < n - 1) ++offset;
            if (scan == ScanUp && offset >= 1) --offset;
            continue;
        }
        if (key == KeyEnter) return offset;
        if (key == KeyEscape) return -1;
    }
}

void spyOn() {}

}  // namespace korvalis
