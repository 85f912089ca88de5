#include "platform/TerminalText.h"

#include <climits>
#include <cwchar>
#include <utility>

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
// Breaks one line of text into lines of at most `width` characters, at blanks.
void wrapInto(std::vector<std::string>& out, const std::string& text, int width, bool utf8) {
    auto length = [utf8](const std::string& s) {
        if (!utf8) return static_cast<int>(s.size());
        int n = 0;
        for (unsigned char c : s)
            if ((c & 0xC0) != 0x80) ++n;
        return n;
    };
    std::string line;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(pos, end - pos);
        pos = end + 1;
        std::string candidate = line.empty() ? word : line + " " + word;
        if (length(candidate) <= width || line.empty()) {
            line = candidate;
        } else {
            out.push_back(line);
            line = word;
        }
        // A word longer than the whole width is cut where the width ends.
        while (length(line) > width) {
            std::size_t cut = 0;
            for (int chars = 0; cut < line.size() && chars < width; ++chars) {
                ++cut;
                while (utf8 && cut < line.size() && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) ++cut;
            }
            out.push_back(line.substr(0, cut));
            line.erase(0, cut);
        }
    }
    if (!line.empty()) out.push_back(line);
}
}  // namespace

std::vector<std::string> smallTerminalNotice(int columns, int rows, int width, bool utf8) {
    if (width < 1) width = 1;
    // The sizes are kept whole: "80 x 25" never breaks inside.
    const std::string need = utf8 ? "Bitte das Fenster auf mindestens 80\u00a0x\u00a025 Zeichen vergrößern"
                                  : "Bitte das Fenster auf mindestens 80\x01x\x01"
                                    "25 Zeichen vergroessern";
    const std::string now =
        "(jetzt " + std::to_string(columns) + (utf8 ? "\u00a0x\u00a0" : "\x01x\x01") + std::to_string(rows) + ").";
    std::vector<std::string> wrapped;
    wrapInto(wrapped, need, width, utf8);
    wrapInto(wrapped, now, width, utf8);
    // Once the lines are broken, the glue shows as an ordinary blank.
    const std::string glue = utf8 ? "\u00a0" : "\x01";
    std::vector<std::string> lines;
    for (const std::string& w : wrapped) {
        std::string line;
        for (std::size_t i = 0; i < w.size();) {
            if (w.compare(i, glue.size(), glue) == 0) {
                line += ' ';
                i += glue.size();
            } else {
                line += w[i++];
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace korvalis
