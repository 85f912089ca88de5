#include "flow/MainMenu.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "actions/Alliances.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "console/Help.h"
#include "console/SelectionMenu.h"
#include "console/TextScreens.h"
#include "flow/CheatPages.h"
#include "flow/GameCycle.h"
#include "flow/Missions.h"
#include "flow/Names.h"
#include "flow/SavePaths.h"
#include "flow/Settings.h"
#include "state/Cp850.h"
#include "state/GameState.h"
#include "state/Random.h"
#include "state/SaveGame.h"

namespace korvalis {

namespace {

constexpr const char* defaultSaveNames[4] = {"KV1.dat", "KV2.dat", "KV1m.dat", "KV2m.dat"};

// Each save file lies in the working directory. A directory too long for the
// 79 characters of a path keeps the bare file name instead: that still names
// the same file, where a path cut short would name a different one.
void setDefaultSavePaths(World& w) {
    char dir[PATH_MAX];
    bool haveDir = getcwd(dir, sizeof dir) != nullptr;
    for (int i = 0; i < 4; ++i) {
        char* path = w.session.savePath[i];
        const std::size_t room = sizeof w.session.savePath[i] - 1;
        const std::size_t nameLength = std::strlen(defaultSaveNames[i]);
        if (haveDir && std::strlen(dir) + 1 + nameLength <= room) {
            std::strcpy(path, dir);
            std::strcat(path, "/");
            std::strcat(path, defaultSaveNames[i]);
        } else {
            copyText(w.session.savePath[i], defaultSaveNames[i]);
        }
    }
}

// "Was laden": 0 the free game's slot, 1 the missions'. Asked again at the
// same place until the answer is one of them.
int askSlot(World& w) {
    clearMessageArea(w);
    useColour(w, SlotHeading);
    for (;;) {
        moveCursor(w, 10, 10);
        clearToLineEnd(w);
        writeText(w, "Was laden (0=Spiel,1=Mission): ");
        const int64_t answer = readNumber(w);
        if (answer == FreeGameSlot || answer == MissionSlot) return static_cast<int>(answer);
    }
}

enum MainChoice { Leave = 0, NewGame = 1, LoadGame = 2, Missions = 3, SavePaths = 4, End = 5, Redraw = 6 };

}  // namespace

uint32_t startupSeed() {
    uint32_t seed = 0;
    if (parseSeed(std::getenv("KORVALIS_SEED"), seed)) return seed;
    return static_cast<uint32_t>(std::time(nullptr));
}

void playLoadedGame(World& w) {
    w.game.resumeState = Loaded;
    if (w.game.gameType == Mission)
        playMissions(w);
    else
        runGame(w);
}

void loadFromMainMenu(World& w) {
    if (!loadGame(w, askSlot(w))) {
        showMessage(w, "laden fehlgeschlagen");
        return;
    }
    playLoadedGame(w);
}

void installGameHooks(World& w) {
    GameKeyHooks keyHooks;
    keyHooks.showCheatPages = &showCheatPages;
    keyHooks.allianceKey = &allianceKey;
    keyHooks.missionGoalLine = &missionGoalLine;
    installGameKeyHooks(w, keyHooks);
    installAllianceNamer(w, &pickAllianceName);
}

void startProgramWorld(World& w) {
    w.game.frameStyle = FrameLines;
    seedRandom(w.random, w.seedGiven ? w.seed : startupSeed());
    resetDefaults(w);
    useBackground(w, SlotBackground);
    w.game.resumeState = Fresh;
    clearScreen(w);
}

void mainMenu(World& w) {
    installGameHooks(w);

    setDefaultSavePaths(w);
    settleSlots(w);
    startProgramWorld(w);
    // A program may begin with a game of its own choosing (a safety point),
    // which then stands in for the title banner.
    if (!(w.hooks.atStart && w.hooks.atStart(w))) showTitleBanner(w);

    int previous = NewGame;
    for (;;) {
        // Every showing starts from the defaults, so no setting of a finished
        // game carries over into the next.
        resetDefaults(w);
        useBackground(w, SlotBackground);
        clearScreen(w);
        drawAboutText(w);

        setMenuText(w, 0, "Menü"_cp);
        setMenuText(w, 1, "Neues spiel");
        setMenuText(w, 2, "spiel laden");
        setMenuText(w, 3, "Missionen");
        setMenuText(w, 4, "Speichern / Laden");
        setMenuText(w, 5, "Ende");
        w.session.menuMode = MenuPlain;
        int choice;
        {
            const HelpTopicScope help(w, HelpTopic::MainMenu);
            choice = runSelectionMenu(w, 5, previous);
        }
        w.session.menuMode = MenuNone;

        if (choice == Leave || choice == End) break;
        if (choice == Redraw) continue;
        previous = choice;
        switch (choice) {
            case NewGame: newGameSettings(w); break;
            case Missions: playMissions(w); break;
            case LoadGame: loadFromMainMenu(w); break;
            case SavePaths: savePathScreen(w); break;
            default: break;
        }
    }
    showExitScreen(w);
}

}  // namespace korvalis
