/*
 * Puts a World back to a new game's settings: the session's colour scheme and menu mode, the game
 * options and year, every participant's tables and the cheat lines. Afterwards an installed
 * defaultsSet hook may adjust the result. copyText is the shared helper that fits a text into a
 * fixed field.
 */
#include <cstring>

#include "state/Changes.h"
#include "state/Cp850.h"
#include "state/GameState.h"
#include "state/World.h"

namespace korvalis {

namespace {
// The cheat lines handed out as mission rewards and listed on the hidden pages.
constexpr const char* cheatLines[16] = {
    "Spieler Name: Runde Backe ....... keine Rohstoffe"_cp,
    "Spieler Name: Bunti ............. zufalls Farben"_cp,
    "Spieler Name: Raster ............ Raster Farben + je 5 Schiffe"_cp,
    "Spieler Name: Rübenkopfer ....... Haupthaus Stufe 40"_cp,
    "Spieler Name: Unheilbar ......... Kolostation auf 20"_cp,
    "Planet Name:  Quendolin ......... 5000 Einwohner + 50000 Titan"_cp,
    "Spieler Name: Vernichter ........ alles was mit Krieg zu tun hat"_cp,
    "Spieler Name: Lord Grimma ....... einen entwickelten Todesstern"_cp,
    "Spieler Name: Wolkenschnitzerin . doppelte Rohstoffe"_cp,
    "Spieler Name: Pilk .............. CPU's ohne Rohstoffe"_cp,
    "Planet Name:  Borst 17 .......... 50000 Einwohner + 5000000 Titan"_cp,
    "Spieler Name: Möp ............... alle Gebäude auf Stufe 16"_cp,
    "Planet Name:  Ödlandhain ........ alle Mienen auf 30"_cp,
    "Planet Name:  Kobaltin .......... Titan / Clonlabor auf 100"_cp,
    "Planet Name:  Hinterödlandhain .. alle Mienen auf 100"_cp,
    "Spieler Name: BFalk ............. alle Gebäude fertig bzw auf 100"_cp,
};

// Slot 0 is the background (0..7) and slots 1..9 the foreground colours (0..15), the ranges
// readColourFile and writeColourFile enforce.
constexpr int32_t defaultColours[10] = {1, 2, 4, 15, 0, 9, 5, 14, 3, 6};
}  // namespace

void copyText(char* field, std::size_t fieldSize, const char* text) {
    // A zero-size field cannot even hold the terminator, so nothing is written.
    if (fieldSize == 0) return;
    std::size_t n = std::strlen(text);
    // Cuts to leave room for the terminator: a 5-byte field given "Quendolin" holds "Quen".
    // memmove also copes with text that overlaps the field.
    if (n > fieldSize - 1) n = fieldSize - 1;
    std::memmove(field, text, n);
    field[n] = 0;
}

void resetDefaults(World& w) {
    recordChanged(w);
    w.session.menuMode = 0;
    std::memcpy(w.session.colourScheme, defaultColours, sizeof defaultColours);

    w.game.startResources = 500;
    w.game.cpuCount = 5;
    w.game.humanCount = 1;
    w.game.difficulty = 5;
    w.game.eventChance = 0;
    w.game.gameType = Normal;
    w.game.simulateYears = 0;
    w.game.aggressiveness = 10;
    w.game.allianceCount = 0;
    w.game.year = FirstYear - 1;
    w.game.attackLockYear = 2219;
    w.game.missionNumber = 0;
    w.game.resumeState = Fresh;

    for (int p = 0; p < MaxParticipants; ++p) {
        w.game.victories[p] = 0;
        w.game.defeats[p] = 0;
        w.game.cheaperUnitsLevel[p] = 0;
        // Every participant starts as its own ruler, with no alliance, control Absent and every
        // level and count at zero.
        w.game.ruler[p] = p;
        w.game.control[p] = Absent;
        w.game.attackOutcome[p] = NotAttacked;
        w.game.alliance[p] = -1;
        for (int k = 0; k < TopicCount; ++k) w.game.researchLevel[p][k] = 0;
        for (int k = 0; k < UnitKindCount; ++k) {
            w.game.unitCount[p][k] = 0;
            w.game.unitDevLevelWork[p][k] = 0;
            w.game.unitDevLevel[p][k] = 0;
        }
        for (int b = 0; b < BuildingCount; ++b) w.game.buildingLevel[p][b] = 0;
    }

    // Fills the first 16 of the 40 cheat rows; copyText cuts any line longer than 69 bytes.
    for (int k = 0; k < 16; ++k) copyText(w.session.cheatLine[k], cheatLines[k]);
    // Runs last, so the hook sees, and may override, every default set above.
    if (w.hooks.defaultsSet) w.hooks.defaultsSet(w);
}

}  // namespace korvalis
