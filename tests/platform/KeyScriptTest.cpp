// The plain key notation of korvalis-headless and the headless fixture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/HeadlessBackend.h"

namespace korvalis {
namespace {

Key ch(int c) { return {c, false}; }
Key ext(int scan) { return {scan, true}; }

// A script in key notation and the keys it must parse to, in order.
struct ScriptCase {
    const char* script;
    std::vector<Key> keys;
};

class KeyScript : public ::testing::TestWithParam<ScriptCase> {};

// The size is checked first with ASSERT so the loop never indexes past the shorter list; code and
// extended flag are compared separately so a failure names the half that differs.
TEST_P(KeyScript, ParsesToTheseKeys) {
    const ScriptCase& c = GetParam();
    std::vector<Key> got = parseKeyScript(c.script);
    ASSERT_EQ(got.size(), c.keys.size()) << "script: " << c.script;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].code, c.keys[i].code) << "key " << i << " of " << c.script;
        EXPECT_EQ(got[i].extended, c.keys[i].extended) << "key " << i << " of " << c.script;
    }
}

// Covers the empty script, plain characters, the named keys, text mixed with names, German
// letters, a character the code page lacks (dropped while its neighbours stay), line ends that
// only lay out the script, and "<lt>" for a literal '<'.
INSTANTIATE_TEST_SUITE_P(Notation, KeyScript,
                         ::testing::ValuesIn(std::vector<ScriptCase>{
                             {"", {}},
                             {"ab1", {ch('a'), ch('b'), ch('1')}},
                             {"<Enter><Esc><Bksp>", {ch(13), ch(27), ch(8)}},
                             {"<Up><Down><Left><Right>", {ext(72), ext(80), ext(75), ext(77)}},
                             {"<PgUp><PgDn>", {ext(73), ext(81)}},
                             {"<F1><F2><F3><F5>", {ext(59), ext(60), ext(61), ext(63)}},
                             {"12<Enter><Down>x", {ch('1'), ch('2'), ch(13), ext(80), ch('x')}},
                             // German letters become their code page 850 bytes.
                             {"äöüß", {ch(0x84), ch(0x94), ch(0x81), ch(0xE1)}},
                             {"ÄÖÜ", {ch(0x8E), ch(0x99), ch(0x9A)}},
                             // A character the code page lacks is no key; its neighbours stay.
                             {"a€b", {ch('a'), ch('b')}},
                             // Line ends lay out a script file; they are not keys.
                             {"1\n2\r\n<Enter>\n", {ch('1'), ch('2'), ch(13)}},
                             // The character '<' itself has a name of its own.
                             {"a<lt>b<lt><Esc>", {ch('a'), ch('<'), ch('b'), ch('<'), ch(27)}},
                         }));

TEST(KeyScriptErrors, NameTheUnknownOrUnfinishedKeyAndWhereItStands) {
    struct Case {
        const char* script;
        std::size_t line, column;
        const char* mentions;
    };
    const Case cases[] = {
        {"<F4>", 1, 1, "unknown key name '<F4>'"},
        {"ab\ncd<Foo>x", 2, 3, "unknown key name '<Foo>'"},
        {"12<Down", 1, 3, "unfinished key name '<Down'"},
        {"<Down\n>", 1, 1, "unfinished key name '<Down'"},
        {"<<Esc>", 1, 1, "unfinished key name"},
        {"x<", 1, 2, "unfinished key name '<'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        try {
            parseKeyScript(c.script);
            // ADD_FAILURE records the missing throw without leaving the loop, so the later cases
            // still run.
            ADD_FAILURE() << "no error";
        } catch (const KeyScriptError& e) {
            EXPECT_EQ(e.line, c.line);
            EXPECT_EQ(e.column, c.column);
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
}

// readKey hands out the script's keys one at a time and, before each read, calls the onKeyAwaited
// callback with the screen and the number of keys already read. Once the script is used up readKey
// throws ScriptExhausted, and the callback still fires for that third read, so awaited holds 0, 1
// and 2.
TEST(HeadlessBackend, HandsOutKeysInOrderAndReportsTheScreenBeforeEachRead) {
    HeadlessBackend backend("a<Down>");
    ScreenModel model;
    model.cells[0][0].ch = 'Q';
    std::vector<std::size_t> awaited;
    backend.onKeyAwaited([&](const ScreenModel& m, std::size_t n) {
        EXPECT_EQ(m.cells[0][0].ch, 'Q');
        awaited.push_back(n);
    });
    EXPECT_EQ(backend.readKey(model), ch('a'));
    EXPECT_EQ(backend.readKey(model), ext(80));
    EXPECT_EQ(backend.keysRead(), 2u);
    EXPECT_EQ(backend.keysLeft(), 0u);
    EXPECT_THROW(backend.readKey(model), ScriptExhausted);
    // The screen of the failed read was reported too: it is where the run stopped.
    EXPECT_EQ(awaited, (std::vector<std::size_t>{0, 1, 2}));
}

}  // namespace
}  // namespace korvalis

namespace korvalis {
namespace {

// Every plain byte from 1 to 255 except LF and CR, plus the ten extended keys, is written with
// keyScriptText, joined into one script and parsed back; the round trip must return the same keys
// in the same order, so no written form may run into its neighbour.
TEST(KeyScriptWriter, EveryKeyTheGameReadsIsWrittenSoItParsesBack) {
    std::vector<Key> all;
    for (int b = 1; b < 256; ++b)
        if (b != '\n' && b != '\r') all.push_back({b, false});  // the terminal gives these as Enter
    for (int scan : {ScanF1, ScanF2, ScanF3, ScanF5, ScanUp, ScanDown, ScanLeft, ScanRight, ScanPageUp, ScanPageDown})
        all.push_back({scan, true});
    std::string script;
    for (const Key& k : all) {
        const std::string text = keyScriptText(k);
        ASSERT_FALSE(text.empty()) << k.code << (k.extended ? " extended" : "");
        script += text;
    }
    const std::vector<Key> back = parseKeyScript(script);
    ASSERT_EQ(back.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(back[i], all[i]) << i;
    // These spot checks pin the written form of '<', of Enter and of a German letter.
    EXPECT_EQ(keyScriptText({'<', false}), "<lt>");
    EXPECT_EQ(keyScriptText({KeyEnter, false}), "<Enter>");
    EXPECT_EQ(keyScriptText({0x84, false}), "ä");
}

// A first line "#!korvalis seed N" gives scriptSeed its seed and is skipped by parseKeyScript, so
// a script holding only that line parses to no keys. The seed must fit in 32 bits (4294967295
// passes, 4294967296 fails), must have digits and nothing after them, and the line counts only
// when it opens the script.
TEST(KeyScriptWriter, TheSeedLineNamesTheSeedAndIsNoKeys) {
    uint32_t seed = 0;
    EXPECT_TRUE(scriptSeed("#!korvalis seed 4294967295\nx<Enter>", seed));
    EXPECT_EQ(seed, 4294967295u);
    EXPECT_EQ(parseKeyScript("#!korvalis seed 17\nx<Enter>"), (std::vector<Key>{{'x', false}, {KeyEnter, false}}));
    EXPECT_TRUE(parseKeyScript("#!korvalis seed 17").empty());
    for (const char* bad : {"#!korvalis seed \nx", "#!korvalis seed 4294967296\n", "#!korvalis seed 1x\n", "x\n#!korvalis seed 5\n"})
        EXPECT_FALSE(scriptSeed(bad, seed)) << bad;
}

}  // namespace
}  // namespace korvalis
