// Keys as curses hands them over: its key codes, the sequences of the escape
// table it is taught or asked about, and characters read byte by byte
// outside UTF-8. Part of the curses backend; the header keeps curses out.
#pragma once

#include <cwchar>
#include <utility>
#include <vector>

#include "platform/Backend.h"

namespace korvalis {

// readCharacter's answer for a byte that was read and dropped.
constexpr int SkippedByte = -2;

// The game key for a curses key code; NoKey for keys the game has no use for.
Key keyForCursesCode(int code);

class CursesInput {
public:
    // Once curses runs with the keypad on: teaches curses the table's
    // sequences its terminfo entry lacks, and learns the codes the entry
    // gives to those curses has no name for.
    void start(bool utf8);

    // The game key for a key code from curses, NoKey if none.
    Key keyFor(int code) const;

    // One character from the terminal, as wget_wch gives it (OK,
    // KEY_CODE_YES, ERR), or SkippedByte.
    int readCharacter(wint_t& ch);

private:
    bool utf8_ = false;
    // Curses codes the terminfo entry gives to sequences we know but curses
    // has no name for (keypad keys, cursor keys with Ctrl), and their keys.
    std::vector<std::pair<int, Key>> namedByTerminal_;
};

}  // namespace korvalis
