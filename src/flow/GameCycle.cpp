#include "flow/GameCycle.h"

#include <string>

#include "actions/ChronicleView.h"
#include "actions/NewsRules.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "flow/NameCheats.h"
#include "flow/Names.h"
#include "state/Changes.h"
#include "state/Cp850.h"
#include "state/GameState.h"
#include "turn/PlayerTurn.h"
#include "turn/YearEnd.h"

namespace korvalis {

namespace {

constexpr std::size_t MaxNameLength = 19;

bool anyHumanControlled(World& w, int n) {
    for (int p = 0; p < n; ++p)
        if (w.game.control[p] == Human) return true;
    return false;
}

void nameHumans(World& w) {
    // The first human names first. Without this a second game of the same run
    // would still point past the last participant of the game before, and the
    // naming would lose its header.
    w.game.currentPlayer = 0;
    drawHeader(w, "Benennungen");
    for (int p = 0; p < w.game.humanCount && p < MaxParticipants; ++p) {
        for (;;) {
            useColour(w, SlotHeading);
            clearMessageArea(w);
            moveCursor(w, 10, 5);
            writeText(w, "Spieler-Name  (%d%s", p, "): ");
            std::string name = readLine(w);
            moveCursor(w, 10, 7);
            clearToLineEnd(w);
            writeText(w, "Planet-Name (%d%s", p, "):   ");
            std::string planet = readLine(w);
            if (name.size() > MaxNameLength || planet.size() > MaxNameLength) {
                showMessage(w, "Name oder Planetname zu Lange!(max 20 Zeichen)");
                continue;
            }
            copyText(w.game.playerName[p], name.c_str());
            copyText(w.game.planetName[p], planet.c_str());
            break;
        }
        for (int& c : w.game.planetCount) c = 1;
        applyNameCheats(w, p);
    }
    nameComputerParticipants(w);
}

void drawRuler(World& w, int winner, int opponents) {
    clearScreen(w);
    useColour(w, SlotAlert);
    moveCursor(w, 15, 5);
    if (w.game.control[winner] == Human)
        writeText(w, "Gratuliere du, Spieler %s, hast gewonnen!!", w.game.playerName[winner]);
    else
        writeText(w, "Spieler %s, hat gewonnen!!", w.game.playerName[winner]);
    useColour(w, SlotBody);
    moveCursor(w, 15, 8);
    writeText(w, "Im Jahre %d", w.game.year);
    moveCursor(w, 20, 10);
    writeText(w, "Er besiegte %d Gegner", opponents);
}

// The winner's page; c shows the chronicle up to this very turn and comes
// back to the page, any other key goes on.
void announceRuler(World& w, int winner, int opponents) {
    drawRuler(w, winner, opponents);
    noticePause(w, 20);
    while (nextKey(w).isCharacter('c')) {
        w.log.chronicle.note(w.game);
        showChronicle(w, winner);
        drawRuler(w, winner, opponents);
    }
}

// Asks whether the winning alliance is dissolved; true for "ja".
bool askDissolve(World& w, int a) {
    clearScreen(w);
    useColour(w, SlotAlert);
    moveCursor(w, 15, 5);
    writeText(w, "Alli %s Hat gewonnen!", w.game.allianceName[a]);
    for (;;) {
        moveCursor(w, 15, 10);
        clearToLineEnd(w);
        useColour(w, SlotAlliance);
        writeText(w, "Soll die Alli aufgelöst werden(0=nein,1=ja): "_cp);
        noticePause(w, 20);
        int64_t answer = readNumber(w);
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

void checkVictory(World& w, int& endFlag) {
    const Victory v = victoryOf(w.game);
    if (v.kind == VictoryKind::None) return;
    noteVictory(w, v.winner, v.alliance);
    if (v.kind == VictoryKind::Ruler) {
        announceRuler(w, v.winner, participantCount(w.game) - 1);
    } else if (w.game.gameType == Mission) {
        // The missions show the outcome themselves.
        w.session.missionResult = w.game.control[0] == Human ? 1 : 0;
    } else if (askDissolve(w, v.alliance)) {
        noteAllianceDissolved(w, w.game.currentPlayer, v.alliance);
        dissolveAlliances(w.game);
        alliancesChanged(w);
        return;
    }
    w.game.currentPlayer = GameOverPlayer;
    endFlag = 1;
    if (w.hooks.gameMoment) w.hooks.gameMoment(w, GameMoment::GameWon);
}

namespace {}

void setCycleObserver(World& w, const CycleObserver& o) {
    w.hooks.beforeYear = o.beforeYear;
    w.hooks.afterTurn = o.afterTurn;
}

void runGame(World& w) {
    if (participantCount(w.game) == 0) return;  // nobody to play: nothing could ever end this game
    // Whoever set this record up (a new game, a load, a mission) may have
    // written it wholesale: nothing kept from before is trusted.
    recordChanged(w);
    // A new game or a mission begins with no news and no chronicle; a loaded
    // or handed-over game brought its own along.
    if (w.game.resumeState == Fresh || w.game.resumeState == MissionStart) w.log.clear();
    if (w.game.resumeState == Fresh) nameHumans(w);

    int endFlag = 0;
    do {
        // Counted afresh each year and each turn: a game loaded in a turn may
        // have other participants.
        const int n = participantCount(w.game);
        if (w.hooks.beforeYear && w.hooks.beforeYear(w)) return;
        clearScreen(w);
        const bool resumed = w.game.resumeState == Loaded || w.game.resumeState == HandedOver;
        if (!resumed) {
            // A game nobody wins ends, as by "Ende", when the calendar is full.
            if (w.game.year == INT32_MAX) {
                w.game.currentPlayer = GameOverPlayer + 1;
                return;
            }
            ++w.game.year;
        }
        endFlag = 0;

        const int handOver = FirstYear + w.game.simulateYears;
        if (w.game.year < handOver) {
            for (int p = 0; p < n; ++p) w.game.control[p] = Computer;
        } else if (w.game.year == handOver) {
            for (int p = 0; p < n; ++p)
                if (w.game.ruler[p] >= 0 && w.game.ruler[p] < w.game.humanCount) w.game.control[p] = Human;
        }

        // In "Cpu vs Mensch" the computers attack humans only and found no
        // alliances: once nobody is human-controlled nothing can decide the
        // game any more, and it would go on silently until the calendar is
        // full. It ends as by "Ende" instead.
        if (w.game.gameType == CpuVsHuman && w.game.year >= handOver && !anyHumanControlled(w, n) &&
            victoryOf(w.game).kind == VictoryKind::None) {
            w.game.currentPlayer = GameOverPlayer + 1;
            return;
        }

        if (!resumed || w.game.currentPlayer < 0) w.game.currentPlayer = 0;

        while (w.game.currentPlayer < participantCount(w.game)) {
            const bool humanTurn =
                isParticipant(w.game, w.game.currentPlayer) && w.game.control[w.game.currentPlayer] == Human;
            // A turn resumed from a safety point goes on where the point was
            // taken: its moments have passed already.
            const bool fromPoint = w.session.resumePhase != ResumeNone;
            if (w.hooks.gameMoment && humanTurn && !fromPoint) w.hooks.gameMoment(w, GameMoment::HumanTurnComes);
            if (w.game.resumeState == Fresh || w.game.resumeState == MissionStart || w.game.resumeState == HandedOver)
                runYearEnd(w);
            w.game.resumeState = Fresh;
            if (w.hooks.gameMoment && humanTurn && !fromPoint) w.hooks.gameMoment(w, GameMoment::HumanTurnStarts);
            if (w.session.resumePhase == ResumeTurn) w.session.resumePhase = ResumeNone;
            playTurn(w, endFlag);
            // What the human was told is seen now, before its turn is kept.
            if (humanTurn) w.log.news.markSeen(newsReader(w.game, w.game.currentPlayer));
            if (w.hooks.gameMoment && humanTurn) w.hooks.gameMoment(w, GameMoment::HumanTurnEnds);
            if (isParticipant(w.game, w.game.currentPlayer) && w.game.control[w.game.currentPlayer] == Human)
                clearScreen(w);
            checkVictory(w, endFlag);
            if (w.hooks.afterTurn) w.hooks.afterTurn(w);
            ++w.game.currentPlayer;
        }
        // The year is over (or the game): its row of the chronicle.
        w.log.chronicle.note(w.game);
        // Every year past this point begins as a new one: whatever a record
        // loaded in the last turn brought along, a state that kept the year
        // from counting on would leave nobody to play it and nothing to end.
        w.game.resumeState = Fresh;
    } while (endFlag != 1);
}

}  // namespace korvalis
