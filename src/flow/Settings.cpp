#include "flow/Settings.h"

#include <cstdint>
#include <cstdio>

#include "console/Console.h"
#include "console/Draw.h"
#include "console/SelectionMenu.h"
#include "flow/GameCycle.h"
#include "state/Cp850.h"
#include "state/GameState.h"

namespace korvalis {

namespace {

constexpr int ItemCount = 12;
constexpr int StartItem = 11;
constexpr int BackItem = 12;

// The ten settings in menu order: help line, prompt, range and field.
// Entries 1 and 2 bound each other so that the two counts never pass 100.
struct Setting {
    const char* help;
    int32_t* field;
    int32_t lowest;
    int32_t highest;
};

Setting settingOf(int entry) {
    switch (entry) {
        case 1: return {"Wie viele Spieler(Menschen) nehmen teil", &game.humanCount, 0, 100 - game.cpuCount};
        case 2: return {"Wie viel Computer gesteuerte Spieler machen mit", &game.cpuCount, 0, 100 - game.humanCount};
        case 3: return {"Wie schwer (1=normal) , jede weiter bringt dem CPU cheats", &game.difficulty, 1, 100};
        case 4: return {"Wie viele (Stein,Holz,Metall) soll man zu beginn haben", &game.startResources, 50, 99999};
        case 5: return {"zu welcher Wahrscheinlichkeit sollen Ereignisse geschehen", &game.eventChance, 0, 100};
        case 6: return {"Wie soll der Bündniss-Typ aussehen"_cp, &game.gameType, 0, 2};
        case 7: return {"wahrscheinlichkeit das Gegner Jährlich angreifen"_cp, &game.aggressiveness, 1, 100};
        case 8: return {"nach x jahren einsteigen, vorher simuliert der Computer", &game.simulateYears, 0, 10000};
        case 9: return {"Was für ein rahmen soll sein"_cp, &game.frameStyle, 0, 2};
        default: return {"Wie lange die Angriffsperre gilt", &game.attackLockYear, 0, 4000};
    }
}

void setItem(int index, const char* format, int value) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    setMenuText(index, text);
}

void buildMenu() {
    setMenuText(0, "Voreinstellungen ");
    setItem(1, "Spieler Anzahl %d", game.humanCount);
    setItem(2, "Cpu Anzahl     %d", game.cpuCount);
    setItem(3, "Schwierigkeit  %d", game.difficulty);
    // Five-digit values give up one blank, so the number ends in the same
    // column as a four-digit one and the item keeps within its 19 characters.
    setItem(4, game.startResources < 10000 ? "Rohstoffe      %d" : "Rohstoffe     %d", game.startResources);
    setItem(5, "Ereignisse     %d%%", game.eventChance);
    switch (game.gameType) {
        case Normal: setMenuText(6, "Spiel-typ normal"); break;
        case CpuVsHuman: setMenuText(6, "Cpu vs Mensch"); break;
        case Alliances: setMenuText(6, "Allianzen"); break;
        default: setItem(6, "Spiel-typ %d", game.gameType); break;
    }
    setItem(7, "agresiv zu     %d%%", game.aggressiveness);
    setItem(8, game.simulateYears < 10000 ? "a. simulieren  %d" : "a. simulieren %d", game.simulateYears);
    setItem(9, "rahmenstiel    %d", game.frameStyle);
    setItem(10, "Angriffsperre %d", game.attackLockYear);
    setMenuText(StartItem, "start");
    setMenuText(BackItem, "zurück"_cp);

    for (int entry = 1; entry <= 10; ++entry) copyText(session.menuHelpText[entry - 1], settingOf(entry).help);
    session.menuHelpText[StartItem - 1][0] = 0;
    session.menuHelpText[BackItem - 1][0] = 0;
}

void writePrompt(int entry) {
    switch (entry) {
        case 1: writeText("Spieleranzahl(0-%d): ", 100 - game.cpuCount); break;
        case 2: writeText("Gegneranzahl(0-%d): ", 100 - game.humanCount); break;
        case 3: writeText("%s", "Schwierigkeit(1-100): "); break;
        case 4: writeText("%s", "Rohstoffe(50-99999): "); break;
        case 5: writeText("%s", "Ereignisse(0%-100%): "); break;
        case 6: writeText("%s", "Typ(0=normal,1=CPU verbündet,2=Allianzen): "_cp); break;
        case 7: writeText("%s", "Wie agresiv sollen die Computer sein(1%-100%): "); break;
        case 8: writeText("%s", "Nach wie vielen Jahren einsteigen(0-10000): "); break;
        case 9: writeText("%s", "Rahmenstiel(0=ohne,1=rahmen,2=linie): "); break;
        default: writeText("%s", "Angriffsperre(ab 2200): "); break;
    }
}

// Asks at (5, 16) until the answer lies in the entry's range; an answer that
// is no number at all is asked again like one out of range.
void askSetting(int entry) {
    Setting setting = settingOf(entry);
    for (;;) {
        moveCursor(5, 16);
        clearToLineEnd();
        writePrompt(entry);
        int64_t v = readNumber();
        if (v >= setting.lowest && v <= setting.highest) {
            *setting.field = static_cast<int32_t>(v);
            return;
        }
    }
}

}  // namespace

void setupParticipants() {
    // From here on the percentage is a divisor: 100 / percentage.
    game.aggressiveness = 100 / (game.aggressiveness < 1 ? 1 : game.aggressiveness);
    const int count = participantCount();
    for (int p = 0; p < count; ++p) {
        game.control[p] = p < game.humanCount ? Human : Computer;
        for (int r = Population; r <= Metal; ++r) game.resources[p][r] = game.startResources;
        game.resources[p][Population] = 1000;
        // Titan is not left over from an earlier game of the same run.
        game.resources[p][Titan] = 0;
        for (int b = 0; b < BuildingCount; ++b) game.buildingLevel[p][b] = 0;
        game.buildingLevel[p][MainHouse] = 1;
        game.planetCount[p] = 1;
    }
}

void newGameSettings() {
    resetDefaults();
    int previous = 1;
    for (;;) {
        clearScreen();
        buildMenu();
        session.menuMode = MenuSettings;
        int choice = runSelectionMenu(ItemCount, previous);
        session.menuMode = MenuNone;
        useColour(3);

        if (choice == 0 || choice == BackItem) return;
        if (choice == ItemCount + 1) continue;  // F5 or an alliance key: show again
        previous = choice;
        if (choice <= 10) {
            askSetting(choice);
        } else if (choice == StartItem) {
            // A game nobody plays would never end.
            if (game.humanCount + game.cpuCount <= 0) {
                showMessage("Keine Teilnehmer! Mindestens einer muss mitspielen.");
                continue;
            }
            setupParticipants();
            runGame();
            return;
        }
    }
}

}  // namespace korvalis
