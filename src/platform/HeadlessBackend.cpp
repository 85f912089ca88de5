/*
 * Plays keys from a script instead of a terminal. parseKeyScript turns UTF-8 script text with
 * <Name> for special keys into game keys, keyScriptText writes one key back in that notation, and
 * scriptSeed reads a recorded game's seed line. HeadlessBackend queues parsed keys and hands them
 * out in order, showing each screen to its hook first.
 */
#include "platform/HeadlessBackend.h"

#include <cstring>

#include "state/Cp850.h"
#include "state/Random.h"

namespace korvalis {

namespace {
struct NamedKey {
    const char* name;
    Key key;
};
constexpr NamedKey namedKeys[] = {
    {"<Enter>", {KeyEnter, false}}, {"<Esc>", {KeyEscape, false}},   {"<Bksp>", {KeyBackspace, false}},
    {"<Up>", {ScanUp, true}},       {"<Down>", {ScanDown, true}},     {"<Left>", {ScanLeft, true}},
    {"<Right>", {ScanRight, true}}, {"<PgUp>", {ScanPageUp, true}},   {"<PgDn>", {ScanPageDown, true}},
    {"<F1>", {ScanF1, true}},       {"<F2>", {ScanF2, true}},         {"<F3>", {ScanF3, true}},
    {"<F5>", {ScanF5, true}},       {"<lt>", {'<', false}},
};

// Line and column (1-based) of byte `at` of the script.
void positionOf(const std::string& s, std::size_t at, std::size_t& line, std::size_t& column) {
    line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < at && i < s.size(); ++i)
        if (s[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    // The column counts bytes, so a multi-byte character earlier on the line moves it by more than
    // one.
    column = at - lineStart + 1;
}
}  // namespace

std::vector<Key> parseKeyScript(const std::string& s) {
    std::vector<Key> out;
    std::size_t i = 0;
    // The seed line of a recorded game is no keys.
    if (s.compare(0, std::strlen(SeedLinePrefix), SeedLinePrefix) == 0) {
        // i stops on the seed line's newline, which the line-end branch below skips; a script that
        // is only a seed line yields no keys.
        i = s.find('\n');
        if (i == std::string::npos) return out;
    }
    while (i < s.size()) {
        if (s[i] == '<') {
            bool matched = false;
            for (const auto& nk : namedKeys) {
                std::size_t len = std::strlen(nk.name);
                if (s.compare(i, len, nk.name) == 0) {
                    out.push_back(nk.key);
                    i += len;
                    matched = true;
                    break;
                }
            }
            if (matched) continue;
            std::size_t close = s.find('>', i + 1);
            std::size_t nextOpen = s.find('<', i + 1);
            std::size_t line = 0, column = 0;
            positionOf(s, i, line, column);
            // A '<' is unfinished when no '>' follows, or when another '<' or a line end comes
            // before it; the message quotes the rest of that line.
            if (close == std::string::npos || (nextOpen != std::string::npos && nextOpen < close) ||
                s.find('\n', i) < close)
                throw KeyScriptError("unfinished key name '" + s.substr(i, s.find_first_of("\r\n", i) - i) +
                                         "' (write <lt> for the character '<')",
                                     line, column);
            throw KeyScriptError("unknown key name '" + s.substr(i, close - i + 1) + "'", line, column);
        }
        auto b = static_cast<unsigned char>(s[i]);
        if (b == '\n' || b == '\r') {  // line ends in a script file are layout, not keys
            ++i;
            continue;
        }
        char32_t c = b;
        int extra = 0;
        // Decodes UTF-8 by its lead byte: "ö" is C3 B6, giving 0x03, then (0x03 << 6) | 0x36 =
        // 0xF6, which is then looked up with unicodeToCp850.
        if (b >= 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else if (b >= 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if (b >= 0xC0) {
            c = b & 0x1F;
            extra = 1;
        }
        for (int k = 1; k <= extra && i + k < s.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += 1 + extra;
        int byte = unicodeToCp850(c);
        // Characters without a positive code page 850 byte are left out instead of reported.
        if (byte > 0) out.push_back({byte, false});
    }
    return out;
}

std::string keyScriptText(const Key& key) {
    for (const NamedKey& nk : namedKeys)
        if (nk.key == key) return nk.name;
    // Named keys are looked up first, so '<' gives "<lt>" and Enter gives "<Enter>", and the text
    // parses back to the same key.
    if (key.extended || key.code <= 0 || key.code > 255) return "";  // a key the notation has no name for
    char utf8[4];
    const int n = cp850ToUtf8(static_cast<unsigned char>(key.code), utf8);
    return std::string(utf8, static_cast<std::size_t>(n));
}

bool scriptSeed(const std::string& script, uint32_t& seed) {
    const std::size_t prefix = std::strlen(SeedLinePrefix);
    if (script.compare(0, prefix, SeedLinePrefix) != 0) return false;
    const std::size_t end = script.find_first_of("\r\n", prefix);
    const std::string digits = script.substr(prefix, end == std::string::npos ? std::string::npos : end - prefix);
    return parseSeed(digits.c_str(), seed);
}

void HeadlessBackend::addKeys(const std::string& script) {
    // parseKeyScript finishes before anything is queued, so a script that throws adds no keys.
    for (const Key& k : parseKeyScript(script)) keys_.push_back(k);
}

Key HeadlessBackend::readKey(const ScreenModel& model) {
    // The hook runs before the check, so it also sees the screen at which the script ran out;
    // read_ counts only the keys handed out.
    if (hook_) hook_(model, read_);
    if (keys_.empty()) throw ScriptExhausted();
    Key k = keys_.front();
    keys_.pop_front();
    ++read_;
    return k;
}

}  // namespace korvalis
