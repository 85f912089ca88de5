#include "state/SafetyPoints.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "state/GameState.h"
#include "support/Records.h"
#include "support/SaveFiles.h"

namespace korvalis {
namespace {

using test::Bytes;
using test::readBytes;
using test::sameRecord;
using test::ScratchDir;
using test::writeBytes;

GameState gameInYear(int32_t year, int player = 0) {
    GameState g = test::startedGame();
    g.year = year;
    g.currentPlayer = player;
    g.resources[0][Stone] = year;  // tells the points apart beyond the year
    return g;
}

std::vector<int32_t> yearsOf(const std::vector<SafetyPoint>& points) {
    std::vector<int32_t> years;
    for (const SafetyPoint& p : points) years.push_back(p.year);
    return years;
}

TEST(SafetyPoints, TheNewestTenAreKeptAndTheOldestGo) {
    ScratchDir dir("safety-rotation");
    const std::string folder = dir.file("safety");
    for (int32_t year = 2200; year < 2213; ++year)
        ASSERT_TRUE(takeSafetyPoint(folder, gameInYear(year), "Zugbeginn", 1000 + year));
    const std::vector<SafetyPoint> points = listSafetyPoints(folder);
    EXPECT_EQ(yearsOf(points),
              (std::vector<int32_t>{2212, 2211, 2210, 2209, 2208, 2207, 2206, 2205, 2204, 2203}));
    // Three files a point, nothing else left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator{}), 30);
    // Each point holds its own record.
    const auto g = std::make_unique<GameState>();
    ASSERT_TRUE(readSafetyPoint(points.back(), *g));
    EXPECT_TRUE(sameRecord(*g, gameInYear(2203)));
}

TEST(SafetyPoints, AListedPointNamesYearPlayerTimeAndReason) {
    ScratchDir dir("safety-listing");
    const std::string folder = dir.file("safety");
    ASSERT_TRUE(takeSafetyPoint(folder, gameInYear(2230, 0), "Zugbeginn", 111));
    ASSERT_TRUE(takeSafetyPoint(folder, gameInYear(2231, 2), "vor dem Laden", 1700000000));
    const std::vector<SafetyPoint> points = listSafetyPoints(folder);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].year, 2231);
    EXPECT_EQ(points[0].player, "Spieler 2");
    EXPECT_EQ(points[0].time, 1700000000);
    EXPECT_EQ(points[0].reason, "vor dem Laden");
    EXPECT_EQ(points[1].player, "Spieler 0");
    EXPECT_EQ(points[1].reason, "Zugbeginn");
    EXPECT_GT(points[0].number, points[1].number);
}

TEST(SafetyPoints, PlayerSlotsAreNeverTouched) {
    ScratchDir dir("safety-slots");
    const std::vector<std::string> slots = {"KV1.dat", "KV2.dat", "KV1m.dat", "KV2m.dat"};
    for (const std::string& s : slots) writeBytes(dir.file(s), Bytes{1, 2, 3});
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(takeSafetyPoint(dir.file("safety"), gameInYear(2200 + i), "x", 1));
    for (const std::string& s : slots) EXPECT_EQ(readBytes(dir.file(s)), (Bytes{1, 2, 3})) << s;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"KV1.dat", "KV1m.dat", "KV2.dat", "KV2m.dat", "safety"}));
}

struct Damage {
    const char* what;
    const char* file;  // of the middle point, "-1.dat", "-2.dat" or ".txt"
    Bytes bytes;       // its new contents; empty: the file is removed
};

TEST(SafetyPoints, ADamagedOrForeignPointIsLeftOut) {
    const auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    const std::vector<Damage> damages = {
        {"text file of another program", ".txt", text("hello\n")},
        {"text file cut short", ".txt", text("korvalis safety point 1\nyear 2201\nplayer x\n")},
        {"year not a number", ".txt", text("korvalis safety point 1\nyear 22x1\nplayer x\ntime 1\nreason a\n")},
        {"name longer than the record's", ".txt",
         text("korvalis safety point 1\nyear 1\nplayer 012345678901234567890\ntime 1\nreason a\n")},
        {"text file gone", ".txt", {}},
        {"first file gone", "-1.dat", {}},
        {"second file cut short", "-2.dat", Bytes(100, 0)},
        {"second file of zeros", "-2.dat", Bytes(BlockASize, 0)},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        ScratchDir dir("safety-damage");
        const std::string folder = dir.file("safety");
        for (int32_t year : {2200, 2201, 2202}) ASSERT_TRUE(takeSafetyPoint(folder, gameInYear(year), "a", 1));
        std::vector<SafetyPoint> points = listSafetyPoints(folder);
        ASSERT_EQ(points.size(), 3u);
        const std::string victim = dir.file("safety/") + std::string(8 - std::to_string(points[1].number).size(), '0') +
                                   std::to_string(points[1].number) + d.file;
        ASSERT_TRUE(std::filesystem::exists(victim)) << victim;
        if (d.bytes.empty())
            std::filesystem::remove(victim);
        else
            writeBytes(victim, d.bytes);
        EXPECT_EQ(yearsOf(listSafetyPoints(folder)), (std::vector<int32_t>{2202, 2200}));
        // The next point is taken as usual beside the damaged one.
        EXPECT_TRUE(takeSafetyPoint(folder, gameInYear(2203), "a", 1));
        EXPECT_EQ(yearsOf(listSafetyPoints(folder)), (std::vector<int32_t>{2203, 2202, 2200}));
    }
}

TEST(SafetyPoints, AFolderThatCannotBeMadeSkipsThePoint) {
    ScratchDir dir("safety-nofolder");
    writeBytes(dir.file("plain"), Bytes{1});
    const GameState g = gameInYear(2210);
    EXPECT_FALSE(takeSafetyPoint(dir.file("plain/safety"), g, "a", 1));
    EXPECT_TRUE(listSafetyPoints(dir.file("plain/safety")).empty());
    EXPECT_TRUE(listSafetyPoints(dir.file("missing")).empty());
}

// A process killed at any moment of taking a point leaves the points taken
// before it whole and listed, and the next point is taken as usual.
TEST(SafetyPoints, AKillWhileAPointIsWrittenLeavesTheOlderOnesReadable) {
    ScratchDir dir("safety-kill");
    const std::string folder = dir.file("safety");
    for (int32_t year : {2200, 2201, 2202}) ASSERT_TRUE(takeSafetyPoint(folder, gameInYear(year), "a", 1));
    int killedWhileWriting = 0;
    for (int round = 0; round < 40; ++round) {
        const std::vector<SafetyPoint> before = listSafetyPoints(folder);
        ASSERT_GE(before.size(), 3u);
        // The child tells when its first point is taken: from then on it is
        // always somewhere inside taking the next, however busy the machine.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            takeSafetyPoint(folder, gameInYear(2999), "a", 1);
            const char one = 1;
            if (::write(ready[1], &one, 1) != 1) ::_exit(1);
            for (int32_t year = 3000;; ++year) takeSafetyPoint(folder, gameInYear(year), "a", 1);
        }
        ::close(ready[1]);
        char got = 0;
        ASSERT_EQ(::read(ready[0], &got, 1), 1);
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(200 + 150 * round));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        // What is listed now reads whole, and the newest taken before the
        // kill is among it or was rotated out by newer whole points.
        const std::vector<SafetyPoint> after = listSafetyPoints(folder);
        ASSERT_FALSE(after.empty());
        EXPECT_LE(after.size(), static_cast<std::size_t>(MaxSafetyPoints));
        const auto g = std::make_unique<GameState>();
        for (const SafetyPoint& p : after) {
            ASSERT_TRUE(readSafetyPoint(p, *g)) << p.number;
            EXPECT_EQ(g->year, p.year);
            EXPECT_EQ(g->resources[0][Stone], p.year);
        }
        EXPECT_GE(after.front().number, before.front().number);
        // A point half taken: a pair without its text, or a file on its way.
        std::set<std::string> texts, pairs;
        bool onItsWay = false;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            const std::string number = name.substr(0, name.find_first_of("-."));
            if (name.find(".new") != std::string::npos || name.find(".old") != std::string::npos ||
                name.find(".commit") != std::string::npos)
                onItsWay = true;
            else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
                texts.insert(number);
            else
                pairs.insert(number);
        }
        for (const std::string& n : pairs)
            if (!texts.count(n)) onItsWay = true;
        if (onItsWay) ++killedWhileWriting;
        ASSERT_TRUE(takeSafetyPoint(folder, gameInYear(2300 + round), "a", 1));
        EXPECT_EQ(listSafetyPoints(folder).front().year, 2300 + round);
    }
    // Some kill must have hit a write half done, or the test tested nothing.
    EXPECT_GT(killedWhileWriting, 0);
}

}  // namespace
}  // namespace korvalis
