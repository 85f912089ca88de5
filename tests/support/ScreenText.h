// Small helpers for reading what a screen shows.
#pragma once

#include <cstddef>
#include <string>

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

}  // namespace korvalis::test
