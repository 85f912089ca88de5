// The lines of a small file the game wrote itself.
#pragma once

#include <string_view>
#include <vector>

namespace korvalis {

// Each line of `text` without its newline. False when the last line has none:
// a file cut short, or no file of ours.
inline bool wholeLines(std::string_view text, std::vector<std::string_view>& lines) {
    lines.clear();
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) return false;
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return true;
}

}  // namespace korvalis
