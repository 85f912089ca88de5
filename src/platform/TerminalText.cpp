#include "platform/TerminalText.h"

#include <climits>
#include <cstdio>
#include <cwchar>
#include <utility>

#include "platform/Backend.h"
#include "state/Catalog.h"
#include "state/Cp850.h"

namespace korvalis {

bool isUtf8Codeset(const char* codeset) {
    if (!codeset) return false;
    std::string s;
    for (const char* p = codeset; *p; ++p) {
        char c = *p;
        if (c == '-' || c == '_') continue;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        s.push_back(c);
    }
    return s == "utf8";
}

char asciiStandIn(unsigned char byte) {
    if (byte < 0x20 || byte == 0x7F) return ' ';
    if (byte < 0x80) return static_cast<char>(byte);
    char32_t c = cp850ToUnicode[byte];
    // Latin-1 letters and signs: the letter without its accent.
    static constexpr char latin1Signs[] = " !cL*Y|S\"ca<--R-o+23'uP.,1o>///?";
    static constexpr char latin1Letters[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaaceeeeiiiidnooooo/ouuuuypy";
    static_assert(sizeof(latin1Signs) == 33 && sizeof(latin1Letters) == 65);
    if (c >= 0xA0 && c <= 0xBF) return latin1Signs[c - 0xA0];
    if (c >= 0xC0 && c <= 0xFF) return latin1Letters[c - 0xC0];
    switch (c) {
        case 0x2500:  // ─
        case 0x2550:  // ═
            return '-';
        case 0x2502:  // │
        case 0x2551:  // ║
            return '|';
        case 0x2591:  // ░
            return '.';
        case 0x2592:  // ▒
            return ':';
        case 0x2593:  // ▓
        case 0x2588:  // █
        case 0x2580:  // ▀
        case 0x2584:  // ▄
        case 0x25A0:  // ■
            return '#';
        case 0x0131:  // ı
            return 'i';
        case 0x0192:  // ƒ
            return 'f';
        case 0x2017:  // ‗
            return '_';
        default: break;
    }
    // Every other frame piece is a corner, a junction or a crossing.
    if (c >= 0x2500 && c <= 0x257F) return '+';
    return '?';
}

std::array<wchar_t, 256> terminalGlyphs(bool utf8) {
    std::array<wchar_t, 256> glyph{};
    for (int b = 0; b < 256; ++b) {
        char32_t c = cp850ToUnicode[b];
        wchar_t g = static_cast<wchar_t>(asciiStandIn(static_cast<unsigned char>(b)));
        if (b >= 0x20 && b != 0x7F) {
            if (utf8) {
                g = static_cast<wchar_t>(c);
            } else if (b >= 0x80) {
                // An 8-bit locale may still have the letter (ISO-8859-1 has ä).
                char buf[MB_LEN_MAX];
                std::mbstate_t st{};
                if (std::wcrtomb(buf, static_cast<wchar_t>(c), &st) == 1) g = static_cast<wchar_t>(c);
            }
        }
        glyph[b] = g;
    }
    return glyph;
}

int terminalColour(int palette) {
    static constexpr int base[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return base[palette & 7] + (palette & 8);
}

int colourPairNumber(int fg, int bg, bool sixteenColours) {
    fg &= 15;
    bg &= 7;
    if (sixteenColours) return 1 + bg * 16 + fg;
    return bg * 8 + (7 - (fg & 7));
}

namespace {
// Code page 850's no-break space: a blank at which no line breaks.
constexpr char Glue = static_cast<char>(0xFF);

// The sizes a notice names ("80 x 25", in whatever language) are kept whole:
// the blanks around an x (or X, or ×) between two digits are glued.
void glueSizes(std::string& text) {
    auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    for (std::size_t i = 1; i + 3 < text.size(); ++i) {
        const auto x = static_cast<unsigned char>(text[i + 1]);
        if (digit(i - 1) && text[i] == ' ' && (x == 'x' || x == 'X' || x == 0x9E) && text[i + 2] == ' ' && digit(i + 3))
            text[i] = text[i + 2] = Glue;
    }
}

// A text (code page 850) for a terminal without UTF-8: an umlaut spelled as
// German spells it without one (vergrößern: vergroessern), every other
// character its ASCII stand-in; the glue stays.
std::string asciiSpelling(const std::string& cp850) {
    // Letters, not strings: po/update.sh takes every string for a text.
    struct Spelled {
        char32_t letter;
        char first, second;
    };
    static constexpr Spelled umlauts[] = {{U'ä', 'a', 'e'}, {U'ö', 'o', 'e'}, {U'ü', 'u', 'e'}, {U'Ä', 'A', 'e'},
                                          {U'Ö', 'O', 'e'}, {U'Ü', 'U', 'e'}, {U'ß', 's', 's'}};
    std::string out;
    for (const char byte : cp850) {
        const auto b = static_cast<unsigned char>(byte);
        if (byte == Glue) {
            out += Glue;
            continue;
        }
        bool spelled = false;
        for (const Spelled& u : umlauts) {
            if (cp850ToUnicode[b] != u.letter) continue;
            out += u.first;
            out += u.second;
            spelled = true;
        }
        if (!spelled) out += asciiStandIn(b);
    }
    return out;
}

// A text of the game in the language of `texts`, with two numbers put in:
// the catalog gives only translations with the German text's %-fields.
std::string formatted(const Catalog* texts, const char* german, int a, int b) {
    const char* format = text(texts, german);
    const int n = std::snprintf(nullptr, 0, format, a, b);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, a, b);
    out.pop_back();
    return out;
}

// Breaks one line of text (code page 850, a byte a character) into lines of
// at most `width` characters, at blanks.
void wrapInto(std::vector<std::string>& out, const std::string& text, int width) {
    const std::size_t most = static_cast<std::size_t>(width);
    std::string line;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(pos, end - pos);
        pos = end + 1;
        std::string candidate = line.empty() ? word : line + " " + word;
        if (candidate.size() <= most || line.empty()) {
            line = candidate;
        } else {
            out.push_back(line);
            line = word;
        }
        // A word longer than the whole width is cut where the width ends.
        while (line.size() > most) {
            out.push_back(line.substr(0, most));
            line.erase(0, most);
        }
    }
    if (!line.empty()) out.push_back(line);
}
}  // namespace

std::vector<std::string> smallTerminalNotice(int columns, int rows, int width, bool utf8, const Catalog* texts) {
    if (width < 1) width = 1;
    std::string need =
        formatted(texts, "Bitte das Fenster auf mindestens %d x %d Zeichen vergrößern"_cp, ScreenWidth, ScreenHeight);
    std::string now = formatted(texts, "(jetzt %d x %d)."_cp, columns, rows);
    std::vector<std::string> wrapped;
    for (std::string* part : {&need, &now}) {
        glueSizes(*part);
        wrapInto(wrapped, utf8 ? *part : asciiSpelling(*part), width);
    }
    // Once the lines are broken, the glue shows as an ordinary blank.
    std::vector<std::string> lines;
    for (const std::string& w : wrapped) {
        std::string line;
        for (const char c : w) {
            if (c == Glue) {
                line += ' ';
            } else if (utf8) {
                char bytes[4];
                line.append(bytes, static_cast<std::size_t>(cp850ToUtf8(static_cast<unsigned char>(c), bytes)));
            } else {
                line += c;
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace korvalis
