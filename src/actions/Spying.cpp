#include "actions/Spying.h"

#include "actions/SpyRules.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "state/Cp850.h"
#include "state/GameState.h"
#include "state/Random.h"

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
        writeFitting(game.allianceName[a], ScreenWidth - 1);  // a long name stops before the frame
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

SpyReportLines spyReportLines(int32_t level) {
    SpyReportLines lines{0, 0, 0, 0};
    while (lines.unitKinds < UnitKindCount && 4 * lines.unitKinds + 3 < level) ++lines.unitKinds;
    while (lines.resources < ResourceCount && 8 * lines.resources + 3 < level) ++lines.resources;
    while (lines.topics < SpiedTopics && 5 * lines.topics + 4 < level) ++lines.topics;
    while (lines.buildings < BuildingCount && 3 * lines.buildings + 3 < level) ++lines.buildings;
    return lines;
}

int computerSpyTarget(int self, int n) {
    if (randomBelow(100) != 0) return -1;
    // Alone in the game there is nobody else to draw, and the search for
    // another planet would never end.
    if (n <= 1) return -1;
    int target;
    do {
        target = randomBelow(n);
    } while (target == self);
    return target;
}

namespace {

// The "Spionage Bericht" of planet t, as far as spy s's SpyCenter sees.
void showSpyReport(int s, int t) {
    const SpyReportLines lines = spyReportLines(game.buildingLevel[s][SpyCenter]);
    useBackground(0);
    useColour(9);
    writeAt(4, 4, "%s", game.playerName[t]);
    useColour(5);
    for (int i = 0; i < lines.unitKinds; ++i)
        writeAt(40, 4 + i, "Schiff %d: %d (stufe %d)", i + 1, game.unitCount[t][i], game.unitDevLevelWork[t][i]);
    for (int i = 0; i < lines.resources; ++i) writeAt(5, 20 + i, "Rohstoff %d: %li", i + 1, game.resources[t][i]);
    for (int i = 0; i < lines.topics; ++i) writeAt(40, 15 + i, "Forschung %d: %d", i + 1, game.researchLevel[t][i]);
    for (int i = 0; i < lines.buildings; ++i) writeAt(5, 6 + i, "Gebaude %d: %d", i + 1, game.buildingLevel[t][i]);
    drawHeader("Spionage Bericht");
    useColour(2);
    writeAt(35, 25, "weiter");
}

}  // namespace

void spyOn() {
    const int s = game.currentPlayer;
    if (s < 0 || s >= MaxParticipants) return;
    const bool human = game.control[s] == Human;

    int t;
    if (human) {
        do {
            t = selectParticipant("Spionieren");
        } while (t == s);
    } else {
        // A computer only makes the draws; it never gets to read a report.
        t = computerSpyTarget(s, participantCount());
    }
    if (t < 0 || t >= MaxParticipants) return;

    const int32_t espionage = game.researchLevel[s][Espionage];
    if (espionage >= game.spiesThisTurn) {
        if (!human) return;
        useBackground(0);
        clearScreen();
        if (game.spiesThisTurn < INT32_MAX) ++game.spiesThisTurn;
        showSpyReport(s, t);
        (void)readKey();
    } else if (human) {
        showMessage("Du darfst dieses Jahr nicht mehr spionieren!");
    }
}

}  // namespace korvalis
