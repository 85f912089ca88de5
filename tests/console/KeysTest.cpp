#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/Console.h"
#include "console/Draw.h"
#include "console/KeyValue.h"
#include "console/MenuCommands.h"
#include "console/SelectionMenu.h"
#include "platform/HeadlessBackend.h"
#include "support/Headless.h"

namespace korvalis {
namespace {

using test::HeadlessTest;

constexpr Key ordinary(int code) { return {code, false}; }
constexpr Key ext(int scan) { return {scan, true}; }

// What a key from the backend becomes at the console, and what it asks of a
// menu.
TEST(KeyValues, EachBackendKeyBecomesOneValueAndOneCommand) {
    struct Case {
        const char* name;
        Key key;
        KeyValue value;
        MenuCommand command;
    };
    const Case cases[] = {
        {"Enter", ordinary(KeyEnter), namedKey(KeyName::Enter), MenuCommand::Choose},
        {"Esc", ordinary(KeyEscape), namedKey(KeyName::Escape), MenuCommand::Back},
        {"BS", ordinary(8), namedKey(KeyName::Backspace), MenuCommand::None},
        {"DEL", ordinary(127), namedKey(KeyName::Backspace), MenuCommand::None},
        {"Up", ext(72), namedKey(KeyName::Up), MenuCommand::Up},
        {"Down", ext(80), namedKey(KeyName::Down), MenuCommand::Down},
        {"Left", ext(75), namedKey(KeyName::Left), MenuCommand::Left},
        {"Right", ext(77), namedKey(KeyName::Right), MenuCommand::Right},
        {"PageUp", ext(73), namedKey(KeyName::PageUp), MenuCommand::PageUp},
        {"PageDown", ext(81), namedKey(KeyName::PageDown), MenuCommand::PageDown},
        {"F1", ext(59), namedKey(KeyName::F1), MenuCommand::CheatFirst},
        {"F2", ext(60), namedKey(KeyName::F2), MenuCommand::CheatSecond},
        {"F3", ext(61), namedKey(KeyName::F3), MenuCommand::CheatThird},
        {"F5", ext(63), namedKey(KeyName::F5), MenuCommand::ColourSettings},
        {"key 1", ordinary('1'), characterKey('1'), MenuCommand::AllianceOne},
        {"key 2", ordinary('2'), characterKey('2'), MenuCommand::AllianceTwo},
        {"question mark", ordinary('?'), characterKey('?'), MenuCommand::Help},
        {"key 3", ordinary('3'), characterKey('3'), MenuCommand::None},
        {"a letter", ordinary('a'), characterKey('a'), MenuCommand::None},
        {"a code page 850 letter", ordinary(0x84), {KeyName::Character, 0x84}, MenuCommand::None},
        {"Tab", ordinary(9), {KeyName::Character, 9}, MenuCommand::None},
        // The letters whose codes are the arrows' scan codes stay letters.
        {"H is no arrow", ordinary('H'), characterKey('H'), MenuCommand::None},
        {"M is no Enter", ordinary('M'), characterKey('M'), MenuCommand::None},
        // An extended key the game has no name for keeps its scan code, even
        // where the scan code is the code of Enter or a bound character.
        {"F4", ext(62), {KeyName::OtherExtended, 62}, MenuCommand::None},
        {"scan code 0", ext(0), {KeyName::OtherExtended, 0}, MenuCommand::None},
        {"scan code 13", ext(13), {KeyName::OtherExtended, 13}, MenuCommand::None},
        {"scan code 49", ext('1'), {KeyName::OtherExtended, '1'}, MenuCommand::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeyValue v = keyValueFor(c.key);
        EXPECT_EQ(v.name, c.value.name);
        EXPECT_EQ(v.code, c.value.code);
        EXPECT_EQ(v.extended(), c.key.extended);
        EXPECT_EQ(menuCommandFor(v), c.command);
    }
}

TEST(KeyValues, EveryCommandButNoneHasExactlyOneKey) {
    for (int c = 0; c <= static_cast<int>(MenuCommand::Help); ++c) {
        const auto command = static_cast<MenuCommand>(c);
        int keys = 0;
        for (const KeyBinding& b : menuKeyBindings)
            if (b.command == command) ++keys;
        EXPECT_EQ(keys, command == MenuCommand::None ? 0 : 1) << "command " << c;
    }
}

class KeyQuirks : public HeadlessTest {};

// A wait for any key takes the whole key, whatever it is: the next read gets
// the key after it, and a line read next holds only what was typed for it.
TEST_F(KeyQuirks, AWaitForAnyKeyTakesTheWholeKey) {
    std::vector<Key> closing;
    for (bool extended : {false, true})
        for (int code = 0; code <= 255; ++code)
            if (!keyScriptText({code, extended}).empty()) closing.push_back({code, extended});
    // Extended keys the notation has no name for: F4, and scan codes that are
    // the codes of 0, Enter and '1'.
    for (int scan : {62, 0, KeyEnter, int{'1'}}) closing.push_back(ext(scan));
    ASSERT_GT(closing.size(), 200u);
    for (const Key& k : closing) {
        SCOPED_TRACE(std::to_string(k.code) + (k.extended ? " extended" : ""));
        keys.addKey(k);
        type("x");
        waitForKey(w);
        EXPECT_EQ(nextKey(w), characterKey('x'));

        keys.addKey(k);
        type("ab<Enter>");
        waitForKey(w);
        moveCursor(w, 10, 5);
        EXPECT_EQ(readLine(w), "ab");
        EXPECT_EQ(at(10, 5, 3), "ab ");
        clearScreen(w);
        EXPECT_EQ(keys.keysLeft(), 0u);
    }
}

// Counts the pauses a menu makes, to see which keys it takes a breath after.
class PauseRecorder : public Backend {
public:
    explicit PauseRecorder(HeadlessBackend& inner) : inner_(inner) {}
    void present(const ScreenModel& m) override { inner_.present(m); }
    Key readKey(const ScreenModel& m) override { return inner_.readKey(m); }
    void sleepMs(int ms) override { sleeps.push_back(ms); }
    std::vector<int> sleeps;

private:
    HeadlessBackend& inner_;
};

TEST_F(KeyQuirks, AMenuIgnoresKeysWithoutAUseButPausesAfterEveryExtendedOne) {
    struct Case {
        const char* name;
        std::vector<Key> before;  // then Enter
        int chosen;
        std::vector<int> sleeps;
    };
    const Case cases[] = {
        {"Enter alone", {}, 2, {10, 2}},
        {"Down, then Enter", {ext(ScanDown)}, 3, {3, 1, 10, 2}},
        {"an unknown extended key", {ext(71)}, 2, {3, 1, 10, 2}},
        {"scan code 0", {ext(0)}, 2, {3, 1, 10, 2}},
        {"scan code 13 is no Enter", {ext(13), ext(ScanDown)}, 3, {3, 1, 3, 1, 10, 2}},
        {"page keys mean nothing here", {ext(ScanPageDown), ext(ScanPageUp)}, 2, {3, 1, 3, 1, 10, 2}},
        // The help page takes the key that closes it, whole: the Down below
        // neither moves the highlight nor makes the menu pause.
        {"the help page and the key that closes it", {ordinary('?'), ordinary('x')}, 2, {10, 2}},
        {"the help page closed with an arrow", {ordinary('?'), ext(ScanDown)}, 2, {10, 2}},
        {"letters and control characters", {ordinary('H'), ordinary(9), ordinary(127)}, 2, {10, 2}},
        {"1 outside an alliance game", {ordinary('1')}, 2, {10, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PauseRecorder recorder(keys);
        setBackend(w, &recorder);
        setPauseUnitMs(w, 1);
        w.session.menuMode = MenuPlain;
        w.game.gameType = Normal;
        setMenuText(w, 0, "Liste");
        for (int n = 1; n <= 4; ++n) setMenuText(w, n, ("Punkt " + std::to_string(n)).c_str());
        for (const Key& k : c.before) keys.addKey(k);
        keys.addKey(ordinary(KeyEnter));
        EXPECT_EQ(runSelectionMenu(w, 4, 2), c.chosen);
        EXPECT_EQ(recorder.sleeps, c.sleeps);
        EXPECT_EQ(keys.keysLeft(), 0u);
        setBackend(w, &keys);
    }
}

}  // namespace
}  // namespace korvalis
