/*
 * Draws the game's fixed text screens: the title banner with its loading bar, the about text shown
 * after the cheat pages, the info text of the settings menu, the mission introduction, and the
 * farewell that rises line by line. Every line of text goes through writeAt, which sets the colour
 * slot and cursor before writing. Except for the banner and the farewell, these screens draw over
 * what is already shown and leave clearing to their callers.
 */
#include "console/TextScreens.h"

#include <cstring>

#include "console/Console.h"
#include "console/Draw.h"
#include "state/Catalog.h"
#include "state/Cp850.h"
#include "state/GameState.h"

namespace korvalis {

namespace {

// The title banner: the game's name in a double frame, the double line down
// the left into the lower block ("TEIL") and the framed numeral 4 beside it.
// Rows 1..9 are 57 characters wide, rows 10..17 are 76, so written at
// column 4 the banner ends at column 79.
constexpr const char* bannerRows[] = {
    "╔═══════════════════════════════════════════════════════╗"_cp,
    "║╔═════════════════════════════════════════════════════╗║"_cp,
    "║║   ║  ╔╝ ╔═══╗ ╔═══╗ ║   ║ ╔═══╗ ║     ══╦══ ╔════   ║║"_cp,
    "║║   ║ ╔╝  ║   ║ ║   ║ ║   ║ ║   ║ ║       ║   ║       ║║"_cp,
    "║║   ╠═╣   ║   ║ ╠══╦╝ ╚╗ ╔╝ ╠═══╣ ║       ║   ╚═══╗   ║║"_cp,
    "║║   ║ ╚╗  ║   ║ ║  ╚╗  ║ ║  ║   ║ ║       ║       ║   ║║"_cp,
    "║║   ║  ╚╗ ╚═══╝ ║   ║  ╚═╝  ║   ║ ╚════ ══╩══ ════╝   ║║"_cp,
    "║╚════════╦════════════════════════════════════════════╝║"_cp,
    "╚═════════╬═════════════════════════════════════════════╝"_cp,
    "          ╠═════════════════════════════════════╦═════════╦══════╦═════════╗"_cp,
    "          ║       ══╦══ ╔════ ══╦══ ║           ║         ║      ║         ║"_cp,
    "          ║         ║   ║       ║   ║           ║         ║      ║         ║"_cp,
    "          ║         ║   ╠═══    ║   ║           ╠═════════╩══════╬═════════╣"_cp,
    "          ║         ║   ║       ║   ║           ║                ║         ║"_cp,
    "          ║         ║   ╚════ ══╩══ ╚════       ║                ║         ║"_cp,
    "          ║                                     ║                ║         ║"_cp,
    "          ╚═════════════════════════════════════╩════════════════╩═════════╝"_cp,
};
// The loop and the loading bar's row both follow this count; the static_assert turns any added or
// dropped row into a compile error.
constexpr int BannerRowCount = static_cast<int>(sizeof bannerRows / sizeof bannerRows[0]);
static_assert(BannerRowCount == 17);

// Farewell lines, rising from the bottom of the message area.
constexpr const char* farewellLines[] = {
    "Das war Korvalis 4",
    "Korvalis 4, Ausgabe 4.0 vom Mai 2026",
    "",
    "von",
    "Jarek Oswin Haldmann",
    "Realschule am Krähenberg, Auenfeld"_cp,
    "post@korvalis-spiel.example",
    "",
    "Thank you for playing!",
    "Ende",
};
// The eleven farewell frames and the rows 6..15 of the last frame are worked out for exactly ten
// lines.
constexpr int FarewellLineCount = static_cast<int>(sizeof farewellLines / sizeof farewellLines[0]);
static_assert(FarewellLineCount == 10);

// Centres on column 40: a 20-character text starts at 40 - 10 = 30. A text of 80 or more
// characters would give 0 or less, so the column is held at 1.
int centredColumn(const char* text) {
    int x = 40 - static_cast<int>(std::strlen(text)) / 2;
    return x < 1 ? 1 : x;
}

// The line is written through a "%s" format, so a '%' inside it is printed as it stands.
void writeAt(World& w, int x, int y, ColourSlot slot, const char* line) {
    useColour(w, slot);
    moveCursor(w, x, y);
    writeText(w, "%s", text(w, line));
}

// How long one frame of the farewell stays: two pauses of 100, each showing
// the screen.
void farewellFramePause(World& w) {
    pause(w, 100);
    pause(w, 100);
}

}  // namespace

void showTitleBanner(World& w) {
    useBackground(w, SlotBackground);
    clearScreen(w);
    useColour(w, SlotBody);
    // The banner fills the rows row+1 to row+17 below the row clearScreen leaves the cursor on,
    // and the progress bar follows at row+18 in column 1.
    int row = cursorRow(w);
    for (int i = 0; i < BannerRowCount; ++i) {
        moveCursor(w, 4, row + 1 + i);
        putText(w, bannerRows[i]);
    }
    moveCursor(w, 1, row + BannerRowCount + 1);
    showProgressBar(w, "wird geladen ..");
}

// Does not clear; after the cheat pages the selection menu clears the screen before calling this.
void drawAboutText(World& w) {
    useBackground(w, SlotBackground);
    writeAt(w, 5, 4, SlotHeading, "");
    writeAt(w, 10, 6, SlotBody, "Ein kleines Strategie Spiel");
    writeAt(w, 10, 7, SlotBody, "Jeder Teilnehmer hat einen Planeten, auf dem");
    writeAt(w, 10, 8, SlotBody, "er sich aufbauen kann!");
    writeAt(w, 10, 9, SlotBody, "1 mal im Jahr kann man seinem Planeten \"Aufträge\" erteilen"_cp);
    writeAt(w, 10, 10, SlotBody, "Je weiter Minen entwickelt sind, desto mehr von diesem");
    writeAt(w, 10, 11, SlotBody, "Rohstoff erhält man jährlich!"_cp);
    writeAt(w, 10, 12, SlotBody, "Im Laufe der Zeit kann man Angreifen und andere Planeten übernehmen"_cp);
    writeAt(w, 25, 15, SlotAlert, "erdacht und gebaut von Jarek O. Haldmann, 2026");
}

// Draws without clearing on every pass of the settings menu's loop, so its rows 4..13 must stay
// above that menu's detail line at row 16 and its separator at row 17.
void drawInfoText(World& w) {
    useBackground(w, SlotBackground);
    writeAt(w, 5, 4, SlotHeading, "info ...");
    writeAt(w, 8, 5, SlotBody, "man kann nur 2 Spiele (ein normales, eine Mission) abspeichern.");
    writeAt(w, 8, 6, SlotBody, "Spiel Missionen, um Cheats zu erhalten.");
    writeAt(w, 8, 7, SlotBody, "die Nummern die manchmal in der Klammer stehen, sind nur");
    writeAt(w, 8, 8, SlotBody, "vom Computer zugeordnete Nummern, und nicht wichtig.");
    writeAt(w, 5, 10, SlotHeading, "kleiner Tipp");
    writeAt(w, 8, 11, SlotBody, "Baue am Anfang nur Minen, damit du schneller mehr Rohstoffen bekommst.");
    writeAt(w, 8, 12, SlotBody, "Schwierigkeit 5 ist am Anfang zu schwierig.");
    writeAt(w, 8, 13, SlotBody, "Schwierigkeit >15 ist praktisch unmöglich."_cp);
}

// Sets neither the background nor clears, so the caller must prepare both.
void drawMissionIntro(World& w) {
    writeAt(w, 5, 5, SlotHeading, "Missionen:");
    writeAt(w, 10, 7, SlotBody, "Du schlüpfst in die Rolle eines Korvaliers,"_cp);
    writeAt(w, 10, 8, SlotBody, "und beginnst an einer Schule.");
    writeAt(w, 10, 10, SlotBody, "Du spielst das leben einer Fantasy Figur nach.");
    writeAt(w, 10, 11, SlotBody, "Natürlich mit einer fesselnden Handlung."_cp);
    writeAt(w, 10, 13, SlotBody, "Nach jeder erfolgreichen Mission");
    writeAt(w, 10, 14, SlotBody, "erhältst du den Code für die nächste Mission,"_cp);
    writeAt(w, 10, 15, SlotBody, "und einen Cheat (bzw. eine Anfangshilfe).");
    writeAt(w, 10, 16, SlotBody, "Auch wenn die Missionen immer etwas ähnlich sind,"_cp);
    writeAt(w, 10, 17, SlotBody, "lernt man dadurch das Spiel etwas näher kennen, ..."_cp);
}

void showExitScreen(World& w) {
    useBackground(w, SlotBackground);
    // Eleven frames: in the first only the top line shows, at row 16; in the
    // last the ten lines stand at rows 6..15.
    for (int n = 11; n >= 1; --n) {
        // Clearing first in each frame means a line moved up one row leaves no copy of itself
        // behind.
        clearMessageArea(w);
        for (int i = 0; i < FarewellLineCount; ++i) {
            int row = i + n + 5;
            if (row < 5 || row > 16) continue;
            const char* line = text(w, farewellLines[i]);
            writeAt(w, centredColumn(line), row, i == 0 ? SlotHeading : SlotListing, line);
        }
        // The cursor is hidden before the pause so it does not show during the frame.
        hideCursor(w);
        farewellFramePause(w);
    }
    // After the last frame the lines stay on screen until a key is pressed.
    waitForKey(w);
}

}  // namespace korvalis
