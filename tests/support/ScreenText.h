// Small helpers for reading what a screen shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/Console.h"
#include "platform/Backend.h"

namespace korvalis::test {

// Characters (not bytes) in a UTF-8 text: its width on the 80-column screen.
inline int characters(const std::string& utf8) {
    int n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

inline std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Column and row of the cell of selection-menu item n (1-based): six rows
// from row 18, columns 20 apart from column 10.
inline int cellX(int n) { return 10 + 20 * ((n - 1) / 6); }
inline int cellY(int n) { return 18 + (n - 1) % 6; }

// Text of a screen kept from an earlier moment (a key hook's copy), in UTF-8.
inline std::string cellsText(const ScreenModel& m, int x, int y, int length) {
    std::string cp;
    for (int k = 0; k < length && x + k <= ScreenWidth; ++k) cp += static_cast<char>(m.cells[y - 1][x + k - 1].ch);
    return toUtf8(cp);
}
// The text from (x, y) up to the first double blank or the row's end.
inline std::string cellsWord(const ScreenModel& m, int x, int y) {
    std::string all = cellsText(m, x, y, ScreenWidth - x + 1);
    std::size_t end = all.find("  ");
    return end == std::string::npos ? trimRight(all) : all.substr(0, end);
}

// The cost on a detail-pane line: the number between the label and " / ".
inline int64_t shownPrice(const std::string& rowText) {
    const std::size_t slash = rowText.find(" / ");
    if (slash == std::string::npos) return -1;
    const std::size_t start = rowText.rfind(' ', slash - 1) + 1;
    return std::stoll(rowText.substr(start, slash - start));
}

inline bool anyRowShows(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& r : rows)
        if (r.find(text) != std::string::npos) return true;
    return false;
}

// Keys that move a fresh menu's highlight from item 1 to item k and choose it.
inline std::string keysToItem(int k) {
    std::string script;
    for (int c = 0; c < (k - 1) / 6; ++c) script += "<Right>";
    for (int d = 0; d < (k - 1) % 6; ++d) script += "<Down>";
    return script + "<Enter>";
}

}  // namespace korvalis::test
