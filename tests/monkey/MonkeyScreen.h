// A screen of the game as korvalis-headless --interactive shows it, read back
// into what the monkey needs to choose its keys: the texts at their places,
// the header's title, the selection menu's items and highlight, the prompt the
// cursor waits behind.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace korvalis::monkey {

// The selection menu waiting for a key: its items in menu order and the
// highlighted one (1-based).
struct MenuView {
    std::vector<std::string> items;
    int highlight = 0;

    int count() const { return static_cast<int>(items.size()); }
    // The item number of a text, 0 when the menu lists no such item.
    int find(std::string_view text) const;
    // The first item that starts with `text`, 0 when none does.
    int findPrefix(std::string_view text) const;
    const std::string& highlighted() const { return items[static_cast<std::size_t>(highlight - 1)]; }
};

class Screen {
public:
    static constexpr int Width = 80;
    static constexpr int Height = 25;

    // The 25 lines of a screen and the line after them ("--- key N cursor X
    // Y ---"); false when the line is no such line.
    bool read(const std::vector<std::string>& lines, const std::string& footer);
    // A screen without the footer (the last screen of a run).
    void readLines(const std::vector<std::string>& lines);

    long keyNumber() const { return key_; }
    int cursorX() const { return cursorX_; }
    int cursorY() const { return cursorY_; }

    // Row y (1-based) as UTF-8, trailing blanks cut.
    std::string row(int y) const;
    // `length` columns from column x of row y (both 1-based), trailing blanks cut.
    std::string text(int x, int y, int length) const;
    // Column (1-based) where `needle` starts in row y, 0 when it is not there.
    int find(int y, std::string_view needle) const;
    // Row (1-based) holding `needle`, 0 when no row does.
    int rowWith(std::string_view needle) const;
    // Anywhere on the screen, also where a long text runs on into the next row.
    bool has(std::string_view needle) const;
    // What the cursor's row holds left of the cursor, blanks included: the
    // prompt a typed answer goes behind.
    std::string beforeCursor() const;
    // The header's title ("- Korvalis 4 - Hauptmenü" gives "Hauptmenü"), or "".
    std::string title() const;
    // The number after `label` in row y (e.g. "Jahr " in "Jahr 2205"); false
    // when the label is not there or no digits follow it.
    bool numberAfter(int y, std::string_view label, long long& out) const;
    // The same, in whichever row holds the label first.
    bool numberAfter(std::string_view label, long long& out) const;

    // The selection menu, when one waits: the menu grid of rows 18 to 23 with
    // the status line in row 25 naming one of its items, and the cursor parked
    // in the bottom-right corner.
    bool menu(MenuView& out) const;

private:
    // Each row as UTF-8, filled with blanks to the full width, and where each
    // column's character starts in it (the last entry is the row's length).
    std::array<std::string, Height> rows_;
    std::array<std::array<unsigned short, Width + 1>, Height> columns_{};
    // All rows joined, for the searches that only ask whether a text shows.
    std::string joined_;
    long key_ = 0;
    int cursorX_ = 1;
    int cursorY_ = 1;
};

// Leading and trailing blanks cut.
std::string trimmed(std::string_view text);

}  // namespace korvalis::monkey
