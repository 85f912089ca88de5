#include "actions/Alliances.h"

#include <string>

#include "console/Console.h"
#include "console/Draw.h"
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

void (*allianceNamer)() = nullptr;

// Participants of the game held in g, clamped to the table.
int playersIn(const GameState& g) {
    int64_t n = int64_t{g.humanCount} + g.cpuCount;
    if (n < 0) return 0;
    return n > MaxParticipants ? MaxParticipants : static_cast<int>(n);
}

bool isRow(int p) { return p >= 0 && p < MaxParticipants; }

// Alliances the list can show: a damaged count never reaches past the names.
int listedAlliances() {
    int32_t count = game.allianceCount;
    if (count < 0) return 0;
    return count > MaxAlliances ? MaxAlliances : count;
}

const char* allianceNameOf(int32_t a) { return a >= 0 && a < MaxAlliances ? game.allianceName[a] : ""; }

void drawAllianceList(int count, int cursor) {
    drawHeader("Alli beitreten");
    for (int a = 0; a < count; ++a) {
        useColour(a == cursor ? 9 : 1);
        writeAt(20, 5 + a, "%d - %s (Spieleranzahl %d)", a, game.allianceName[a], game.allianceMembers[a]);
    }
}

// The human's key: Enter or Esc ends the choice, the arrows move the cursor
// within the list, anything else only redraws.
int readListKey(int count, int& cursor) {
    for (;;) {
        drawAllianceList(count, cursor);
        int key = readKey();
        if (key == KeyEnter || key == KeyEscape) return key;
        if (key != 0) continue;
        int scan = readKey();
        if (scan == ScanDown && cursor < count - 1) ++cursor;
        if (scan == ScanUp && cursor > 0) --cursor;
    }
}

// Announcements of a computer's alliance moves. They wait for a key even in a
// computer turn, so the header is drawn as for a plain menu.
void beginPage(const char* header) {
    clearScreen();
    useBackground(0);
    const int32_t mode = session.menuMode;
    session.menuMode = MenuPlain;
    drawHeader(header);
    session.menuMode = mode;
    useColour(9);
}

void endPage() {
    useColour(2);
    writeAt(37, 10, "weiter");
    (void)readKey();
    clearScreen();
}

void announceNewcomer(int p, int32_t from, int32_t to) {
    beginPage("Neuling");
    if (from == NoAlliance) {
        writeAt(10, 5, "Spieler %s", game.playerName[p]);
        writeAt(20, 7, "tritt in die Allianz %s ein!", allianceNameOf(to));
    } else {
        writeAt(10, 5, "Spieler %s wechselt von Allianz %s", game.playerName[p], allianceNameOf(from));
        writeAt(20, 7, "zur Allianz %s!", allianceNameOf(to));
    }
    endPage();
}

void announceFounding(int p, int a) {
    beginPage("Neue Allianz");
    writeAt(10, 5, "Neue Allianz: %s", allianceNameOf(a));
    writeAt(20, 7, "%s", game.playerName[p]);
    endPage();
}

void computerJoin(int p) {
    const int32_t from = game.alliance[p];
    const int to = joinAlliance();
    if (to >= 0) announceNewcomer(p, from, to);
}

// Key 1: a member leaves, anyone else picks from the list.
void keyOne(int p) {
    if (game.alliance[p] != NoAlliance) {
        leaveAlliance(game, p);
        return;
    }
    if (game.allianceCount > 0)
        joinAlliance();
    else
        showMessage("Es gibt noch keine Alli!");
}

// Key 2: a new alliance under a typed name, with p in it.
void keyTwo(int p) {
    const int slot = nextAllianceSlot(game);
    if (slot < 0) {
        showMessage("Es gibt bereits zu viele Allis!");
        return;
    }
    clearMessageArea();
    useColour(9);
    writeAt(20, 10, "Wie soll die neue Alli heisen: ");
    const std::string name = readLine();
    copyText(game.allianceName[slot], name.c_str());  // keeps 29 characters
    foundAlliance(game, p);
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

int joinAlliance() {
    const int p = game.currentPlayer;
    if (!isRow(p)) return NoAlliance;
    const int count = listedAlliances();
    if (count == 0) return NoAlliance;  // nothing to pick from
    const bool human = game.control[p] == Human;

    clearMessageArea();
    int cursor = 0;
    int tries = 0;
    int result = NoAlliance;
    for (;;) {
        int key;
        if (human) {
            key = readListKey(count, cursor);
        } else {
            ++tries;
            cursor = randomBelow(count);
            key = tries >= ComputerJoinTries ? KeyEscape : KeyEnter;
        }
        const bool full = isAllianceFull(game, cursor);
        if (full) showMessage("Alli ist voll!");
        if (key == KeyEscape) break;
        if (!full) {
            result = cursor;
            break;
        }
    }
    setRulerAlliance(game, p, result);
    recomputeCostTable();
    return result;
}

void allianceKey(int key) {
    const int p = game.currentPlayer;
    if (!isRow(p)) return;
    if (key == '1') keyOne(p);
    if (key == '2') keyTwo(p);
}

void computerJoinStep() {
    const int p = game.currentPlayer;
    if (!isRow(p) || game.allianceCount < 1) return;
    bool joined = false;
    if (game.alliance[p] == NoAlliance && randomBelow(20) == 0) {
        computerJoin(p);
        joined = true;
    }
    // Now and then a computer changes sides.
    if (!joined && randomBelow(10000) == 0) computerJoin(p);
}

void computerFoundStep() {
    const int p = game.currentPlayer;
    if (!isRow(p)) return;
    const bool wanted = randomBelow(50) == 0;
    if (!wanted || !computerMayFound(game, p) || !allianceNamer) return;
    allianceNamer();
    const int slot = game.allianceCount;
    if (foundAlliance(game, p)) announceFounding(p, slot);
}

void installAllianceNamer(void (*pickName)()) { allianceNamer = pickName; }

}  // namespace korvalis
