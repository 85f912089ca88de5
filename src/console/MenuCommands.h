// What a key asks of a menu or a list. Every screen that moves a highlight,
// turns a page or opens the game-wide pages reads these commands, and one
// table binds the keys to them.
#pragma once

#include <array>
#include <cstdint>

#include "console/KeyValue.h"

namespace korvalis {

enum class MenuCommand : uint8_t {
    None,  // the key means nothing to a menu
    Up,
    Down,
    Left,
    Right,
    PageUp,
    PageDown,
    Choose,
    Back,
    CheatFirst,  // F1, F2, F3 in this order open the cheat pages
    CheatSecond,
    CheatThird,
    ColourSettings,
    AllianceOne,  // in an alliance game: join or leave
    AllianceTwo,  // in an alliance game: found a new alliance
    Help,         // the help page of the screen at hand
    News,         // in a human's orders menu: the participant's news
    Chronicle,    // in a human's orders menu: the chronicle of the game
};

struct KeyBinding {
    KeyValue key;
    MenuCommand command;
};

constexpr std::array<KeyBinding, 17> menuKeyBindings{{
    {namedKey(KeyName::Up), MenuCommand::Up},
    {namedKey(KeyName::Down), MenuCommand::Down},
    {namedKey(KeyName::Left), MenuCommand::Left},
    {namedKey(KeyName::Right), MenuCommand::Right},
    {namedKey(KeyName::PageUp), MenuCommand::PageUp},
    {namedKey(KeyName::PageDown), MenuCommand::PageDown},
    {namedKey(KeyName::Enter), MenuCommand::Choose},
    {namedKey(KeyName::Escape), MenuCommand::Back},
    {namedKey(KeyName::F1), MenuCommand::CheatFirst},
    {namedKey(KeyName::F2), MenuCommand::CheatSecond},
    {namedKey(KeyName::F3), MenuCommand::CheatThird},
    {namedKey(KeyName::F5), MenuCommand::ColourSettings},
    {characterKey('1'), MenuCommand::AllianceOne},
    {characterKey('2'), MenuCommand::AllianceTwo},
    {characterKey('?'), MenuCommand::Help},
    {characterKey('n'), MenuCommand::News},
    {characterKey('c'), MenuCommand::Chronicle},
}};

// The command a key is bound to, None for a key without one.
constexpr MenuCommand menuCommandFor(const KeyValue& key) {
    for (const KeyBinding& b : menuKeyBindings)
        if (b.key == key) return b.command;
    return MenuCommand::None;
}

}  // namespace korvalis
