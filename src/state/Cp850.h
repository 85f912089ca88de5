// Code page 850: every text of the game is held in it, one byte a character.
// Literals are written in UTF-8 in the source and turned into CP850 at compile
// time with the _cp suffix:  writeText(w, "Sägewerk: %d"_cp, level);
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvalis {

// Unicode code point of every CP850 byte.
extern const std::array<char32_t, 256> cp850ToUnicode;

namespace cp850detail {
constexpr char32_t table[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};
static_assert(sizeof(table) / sizeof(table[0]) == 128);

// CP850 byte of a code point, or -1 if it has none.
constexpr int fromUnicode(char32_t c) {
    if (c < 0x80) return static_cast<int>(c);
    for (int i = 0; i < 128; ++i)
        if (table[i] == c) return 0x80 + i;
    return -1;
}

template <std::size_t N>
struct Utf8Literal {
    char text[N]{};
    constexpr Utf8Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
    }
};

// The code point of the UTF-8 character that starts at text[i] (text has
// `size` bytes) and moves i past it; -1 for a broken or cut sequence, or a
// character beyond the basic plane.
constexpr int32_t nextCodePoint(const char* text, std::size_t size, std::size_t& i) {
    const auto b = static_cast<unsigned char>(text[i]);
    int32_t c = 0;
    std::size_t extra = 0;
    if (b < 0x80) {
        c = b;
    } else if ((b & 0xE0) == 0xC0) {
        c = b & 0x1F;
        extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
        c = b & 0x0F;
        extra = 2;
    } else {
        return -1;
    }
    if (i + extra >= size) return -1;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto n = static_cast<unsigned char>(text[i + k]);
        if ((n & 0xC0) != 0x80) return -1;
        c = (c << 6) | (n & 0x3F);
    }
    i += 1 + extra;
    return c;
}

template <std::size_t N>
constexpr std::array<char, N> convert(const Utf8Literal<N>& lit) {
    std::array<char, N> out{};
    std::size_t o = 0;
    for (std::size_t i = 0; i < N && lit.text[i] != 0;) {
        const int32_t c = nextCodePoint(lit.text, N, i);
        if (c < 0) throw "literal holds a character beyond the basic plane";
        int byte = fromUnicode(static_cast<char32_t>(c));
        if (byte < 0) throw "literal holds a character that code page 850 lacks";
        out[o++] = static_cast<char>(byte);
    }
    return out;
}

template <Utf8Literal L>
struct Holder {
    static constexpr std::array<char, sizeof(L.text)> value = convert(L);
};
}  // namespace cp850detail

template <cp850detail::Utf8Literal L>
constexpr const char* operator""_cp() {
    return cp850detail::Holder<L>::value.data();
}

// Appends the UTF-8 form of one CP850 byte; returns the number of bytes written (1..3).
int cp850ToUtf8(unsigned char byte, char* out);
// CP850 byte for a code point, or -1 when the code page has no such character.
int unicodeToCp850(char32_t c);

}  // namespace korvalis
