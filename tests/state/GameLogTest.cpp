/*
 * Checks News, a per-participant list that keeps the newest News::Kept entries and counts those
 * noted since the last markSeen, and Chronicle, a table with one row per noted year holding
 * points, rank and planets for each participant. Both encode to bytes tied to a record number, and
 * decode refuses bytes of another number or damaged bytes while keeping what it already held. The
 * last test checks how the log file names are derived from the first file of a save.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "state/GameLog.h"
#include "state/GameState.h"

namespace korvalis {
namespace {

// The year and value[0] (twice the year) tell entries apart. The fixed name means the comparisons
// after decoding cover the text field too.
NewsEntry entryOfYear(int32_t year) {
    NewsEntry e;
    e.year = year;
    e.kind = NewsKind::AttackLost;
    e.other = 3;
    std::strcpy(e.otherName, "Zorg");
    e.value[0] = year * 2;
    return e;
}

TEST(News, KeepsTheNewestTwoHundredAndCountsWhatCameSinceTheLastLook) {
    News news;
    // Trace: 150 entries are noted and marked seen, then 110 more follow, for 260 in all. Only 200
    // are kept, so the oldest kept is year 261 - 200 = 61, and unread counts the 110 noted after
    // markSeen.
    for (int32_t y = 1; y <= 150; ++y) news.note(4, entryOfYear(y));
    news.markSeen(4);
    for (int32_t y = 151; y <= 260; ++y) news.note(4, entryOfYear(y));
    EXPECT_EQ(news.count(4), News::Kept);
    EXPECT_EQ(news.total(4), 260u);
    EXPECT_EQ(news.unread(4), 110);
    EXPECT_EQ(news.newest(4, 0).year, 260);
    EXPECT_EQ(news.newest(4, News::Kept - 1).year, 61);
    EXPECT_EQ(news.count(5), 0);
    EXPECT_EQ(news.unread(5), 0);
    // The indexes -1 and MaxParticipants lie outside the table and are ignored, which leaves
    // participant 4's total unchanged.
    news.note(-1, entryOfYear(1));
    news.note(MaxParticipants, entryOfYear(1));
    EXPECT_EQ(news.total(4), 260u);
}

TEST(News, ReadsBackWhatItWroteForItsRecordOnly) {
    News news;
    for (int32_t y = 1; y <= 230; ++y) news.note(0, entryOfYear(y));
    news.markSeen(0);
    news.note(0, entryOfYear(231));
    news.note(7, entryOfYear(9));
    // The number 42 is written into the bytes, and decode takes the bytes only when the same
    // number is given.
    const std::vector<unsigned char> bytes = news.encode(42);

    News read;
    ASSERT_TRUE(read.decode(bytes.data(), bytes.size(), 42));
    // Re-encoding what was decoded gives the same bytes, so the unread marker (1 after entry 231)
    // travels in the encoding.
    EXPECT_EQ(read.encode(42), bytes);
    EXPECT_EQ(read.unread(0), 1);
    EXPECT_EQ(read.newest(0, 0).year, 231);
    EXPECT_STREQ(read.newest(0, 0).otherName, "Zorg");
    // This is the single entry of participant 7, year 9, so value[0] is 18.
    EXPECT_EQ(read.newest(7, 0).value[0], 18);

    // Another record's file, a damaged byte, a cut file: none is taken, and
    // what was there stays.
    EXPECT_FALSE(read.decode(bytes.data(), bytes.size(), 43));
    std::vector<unsigned char> damaged = bytes;
    // A single flipped bit in the middle must be detected.
    damaged[bytes.size() / 2] ^= 1;
    EXPECT_FALSE(read.decode(damaged.data(), damaged.size(), 42));
    EXPECT_FALSE(read.decode(bytes.data(), bytes.size() - 1, 42));
    EXPECT_FALSE(read.decode(nullptr, 0, 42));
    // None of the failed decodes replaced the contents, so the total is still 231.
    EXPECT_EQ(read.total(0), 231u);
}

// Builds a zeroed record with the participant count in cpuCount, names "P0", "P1" and so on, one
// planet each, and rank places 1..n. Building levels stay 0, so points start at 0.
std::unique_ptr<GameState> recordOf(int participants) {
    auto g = std::make_unique<GameState>();
    std::memset(g.get(), 0, sizeof *g);
    g->cpuCount = participants;
    for (int p = 0; p < participants; ++p) {
        std::snprintf(g->playerName[p], sizeof g->playerName[p], "P%d", p);
        g->planetCount[p] = 1;
        g->rankPlace[p] = p + 1;
    }
    return g;
}

TEST(Chronicle, OneRowAYearThenEveryTenthYearWithTheNewestLast) {
    auto g = recordOf(3);
    Chronicle c;
    for (int32_t year = FirstYear; year < FirstYear + 2025; ++year) {
        g->year = year;
        g->buildingLevel[1][MainHouse] = (year - FirstYear) % 7;  // points L*(L+10)/10
        c.note(*g);
        c.note(*g);  // twice in a year: still one row
    }
    // 2000 years one by one, then 2200+2000, +2010, +2020, and the last.
    ASSERT_EQ(c.rows(), 2000 + 3 + 1);
    // Rows 0..1999 are single years. Rows 2000..2002 are FirstYear+2000, +2010 and +2020, and row
    // 2003 is the last noted year, FirstYear+2024.
    EXPECT_EQ(c.year(1999), FirstYear + 1999);
    EXPECT_EQ(c.year(2000), FirstYear + 2000);
    EXPECT_EQ(c.year(2002), FirstYear + 2020);
    EXPECT_EQ(c.year(c.rows() - 1), FirstYear + 2024);
    // 2024 % 7 = 1, so the expected points are 1 * 11 / 10 = 1.
    const int level = 2024 % 7;
    EXPECT_EQ(c.cell(c.rows() - 1, 1).points, level * (level + 10) / 10);
    // Column 2 of the first row holds rankPlace[2], which recordOf set to 3.
    EXPECT_EQ(c.cell(0, 2).rank, 3);
    EXPECT_STREQ(c.name(2), "P2");
}

TEST(Chronicle, KeepsItsFirstNamesWidensAndReadsBack) {
    auto g = recordOf(2);
    Chronicle c;
    g->year = FirstYear;
    c.note(*g);
    std::strcpy(g->playerName[1], "P0");  // a colony takes its ruler's name
    g->cpuCount = 4;
    g->year = FirstYear + 1;
    g->buildingLevel[3][MainHouse] = 10;
    g->planetCount[2] = 70000;  // only a damaged record holds such a count
    c.note(*g);
    // Raising cpuCount to 4 widens the table from two columns to four. Column 1 keeps its first
    // name "P1" although the record now says "P0".
    ASSERT_EQ(c.columns(), 4);
    EXPECT_STREQ(c.name(1), "P1");
    // The row noted before the widening reads 0 in the new column. Level 10 in the second row
    // gives 10 * 20 / 10 = 20 points.
    EXPECT_EQ(c.cell(0, 3).points, 0);
    EXPECT_EQ(c.cell(1, 3).points, 20);
    // 70000 does not fit the planets cell, so the value is held at INT16_MAX instead of wrapping.
    EXPECT_EQ(c.cell(1, 2).planets, INT16_MAX);

    const std::vector<unsigned char> bytes = c.encode(7);
    Chronicle read;
    ASSERT_TRUE(read.decode(bytes.data(), bytes.size(), 7));
    EXPECT_EQ(read.encode(7), bytes);
    EXPECT_FALSE(read.decode(bytes.data(), bytes.size(), 8));

    // A record from an earlier year (loaded without its chronicle) starts over there.
    g->year = FirstYear;
    read.note(*g);
    // The chronicle held two years, FirstYear and FirstYear+1. Noting FirstYear again leaves one
    // row.
    EXPECT_EQ(read.rows(), 1);
}

TEST(GameLogFiles, LieBesideTheFirstFileOfTheirSave) {
    // The ".dat" extension is replaced. A name without an extension gets the suffix appended.
    EXPECT_EQ(newsFileOf("saves/spiel1.dat"), "saves/spiel1.news");
    EXPECT_EQ(chronicleFileOf("saves/spiel1.dat"), "saves/spiel1.chronicle");
    EXPECT_EQ(newsFileOf("x"), "x.news");
}

}  // namespace
}  // namespace korvalis
