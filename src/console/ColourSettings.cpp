#include "console/ColourSettings.h"

#include <cstdint>

#include "console/Console.h"
#include "console/Draw.h"
#include "state/Catalog.h"
#include "state/Cp850.h"
#include "state/GameState.h"

namespace korvalis {

namespace {

constexpr const char* colourNames[] = {
    "0: Schwarz",  "1: Blau",         "2: Grün"_cp,    "3: Cyan",     "4: Rot",          "5: Magenta",
    "6: Braun",    "7: Hellgrau",     "8: Dunkelgrau", "9: Hellblau", "10: Hellgrün"_cp, "11: Hellcyan",
    "12: Hellrot", "13: Hellmagenta", "14: Gelb",      "15: Weiß"_cp,
};
static_assert(sizeof colourNames / sizeof colourNames[0] == 16);

// Asks at (x, y) until the answer lies in 0..highest; the line is cleared
// before each try, so a refused answer does not stay on screen.
int32_t askColour(World& w, int x, int y, const char* prompt, int highest) {
    for (;;) {
        moveCursor(w, x, y);
        clearToLineEnd(w);
        writeText(w, "%s", text(w, prompt));
        int64_t v = readNumber(w);
        if (v >= 0 && v <= highest) return static_cast<int32_t>(v);
    }
}

}  // namespace

void editColourScheme(World& w) {
    clearScreen(w);
    drawHeader(w, "Farben-Einstellung");
    useColour(w, SlotListing);
    for (int c = 0; c < 16; ++c) {
        moveCursor(w, 14, 4 + c);
        writeText(w, "%s", text(w, colourNames[c]));
    }
    useColour(w, SlotHeading);
    w.session.colourScheme[SlotBackground] = askColour(w, 30, 9, "Hintergrund (0-7): ", 7);
    for (int slot = SlotBody; slot <= SlotAlliance; ++slot) {
        // Each prompt shows in the colour its slot had so far, which tells the
        // player which slot is being asked.
        setTextColour(w, w.session.colourScheme[slot]);
        w.session.colourScheme[slot] = askColour(w, 30, 10 + slot, "Farbe: ", 15);
    }
    useBackground(w, SlotBackground);
    clearScreen(w);
}

}  // namespace korvalis
