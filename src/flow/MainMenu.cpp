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
void setDefaultSavePaths() {
    char dir[PATH_MAX];
    bool haveDir = getcwd(dir, sizeof dir) != nullptr;
    for (int i = 0; i < 4; ++i) {
        char* path = session.savePath[i];
        const std::size_t room = sizeof session.savePath[i] - 1;
        const std::size_t nameLength = std::strlen(defaultSaveNames[i]);
        if (haveDir && std::strlen(dir) + 1 + nameLength <= room) {
            std::strcpy(path, dir);
            std::strcat(path, "/");
            std::strcat(path, defaultSaveNames[i]);
        } else {
            copyText(session.savePath[i], defaultSaveNames[i]);
        }
    }
}

// "Was laden": 0 the free game's slot, 1 the missions'. Asked again at the
// same place until the answer is one of them.
int askSlot() {
    clearMessageArea();
    useColour(3);
    for (;;) {
        moveCursor(10, 10);
        clearToLineEnd();
        writeText("Was laden (0=Spiel,1=Mission): ");
        const int64_t answer = readNumber();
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

void loadFromMainMenu() {
    if (!loadGame(askSlot())) {
        showMessage("laden fehlgeschlagen");
        return;
    }
    game.resumeState = Loaded;
    if (game.gameType == Mission)
        playMissions();
    else
        runGame();
}

void installGameHooks() {
    GameKeyHooks keyHooks;
    keyHooks.showCheatPages = &showCheatPages;
    keyHooks.allianceKey = &allianceKey;
    installGameKeyHooks(keyHooks);
    installAllianceNamer(&pickAllianceName);
}

void mainMenu() {
    installGameHooks();

    setDefaultSavePaths();
    settleSlots();
    game.frameStyle = FrameLines;
    seedRandom(startupSeed());
    resetDefaults();
    useBackground(0);
    game.resumeState = Fresh;
    clearScreen();
    showTitleBanner();

    int previous = NewGame;
    for (;;) {
        // Every showing starts from the defaults, so no setting of a finished
        // game carries over into the next.
        resetDefaults();
        useBackground(0);
        clearScreen();
        drawAboutText();

        setMenuText(0, "Menü"_cp);
        setMenuText(1, "Neues spiel");
        setMenuText(2, "spiel laden");
        setMenuText(3, "Missionen");
        setMenuText(4, "Speichern / Laden");
        setMenuText(5, "Ende");
        session.menuMode = MenuPlain;
        int choice = runSelectionMenu(5, previous);
        session.menuMode = MenuNone;

        if (choice == Leave || choice == End) break;
        if (choice == Redraw) continue;
        previous = choice;
        switch (choice) {
            case NewGame:
                newGameSettings();
                break;
            case Missions:
                playMissions();
                break;
            case LoadGame:
                loadFromMainMenu();
                break;
            case SavePaths:
                savePathScreen();
                break;
            default:
                break;
        }
    }
    showExitScreen();
}

}  // namespace korvalis
