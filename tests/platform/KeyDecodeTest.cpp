// What the terminal sends, and the keys the game gets for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CursesBackend.h"

namespace korvalis {
namespace {

Key ch(int c) { return {c, false}; }
Key ext(int scan) { return {scan, true}; }

std::string describe(const std::vector<Key>& keys) {
    std::string s;
    for (const Key& k : keys) s += (k.extended ? "ext:" : "") + std::to_string(k.code) + " ";
    return s;
}

struct BurstCase {
    const char* name;
    std::u32string input;
    std::vector<Key> keys;
};

class EscapeBurst : public ::testing::TestWithParam<BurstCase> {};

TEST_P(EscapeBurst, DecodesToTheseKeys) {
    const BurstCase& c = GetParam();
    std::vector<Key> got = decodeEscapeBurst(c.input);
    EXPECT_EQ(describe(got), describe(c.keys)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, EscapeBurst,
    ::testing::ValuesIn(std::vector<BurstCase>{
        {"lone Esc", U"\x1b", {ch(27)}},
        {"two Esc presses", U"\x1b\x1b", {ch(27), ch(27)}},
        {"Esc then a letter", U"\x1bx", {ch(27), ch('x')}},
        {"Esc then a German letter", U"\x1bä", {ch(27), ch(0x84)}},
        {"Esc then a character without code page form", U"\x1b€", {ch(27)}},
        {"xterm cursor keys", U"\x1b[A\x1b[B\x1b[C\x1b[D", {ext(72), ext(80), ext(77), ext(75)}},
        {"application cursor keys", U"\x1bOA\x1bOB\x1bOC\x1bOD", {ext(72), ext(80), ext(77), ext(75)}},
        {"cursor key with Ctrl", U"\x1b[1;5A", {ext(72)}},
        {"page keys", U"\x1b[5~\x1b[6~", {ext(73), ext(81)}},
        {"PuTTY F1 F2 F3", U"\x1b[11~\x1b[12~\x1b[13~", {ext(59), ext(60), ext(61)}},
        {"PuTTY F5", U"\x1b[15~", {ext(63)}},
        {"F4 is no game key", U"\x1b[14~", {}},
        {"SS3 F1 F2 F3", U"\x1bOP\x1bOQ\x1bOR", {ext(59), ext(60), ext(61)}},
        {"SS3 F4 is no game key", U"\x1bOS", {}},
        {"F1 with Shift", U"\x1b[1;2P", {ext(59)}},
        {"Linux console F1 F2 F3 F5", U"\x1b[[A\x1b[[B\x1b[[C\x1b[[E", {ext(59), ext(60), ext(61), ext(63)}},
        {"Linux console F4", U"\x1b[[D", {}},
        {"keypad digits in application mode", U"\x1bOp\x1bOt\x1bOy", {ch('0'), ch('4'), ch('9')}},
        {"keypad Enter and minus", U"\x1bOM\x1bOm", {ch(13), ch('-')}},
        {"Home, End and Insert are no game keys", U"\x1b[H\x1b[F\x1b[2~\x1b[1~", {}},
        {"a sequence then typed text", U"\x1b[Bab", {ext(80), ch('a'), ch('b')}},
        {"cut-off CSI", U"\x1b[", {}},
        {"cut-off CSI with a number", U"\x1b[1", {}},
        {"cut-off SS3", U"\x1bO", {}},
        {"a sequence, then Enter as CR", U"\x1b[A\r", {ext(72), ch(13)}},
    }));

struct CharCase {
    char32_t c;
    Key key;
};

TEST(KeyForCharacter, LineEndsBackspaceAndCodePage) {
    const CharCase cases[] = {
        {U'\r', ch(13)},  {U'\n', ch(13)},  {0x7F, ch(8)},  {0x08, ch(8)},    {U'a', ch('a')},
        {U'7', ch('7')},  {0x1B, ch(27)},   {U'\t', ch(9)}, {U'ä', ch(0x84)}, {U'ß', ch(0xE1)},
        {U'Ü', ch(0x9A)}, {U'é', ch(0x82)}, {U'€', ch(-1)}, {U'中', ch(-1)},  {0, ch(-1)},
    };
    for (const CharCase& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(keyForCharacter(c.c), c.key);
    }
}

}  // namespace
}  // namespace korvalis
