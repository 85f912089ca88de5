#include "platform/CursesInput.h"

#include "platform/Curses.h"
#include "platform/KeyDecode.h"

namespace korvalis {

namespace {
constexpr Key ext(int scan) { return {scan, true}; }

struct CursesCode {
    int code;
    Key key;
};
// The first row of a key is the code curses is taught for it.
constexpr CursesCode cursesCodes[] = {
    {KEY_UP, ext(ScanUp)},
    {KEY_SR, ext(ScanUp)},
    {KEY_DOWN, ext(ScanDown)},
    {KEY_SF, ext(ScanDown)},
    {KEY_LEFT, ext(ScanLeft)},
    {KEY_SLEFT, ext(ScanLeft)},
    {KEY_RIGHT, ext(ScanRight)},
    {KEY_SRIGHT, ext(ScanRight)},
    {KEY_PPAGE, ext(ScanPageUp)},
    {KEY_NPAGE, ext(ScanPageDown)},
    {KEY_F(1), ext(ScanF1)},
    {KEY_F(2), ext(ScanF2)},
    {KEY_F(3), ext(ScanF3)},
    {KEY_F(5), ext(ScanF5)},
    {KEY_ENTER, {KeyEnter, false}},
    {KEY_BACKSPACE, {KeyBackspace, false}},
    // The keypad's corners and centre in application mode, as the terminal
    // names them: the digits that sit there.
    {KEY_A1, {'7', false}},
    {KEY_A3, {'9', false}},
    {KEY_B2, {'5', false}},
    {KEY_C1, {'1', false}},
    {KEY_C3, {'3', false}},
};

int cursesCodeFor(Key key) {
    for (const CursesCode& row : cursesCodes)
        if (row.key == key) return row.code;
    return 0;
}
}  // namespace

Key keyForCursesCode(int code) {
    for (const CursesCode& row : cursesCodes)
        if (row.code == code) return row.key;
    return NoKey;
}

void CursesInput::start(bool utf8) {
    utf8_ = utf8;
    // Sequences some terminals send that their terminfo entry (or the one in
    // use) does not name: PuTTY's F-keys, the Linux console's, SS3 cursor keys.
    for (const SpelledKey& s : sequencesToTeach()) {
        const int code = cursesCodeFor(s.key);
        if (code > 0 && key_defined(s.sequence.c_str()) == 0) define_key(s.sequence.c_str(), code);
    }
    // Asks curses which code each sequence we can decode is bound to.
    for (const SpelledKey& s : sequencesToAsk()) {
        int code = key_defined(s.sequence.c_str());
        if (code <= 0 || keyForCursesCode(code).code >= 0) continue;
        namedByTerminal_.emplace_back(code, s.key);
    }
}

Key CursesInput::keyFor(int code) const {
    Key k = keyForCursesCode(code);
    if (k.code >= 0) return k;
    for (const auto& [c, key] : namedByTerminal_)
        if (c == code) return key;
    return NoKey;
}

// In a locale that is not UTF-8, curses would throw away everything typed
// after a byte the locale cannot decode (an "ö" pasted under LANG=C); bytes
// are read one by one instead, and such a byte alone is skipped.
int CursesInput::readCharacter(wint_t& ch) {
    if (utf8_) return wget_wch(stdscr, &ch);
    const int c = wgetch(stdscr);
    if (c == ERR) return ERR;
    if (c >= KEY_MIN) {
        ch = static_cast<wint_t>(c);
        return KEY_CODE_YES;
    }
    if (c < 0x80) {
        ch = static_cast<wint_t>(c);
        return OK;
    }
    const char byte = static_cast<char>(c);
    wchar_t wide = 0;
    std::mbstate_t state{};
    const std::size_t used = std::mbrtowc(&wide, &byte, 1, &state);
    if (used != 1) return SkippedByte;
    ch = static_cast<wint_t>(wide);
    return OK;
}

}  // namespace korvalis
