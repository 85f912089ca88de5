#include "actions/Spying.h"

#include "actions/Orders.h"
#include "actions/SpyRules.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "console/MenuCommands.h"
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
void writeAllianceOf(World& w, int q) {
    const int32_t a = w.game.alliance[q];
    if (a >= 0 && a < MaxAlliances)
        writeFitting(w, w.game.allianceName[a], ScreenWidth - 1);  // a long name stops before the frame
    else
        writeText(w, " -");
}

void drawParticipantList(World& w, const char* title, int offset, int n) {
    drawHeader(w, title);
    drawFrame(w, 25);
    for (int y = FirstListRow; y <= LastListRow; ++y) {
        const int q = y + offset - CursorRow;
        if (q < 0 || q >= n) continue;
        int slot = w.game.control[q] == Human ? SlotHint : SlotBody;
        if (q == w.game.currentPlayer) slot = SlotHeading;
        if (y == CursorRow) slot = SlotAlliance;
        useBackground(w, SlotBackground);
        useColour(w, slot);
        writeAt(w, 5, y, "%lu", w.session.points[q]);
        writeAt(w, 15, y, "%s", w.game.playerName[q]);
        if (w.game.gameType >= Alliances) {
            moveCursor(w, 60, y);
            writeAllianceOf(w, q);
        }
    }
}

}  // namespace

int selectParticipant(World& w, const char* title, HelpTopic help) {
    const int n = participantCount(w.game);
    if (isHumanTurn(w.game)) clearScreen(w);
    int offset = 0;
    for (;;) {
        drawParticipantList(w, title, offset, n);
        hideCursor(w);
        const MenuCommand command = menuCommandFor(nextKey(w));
        if (command == MenuCommand::Help) showHelp(w, help);
        clearListArea(w);
        if (command == MenuCommand::Down && offset < n - 1) ++offset;
        if (command == MenuCommand::Up && offset >= 1) --offset;
        if (command == MenuCommand::Choose) return offset;
        if (command == MenuCommand::Back) return -1;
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

int computerSpyTarget(World& w, int self, int n) {
    if (randomBelow(w.random, 100) != 0) return -1;
    // Alone in the game there is nobody else to draw, and the search for
    // another planet would never end.
    if (n <= 1) return -1;
    int target;
    do {
        target = randomBelow(w.random, n);
    } while (target == self);
    return target;
}

namespace {

// The "Spionage Bericht" of planet t, as far as spy s's SpyCenter sees.
void showSpyReport(World& w, int s, int t) {
    const SpyReportLines lines = spyReportLines(w.game.buildingLevel[s][SpyCenter]);
    useBackground(w, SlotBackground);
    useColour(w, SlotAlliance);
    writeAt(w, 4, 4, "%s", w.game.playerName[t]);
    useColour(w, SlotReport);
    for (int i = 0; i < lines.unitKinds; ++i)
        writeAt(w, 40, 4 + i, "Schiff %d: %d (stufe %d)", i + 1, w.game.unitCount[t][i], w.game.unitDevLevelWork[t][i]);
    for (int i = 0; i < lines.resources; ++i) writeAt(w, 5, 20 + i, "Rohstoff %d: %li", i + 1, w.game.resources[t][i]);
    for (int i = 0; i < lines.topics; ++i)
        writeAt(w, 40, 15 + i, "Forschung %d: %d", i + 1, w.game.researchLevel[t][i]);
    for (int i = 0; i < lines.buildings; ++i) writeAt(w, 5, 6 + i, "Gebaude %d: %d", i + 1, w.game.buildingLevel[t][i]);
    drawHeader(w, "Spionage Bericht");
    useColour(w, SlotAlert);
    writeAt(w, 35, 25, "weiter");
}

}  // namespace

void spyOn(World& w) {
    const int s = w.game.currentPlayer;
    if (s < 0 || s >= MaxParticipants) return;
    const bool human = w.game.control[s] == Human;

    int t;
    if (human) {
        do {
            t = selectParticipant(w, "Spionieren", HelpTopic::SpyList);
        } while (t == s);
    } else {
        // A computer only makes the draws; it never gets to read a report.
        t = computerSpyTarget(w, s, participantCount(w.game));
    }
    if (t < 0 || t >= MaxParticipants) return;

    // A computer only makes the draws: it neither spies nor is refused.
    if (!human) return;
    const Order order{OrderKind::Spy, s, t};
    const Refusal refusal = applyOrder(w, order, Mode::Check).refusal;
    if (refusal == Refusal::None) {
        useBackground(w, SlotBackground);
        clearScreen(w);
        applyOrder(w, order, Mode::Execute);
        showSpyReport(w, s, t);
        waitForKey(w);
    } else if (refusal == Refusal::SpiesUsedUp) {
        showMessage(w, "Du darfst dieses Jahr nicht mehr spionieren!");
    }
}

}  // namespace korvalis
