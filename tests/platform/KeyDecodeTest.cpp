// What the terminal sends, and the keys the game gets for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/KeyDecode.h"

namespace korvalis {
namespace {

// ch builds a plain character key and ext an extended key that carries a scan code, so every
// expected Key below states its extended flag explicitly.
Key ch(int c) { return {c, false}; }
Key ext(int scan) { return {scan, true}; }

// describe writes the keys as a space-separated list with "ext:" before extended ones, so a
// failing EXPECT_EQ prints readable sequences; an empty list gives the empty string, which is what
// the cases that expect no keys compare against.
std::string describe(const std::vector<Key>& keys) {
    std::string s;
    for (const Key& k : keys) s += (k.extended ? "ext:" : "") + std::to_string(k.code) + " ";
    return s;
}

// One burst case: a name for the failure message, the characters the terminal sends as UTF-32, and
// the keys expected from them in order (empty when the burst yields no game key at all).
struct BurstCase {
    const char* name;
    std::u32string input;
    std::vector<Key> keys;
};

class EscapeBurst : public ::testing::TestWithParam<BurstCase> {};

// Comparing the described forms checks the number of keys and their order in one assertion.
TEST_P(EscapeBurst, DecodesToTheseKeys) {
    const BurstCase& c = GetParam();
    std::vector<Key> got = decodeEscapeBurst(c.input);
    EXPECT_EQ(describe(got), describe(c.keys)) << c.name;
}

// The cases cover a single Esc, Esc followed by text, CSI and SS3 sequences with and without
// modifier parameters, the Linux console's "[[" forms, keypad application mode and cut-off
// sequences, which decode to nothing rather than to a stray Esc. Keys the game has no use for (F4,
// Home, End, Insert, keypad equals) give an empty list, and a character after Esc that has no code
// page form is dropped while the Esc stays.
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
        {"cursor keys with Shift, Alt and Alt-Shift", U"\x1b[1;2B\x1b[1;3C\x1b[1;4D", {ext(80), ext(77), ext(75)}},
        {"page keys and F5 with modifiers", U"\x1b[5;5~\x1b[6;2~\x1b[15;3~", {ext(73), ext(81), ext(63)}},
        {"F2 and F3 with modifiers", U"\x1b[1;5Q\x1b[1;2R", {ext(60), ext(61)}},
        {"SS3 with modifiers", U"\x1bO5A\x1bO1;2P", {ext(72), ext(59)}},
        {"keypad signs in application mode",
         U"\x1bOj\x1bOk\x1bOl\x1bOn\x1bOo",
         {ch('*'), ch('+'), ch(','), ch('.'), ch('/')}},
        {"the other keypad digits in application mode",
         U"\x1bOq\x1bOr\x1bOs\x1bOu\x1bOv\x1bOw\x1bOx",
         {ch('1'), ch('2'), ch('3'), ch('5'), ch('6'), ch('7'), ch('8')}},
        {"keypad equals is no game key", U"\x1bOX", {}},
    }));

// wide widens byte by byte, which is enough because the escape spellings are ASCII; a multibyte
// UTF-8 string would turn into several wrong code points.
std::u32string wide(const std::string& s) { return std::u32string(s.begin(), s.end()); }

// Every row of the escape table, as the terminal sends it (and, for CSI,
// with each modifier), is its own key and nothing more.
TEST(EscapeTable, EveryRowDecodesToItsKeyInEveryFormItIsSent) {
    // Each row of escapeSequences is tested in its plain spelling, and CSI rows also with modifier
    // parameters 2 to 8; SS3 rows are sent only plain here.
    for (const EscapeSequence& row : escapeSequences) {
        std::vector<std::string> forms{spelling(row)};
        if (row.form == EscapeForm::Csi)
            for (int modifier = 2; modifier <= 8; ++modifier) forms.push_back(spelling(row, modifier));
        for (const std::string& form : forms) {
            // The trace drops the leading Esc byte so the failing form prints readably.
            SCOPED_TRACE(form.substr(1));
            EXPECT_EQ(describe(decodeEscapeBurst(wide(form))), describe({row.key}));
        }
    }
}

// described gives each SpelledKey as its sequence without the Esc, followed by its described key,
// and then sorts the list, so the comparison ignores the order the table yields them in but still
// catches a missing or duplicated entry.
std::vector<std::string> described(const std::vector<SpelledKey>& keys) {
    std::vector<std::string> out;
    for (const SpelledKey& k : keys) out.push_back(k.sequence.substr(1) + " " + describe({k.key}));
    std::sort(out.begin(), out.end());
    return out;
}

// What curses is taught when the terminal's entry lacks it: PuTTY's and the
// Linux console's F-keys, SS3 F-keys and cursor keys, the plain CSI cursor
// and page keys.
TEST(EscapeTable, CursesIsTaughtTheFKeysCursorAndPageKeysOfEveryTerminal) {
    // Several spellings share one scan code, e.g. ext(59) for "[11~", "OP" and "[[A".
    const std::vector<SpelledKey> expected = {
        {"\033[11~", ext(59)}, {"\033[12~", ext(60)}, {"\033[13~", ext(61)}, {"\033[15~", ext(63)},
        {"\033OP", ext(59)},   {"\033OQ", ext(60)},   {"\033OR", ext(61)},   {"\033[[A", ext(59)},
        {"\033[[B", ext(60)},  {"\033[[C", ext(61)},  {"\033[[E", ext(63)},  {"\033[A", ext(72)},
        {"\033[B", ext(80)},   {"\033[C", ext(77)},   {"\033[D", ext(75)},   {"\033OA", ext(72)},
        {"\033OB", ext(80)},   {"\033OC", ext(77)},   {"\033OD", ext(75)},   {"\033[5~", ext(73)},
        {"\033[6~", ext(81)},
    };
    EXPECT_EQ(described(sequencesToTeach()), described(expected));
}

// Asked of the terminfo entry: every SS3 key as it is, every CSI key with
// Shift (2) up to Ctrl-Alt-Shift (8). Each is the key it decodes to.
TEST(EscapeTable, CursesIsAskedAboutKeypadKeysAndModifiedKeys) {
    // The expected spellings are 24 SS3 final characters sent plain, then, for each modifier from
    // 2 to 8, seven "[1;m<letter>" forms and six "[n;m~" forms: 7 × 13 = 91, so 115 in all.
    std::vector<std::string> expected;
    for (char c : std::string("ABCDPQRMjklmnopqrstuvwxy")) expected.push_back(std::string("O") + c);
    for (int modifier = 2; modifier <= 8; ++modifier) {
        for (char c : std::string("ABCDPQR")) expected.push_back("[1;" + std::to_string(modifier) + c);
        for (int n : {5, 6, 11, 12, 13, 15})
            expected.push_back("[" + std::to_string(n) + ";" + std::to_string(modifier) + "~");
    }
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> asked;
    // Besides the set of spellings matching, each asked sequence must decode to the key it is
    // paired with, so the list and the decoder cannot drift apart.
    for (const SpelledKey& k : sequencesToAsk()) {
        asked.push_back(k.sequence.substr(1));
        EXPECT_EQ(describe(decodeEscapeBurst(wide(k.sequence))), describe({k.key})) << k.sequence.substr(1);
    }
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, expected);
}

struct CharCase {
    char32_t c;
    Key key;
};

// CR and LF both become 13 and DEL and BS both become 8; characters with a code page form become
// that byte, while characters without one, and the null character, give code -1.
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
