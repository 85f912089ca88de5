// The screens a key script passes through, kept at every key the game waits
// for, and a text of a kept screen for failure output.
#pragma once

#include <string>
#include <vector>

#include "console/Console.h"
#include "platform/Backend.h"
#include "platform/HeadlessBackend.h"

namespace korvalis::test {

inline bool sameScreen(const ScreenModel& a, const ScreenModel& b) {
    if (a.cursorX != b.cursorX || a.cursorY != b.cursorY) return false;
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (!(a.cells[y][x] == b.cells[y][x])) return false;
    return true;
}

inline std::string screenText(const ScreenModel& m) {
    std::string out = "\n";
    for (int y = 0; y < ScreenHeight; ++y) {
        std::string cp;
        for (int x = 0; x < ScreenWidth; ++x) cp += static_cast<char>(m.cells[y][x].ch);
        std::string row = toUtf8(cp);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        out += row + "\n";
    }
    return out;
}

// Keeps the screen of every key awaited, in order.
inline void keepScreens(HeadlessBackend& keys, std::vector<ScreenModel>& screens) {
    keys.onKeyAwaited([&screens](const ScreenModel& m, std::size_t) { screens.push_back(m); });
}

}  // namespace korvalis::test
