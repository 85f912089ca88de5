#include "flow/GameCycle.h"

#include <string>

#include "console/Console.h"
#include "console/Draw.h"
#include "flow/NameCheats.h"
#include "flow/Names.h"
#include "state/Cp850.h"
#include "state/GameState.h"
#include "turn/PlayerTurn.h"
#include "turn/YearEnd.h"

namespace korvalis {

namespace {

constexpr std::size_t MaxNameLength = 19;

bool anyHumanControlled(int n) {
    for (int p = 0; p < n; ++p)
        if (game.control[p] == Human) return true;
    return false;
}

void nameHumans() {
    // The first human names first. Without this a second game of the same run
    // would still point past the last participant of the game before, and the
    // naming would lose its header.
    game.currentPlayer = 0;
    drawHeader("Benennungen");
    for (int p = 0; p < game.humanCount && p < MaxParticipants; ++p) {
        for (;;) {
            useColour(3);
            clearMessageArea();
            moveCursor(10, 5);
            writeText("Spieler-Name  (%d%s", p, "): ");
            std::string name = readLine();
            moveCursor(10, 7);
            clearToLineEnd();
            writeText("Planet-Name (%d%s", p, "):   ");
            std::string planet = readLine();
            if (name.size() > MaxNameLength || planet.size() > MaxNameLength) {
                showMessage("Name oder Planetname zu Lange!(max 20 Zeichen)");
                continue;
            }
            copyText(game.playerName[p], name.c_str());
            copyText(game.planetName[p], planet.c_str());
            break;
        }
        for (int& c : game.planetCount) c = 1;
        applyNameCheats(p);
    }
    nameComputerParticipants();
}

void announceRuler(int winner, int opponents) {
    clearScreen();
    useColour(2);
    moveCursor(15, 5);
    if (game.control[winner] == Human)
        writeText("Gratuliere du, Spieler %s, hast gewonnen!!", game.playerName[winner]);
    else
        writeText("Spieler %s, hat gewonnen!!", game.playerName[winner]);
    useColour(1);
    moveCursor(15, 8);
    writeText("Im Jahre %d", game.year);
    moveCursor(20, 10);
    writeText("Er besiegte %d Gegner", opponents);
    pause(20);
    pause(50);
    (void)readKey();
}

// Asks whether the winning alliance is dissolved; true for "ja".
bool askDissolve(int a) {
    clearScreen();
    useColour(2);
    moveCursor(15, 5);
    writeText("Alli %s Hat gewonnen!", game.allianceName[a]);
    for (;;) {
        moveCursor(15, 10);
        clearToLineEnd();
        useColour(9);
        writeText("Soll die Alli aufgelöst werden(0=nein,1=ja): "_cp);
        pause(20);
        pause(50);
        int64_t answer = readNumber();
        if (answer == 0) return false;
        if (answer == 1) return true;
    }
}

}  // namespace

Victory victoryOf(const GameState& g) {
    int64_t count = int64_t{g.humanCount} + g.cpuCount;
    if (count < 1) return {};
    const int n = count > MaxParticipants ? MaxParticipants : static_cast<int>(count);

    bool oneRuler = true;
    for (int p = 1; p < n && oneRuler; ++p)
        if (g.ruler[p] != g.ruler[0]) oneRuler = false;
    if (oneRuler && g.gameType != Mission) {
        // A ruler outside the table (a damaged record) cannot be named; the
        // planets' first participant stands in for it.
        int32_t winner = g.ruler[0];
        if (winner < 0 || winner >= MaxParticipants) winner = 0;
        return {VictoryKind::Ruler, winner, -1};
    }

    const int32_t a = g.alliance[0];
    if (a == NoAlliance) return {};
    for (int p = 1; p < n; ++p)
        if (g.alliance[p] != a) return {};
    // Outside a mission the winning alliance is announced by name, so an index
    // that names no alliance wins nothing.
    if (g.gameType != Mission && (a < 0 || a >= MaxAlliances)) return {};
    return {VictoryKind::Alliance, -1, a};
}

void dissolveAlliances(GameState& g) {
    for (int32_t& a : g.alliance) a = NoAlliance;
    g.allianceCount = 0;
}

void checkVictory(int& endFlag) {
    const Victory v = victoryOf(game);
    if (v.kind == VictoryKind::None) return;
    if (v.kind == VictoryKind::Ruler) {
        announceRuler(v.winner, participantCount() - 1);
    } else if (game.gameType == Mission) {
        // The missions show the outcome themselves.
        session.missionResult = game.control[0] == Human ? 1 : 0;
    } else if (askDissolve(v.alliance)) {
        dissolveAlliances(game);
        return;
    }
    game.currentPlayer = GameOverPlayer;
    endFlag = 1;
}

namespace {
CycleObserver observer;
}

void setCycleObserver(const CycleObserver& o) { observer = o; }

void runGame() {
    if (participantCount() == 0) return;  // nobody to play: nothing could ever end this game
    if (game.resumeState == Fresh) nameHumans();

    int endFlag = 0;
    do {
        // Counted afresh each year and each turn: a game loaded in a turn may
        // have other participants.
        const int n = participantCount();
        if (observer.beforeYear && observer.beforeYear()) return;
        clearScreen();
        if (game.resumeState != Loaded) {
            // A game nobody wins ends, as by "Ende", when the calendar is full.
            if (game.year == INT32_MAX) {
                game.currentPlayer = GameOverPlayer + 1;
                return;
            }
            ++game.year;
        }
        endFlag = 0;

        const int handOver = FirstYear + game.simulateYears;
        if (game.year < handOver) {
            for (int p = 0; p < n; ++p) game.control[p] = Computer;
        } else if (game.year == handOver) {
            for (int p = 0; p < n; ++p)
                if (game.ruler[p] >= 0 && game.ruler[p] < game.humanCount) game.control[p] = Human;
        }

        // In "Cpu vs Mensch" the computers attack humans only and found no
        // alliances: once nobody is human-controlled nothing can decide the
        // game any more, and it would go on silently until the calendar is
        // full. It ends as by "Ende" instead.
        if (game.gameType == CpuVsHuman && game.year >= handOver && !anyHumanControlled(n) &&
            victoryOf(game).kind == VictoryKind::None) {
            game.currentPlayer = GameOverPlayer + 1;
            return;
        }

        if (game.resumeState != Loaded || game.currentPlayer < 0) game.currentPlayer = 0;

        while (game.currentPlayer < participantCount()) {
            if (game.resumeState == Fresh || game.resumeState == MissionStart) runYearEnd();
            game.resumeState = Fresh;
            playTurn(endFlag);
            if (isParticipant(game.currentPlayer) && game.control[game.currentPlayer] == Human) clearScreen();
            checkVictory(endFlag);
            if (observer.afterTurn) observer.afterTurn();
            ++game.currentPlayer;
        }
        // Every year past this point begins as a new one: whatever a record
        // loaded in the last turn brought along, a state that kept the year
        // from counting on would leave nobody to play it and nothing to end.
        game.resumeState = Fresh;
    } while (endFlag != 1);
}

}  // namespace korvalis
