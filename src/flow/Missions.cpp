#include "flow/Missions.h"

#include <cstring>

#include "console/Console.h"
#include "console/Draw.h"
#include "console/TextScreens.h"
#include "flow/GameCycle.h"
#include "flow/Names.h"
#include "flow/Settings.h"
#include "state/Catalog.h"
#include "state/Changes.h"
#include "state/Cp850.h"
#include "state/GameState.h"

namespace korvalis {

namespace {

// What the game cycle leaves in missionResult.
constexpr int32_t MissionLost = 0;
constexpr int32_t MissionWon = 1;
constexpr int32_t MissionLeft = 2;

constexpr std::size_t MaxNameLength = 19;
// The code prompt takes no more than this; anything longer is no code.
constexpr std::size_t MaxCodeLine = 7;
constexpr int TypewriterPause = 20;

// A name field as text, even when a damaged save left it without its end.
std::string fieldText(const char* field, std::size_t size) {
    const void* end = std::memchr(field, 0, size);
    return std::string(field, end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : size);
}

void askPlayerName(World& w) {
    for (;;) {
        useColour(w, SlotHeading);
        clearMessageArea(w);
        writeAt(w, 10, 5, "Wie ist dein Name: ");
        const std::string name = readLine(w);
        if (name.size() <= MaxNameLength) {
            copyText(w.game.playerName[0], name.c_str());
            break;
        }
    }
    copyText(w.game.missionBaseName, w.game.playerName[0]);
}

int askCode(World& w) {
    drawHeader(w, "Missionen");
    useColour(w, SlotHint);
    writeAt(w, 50, 4, "0 = Esc");
    writeAt(w, 50, 5, "%s = Anfangsmission", missionTable[0].code);
    drawMissionIntro(w);
    useColour(w, SlotDetail);
    writeAt(w, 30, 23, "Code: ");
    return missionForCode(readLine(w));
}

// One line of the story, centred on `row`, a character at a time. A key
// typed meanwhile sets `hurry`: the rest of the page is put down at once.
void typeLine(World& w, const std::string& line, int row, bool& hurry) {
    int x = 40 - static_cast<int>(line.size()) / 2;
    moveCursor(w, x < 1 ? 1 : x, row);
    for (char c : line) {
        putChar(w, static_cast<unsigned char>(c));
        if (hurry) continue;
        pause(w, TypewriterPause);
        hurry = typedAhead(w);
    }
}

void resultHeader(World& w) {
    clearScreen(w);
    drawHeader(w, "Missionen");
}

void showWon(World& w, int n, const MissionSpec* m) {
    resultHeader(w);
    useColour(w, SlotBody);
    writeAt(w, 15, 6, "Gratuliere, Mission %d erfolgreich abgeschlossen!", n);
    if (m) {
        useColour(w, SlotDetail);
        writeAt(w, 10, 9, "%s", text(w, m->success[0]));
        writeAt(w, 10, 11, "%s", text(w, m->success[1]));
        // After the last mission there is no code left to give.
        if (n < MissionCount) {
            useColour(w, SlotHint);
            writeAt(w, 25, 15, "Code für Mission %d: %s"_cp, n + 1, missionTable[n].code);
        }
        useColour(w, SlotReport);
        writeAt(w, 5, 17, "Cheat: %s", text(w, w.session.cheatLine[n - 1]));
    }
    waitForKey(w);

    if (n != MissionCount || !m) return;
    resultHeader(w);
    useColour(w, SlotBody);
    writeAt(w, 15, 6, "Gratuliere, du hast Korvalis durchgepielt!");
    useColour(w, SlotDetail);
    writeAt(w, 10, 9, "%s", text(w, m->success[0]));
    writeAt(w, 10, 11, "%s", text(w, m->success[1]));
    useColour(w, SlotReport);
    writeAt(w, 5, 17, "Cheat: %s", text(w, w.session.cheatLine[MissionCount - 1]));
    waitForKey(w);
}

void showLost(World& w, int n) {
    resultHeader(w);
    useColour(w, SlotAlert);
    writeAt(w, 10, 10, "Gratuliere, Mission %d voll verhaut!", n);
    waitForKey(w);
}

}  // namespace

int missionForCode(const std::string& line) {
    if (line.size() > MaxCodeLine) return WrongCode;
    if (missiontable::sameIgnoringCase(line.c_str(), "0")) return EndOfMissions;
    for (const MissionSpec& m : missionTable)
        if (missiontable::sameIgnoringCase(line.c_str(), m.code)) return m.number;
    return WrongCode;
}

const MissionSpec* missionSpec(int number) {
    if (number < 1 || number > MissionCount) return nullptr;
    return &missionTable[number - 1];
}

std::string storyLine(World& w, const MissionSpec& m, int i) {
    if (i < 0 || i >= missiontable::storyLineCount(m)) return {};
    std::string line = text(w, m.story[i]);
    if (i == m.namedStoryLine) line += fieldText(w.game.playerName[0], sizeof w.game.playerName[0]);
    return line;
}

void setupMission(World& w, int number) {
    const MissionSpec* m = missionSpec(number);
    if (!m) return;

    // Missions 1 to 4 keep the name as it was typed; from then on the player
    // carries a title in front of the name given on entering.
    if (m->nameTitle) {
        const std::string base = fieldText(w.game.missionBaseName, sizeof w.game.missionBaseName);
        copyText(w.game.missionNameScratch, base.c_str());
        const std::string name = m->nameTitle + base;
        copyText(w.game.playerName[0], name.c_str());
    }

    w.game.missionNumber = m->number;
    w.game.difficulty = m->difficulty;
    w.game.cpuCount = m->cpuCount;
    w.game.humanCount = m->humanCount;
    w.game.startResources = m->startResources;
    w.game.year = m->year;
    w.game.attackLockYear = m->attackLockYear;
    if (m->eventChance != KeepDefault) w.game.eventChance = m->eventChance;
    if (m->aggressiveness != KeepDefault) w.game.aggressiveness = m->aggressiveness;

    setupParticipants(w);

    const int count = missiontable::seatCount(*m);
    for (int p = 0; p < count; ++p) w.game.alliance[p] = m->seats[p].alliance;
    alliancesChanged(w);
    for (int p = 0; p < count; ++p) {
        const MissionSeat& s = m->seats[p];
        if (s.planet) copyText(w.game.planetName[p], s.planet);
        if (p > 0 && s.name) copyText(w.game.playerName[p], s.name);
        if (s.opponentEntry >= 0 && s.opponentEntry < 100) {
            copyText(w.game.playerName[p], opponentNameTable[s.opponentEntry].name);
            copyText(w.game.planetName[p], opponentNameTable[s.opponentEntry].planet);
        }
    }
    for (int a = 0; a < MaxMissionAlliances && m->allianceNames[a]; ++a)
        copyText(w.game.allianceName[a], m->allianceNames[a]);
}

const char* missionGoalLine(World& w, int i) {
    if (w.game.gameType != Mission || i < 0) return nullptr;
    const MissionSpec* m = missionSpec(w.game.missionNumber);
    if (!m) return nullptr;
    const MissionGoal& goal = missionGoals[static_cast<std::size_t>(m->number - 1)];
    if (i >= goal.lines) return nullptr;
    return text(w, m->story[goal.firstLine + i]);
}

void tellStory(World& w) {
    const MissionSpec* m = missionSpec(w.game.missionNumber);
    if (!m) return;
    clearScreen(w);
    drawHeader(w, "Missionen");
    useColour(w, SlotBody);
    writeAt(w, 10, 5, "Mission %d: %s", m->number, text(w, m->title));

    const int lines = missiontable::storyLineCount(*m);
    for (int p = 0; p < lines; p += 2) {
        writeAt(w, 35, 16, "       ");  // the button of the page before
        useColour(w, SlotDetail);
        moveCursor(w, 1, 9);
        clearToLineEnd(w);
        moveCursor(w, 1, 11);
        clearToLineEnd(w);
        bool hurry = false;
        typeLine(w, storyLine(w, *m, p), 9, hurry);
        typeLine(w, storyLine(w, *m, p + 1), 11, hurry);
        useColour(w, SlotAlert);
        writeAt(w, 36, 16, p + 2 < lines ? "weiter" : "beginnen");
        waitForKey(w);
    }
}

void showMissionResult(World& w) {
    const int n = w.game.missionNumber;
    if (w.session.missionResult == MissionWon)
        showWon(w, n, missionSpec(n));
    else if (w.session.missionResult == MissionLost)
        showLost(w, n);
}

void playMissions(World& w) {
    // A mission save loaded from the main menu goes straight back into its
    // game: no name, no code, no setup, no story.
    bool resuming = w.game.resumeState != Fresh;
    if (!resuming) {
        w.game.missionNumber = 0;
        askPlayerName(w);
    }
    for (;;) {
        if (!resuming) resetDefaults(w);
        // A mission resumed from a safety point goes on in the very turn the
        // point was taken in; a mission save starts its year anew.
        w.game.resumeState = resuming && w.session.resumePhase != ResumeNone ? Loaded : MissionStart;
        w.game.gameType = Mission;
        clearScreen(w);
        w.session.menuMode = MenuPlain;  // the code screen and the story have headers

        if (!resuming) {
            const int n = askCode(w);
            if (n == EndOfMissions) return;
            if (n == WrongCode) {
                showMessage(w, "Code Falsch!");
                continue;
            }
            setupMission(w, n);
            tellStory(w);
        }

        w.session.menuMode = MenuNone;
        w.session.missionResult = MissionLeft;
        runGame(w);
        showMissionResult(w);
        resuming = false;
    }
}

}  // namespace korvalis
