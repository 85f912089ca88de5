// What the terminal sends, and the game key it stands for. One table names
// every escape sequence the game understands; the decoder below and the
// curses backend (the sequences it teaches curses, the ones it asks the
// terminfo entry about) all read it. No curses here, so it is tested alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Backend.h"

namespace korvalis {

// No key at all: a character the code page lacks, a sequence the game has
// no use for.
constexpr Key NoKey{-1, false};

// How a sequence goes on after its Esc.
enum class EscapeForm : uint8_t {
    Csi,           // ESC [ parameters final: xterm, tmux, PuTTY
    Ss3,           // ESC O modifiers final: application mode
    LinuxConsole,  // ESC [ [ final
};

// A CSI row that takes whatever first parameter comes (ESC [ 1 ; 5 A).
constexpr int AnyParameter = -1;

struct EscapeSequence {
    EscapeForm form;
    int parameter;     // the first CSI parameter the row needs, or AnyParameter
    char final;        // the byte that ends the sequence
    Key key;           // what the game gets
    bool teachCurses;  // told to curses when the terminal's entry lacks it
};

// The table, in the .cpp file: cursor and page keys, F-keys, the keypad.
constexpr std::size_t EscapeSequenceCount = 41;
extern const std::array<EscapeSequence, EscapeSequenceCount> escapeSequences;

// The key of a sequence of the given form and final byte, NoKey if the
// table has none. For CSI the first parameter picks among the ~ keys.
Key keyForEscape(EscapeForm form, int firstParameter, char32_t final);

// A row written out as the terminal sends it; modifier 2..8 (Shift ..
// Ctrl-Alt-Shift) gives the xterm form with modifiers, ESC [ 1 ; 5 A.
std::string spelling(const EscapeSequence& row, int modifier = 0);

struct SpelledKey {
    std::string sequence;
    Key key;
};

// The sequences curses is told about when the terminal's entry lacks them:
// PuTTY's F-keys, the Linux console's, SS3 cursor keys.
std::vector<SpelledKey> sequencesToTeach();

// The sequences whose terminfo names curses has no code of its own for
// (keypad keys, cursor keys with Ctrl): each SS3 row as it is, each CSI row
// with every modifier.
std::vector<SpelledKey> sequencesToAsk();

// The key a typed character stands for: Enter for CR and LF, Backspace for
// BS and DEL, otherwise the character's code page 850 byte. A character the
// code page lacks is no key at all (NoKey).
Key keyForCharacter(char32_t c);

// Decodes a burst of input that starts with Esc by the table above. A lone
// Esc is the Esc key; Esc followed by an ordinary character is Esc and that
// character; a sequence the game has no key for (Home, F4, ...) yields
// nothing. Several sequences in one burst are decoded one after the other.
std::vector<Key> decodeEscapeBurst(std::u32string_view input);

}  // namespace korvalis
