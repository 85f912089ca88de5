/*
 * Pins the random generator and parts of the GameState record. The Random tests fix exact draw
 * values and check that each shortcut (randomBelow with a number or a prepared DrawRange,
 * skipDraws, randomNumbers<N>) leaves the state and the draws counter exactly where plain
 * randomNumber calls would. The GameState tests check what resetDefaults sets and what it leaves
 * alone, the byte offsets the raw save file depends on, and the truncation done by copyText.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "state/GameState.h"
#include "state/Random.h"
#include "support/Headless.h"
#include "support/Records.h"

namespace korvalis {
namespace {

TEST(Random, FirstDrawsWithoutSeedAndAfterSeedOne) {
    test::OwnWorld own;
    World& w = own.w;
    // With the state set to 1 directly, the draws are 346, 130, 10982, 1090. After seedRandom(1)
    // they start at 130, so the seeded sequence runs one draw ahead of state 1.
    w.random.state = 1;
    EXPECT_EQ(randomNumber(w.random), 346);
    EXPECT_EQ(randomNumber(w.random), 130);
    EXPECT_EQ(randomNumber(w.random), 10982);
    EXPECT_EQ(randomNumber(w.random), 1090);
    seedRandom(w.random, 1);
    EXPECT_EQ(randomNumber(w.random), 130);
    EXPECT_EQ(randomNumber(w.random), 10982);
    EXPECT_EQ(randomNumber(w.random), 1090);
}

TEST(Random, BelowTakesTheRemainderAndNeverDividesByZero) {
    test::OwnWorld own;
    World& w = own.w;
    seedRandom(w.random, 1);
    EXPECT_EQ(randomBelow(w.random, 100), 130 % 100);
    // A range of zero or below still takes a draw and returns 0, so the sequence moves on as
    // usual.
    EXPECT_EQ(randomBelow(w.random, 0), 0);   // the 10982 is drawn and dropped
    EXPECT_EQ(randomBelow(w.random, -5), 0);  // so is the 1090
    w.random.state = 1;
    for (int i = 0; i < 4; ++i) randomNumber(w.random);
    // Seeding lands one draw past state 1. Seeding and then making three randomBelow calls,
    // whatever their ranges, must therefore reach this same state.
    uint32_t afterFour = w.random.state;
    seedRandom(w.random, 1);
    randomBelow(w.random, 7);
    randomBelow(w.random, 0);
    randomBelow(w.random, -1);
    EXPECT_EQ(w.random.state, afterFour);
}

TEST(Random, SmallRangesTakeTheSameRemainderAsADivision) {
    // Every draw the generator can make, in every range worked out by
    // multiplication; one off in any of them would change a game.
    for (int n = 1; n <= SmallDrawRange; ++n)
        for (int r = 0; r <= 0x7FFF; ++r)
            if (remainderInSmallRange(r, n) != r % n) {
                ADD_FAILURE() << r << " % " << n << " gave " << remainderInSmallRange(r, n);
                return;
            }
    // The same through randomBelow, on both sides of the small ranges and
    // beyond the largest draw.
    const int ranges[] = {1, 2, 3, 7, 12, 13, 100, 255, 256, 257, 1000, 32767, 32768, 40000};
    // Both generators start from the same state. The ranges straddle SmallDrawRange and go past
    // 0x7FFF, where the remainder is the draw itself.
    Random below{2200, 0}, plain{2200, 0};
    for (int i = 0; i < 5000; ++i)
        for (int n : ranges) ASSERT_EQ(randomBelow(below, n), randomNumber(plain) % n) << "range " << n;
    // Equal counters show that randomBelow takes exactly one draw per call.
    EXPECT_EQ(below.draws, plain.draws);
}

TEST(Random, APreparedRangeDrawsWhatItsNumberDraws) {
    // Every range up to the largest draw, and those no draw reaches, each on
    // its own run of draws; a range below 1 still draws and yields 0.
    std::vector<int> ranges = {-3, 0, 32768, 40000, INT32_MAX};
    for (int n = 1; n <= 0x7FFF; ++n) ranges.push_back(n);
    Random prepared{7, 0}, plain{7, 0};
    for (int n : ranges) {
        // The range is prepared once per n and then used for 300 draws.
        const DrawRange range = drawRange(n);
        for (int i = 0; i < 300; ++i) {
            const int r = randomNumber(plain);
            ASSERT_EQ(randomBelow(prepared, range), n < 1 ? 0 : r % n) << "range " << n << ", draw " << r;
        }
    }
    // Matching state and counters at the end show that each prepared draw took exactly one number,
    // even for ranges below 1.
    EXPECT_EQ(prepared.state, plain.state);
    EXPECT_EQ(prepared.draws, plain.draws);
}

TEST(Random, SkippingDrawsLandsWhereDrawingThemDoes) {
    // Counts across the bit boundaries of the jump, and seeds with high bits set.
    const uint64_t counts[] = {0, 1, 2, 3, 7, 8, 255, 256, 545, 70001};
    const uint32_t seeds[] = {1, 0, 0xFFFFFFFFu, 2200};
    for (uint32_t seed : seeds) {
        for (uint64_t count : counts) {
            Random drawn{seed, 5}, skipped{seed, 5};
            for (uint64_t i = 0; i < count; ++i) randomNumber(drawn);
            // skipDraws must advance both the state and the draws counter. A count of 0 leaves
            // both as they are.
            skipDraws(skipped, count);
            EXPECT_EQ(skipped.state, drawn.state) << "seed " << seed << ", " << count << " draws";
            EXPECT_EQ(skipped.draws, drawn.draws) << "seed " << seed << ", " << count << " draws";
        }
    }
}

TEST(Random, DrawsMadeTogetherAreTheDrawsMadeOneByOne) {
    const uint32_t seeds[] = {1, 0, 0xFFFFFFFFu, 2200};
    for (uint32_t seed : seeds) {
        Random together{seed, 9}, oneByOne{seed, 9};
        for (int round = 0; round < 1000; ++round) {
            const Draws<3> three = randomNumbers<3>(together);
            // The three values come back in the order single draws would give them.
            for (int k = 0; k < 3; ++k) ASSERT_EQ(three.value[k], randomNumber(oneByOne)) << "seed " << seed;
            const Draws<1> one = randomNumbers<1>(together);
            ASSERT_EQ(one.value[0], randomNumber(oneByOne)) << "seed " << seed;
        }
        EXPECT_EQ(together.state, oneByOne.state);
        EXPECT_EQ(together.draws, oneByOne.draws);
    }
}

TEST(GameState, ResetDefaultsSetsSettingsAndTables) {
    test::OwnWorld own;
    World& w = own.w;
    w.game = GameState{};
    // Resources are filled with 0x5A bytes so a reset that touched them would show.
    std::memset(w.game.resources, 0x5A, sizeof w.game.resources);
    w.game.frameStyle = 1;
    w.game.buildingLevel[42][3] = 9;
    w.game.alliance[7] = 3;
    resetDefaults(w);
    EXPECT_EQ(w.game.startResources, 500);
    EXPECT_EQ(w.game.cpuCount, 5);
    EXPECT_EQ(w.game.humanCount, 1);
    EXPECT_EQ(w.game.difficulty, 5);
    EXPECT_EQ(w.game.aggressiveness, 10);
    EXPECT_EQ(w.game.year, 2199);
    EXPECT_EQ(w.game.attackLockYear, 2219);
    EXPECT_EQ(w.game.buildingLevel[42][3], 0);
    // Alliances go back to -1, each planet row becomes its own ruler (row 99 gets 99), and the
    // first control entry becomes Absent.
    EXPECT_EQ(w.game.alliance[7], -1);
    EXPECT_EQ(w.game.ruler[99], 99);
    EXPECT_EQ(w.game.control[0], Absent);
    // untouched by the reset
    EXPECT_EQ(w.game.frameStyle, 1);
    EXPECT_EQ(w.game.resources[3][Titan], 0x5A5A5A5A);
    const int colours[10] = {1, 2, 4, 15, 0, 9, 5, 14, 3, 6};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(w.session.colourScheme[i], colours[i]);
    EXPECT_STREQ(w.session.cheatLine[0], "Spieler Name: Runde Backe ....... keine Rohstoffe");
    // The cheat lines run from index 0 to 15, and index 16 stays empty; the next test walks those
    // sixteen.
    EXPECT_EQ(w.session.cheatLine[16][0], 0);
}

TEST(GameState, CheatLinesPutTheEffectAfterColumn33) {
    test::OwnWorld own;
    World& w = own.w;
    resetDefaults(w);
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        const char* line = w.session.cheatLine[k];
        // Each line has '.' at index 32 and a space at 33, so the effect starts at index 34. A
        // length above 34 means the effect is not empty.
        ASSERT_GT(std::strlen(line), 34u);
        EXPECT_EQ(line[32], '.');
        EXPECT_EQ(line[33], ' ');
    }
}

TEST(GameState, FieldsLieAtTheirSaveFileBytes) {
    test::OwnWorld own;
    World& w = own.w;
    // The record is written raw: block A from byte 0, block B right behind it.
    w.game = GameState{};
    w.game.year = 0x00000898;  // 2200
    w.game.resources[1][Titan] = 0x01020304;
    w.game.planetCount[99] = -1;
    copyText(w.game.playerName[2], "Zed");
    // The struct's own bytes are read, so the offsets below are the offsets in the save file.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&w.game);
    struct Case {
        std::size_t offset;
        unsigned char expected[4];
    };
    const Case cases[] = {
        {0x0000 + (1 * 5 + 4) * 4, {0x04, 0x03, 0x02, 0x01}},      // little-endian
        {BlockASize + 0x4390, {0x98, 0x08, 0x00, 0x00}},           // year
        {BlockASize + 0x4D14 + 99 * 4, {0xFF, 0xFF, 0xFF, 0xFF}},  // last planetCount, last bytes of block B
        {BlockASize + 0x0D84 + 2 * 20, {'Z', 'e', 'd', 0}},        // a name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[c.offset + i], c.expected[i]);
    }
    // The two raw blocks together must come to exactly this size.
    EXPECT_EQ(sizeof(GameState), 39516u);
}

TEST(GameState, CopyTextCutsToTheField) {
    char field[5];
    // A 5-byte field holds four characters and the terminator.
    copyText(field, "abcdefgh");
    EXPECT_STREQ(field, "abcd");
    copyText(field, "ab");
    EXPECT_STREQ(field, "ab");
}

}  // namespace
}  // namespace korvalis
