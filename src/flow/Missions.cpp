#include "flow/Missions.h"

#include <cstring>

#include "console/Console.h"
#include "console/Draw.h"
#include "console/TextScreens.h"
#include "flow/GameCycle.h"
#include "flow/Names.h"
#include "flow/Settings.h"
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

void askPlayerName() {
    for (;;) {
        useColour(3);
        clearMessageArea();
        writeAt(10, 5, "Wie ist dein Name: ");
        const std::string name = readLine();
        if (name.size() <= MaxNameLength) {
            copyText(game.playerName[0], name.c_str());
            break;
        }
    }
    copyText(game.missionBaseName, game.playerName[0]);
}

int askCode() {
    drawHeader("Missionen");
    useColour(6);
    writeAt(50, 4, "0 = Esc");
    writeAt(50, 5, "%s = Anfangsmission", missionTable[0].code);
    drawMissionIntro();
    useColour(4);
    writeAt(30, 23, "Code: ");
    return missionForCode(readLine());
}

// One line of the story, centred on `row`, a character at a time.
void typeLine(const std::string& line, int row) {
    int x = 40 - static_cast<int>(line.size()) / 2;
    moveCursor(x < 1 ? 1 : x, row);
    for (char c : line) {
        putChar(static_cast<unsigned char>(c));
        pause(TypewriterPause);
    }
}

void resultHeader() {
    clearScreen();
    drawHeader("Missionen");
}

void showWon(int n, const MissionSpec* m) {
    resultHeader();
    useColour(1);
    writeAt(15, 6, "Gratuliere, Mission %d erfolgreich abgeschlossen!", n);
    if (m) {
        useColour(4);
        writeAt(10, 9, "%s", m->success[0]);
        writeAt(10, 11, "%s", m->success[1]);
        // After the last mission there is no code left to give.
        if (n < MissionCount) {
            useColour(6);
            writeAt(25, 15, "Code für Mission %d: %s"_cp, n + 1, missionTable[n].code);
        }
        useColour(5);
        writeAt(5, 17, "Cheat: %s", session.cheatLine[n - 1]);
    }
    (void)readKey();

    if (n != MissionCount || !m) return;
    resultHeader();
    useColour(1);
    writeAt(15, 6, "Gratuliere, du hast Korvalis durchgepielt!");
    useColour(4);
    writeAt(10, 9, "%s", m->success[0]);
    writeAt(10, 11, "%s", m->success[1]);
    useColour(5);
    writeAt(5, 17, "Cheat: %s", session.cheatLine[MissionCount - 1]);
    (void)readKey();
}

void showLost(int n) {
    resultHeader();
    useColour(2);
    writeAt(10, 10, "Gratuliere, Mission %d voll verhaut!", n);
    (void)readKey();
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

std::string storyLine(const MissionSpec& m, int i) {
    if (i < 0 || i >= missiontable::storyLineCount(m)) return {};
    std::string line = m.story[i];
    if (i == m.namedStoryLine) line += fieldText(game.playerName[0], sizeof game.playerName[0]);
    return line;
}

void setupMission(int number) {
    const MissionSpec* m = missionSpec(number);
    if (!m) return;

    // Missions 1 to 4 keep the name as it was typed; from then on the player
    // carries a title in front of the name given on entering.
    if (m->nameTitle) {
        const std::string base = fieldText(game.missionBaseName, sizeof game.missionBaseName);
        copyText(game.missionNameScratch, base.c_str());
        const std::string name = m->nameTitle + base;
        copyText(game.playerName[0], name.c_str());
    }

    game.missionNumber = m->number;
    game.difficulty = m->difficulty;
    game.cpuCount = m->cpuCount;
    game.humanCount = m->humanCount;
    game.startResources = m->startResources;
    game.year = m->year;
    game.attackLockYear = m->attackLockYear;
    if (m->eventChance != KeepDefault) game.eventChance = m->eventChance;
    if (m->aggressiveness != KeepDefault) game.aggressiveness = m->aggressiveness;

    setupParticipants();

    const int count = missiontable::seatCount(*m);
    for (int p = 0; p < count; ++p) game.alliance[p] = m->seats[p].alliance;
    for (int p = 0; p < count; ++p) {
        const MissionSeat& s = m->seats[p];
        if (s.planet) copyText(game.planetName[p], s.planet);
        if (p > 0 && s.name) copyText(game.playerName[p], s.name);
        if (s.opponentEntry >= 0 && s.opponentEntry < 100) {
            copyText(game.playerName[p], opponentNameTable[s.opponentEntry].name);
            copyText(game.planetName[p], opponentNameTable[s.opponentEntry].planet);
        }
    }
    for (int a = 0; a < MaxMissionAlliances && m->allianceNames[a]; ++a)
        copyText(game.allianceName[a], m->allianceNames[a]);
}

void tellStory() {
    const MissionSpec* m = missionSpec(game.missionNumber);
    if (!m) return;
    clearScreen();
    drawHeader("Missionen");
    useColour(1);
    writeAt(10, 5, "Mission %d: %s", m->number, m->title);

    const int lines = missiontable::storyLineCount(*m);
    for (int p = 0; p < lines; p += 2) {
        writeAt(35, 16, "       ");  // the button of the page before
        useColour(4);
        moveCursor(1, 9);
        clearToLineEnd();
        moveCursor(1, 11);
        clearToLineEnd();
        typeLine(storyLine(*m, p), 9);
        typeLine(storyLine(*m, p + 1), 11);
        useColour(2);
        writeAt(36, 16, p + 2 < lines ? "weiter" : "beginnen");
        (void)readKey();
    }
}

void showMissionResult() {
    const int n = game.missionNumber;
    if (session.missionResult == MissionWon)
        showWon(n, missionSpec(n));
    else if (session.missionResult == MissionLost)
        showLost(n);
}

void playMissions() {
    // A mission save loaded from the main menu goes straight back into its
    // game: no name, no code, no setup, no story.
    bool resuming = game.resumeState != Fresh;
    if (!resuming) {
        game.missionNumber = 0;
        askPlayerName();
    }
    for (;;) {
        if (!resuming) resetDefaults();
        game.resumeState = MissionStart;
        game.gameType = Mission;
        clearScreen();
        session.menuMode = MenuPlain;  // the code screen and the story have headers

        if (!resuming) {
            const int n = askCode();
            if (n == EndOfMissions) return;
            if (n == WrongCode) {
                showMessage("Code Falsch!");
                continue;
            }
            setupMission(n);
            tellStory();
        }

        session.menuMode = MenuNone;
        session.missionResult = MissionLeft;
        runGame();
        showMissionResult();
        resuming = false;
    }
}

}  // namespace korvalis
