/*
 * Puts the 80 x 25 screen model on a curses terminal. setGlyphs and startColours run once curses
 * is up; draw then compares each model with the copy in shown_ and sends only the changed cells
 * through putCell, which picks glyph, colour pair and attributes. forget and showNotice clear
 * shownValid_, so the next draw sends every cell, and redraw draws the kept copy again.
 */
#include "platform/CursesScreen.h"

#include <cstring>

#include "platform/Curses.h"
#include "platform/TerminalText.h"

namespace korvalis {

void CursesScreen::startColours() {
    if (has_colors() && start_color() != ERR) {
        colours_ = true;
        // Sixteen foregrounds need a pair for each of the 16 x 8 combinations, so the terminal
        // must offer both enough colours and more than 128 pairs; otherwise only eight foregrounds
        // get pairs and bright ones become bold.
        sixteen_ = COLORS >= 16 && COLOR_PAIRS > 128;
        if (!sixteen_) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < (sixteen_ ? 16 : 8); ++fg) {
                int pair = colourPairNumber(fg, bg, sixteen_);
                if (pair > 0)
                    init_pair(static_cast<short>(pair), static_cast<short>(terminalColour(fg)),
                              static_cast<short>(terminalColour(bg)));
            }
    }
}

void CursesScreen::setCursor(int state) {
    // cursorState_ starts at -1, so the first call always reaches curs_set; a refused curs_set
    // leaves the state as it was, so the next call tries again.
    if (state == cursorState_) return;
    if (curs_set(state) != ERR) cursorState_ = state;
}

bool CursesScreen::tooSmall() const { return LINES < ScreenHeight || COLS < ScreenWidth; }

void CursesScreen::showNotice(bool utf8, const Catalog* texts) {
    werase(stdscr);
    wattr_set(stdscr, A_NORMAL, 0, nullptr);
    auto lines = smallTerminalNotice(COLS, LINES, COLS, utf8, texts);
    int top = (LINES - static_cast<int>(lines.size())) / 2;
    if (top < 0) top = 0;
    for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < LINES; ++i) {
        int chars = 0;
        // Counts characters, not bytes, by skipping UTF-8 continuation bytes, so "ö" (two bytes)
        // counts as one when centring.
        for (unsigned char c : lines[i])
            if ((c & 0xC0) != 0x80) ++chars;
        int left = (COLS - chars) / 2;
        mvwaddstr(stdscr, top + static_cast<int>(i), left < 0 ? 0 : left, lines[i].c_str());
    }
    setCursor(0);
    wrefresh(stdscr);
    // The notice overwrote the game's cells, so the next draw has to send them all.
    shownValid_ = false;
}

void CursesScreen::putCell(int y, int x, const Cell& c) {
    attr_t attr = A_NORMAL;
    short pair = 0;
    if (colours_) {
        pair = static_cast<short>(colourPairNumber(c.fg, c.bg, sixteen_));
        if (!sixteen_ && c.fg >= 8) attr |= A_BOLD;  // eight colours: bright is bold, never blink
    } else {
        // Without colours: reverse where the background is the lighter one
        // (the menu highlight), bold for the bright foregrounds.
        static constexpr int lightness[8] = {0, 1, 4, 5, 2, 3, 6, 7};
        // For example, background 7 (lightness 7) under foreground 0 (lightness 0) gives reverse
        // video; an equal or darker background stays normal.
        if (lightness[c.bg & 7] > lightness[c.fg & 7]) attr |= A_REVERSE;
        if (c.fg >= 8) attr |= A_BOLD;
    }
    wchar_t text[2] = {glyph_[c.ch], 0};
    cchar_t cc;
    setcchar(&cc, text, attr, pair, nullptr);
    // Stored without moving the cursor, so the bottom-right cell does
    // not scroll the screen.
    mvwadd_wchnstr(stdscr, y, x, &cc, 1);
}

void CursesScreen::draw(const ScreenModel& model, bool keyWait) {
    bool sameCells = shownValid_ && std::memcmp(&shown_.cells, &model.cells, sizeof model.cells) == 0;
    bool sameCursor = shownValid_ && shown_.cursorX == model.cursorX && shown_.cursorY == model.cursorY;
    // The game parks the cursor in the bottom-right corner when it wants
    // no cursor; anywhere else it marks where typing goes.
    int wantCursor = keyWait && !(model.cursorX == ScreenWidth && model.cursorY == ScreenHeight) ? 1 : 0;
    if (sameCells && sameCursor && wantCursor == cursorState_) return;
    if (!sameCells) {
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x)
                if (!shownValid_ || !(shown_.cells[y][x] == model.cells[y][x])) putCell(y, x, model.cells[y][x]);
    }
    // redraw passes shown_ itself, so the copy is skipped when the model already is the stored
    // one.
    if (&shown_ != &model) shown_ = model;
    shownValid_ = true;
    wmove(stdscr, model.cursorY - 1, model.cursorX - 1);
    setCursor(wantCursor);
    wnoutrefresh(stdscr);
    doupdate();
}

}  // namespace korvalis
