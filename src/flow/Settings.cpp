/*
 * The new-game settings menu. newGameSettings resets the defaults, then rebuilds the twelve items
 * from the current values, runs the menu and asks the chosen setting, until back or start.
 * settingOf gives both the help lines and askSetting their text, range and field, so a setting's
 * bounds live in one place. Start turns the settings into each participant's opening state through
 * setupParticipants and runs the game.
 */
#include "flow/Settings.h"

#include <cstdint>
#include <cstdio>

#include "console/Console.h"
#include "console/Draw.h"
#include "console/SelectionMenu.h"
#include "flow/GameCycle.h"
#include "state/Catalog.h"
#include "state/Changes.h"
#include "state/Cp850.h"
#include "state/GameState.h"

namespace korvalis {

namespace {

// Items 1 to 10 are the settings, 11 starts and 12 goes back; the menu answers 0 or ItemCount + 1
// for keys that choose none.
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

// Entries 1 and 2 read the other count at call time: with 30 computer players the humans may be 0
// to 70. Any entry above 9 is the attack lock.
Setting settingOf(World& w, int entry) {
    switch (entry) {
        case 1: return {"Wie viele Spieler(Menschen) nehmen teil", &w.game.humanCount, 0, 100 - w.game.cpuCount};
        case 2:
            return {"Wie viel Computer gesteuerte Spieler machen mit", &w.game.cpuCount, 0, 100 - w.game.humanCount};
        case 3: return {"Wie schwer (1=normal) , jede weiter bringt dem CPU cheats", &w.game.difficulty, 1, 100};
        case 4: return {"Wie viele (Stein,Holz,Metall) soll man zu beginn haben", &w.game.startResources, 50, 99999};
        case 5: return {"zu welcher Wahrscheinlichkeit sollen Ereignisse geschehen", &w.game.eventChance, 0, 100};
        case 6: return {"Wie soll der Bündniss-Typ aussehen"_cp, &w.game.gameType, 0, 2};
        case 7: return {"wahrscheinlichkeit das Gegner Jährlich angreifen"_cp, &w.game.aggressiveness, 1, 100};
        case 8: return {"nach x jahren einsteigen, vorher simuliert der Computer", &w.game.simulateYears, 0, 10000};
        case 9: return {"Was für ein rahmen soll sein"_cp, &w.game.frameStyle, 0, 2};
        default: return {"Wie lange die Angriffsperre gilt", &w.game.attackLockYear, 0, 4000};
    }
}

// The format goes through text() before the value is put in; an item longer than 47 characters is
// cut by snprintf.
void setItem(World& w, int index, const char* format, int value) {
    char item[48];
    std::snprintf(item, sizeof item, korvalis::text(w, format), value);
    setMenuText(w, index, item);
}

void buildMenu(World& w) {
    setMenuText(w, 0, "Voreinstellungen ");
    setItem(w, 1, "Spieler Anzahl %d", w.game.humanCount);
    setItem(w, 2, "Cpu Anzahl     %d", w.game.cpuCount);
    setItem(w, 3, "Schwierigkeit  %d", w.game.difficulty);
    // Five-digit values give up one blank, so the number ends in the same
    // column as a four-digit one and the item keeps within its 19 characters.
    setItem(w, 4, w.game.startResources < 10000 ? "Rohstoffe      %d" : "Rohstoffe     %d", w.game.startResources);
    setItem(w, 5, "Ereignisse     %d%%", w.game.eventChance);
    switch (w.game.gameType) {
        case Normal: setMenuText(w, 6, "Spiel-typ normal"); break;
        case CpuVsHuman: setMenuText(w, 6, "Cpu vs Mensch"); break;
        case Alliances: setMenuText(w, 6, "Allianzen"); break;
        // A type outside the three named ones is shown as its number.
        default: setItem(w, 6, "Spiel-typ %d", w.game.gameType); break;
    }
    setItem(w, 7, "agresiv zu     %d%%", w.game.aggressiveness);
    // The same column rule as the resources: 10000, the highest value, is the only five-digit one.
    setItem(w, 8, w.game.simulateYears < 10000 ? "a. simulieren  %d" : "a. simulieren %d", w.game.simulateYears);
    setItem(w, 9, "rahmenstiel    %d", w.game.frameStyle);
    setItem(w, 10, "Angriffsperre %d", w.game.attackLockYear);
    setMenuText(w, StartItem, "start");
    setMenuText(w, BackItem, "zurück"_cp);

    // Help lines for entries 1 to 10 go to slots 0 to 9; start and back get empty ones.
    for (int entry = 1; entry <= 10; ++entry) copyText(w.session.menuHelpText[entry - 1], text(w, settingOf(w, entry).help));
    w.session.menuHelpText[StartItem - 1][0] = 0;
    w.session.menuHelpText[BackItem - 1][0] = 0;
}

void writePrompt(World& w, int entry) {
    switch (entry) {
        // The count prompts show the live upper bound, e.g. "Spieleranzahl(0-70): " with 30
        // computer players.
        case 1: writeText(w, "Spieleranzahl(0-%d): ", 100 - w.game.cpuCount); break;
        case 2: writeText(w, "Gegneranzahl(0-%d): ", 100 - w.game.humanCount); break;
        // Fixed prompts are passed as arguments to "%s", so the "%" in texts such as "0%-100%" is
        // not read as a format.
        case 3: writeText(w, "%s", text(w, "Schwierigkeit(1-100): ")); break;
        case 4: writeText(w, "%s", text(w, "Rohstoffe(50-99999): ")); break;
        case 5: writeText(w, "%s", text(w, "Ereignisse(0%-100%): ")); break;
        case 6: writeText(w, "%s", text(w, "Typ(0=normal,1=CPU verbündet,2=Allianzen): "_cp)); break;
        case 7: writeText(w, "%s", text(w, "Wie agresiv sollen die Computer sein(1%-100%): ")); break;
        case 8: writeText(w, "%s", text(w, "Nach wie vielen Jahren einsteigen(0-10000): ")); break;
        case 9: writeText(w, "%s", text(w, "Rahmenstiel(0=ohne,1=rahmen,2=linie): ")); break;
        default: writeText(w, "%s", text(w, "Angriffsperre(ab 2200): ")); break;
    }
}

// Asks at (5, 16) until the answer lies in the entry's range; an answer that
// is no number at all is asked again like one out of range.
void askSetting(World& w, int entry) {
    // Taken once: the other count cannot change while this one is asked, so the range stays valid
    // for the whole loop.
    Setting setting = settingOf(w, entry);
    for (;;) {
        moveCursor(w, 5, 16);
        clearToLineEnd(w);
        writePrompt(w, entry);
        int64_t v = readNumber(w);
        // The answer is compared as 64 bits, so a huge number is refused before the cast could
        // wrap it.
        if (v >= setting.lowest && v <= setting.highest) {
            *setting.field = static_cast<int32_t>(v);
            return;
        }
    }
}

}  // namespace

void setupParticipants(World& w) {
    // From here on the percentage is a divisor: 100 / percentage.
    w.game.aggressiveness = 100 / (w.game.aggressiveness < 1 ? 1 : w.game.aggressiveness);
    const int count = participantCount(w.game);
    for (int p = 0; p < count; ++p) {
        // The first humanCount participants are human, the rest computer-controlled.
        w.game.control[p] = p < w.game.humanCount ? Human : Computer;
        // Population is filled with the start amount along with the raw materials and then set to
        // 1000 on the next line.
        for (int r = Population; r <= Metal; ++r) w.game.resources[p][r] = w.game.startResources;
        w.game.resources[p][Population] = 1000;
        // Titan is not left over from an earlier game of the same run.
        w.game.resources[p][Titan] = 0;
        for (int b = 0; b < BuildingCount; ++b) w.game.buildingLevel[p][b] = 0;
        w.game.buildingLevel[p][MainHouse] = 1;
        w.game.planetCount[p] = 1;
    }
    // Marks the record as changed, since every participant's state was written directly.
    recordChanged(w);
}

void newGameSettings(World& w) {
    resetDefaults(w);
    // The item the menu highlights when it comes back; it starts on the first setting and follows
    // the last choice.
    int previous = 1;
    for (;;) {
        clearScreen(w);
        buildMenu(w);
        // The menu mode is set to settings only while the menu runs and is reset as soon as it
        // returns.
        w.session.menuMode = MenuSettings;
        int choice = runSelectionMenu(w, ItemCount, previous);
        w.session.menuMode = MenuNone;
        useColour(w, SlotHeading);

        // Leaving keeps whatever values were entered in w.game.
        if (choice == 0 || choice == BackItem) return;
        if (choice == ItemCount + 1) continue;  // F5 or an alliance key: show again
        previous = choice;
        if (choice <= 10) {
            askSetting(w, choice);
        } else if (choice == StartItem) {
            // A game nobody plays would never end.
            if (w.game.humanCount + w.game.cpuCount <= 0) {
                showMessage(w, "Keine Teilnehmer! Mindestens einer muss mitspielen.");
                continue;
            }
            setupParticipants(w);
            // When the game ends the caller is returned to, not this menu.
            runGame(w);
            return;
        }
    }
}

}  // namespace korvalis
