#include <gtest/gtest.h>

#include <cstring>

#include "state/GameState.h"
#include "state/Random.h"
#include "support/Headless.h"

namespace korvalis {
namespace {

TEST(Random, FirstDrawsWithoutSeedAndAfterSeedOne) {
    setRandomState(1);
    EXPECT_EQ(randomNumber(), 346);
    EXPECT_EQ(randomNumber(), 130);
    EXPECT_EQ(randomNumber(), 10982);
    EXPECT_EQ(randomNumber(), 1090);
    seedRandom(1);
    EXPECT_EQ(randomNumber(), 130);
    EXPECT_EQ(randomNumber(), 10982);
    EXPECT_EQ(randomNumber(), 1090);
}

TEST(Random, BelowTakesTheRemainderAndNeverDividesByZero) {
    seedRandom(1);
    EXPECT_EQ(randomBelow(100), 130 % 100);
    EXPECT_EQ(randomBelow(0), 0);   // the 10982 is drawn and dropped
    EXPECT_EQ(randomBelow(-5), 0);  // so is the 1090
    setRandomState(1);
    for (int i = 0; i < 4; ++i) randomNumber();
    uint32_t afterFour = randomState();
    seedRandom(1);
    randomBelow(7);
    randomBelow(0);
    randomBelow(-1);
    EXPECT_EQ(randomState(), afterFour);
}

TEST(GameState, ResetDefaultsSetsSettingsAndTables) {
    game = GameState{};
    std::memset(game.resources, 0x5A, sizeof game.resources);
    game.frameStyle = 1;
    game.buildingLevel[42][3] = 9;
    game.alliance[7] = 3;
    resetDefaults();
    EXPECT_EQ(game.startResources, 500);
    EXPECT_EQ(game.cpuCount, 5);
    EXPECT_EQ(game.humanCount, 1);
    EXPECT_EQ(game.difficulty, 5);
    EXPECT_EQ(game.aggressiveness, 10);
    EXPECT_EQ(game.year, 2199);
    EXPECT_EQ(game.attackLockYear, 2219);
    EXPECT_EQ(game.buildingLevel[42][3], 0);
    EXPECT_EQ(game.alliance[7], -1);
    EXPECT_EQ(game.ruler[99], 99);
    EXPECT_EQ(game.control[0], Absent);
    // untouched by the reset
    EXPECT_EQ(game.frameStyle, 1);
    EXPECT_EQ(game.resources[3][Titan], 0x5A5A5A5A);
    const int colours[10] = {1, 2, 4, 15, 0, 9, 5, 14, 3, 6};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(session.colourScheme[i], colours[i]);
    EXPECT_STREQ(session.cheatLine[0], "Spieler Name: Runde Backe ....... keine Rohstoffe");
    EXPECT_EQ(session.cheatLine[16][0], 0);
}

TEST(GameState, CheatLinesPutTheEffectAfterColumn33) {
    resetDefaults();
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        const char* line = session.cheatLine[k];
        ASSERT_GT(std::strlen(line), 34u);
        EXPECT_EQ(line[32], '.');
        EXPECT_EQ(line[33], ' ');
    }
}

TEST(GameState, FieldsLieAtTheirSaveFileBytes) {
    // The record is written raw: block A from byte 0, block B right behind it.
    game = GameState{};
    game.year = 0x00000898;  // 2200
    game.resources[1][Titan] = 0x01020304;
    game.planetCount[99] = -1;
    copyText(game.playerName[2], "Zed");
    const auto* bytes = reinterpret_cast<const unsigned char*>(&game);
    struct Case {
        std::size_t offset;
        unsigned char expected[4];
    };
    const Case cases[] = {
        {0x0000 + (1 * 5 + 4) * 4, {0x04, 0x03, 0x02, 0x01}},         // little-endian
        {BlockASize + 0x4390, {0x98, 0x08, 0x00, 0x00}},              // year
        {BlockASize + 0x4D14 + 99 * 4, {0xFF, 0xFF, 0xFF, 0xFF}},     // last planetCount, last bytes of block B
        {BlockASize + 0x0D84 + 2 * 20, {'Z', 'e', 'd', 0}},           // a name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[c.offset + i], c.expected[i]);
    }
    EXPECT_EQ(sizeof(GameState), 39516u);
}

TEST(GameState, CopyTextCutsToTheField) {
    char field[5];
    copyText(field, "abcdefgh");
    EXPECT_STREQ(field, "abcd");
    copyText(field, "ab");
    EXPECT_STREQ(field, "ab");
}

}  // namespace
}  // namespace korvalis
