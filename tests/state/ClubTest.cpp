#include "state/Club.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "state/SaveGame.h"
#include "support/Records.h"
#include "support/SaveFiles.h"

namespace korvalis {
namespace {

using test::ScratchDir;

struct NameCase {
    const char* name;
    bool game;
    bool login;
};

TEST(Club, GameNamesAndLoginsAreCheckedBeforeAnyPathIsMade) {
    const std::string longest(32, 'a'), tooLong(33, 'a');
    const std::vector<NameCase> cases = {
        {"G", true, true},
        {"Runde_2-b", true, true},
        {longest.c_str(), true, true},
        {tooLong.c_str(), false, false},
        {"", false, false},
        {"-rf", false, false},
        {".hidden", false, false},
        {"..", false, false},
        {"a.b", false, true},  // a login may hold a dot, a game name not
        {"a/b", false, false},
        {"../x", false, false},
        {"a b", false, false},
        {"a\nb", false, false},
        {"$(id)", false, false},
        {"sp\xc3\xa4t", false, false},
        {"x;y", false, false},
        {"_", true, true},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.name + "'");
        EXPECT_EQ(club::isGameName(c.name), c.game);
        EXPECT_EQ(club::isLogin(c.name), c.login);
    }
    EXPECT_FALSE(club::isGameName(std::string_view("a\0b", 3)));
}

TEST(Club, TheLoginIsTheAccountRunningTheProgram) {
    const std::string me = club::currentLogin();
    ASSERT_FALSE(me.empty());
    EXPECT_TRUE(club::loginExists(me));
    EXPECT_FALSE(club::loginExists("no-such-login-korvalis"));
    EXPECT_FALSE(club::loginExists("../root"));
}

TEST(Club, SeatsGoThroughTheirFileUnchanged) {
    const std::vector<std::vector<club::Seat>> lists = {
        {{0, "anna"}},
        {{0, "anna"}, {1, "bernd"}, {7, "anna"}},
        {{99, "x.y_z-1"}, {3, "b"}},
    };
    for (const auto& seats : lists) {
        const std::string text = club::formatSeats(seats);
        SCOPED_TRACE(text);
        std::vector<club::Seat> back;
        ASSERT_TRUE(club::parseSeats(text, back));
        EXPECT_EQ(back, seats);
    }
}

TEST(Club, ADamagedSeatFileIsRefusedAndLeavesTheSeatsAsTheyWere) {
    const std::vector<std::string> damaged = {
        "",                    // nobody sits
        "0 anna",              // no newline at the end
        "0 anna\n\n",          // an empty line
        "0  anna\n",           // two spaces
        " 0 anna\n",           // a space first
        "100 anna\n",          // past the last participant
        "007 anna\n",          // three digits
        "07 anna\n",           // a leading zero
        "-1 anna\n",           // a sign
        "0 anna\n0 bernd\n",   // one seat twice
        "0 ../etc\n",          // no login
        "0 -x\n",              // no login
        "0 an na\n",           // no login
        "0\n",                 // no login at all
        "anna 0\n",            // swapped
        "0 anna\r\n",          // a carriage return
        std::string("0 an\0na\n", 9),
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE("'" + text + "'");
        std::vector<club::Seat> seats = {{5, "keep"}};
        EXPECT_FALSE(club::parseSeats(text, seats));
        ASSERT_EQ(seats.size(), 1u);
        EXPECT_EQ(seats[0].login, "keep");
    }
}

// A club in a scratch folder with one game, "G", made from the first
// human's first turn of one human and five computers.
class ClubGame : public ::testing::Test {
protected:
    ScratchDir scratch{"club"};
    std::string dir = scratch.file("club");
    test::OwnWorld own;
    GameState game = test::startedGame(own.w);
    std::string me = club::currentLogin();

    void SetUp() override {
        ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
        ASSERT_EQ(club::createGame(dir, "G", game, own.w.random, {{0, me}}), club::CreateResult::Created);
    }
    bool save(const std::string& name, const GameState& g) {
        club::SaveSet set;
        set.game = &g;
        set.random = own.w.random;
        return club::saveGame(dir, name, set);
    }
    std::string file(const std::string& name) const { return club::gameFolder(dir, "G") + "/" + name; }
};

unsigned modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST_F(ClubGame, FilesAreTheClubAccountsAlone) {
    // A umask that would give the group and the world reading.
    const mode_t old = ::umask(022);
    ASSERT_EQ(club::createGame(dir, "H", game, own.w.random, {{0, me}}), club::CreateResult::Created);
    ASSERT_TRUE(save("H", game));
    EXPECT_EQ(::umask(old), 022u) << "the club leaves the process's umask as it found it";
    for (const std::string& folder : {club::gamesFolder(dir), club::gameFolder(dir, "H")}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(modeOf(folder), 0700u);
    }
    for (const char* name : {"KV1.dat", "KV2.dat", "seats", "lock", "random"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(modeOf(club::gameFolder(dir, "H") + "/" + name), 0600u);
    }
    // Nothing else was left in the folder: no half-built game, no save marker.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(club::gameFolder(dir, "H")))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"KV1.dat", "KV2.dat", "lock", "random", "seats"}));
}

TEST_F(ClubGame, ASecondGameOfTheSameNameOrWithoutSeatsIsRefused) {
    const std::vector<club::Seat> seats = {{0, me}};
    const test::Bytes before = test::readBytes(file("KV1.dat"));
    EXPECT_EQ(club::createGame(dir, "G", game, own.w.random, seats), club::CreateResult::NameInUse);
    EXPECT_EQ(club::createGame(dir, "../G", game, own.w.random, seats), club::CreateResult::BadName);
    EXPECT_EQ(club::createGame(dir, "N", game, own.w.random, {}), club::CreateResult::NoSeats);
    EXPECT_EQ(club::createGame(dir, "N", game, own.w.random, {{0, "../x"}}), club::CreateResult::NoSeats);
    EXPECT_FALSE(club::gameExists(dir, "N"));
    EXPECT_EQ(test::readBytes(file("KV1.dat")), before);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(club::gamesFolder(dir))) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"G"}) << "a refused game leaves nothing behind";
}

TEST_F(ClubGame, TheSavedGameLoadsAndSaysWhoseTurnItIs) {
    auto loaded = std::make_unique<GameState>();
    ASSERT_TRUE(club::loadGame(dir, "G", *loaded));
    EXPECT_TRUE(test::sameRecord(*loaded, game));
    club::Turn turn;
    ASSERT_TRUE(club::readTurn(dir, "G", turn));
    EXPECT_EQ(turn.year, FirstYear);
    EXPECT_TRUE(turn.human);
    EXPECT_EQ(turn.login, me);

    // A computer's turn in the next year, saved over it.
    game.year = FirstYear + 1;
    game.currentPlayer = 3;
    ASSERT_EQ(game.control[3], Computer);
    ASSERT_TRUE(save("G", game));
    ASSERT_TRUE(club::readTurn(dir, "G", turn));
    EXPECT_EQ(turn.year, FirstYear + 1);
    EXPECT_FALSE(turn.human);
    EXPECT_EQ(turn.login, "");
    game.currentPlayer = GameOverPlayer;
    ASSERT_TRUE(save("G", game));
    ASSERT_TRUE(club::readTurn(dir, "G", turn));
    EXPECT_TRUE(turn.over);
}

TEST_F(ClubGame, TheLockShowsItsHolderAndRefusesASecondPlayer) {
    EXPECT_FALSE(club::whoPlays(dir, "G"));
    {
        club::GameLock lock;
        ASSERT_EQ(club::takeLock(dir, "G", me, lock), club::LockTaken);
        ASSERT_TRUE(lock.held());
        const auto holder = club::whoPlays(dir, "G");
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->login, me);
        EXPECT_EQ(holder->pid, ::getpid());
        EXPECT_GT(holder->since, 0);

        club::GameLock second;
        club::Holder seen;
        EXPECT_EQ(club::takeLock(dir, "G", me, second, &seen), club::LockBusy);
        EXPECT_FALSE(second.held());
        EXPECT_EQ(seen.login, me);
        EXPECT_EQ(seen.pid, ::getpid());

        const auto games = club::listGames(dir);
        ASSERT_EQ(games.size(), 1u);
        ASSERT_TRUE(games[0].playing);
        EXPECT_EQ(games[0].playing->login, me);
    }
    EXPECT_FALSE(club::whoPlays(dir, "G")) << "the lock is free once its holder lets go";
    club::GameLock again;
    EXPECT_EQ(club::takeLock(dir, "G", me, again), club::LockTaken);
    EXPECT_TRUE(again.held());
}

TEST_F(ClubGame, ALockOfAKilledProcessIsFreeAgain) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        club::GameLock lock;
        const char answer = club::takeLock(dir, "G", me, lock) == club::LockTaken ? 'y' : 'n';
        if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(answer, 'y');

    const auto holder = club::whoPlays(dir, "G");
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->pid, child);
    club::GameLock mine;
    club::Holder seen;
    EXPECT_EQ(club::takeLock(dir, "G", me, mine, &seen), club::LockBusy);
    EXPECT_EQ(seen.pid, child);

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_FALSE(club::whoPlays(dir, "G")) << "a record left by a dead holder shows nobody";
    EXPECT_EQ(club::takeLock(dir, "G", me, mine, &seen), club::LockTaken);
    const auto now = club::whoPlays(dir, "G");
    ASSERT_TRUE(now);
    EXPECT_EQ(now->pid, ::getpid());
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST_F(ClubGame, DamagedAndForeignEntriesAreListedAsSuch) {
    const std::string games = club::gamesFolder(dir);
    const std::vector<club::Seat> seats = {{0, me}};
    writeText(games + "/a-file", "not a game");
    std::filesystem::create_directory(games + "/bad name");
    ASSERT_EQ(club::createGame(dir, "NoSeats", game, own.w.random, seats), club::CreateResult::Created);
    std::filesystem::remove(club::gameFolder(dir, "NoSeats") + "/seats");
    ASSERT_EQ(club::createGame(dir, "BadSeats", game, own.w.random, seats), club::CreateResult::Created);
    writeText(club::gameFolder(dir, "BadSeats") + "/seats", "0 ../../etc\n");
    ASSERT_EQ(club::createGame(dir, "Short", game, own.w.random, seats), club::CreateResult::Created);
    writeText(club::gameFolder(dir, "Short") + "/KV1.dat", "short");
    ASSERT_EQ(club::createGame(dir, "NoSeatForHuman", game, own.w.random, {{1, me}}), club::CreateResult::Created);
    ASSERT_EQ(club::createGame(dir, "Link", game, own.w.random, seats), club::CreateResult::Created);
    std::filesystem::remove(club::gameFolder(dir, "Link") + "/KV1.dat");
    std::filesystem::create_symlink(file("KV1.dat"), club::gameFolder(dir, "Link") + "/KV1.dat");
    std::filesystem::create_directory(games + "/.new-X-1");  // a game whose maker is gone
    writeText(games + "/.new-X-1/seats", "0 x\n");

    const auto list = club::listGames(dir);
    std::vector<std::string> names, damaged;
    for (const auto& g : list) {
        names.push_back(g.name);
        if (g.damaged) {
            damaged.push_back(g.name);
            EXPECT_FALSE(g.problem.empty()) << g.name;
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"BadSeats", "G", "Link", "NoSeatForHuman", "NoSeats", "Short",
                                                "a-file", "bad name"}));
    EXPECT_EQ(damaged, (std::vector<std::string>{"BadSeats", "Link", "NoSeatForHuman", "NoSeats", "Short", "a-file",
                                                  "bad name"}));
    EXPECT_FALSE(std::filesystem::exists(games + "/.new-X-1")) << "nobody held it: the list removes it";
}

}  // namespace
}  // namespace korvalis
