#include "actions/Alliances.h"

#include <string>

#include "actions/Orders.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "console/Help.h"
#include "console/MenuCommands.h"
#include "state/Changes.h"
#include "state/CostTable.h"
#include "state/GameState.h"
#include "state/Random.h"

namespace korvalis {

namespace {

// Rulers an alliance may hold.
constexpr int32_t MaxMembers = 10;
// Alliances computer participants found; the last slot is left to the humans.
constexpr int32_t ComputerFoundingLimit = 9;
// A computer gives up on full alliances after this many tries, with Esc.
constexpr int ComputerJoinTries = 6;

// Participants of the game held in g, clamped to the table.
int playersIn(const GameState& g) {
    int64_t n = int64_t{g.humanCount} + g.cpuCount;
    if (n < 0) return 0;
    return n > MaxParticipants ? MaxParticipants : static_cast<int>(n);
}

bool isRow(int p) { return p >= 0 && p < MaxParticipants; }

// Alliances the list can show: a damaged count never reaches past the names.
int listedAlliances(World& w) {
    int32_t count = w.game.allianceCount;
    if (count < 0) return 0;
    return count > MaxAlliances ? MaxAlliances : count;
}

const char* allianceNameOf(World& w, int32_t a) { return a >= 0 && a < MaxAlliances ? w.game.allianceName[a] : ""; }

void drawAllianceList(World& w, int count, int cursor) {
    drawHeader(w, "Alli beitreten");
    for (int a = 0; a < count; ++a) {
        useColour(w, a == cursor ? SlotAlliance : SlotBody);
        writeAt(w, 20, 5 + a, "%d - %s (Spieleranzahl %d)", a, w.game.allianceName[a], w.game.allianceMembers[a]);
    }
}

// The human's command: Choose or Back ends the choice, up and down move the
// cursor within the list, anything else only redraws.
MenuCommand readListCommand(World& w, int count, int& cursor) {
    for (;;) {
        drawAllianceList(w, count, cursor);
        const MenuCommand command = menuCommandFor(nextKey(w));
        if (command == MenuCommand::Choose || command == MenuCommand::Back) return command;
        if (command == MenuCommand::Help) showHelp(w, HelpTopic::AllianceList);
        if (command == MenuCommand::Down && cursor < count - 1) ++cursor;
        if (command == MenuCommand::Up && cursor > 0) --cursor;
    }
}

// Announcements of a computer's alliance moves. They wait for a key even in a
// computer turn, so the header is drawn as for a plain menu.
void beginPage(World& w, const char* header) {
    clearScreen(w);
    useBackground(w, SlotBackground);
    const int32_t mode = w.session.menuMode;
    w.session.menuMode = MenuPlain;
    drawHeader(w, header);
    w.session.menuMode = mode;
    useColour(w, SlotAlliance);
}

void endPage(World& w) {
    useColour(w, SlotAlert);
    writeAt(w, 37, 10, "weiter");
    waitForKey(w);
    clearScreen(w);
}

void announceNewcomer(World& w, int p, int32_t from, int32_t to) {
    beginPage(w, "Neuling");
    if (from == NoAlliance) {
        writeAt(w, 10, 5, "Spieler %s", w.game.playerName[p]);
        writeAt(w, 20, 7, "tritt in die Allianz %s ein!", allianceNameOf(w, to));
    } else {
        writeAt(w, 10, 5, "Spieler %s wechselt von Allianz %s", w.game.playerName[p], allianceNameOf(w, from));
        writeAt(w, 20, 7, "zur Allianz %s!", allianceNameOf(w, to));
    }
    endPage(w);
}

void announceFounding(World& w, int p, int a) {
    beginPage(w, "Neue Allianz");
    writeAt(w, 10, 5, "Neue Allianz: %s", allianceNameOf(w, a));
    writeAt(w, 20, 7, "%s", w.game.playerName[p]);
    endPage(w);
}

void computerJoin(World& w, int p) {
    const int32_t from = w.game.alliance[p];
    const int to = joinAlliance(w);
    if (to >= 0) announceNewcomer(w, p, from, to);
}

// Key 1: a member leaves, anyone else picks from the list.
void keyOne(World& w, int p) {
    if (applyOrder(w, Order{OrderKind::LeaveAlliance, p, 0}, Mode::Execute).allowed()) return;
    if (w.game.allianceCount > 0)
        joinAlliance(w);
    else
        showMessage(w, "Es gibt noch keine Alli!");
}

// Key 2: a new alliance under a typed name, with p in it.
void keyTwo(World& w, int p) {
    const Order found{OrderKind::FoundAlliance, p, 0};
    if (!applyOrder(w, found, Mode::Check).allowed()) {
        showMessage(w, "Es gibt bereits zu viele Allis!");
        return;
    }
    const int slot = nextAllianceSlot(w.game);
    clearMessageArea(w);
    useColour(w, SlotAlliance);
    writeAt(w, 20, 10, "Wie soll die neue Alli heisen: ");
    const std::string name = readLine(w);
    copyText(w.game.allianceName[slot], name.c_str());  // keeps 29 characters
    applyOrder(w, found, Mode::Execute);
}

}  // namespace

bool isAllianceFull(const GameState& g, int a) {
    if (a < 0 || a >= MaxAlliances) return true;
    return g.allianceMembers[a] >= MaxMembers;
}

int nextAllianceSlot(const GameState& g) {
    return g.allianceCount >= 0 && g.allianceCount < MaxAlliances ? g.allianceCount : -1;
}

bool computerMayFound(const GameState& g, int p) {
    return isRow(p) && g.alliance[p] == NoAlliance && g.allianceCount >= 0 && g.allianceCount < ComputerFoundingLimit;
}

void setRulerAlliance(GameState& g, int p, int a) {
    if (!isRow(p)) return;
    const int32_t ruler = g.ruler[p];
    const int n = playersIn(g);
    for (int q = 0; q < n; ++q)
        if (g.ruler[q] == ruler) g.alliance[q] = a;
}

void leaveAlliance(GameState& g, int p) {
    if (isRow(p)) g.alliance[p] = NoAlliance;
}

bool foundAlliance(GameState& g, int p) {
    const int slot = nextAllianceSlot(g);
    if (slot < 0 || !isRow(p)) return false;
    g.alliance[p] = slot;
    g.allianceCount = slot + 1;
    return true;
}

int joinAlliance(World& w) {
    const int p = w.game.currentPlayer;
    if (!isRow(p)) return NoAlliance;
    const int count = listedAlliances(w);
    if (count == 0) return NoAlliance;  // nothing to pick from
    const bool human = w.game.control[p] == Human;

    clearMessageArea(w);
    int cursor = 0;
    int tries = 0;
    int result = NoAlliance;
    for (;;) {
        MenuCommand command;
        if (human) {
            command = readListCommand(w, count, cursor);
        } else {
            ++tries;
            cursor = randomBelow(w.random, count);
            command = tries >= ComputerJoinTries ? MenuCommand::Back : MenuCommand::Choose;
        }
        const bool full =
            applyOrder(w, Order{OrderKind::JoinAlliance, p, cursor}, Mode::Check).refusal == Refusal::AllianceFull;
        if (full) showMessage(w, "Alli ist voll!");
        if (command == MenuCommand::Back) break;
        if (!full) {
            result = cursor;
            break;
        }
    }
    // Left with Esc, every planet of the ruler leaves its alliance.
    applyOrder(w, Order{OrderKind::JoinAlliance, p, result}, Mode::Execute);
    recomputeCostTable(w);
    return result;
}

void allianceKey(World& w, int key) {
    const int p = w.game.currentPlayer;
    if (!isRow(p)) return;
    if (key == '1') keyOne(w, p);
    if (key == '2') keyTwo(w, p);
}

void computerJoinStep(World& w) {
    const int p = w.game.currentPlayer;
    if (!isRow(p) || w.game.allianceCount < 1) return;
    bool joined = false;
    if (w.game.alliance[p] == NoAlliance && randomBelow(w.random, 20) == 0) {
        computerJoin(w, p);
        joined = true;
    }
    // Now and then a computer changes sides.
    if (!joined && randomBelow(w.random, 10000) == 0) computerJoin(w, p);
}

void computerFoundStep(World& w) {
    const int p = w.game.currentPlayer;
    if (!isRow(p)) return;
    const bool wanted = randomBelow(w.random, 50) == 0;
    if (!wanted || !computerMayFound(w.game, p) || !w.hooks.pickAllianceName) return;
    w.hooks.pickAllianceName(w);
    const int slot = w.game.allianceCount;
    if (applyOrder(w, Order{OrderKind::FoundAlliance, p, 0}, Mode::Execute).allowed()) announceFounding(w, p, slot);
}

void installAllianceNamer(World& w, void (*pickName)(World&)) { w.hooks.pickAllianceName = pickName; }

}  // namespace korvalis
