#include "platform/KeyDecode.h"

#include "state/Cp850.h"

namespace korvalis {

namespace {
constexpr Key ext(int scan) { return {scan, true}; }
constexpr Key ch(int c) { return {c, false}; }
constexpr EscapeForm Csi = EscapeForm::Csi;
constexpr EscapeForm Ss3 = EscapeForm::Ss3;
constexpr EscapeForm Linux = EscapeForm::LinuxConsole;
constexpr int Any = AnyParameter;
}  // namespace

// form, first parameter, final byte, key, taught to curses
constexpr std::array<EscapeSequence, EscapeSequenceCount> escapeSequences{{
    // Cursor and page keys: xterm and tmux, with or without modifiers
    // (ESC [ 1 ; 5 A), and in application mode.
    {Csi, Any, 'A', ext(ScanUp), true},
    {Csi, Any, 'B', ext(ScanDown), true},
    {Csi, Any, 'C', ext(ScanRight), true},
    {Csi, Any, 'D', ext(ScanLeft), true},
    {Ss3, Any, 'A', ext(ScanUp), true},
    {Ss3, Any, 'B', ext(ScanDown), true},
    {Ss3, Any, 'C', ext(ScanRight), true},
    {Ss3, Any, 'D', ext(ScanLeft), true},
    {Csi, 5, '~', ext(ScanPageUp), true},
    {Csi, 6, '~', ext(ScanPageDown), true},
    // F-keys: PuTTY and the VT220 family (ESC [ 11 ~ ..), xterm with
    // modifiers (ESC [ 1 ; 2 P), SS3 (ESC O P ..), the Linux console
    // (ESC [ [ A ..). F4 is no key of the game.
    {Csi, 11, '~', ext(ScanF1), true},
    {Csi, 12, '~', ext(ScanF2), true},
    {Csi, 13, '~', ext(ScanF3), true},
    {Csi, 15, '~', ext(ScanF5), true},
    {Csi, Any, 'P', ext(ScanF1), false},
    {Csi, Any, 'Q', ext(ScanF2), false},
    {Csi, Any, 'R', ext(ScanF3), false},
    {Ss3, Any, 'P', ext(ScanF1), true},
    {Ss3, Any, 'Q', ext(ScanF2), true},
    {Ss3, Any, 'R', ext(ScanF3), true},
    {Linux, Any, 'A', ext(ScanF1), true},
    {Linux, Any, 'B', ext(ScanF2), true},
    {Linux, Any, 'C', ext(ScanF3), true},
    {Linux, Any, 'E', ext(ScanF5), true},
    // The numeric keypad in application mode, which some terminals keep
    // sending: Enter, the signs and the digits.
    {Ss3, Any, 'M', ch(KeyEnter), false},
    {Ss3, Any, 'j', ch('*'), false},
    {Ss3, Any, 'k', ch('+'), false},
    {Ss3, Any, 'l', ch(','), false},
    {Ss3, Any, 'm', ch('-'), false},
    {Ss3, Any, 'n', ch('.'), false},
    {Ss3, Any, 'o', ch('/'), false},
    {Ss3, Any, 'p', ch('0'), false},
    {Ss3, Any, 'q', ch('1'), false},
    {Ss3, Any, 'r', ch('2'), false},
    {Ss3, Any, 's', ch('3'), false},
    {Ss3, Any, 't', ch('4'), false},
    {Ss3, Any, 'u', ch('5'), false},
    {Ss3, Any, 'v', ch('6'), false},
    {Ss3, Any, 'w', ch('7'), false},
    {Ss3, Any, 'x', ch('8'), false},
    {Ss3, Any, 'y', ch('9'), false},
}};

Key keyForEscape(EscapeForm form, int firstParameter, char32_t final) {
    for (const EscapeSequence& row : escapeSequences)
        if (row.form == form && static_cast<char32_t>(row.final) == final &&
            (row.parameter == AnyParameter || row.parameter == firstParameter))
            return row.key;
    return NoKey;
}

std::string spelling(const EscapeSequence& row, int modifier) {
    std::string s = "\033";
    switch (row.form) {
        case EscapeForm::Csi:
            s += '[';
            if (modifier > 0)
                s += std::to_string(row.parameter == AnyParameter ? 1 : row.parameter) + ";" + std::to_string(modifier);
            else if (row.parameter != AnyParameter)
                s += std::to_string(row.parameter);
            break;
        case EscapeForm::Ss3: s += 'O'; break;
        case EscapeForm::LinuxConsole: s += "[["; break;
    }
    s += row.final;
    return s;
}

std::vector<SpelledKey> sequencesToTeach() {
    std::vector<SpelledKey> out;
    for (const EscapeSequence& row : escapeSequences)
        if (row.teachCurses) out.push_back({spelling(row), row.key});
    return out;
}

std::vector<SpelledKey> sequencesToAsk() {
    std::vector<SpelledKey> out;
    for (const EscapeSequence& row : escapeSequences) {
        if (row.form == EscapeForm::Ss3) out.push_back({spelling(row), row.key});
        if (row.form == EscapeForm::Csi)
            for (int modifier = 2; modifier <= 8; ++modifier) out.push_back({spelling(row, modifier), row.key});
    }
    return out;
}

Key keyForCharacter(char32_t c) {
    if (c == U'\r' || c == U'\n') return {KeyEnter, false};
    if (c == 0x08 || c == 0x7F) return {KeyBackspace, false};
    if (c == 0) return NoKey;  // a 0 would start an extended key
    return {unicodeToCp850(c), false};
}

std::vector<Key> decodeEscapeBurst(std::u32string_view in) {
    std::vector<Key> out;
    auto add = [&out](Key k) {
        if (k.code >= 0) out.push_back(k);
    };
    std::size_t i = 0;
    const std::size_t n = in.size();
    while (i < n) {
        if (in[i] != 27) {
            add(keyForCharacter(in[i]));
            ++i;
            continue;
        }
        if (i + 1 >= n || (in[i + 1] != U'[' && in[i + 1] != U'O')) {
            // A lone Esc, or Esc then an ordinary key (read on the next round).
            add({KeyEscape, false});
            ++i;
            continue;
        }
        std::size_t j = i + 2;
        if (in[i + 1] == U'O') {
            while (j < n && ((in[j] >= U'0' && in[j] <= U'9') || in[j] == U';')) ++j;  // modifiers
            if (j >= n) return out;                                                    // cut off: nothing usable
            add(keyForEscape(EscapeForm::Ss3, AnyParameter, in[j]));
            i = j + 1;
            continue;
        }
        if (j < n && in[j] == U'[') {  // the Linux console
            if (j + 1 >= n) return out;
            add(keyForEscape(EscapeForm::LinuxConsole, AnyParameter, in[j + 1]));
            i = j + 2;
            continue;
        }
        int firstParam = 0;
        bool inFirst = true;
        while (j < n && in[j] >= 0x30 && in[j] <= 0x3F) {  // parameter bytes
            if (in[j] >= U'0' && in[j] <= U'9') {
                if (inFirst && firstParam < 1000) firstParam = firstParam * 10 + static_cast<int>(in[j] - U'0');
            } else {
                inFirst = false;
            }
            ++j;
        }
        while (j < n && in[j] >= 0x20 && in[j] <= 0x2F) ++j;  // intermediate bytes
        if (j >= n) return out;                               // cut off
        if (in[j] >= 0x40 && in[j] <= 0x7E) {
            add(keyForEscape(EscapeForm::Csi, firstParam, in[j]));
            i = j + 1;
        } else {
            i = j;  // malformed: drop what was read, go on with the rest
        }
    }
    return out;
}

}  // namespace korvalis
