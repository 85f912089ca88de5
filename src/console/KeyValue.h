// One key press as the screens see it: a named key, or a character with its
// code page 850 byte. The console makes it from what the backend read, once;
// above the console nobody counts scan codes.
#pragma once

#include <cstdint>

#include "platform/Backend.h"

namespace korvalis {

enum class KeyName : uint8_t {
    Character,  // an ordinary key: `code` is its code page 850 byte
    Enter,
    Escape,
    Backspace,  // BS, and DEL as well
    // The extended keys, from here on.
    Up,
    Down,
    Left,
    Right,
    PageUp,
    PageDown,
    F1,
    F2,
    F3,
    F5,
    OtherExtended,  // an extended key the game has no name for: `code` is its scan code
};

struct KeyValue {
    KeyName name = KeyName::Character;
    int code = 0;  // only for Character and OtherExtended, 0 for the named keys

    // An arrow, a page key or an F-key: the menu takes a short breath after
    // these, whatever they do.
    constexpr bool extended() const { return name >= KeyName::Up; }
    constexpr bool isCharacter(char c) const {
        return name == KeyName::Character && code == static_cast<unsigned char>(c);
    }
    bool operator==(const KeyValue&) const = default;
};

constexpr KeyValue namedKey(KeyName name) { return {name, 0}; }
constexpr KeyValue characterKey(char c) { return {KeyName::Character, static_cast<unsigned char>(c)}; }

// What a key from the backend is to the game: Enter 13, Esc 27, BS 8 and
// DEL 127 by their names, every other ordinary code a character (control
// characters too: a line prompt skips them); the known scan codes by their
// names, any other scan code (0 among them) an extended key without one.
KeyValue keyValueFor(const Key& key);

}  // namespace korvalis
