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
#include "state/SafetyPoints.h"
#include "support/GameLogs.h"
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
    EXPECT_EQ(yearsOf(points), (std::vector<int32_t>{2212, 2211, 2210, 2209, 2208, 2207, 2206, 2205, 2204, 2203}));
    // Three files a point, nothing else left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator{}), 30);
    // Each point holds its own record.
    const auto g = std::make_unique<GameState>();
    ASSERT_TRUE(readSafetyPoint(points.back(), *g));
    EXPECT_TRUE(sameRecord(*g, gameInYear(2203)));
}

// A point keeps the game's log beside its pair, gives it back with its record,
// and goes with it when it is dropped. A point without one (of an earlier
// version) reads with an empty log.
TEST(SafetyPoints, APointKeepsItsLogBesideThePairAndDropsItWithIt) {
    ScratchDir dir("safety-log");
    const std::string folder = dir.file("safety");
    for (int32_t year = 2200; year < 2213; ++year) {
        const GameState g = gameInYear(year);
        const GameLog log = test::sampleLog(g, year - 2199);
        ASSERT_TRUE(takeSafetyPoint(folder, g, "Zugbeginn", 1000 + year, {}, &log));
    }
    const std::vector<SafetyPoint> points = listSafetyPoints(folder);
    ASSERT_EQ(yearsOf(points), (std::vector<int32_t>{2212, 2211, 2210, 2209, 2208, 2207, 2206, 2205, 2204, 2203}));
    // Five files a point: the text, the pair, the news and the chronicle.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator{}), 50);
    EXPECT_TRUE(std::filesystem::exists(folder + "/00000013-1.news"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/00000013-1.chronicle"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/00000003-1.news")) << "a point dropped takes its log along";
    const auto g = std::make_unique<GameState>();
    for (const SafetyPoint& p : points) {
        SCOPED_TRACE(p.year);
        GameLog log;
        ASSERT_TRUE(readSafetyPoint(p, *g, &log));
        EXPECT_TRUE(sameRecord(*g, gameInYear(p.year)));
        EXPECT_EQ(test::logBytes(log), test::logBytes(test::sampleLog(*g, p.year - 2199)));
    }

    ASSERT_TRUE(takeSafetyPoint(folder, gameInYear(2213), "Zugbeginn", 1));
    GameLog log = test::sampleLog(*g, 3);
    ASSERT_TRUE(readSafetyPoint(listSafetyPoints(folder).front(), *g, &log));
    EXPECT_EQ(g->year, 2213);
    EXPECT_TRUE(log.news.empty() && log.chronicle.empty());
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

// The text file of a whole point of this version with one line, named by its
// start, replaced by `line`.
std::string pointText(const std::string& line) {
    std::string text;
    for (const std::string& l :
         {std::string("korvalis safety point 2"), std::string("year 2201"), std::string("player Spieler 0"),
          std::string("time 1"), std::string("reason a"), std::string("game 1"), std::string("phase 2"),
          std::string("random 7 9"), std::string("kept 0 0"), std::string("lang en"), std::string("handover 1")})
        text += (l.substr(0, l.find(' ')) == line.substr(0, line.find(' ')) ? line : l) + "\n";
    return text;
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
        {"game id with a capital", ".txt", text(pointText("game 0A"))},
        {"game id too long", ".txt", text(pointText("game " + std::string(33, 'a')))},
        {"game id empty", ".txt", text(pointText("game "))},
        {"phase past the last", ".txt", text(pointText("phase 3"))},
        {"phase none", ".txt", text(pointText("phase 0"))},
        {"generator without its draws", ".txt", text(pointText("random 5"))},
        {"generator beyond 32 bits", ".txt", text(pointText("random 4294967296 1"))},
        {"kept number past 30", ".txt", text(pointText("kept 31 0"))},
        {"another language", ".txt", text(pointText("lang fr"))},
        {"handover neither 0 nor 1", ".txt", text(pointText("handover 2"))},
        {"a line more", ".txt", text(pointText("game 1") + "more 1\n")},
    };
    // The lines of a whole point of this version are taken, so each damage
    // above is what leaves its point out.
    {
        ScratchDir dir("safety-whole");
        const std::string folder = dir.file("safety");
        ASSERT_TRUE(takeSafetyPoint(folder, gameInYear(2200), "a", 1));
        writeBytes(folder + "/00000001.txt", text(pointText("game 1")));
        const std::vector<SafetyPoint> whole = listSafetyPoints(folder);
        ASSERT_EQ(whole.size(), 1u);
        EXPECT_TRUE(whole[0].play.exact);
        EXPECT_EQ(whole[0].play.phase, ResumeOrders);
        EXPECT_EQ(whole[0].play.random.draws, 9u);
        EXPECT_EQ(whole[0].play.lang, "en");
    }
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

PointPlay playOf(const std::string& game) {
    PointPlay play;
    play.exact = true;
    play.game = game;
    return play;
}

// Of each game's points, newest first: the years, game by game.
std::vector<std::pair<std::string, std::vector<int32_t>>> yearsByGame(const std::vector<SafetyPoint>& grouped) {
    std::vector<std::pair<std::string, std::vector<int32_t>>> games;
    for (const SafetyPoint& p : grouped) {
        if (games.empty() || games.back().first != p.play.game) games.push_back({p.play.game, {}});
        games.back().second.push_back(p.year);
    }
    return games;
}

std::vector<int32_t> yearsFrom(int32_t newest, int32_t oldest) {
    std::vector<int32_t> years;
    for (int32_t y = newest; y >= oldest; --y) years.push_back(y);
    return years;
}

std::size_t filesIn(const std::string& folder) {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator{}));
}

// Five games take their points in turns, twelve each: each keeps its ten
// newest. A sixth game then drops the game whose newest point is the oldest,
// all of it.
TEST(SafetyPoints, EachOfTheFiveLatestGamesKeepsItsTenNewest) {
    ScratchDir dir("safety-games");
    const std::string folder = dir.file("safety");
    const std::vector<std::string> games = {"a1", "b2", "c3", "d4", "e5"};
    // Game g in round r: the year 2200 + 100 g + r.
    for (int32_t round = 0; round < 12; ++round)
        for (std::size_t g = 0; g < games.size(); ++g)
            ASSERT_TRUE(takeSafetyPoint(folder, gameInYear(2200 + 100 * static_cast<int32_t>(g) + round), "Zugbeginn",
                                        round, playOf(games[g])));
    std::vector<std::pair<std::string, std::vector<int32_t>>> expected;
    for (std::size_t g = games.size(); g-- > 0;) {
        const int32_t base = 2200 + 100 * static_cast<int32_t>(g);
        expected.push_back({games[g], yearsFrom(base + 11, base + 2)});
    }
    EXPECT_EQ(yearsByGame(listSafetyPoints(folder, true)), expected);
    EXPECT_EQ(listSafetyPoints(folder).size(), 50u);
    EXPECT_EQ(filesIn(folder), 150u);

    ASSERT_TRUE(takeSafetyPoint(folder, gameInYear(2900), "x", 99, playOf("f6")));
    expected.pop_back();  // a1, whose newest point is the oldest of the newest
    expected.insert(expected.begin(), {"f6", {2900}});
    EXPECT_EQ(yearsByGame(listSafetyPoints(folder, true)), expected);
    EXPECT_EQ(filesIn(folder), 3u * 41u);
    // Ungrouped, the newest first whatever their game.
    const std::vector<SafetyPoint> all = listSafetyPoints(folder);
    ASSERT_EQ(all.size(), 41u);
    EXPECT_EQ(all[0].year, 2900);
    EXPECT_EQ(all[1].year, 2611);
    EXPECT_EQ(all[2].year, 2511);
}

// A game played again after others were: its points stand together, first,
// however their numbers lie among the others'.
TEST(SafetyPoints, TheGroupedListPutsTheGamePlayedLastFirst) {
    ScratchDir dir("safety-grouped");
    const std::string folder = dir.file("safety");
    const struct {
        const char* game;
        int32_t year;
    } taken[] = {{"a", 2201}, {"a", 2202}, {"b", 2301}, {"c", 2401}, {"b", 2302}, {"a", 2203}};
    for (const auto& t : taken) ASSERT_TRUE(takeSafetyPoint(folder, gameInYear(t.year), "x", 1, playOf(t.game)));
    EXPECT_EQ(yearsOf(listSafetyPoints(folder)), (std::vector<int32_t>{2203, 2302, 2401, 2301, 2202, 2201}));
    EXPECT_EQ(yearsByGame(listSafetyPoints(folder, true)),
              (std::vector<std::pair<std::string, std::vector<int32_t>>>{
                  {"a", {2203, 2202, 2201}}, {"b", {2302, 2301}}, {"c", {2401}}}));
}

// What a point keeps beside the record comes back as it was written.
TEST(SafetyPoints, WhatAPointKeepsBesideTheRecordComesBack) {
    ScratchDir dir("safety-play");
    const std::string folder = dir.file("safety");
    PointPlay play;
    play.exact = true;
    play.game = "0123456789abcdef0123456789abcdef";
    play.phase = ResumeOrders;
    play.random = {4000000000u, 123456789012ull};
    play.keptResearch = 5;
    play.keptSpy = 6;
    play.lang = "en";
    play.handover = true;
    ASSERT_TRUE(takeSafetyPoint(folder, gameInYear(2250), "beim Beenden", 5, play));
    PointPlay other;
    other.exact = true;
    other.game = "7";
    other.phase = ResumeTurn;
    other.random = {1u, 0u};
    ASSERT_TRUE(takeSafetyPoint(folder, gameInYear(2251), "Zugbeginn", 6, other));
    const std::vector<SafetyPoint> points = listSafetyPoints(folder);
    ASSERT_EQ(points.size(), 2u);
    for (const auto& [p, want] : {std::pair{points[1].play, play}, std::pair{points[0].play, other}}) {
        SCOPED_TRACE(want.game);
        EXPECT_TRUE(p.exact);
        EXPECT_EQ(p.game, want.game);
        EXPECT_EQ(p.phase, want.phase);
        EXPECT_EQ(p.random.state, want.random.state);
        EXPECT_EQ(p.random.draws, want.random.draws);
        EXPECT_EQ(p.keptResearch, want.keptResearch);
        EXPECT_EQ(p.keptSpy, want.keptSpy);
        EXPECT_EQ(p.lang, want.lang);
        EXPECT_EQ(p.handover, want.handover);
    }
    // A point of an earlier version keeps none of it.
    ASSERT_TRUE(takeSafetyPoint(folder, gameInYear(2252), "Zugbeginn", 7));
    const SafetyPoint old = listSafetyPoints(folder).front();
    EXPECT_EQ(old.year, 2252);
    EXPECT_FALSE(old.play.exact);
    EXPECT_EQ(old.play.game, "");
}

// Files of the folder that are no point of ours, whatever their names, are
// left as they are and stop no point from being taken.
TEST(SafetyPoints, FilesThatAreNoPointOfOursAreLeftAloneAndStopNothing) {
    const auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    const struct {
        const char* name;
        Bytes bytes;
    } junk[] = {
        {"99999999.txt", text("nicht von uns\n")},
        {"00000001.txt", text("korvalis safety point 2\nyear 1\n")},
        {"notes.txt", text("meine Notizen\n")},
        {"README", text("x")},
        {"1234567.txt", text("x")},
        {"123456789.txt", text("x")},
        {"0000000a.txt", text("x")},
        {"20240101-notes.txt", text("Tagebuch\n")},
        {"99999990-alt", text("x")},
        {"00000004-1.dat.bak", text("x")},
        {"00000004-2.news", text("x")},
        {"00000004-1.news.bak", text("x")},
        {"00000002.txt.orig", text("x")},
    };
    // What a point killed while it was written leaves behind is ours: it goes
    // with the next point.
    const char* const leftovers[] = {
        "00000005-1.dat",          "00000005-2.dat.new",       "00000005-1.dat.old",
        "00000005-2.dat.old.part", "00000005-1.dat.commit",    "00000005-1.dat.commit.new",
        "00000005.txt.new",        "00000006-2.dat.4711.tmp",  "00000005-1.news",
        "00000005-1.news.new",     "00000005-1.chronicle.old", "00000007-1.chronicle.old.part"};
    ScratchDir dir("safety-junk");
    const std::string folder = dir.file("safety");
    std::filesystem::create_directories(folder);
    for (const auto& j : junk) writeBytes(folder + "/" + j.name, j.bytes);
    for (const char* name : leftovers) writeBytes(folder + "/" + name, text("x"));
    std::filesystem::create_directories(folder + "/00000003.txt");  // a folder, not a file
    for (int32_t year = 2200; year < 2213; ++year)
        ASSERT_TRUE(takeSafetyPoint(folder, gameInYear(year), "Zugbeginn", 1, playOf("a"))) << year;
    EXPECT_EQ(yearsOf(listSafetyPoints(folder)), yearsFrom(2212, 2203));
    for (const auto& j : junk) EXPECT_EQ(readBytes(folder + "/" + j.name), j.bytes) << j.name;
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/00000003.txt"));
    for (const char* name : leftovers) EXPECT_FALSE(std::filesystem::exists(folder + "/" + name)) << name;
    EXPECT_EQ(filesIn(folder), 30u + std::size(junk) + 1u);
}

}  // namespace
}  // namespace korvalis
