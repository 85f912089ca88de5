// The screen model on a curses terminal: which character each code page 850
// byte becomes, the colour pairs, and sending only the cells that changed.
// Part of the curses backend; the header keeps curses out of sight.
#pragma once

#include <array>

#include "platform/Backend.h"

namespace korvalis {

class Catalog;

class CursesScreen {
public:
    // The characters to send, from terminalGlyphs().
    void setGlyphs(const std::array<wchar_t, 256>& glyphs) { glyph_ = glyphs; }
    // Once curses runs: the colour pairs the terminal has room for.
    void startColours();

    // Shows (1) or hides (0) the cursor, asking curses only on a change.
    void setCursor(int state);
    bool tooSmall() const;
    // The terminal no longer shows the last model: the next draw sends every cell.
    void forget() { shownValid_ = false; }
    // The notice of a too small window, centred on what there is, in the
    // language of `texts` (none: German).
    void showNotice(bool utf8, const Catalog* texts);
    // Sends the cells of the model that differ from what the terminal shows,
    // and places the cursor; with keyWait it shows where typing goes.
    void draw(const ScreenModel& model, bool keyWait);
    // Sends the last model again, after the terminal was cleared.
    void redraw() { draw(shown_, false); }

private:
    void putCell(int y, int x, const Cell& c);

    std::array<wchar_t, 256> glyph_{};
    bool colours_ = false;
    bool sixteen_ = false;
    ScreenModel shown_{};      // what the terminal shows (the last presented model)
    bool shownValid_ = false;  // false: the next draw sends every cell
    int cursorState_ = -1;     // what curs_set was last told
};

}  // namespace korvalis
