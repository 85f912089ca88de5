/*
 * Converts between CP850 bytes and Unicode: a 256-entry table gives each byte's code point,
 * cp850ToUtf8 encodes that as UTF-8, and unicodeToCp850 searches the upper 128 entries in reverse.
 */
#include "state/Cp850.h"

namespace korvalis {

namespace {
// Bytes below 128 map to themselves; the upper half comes from cp850detail::table.
constexpr std::array<char32_t, 256> buildTable() {
    std::array<char32_t, 256> t{};
    for (int i = 0; i < 128; ++i) t[i] = static_cast<char32_t>(i);
    for (int i = 0; i < 128; ++i) t[128 + i] = cp850detail::table[i];
    return t;
}
}  // namespace

const std::array<char32_t, 256> cp850ToUnicode = buildTable();

// Every table code point is below 0x10000, so out needs room for three bytes; 0x00FC becomes C3
// BC.
int cp850ToUtf8(unsigned char byte, char* out) {
    char32_t c = cp850ToUnicode[byte];
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
}

int unicodeToCp850(char32_t c) {
    // Built once on first call; unmatched code points fall through to -1.
    static const auto reverse = [] {
        struct Entry {
            char32_t code;
            unsigned char byte;
        };
        std::array<Entry, 128> e{};
        for (int i = 0; i < 128; ++i) e[i] = {cp850detail::table[i], static_cast<unsigned char>(128 + i)};
        return e;
    }();
    if (c < 0x80) return static_cast<int>(c);
    for (const auto& e : reverse)
        if (e.code == c) return e.byte;
    return -1;
}

}  // namespace korvalis
