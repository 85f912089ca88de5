/*
 * Tests the club layer: name and login rules, the seat file format, making, saving, loading and
 * locking games in a club folder, and how a save that was cut short is finished or undone. The
 * ClubGame fixture builds a scratch club holding one game "G", with its human participant 0 seated
 * for the running account; ClubCutShort builds on it and lays out a game folder the way an
 * interrupted save leaves it. Calls that could block on a planted pipe or a held lock run through
 * inChild, which forks, sends "key=value" lines back over a pipe and kills the child at a
 * deadline. parseSeen turns that report into a map for the checks. snapshot records a folder
 * outside the club before and after, so any write, creation or time change there shows up as a
 * difference.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "state/Club.h"
#include "state/SaveGame.h"
#include "support/GameLogs.h"
#include "support/Records.h"
#include "support/SaveFiles.h"

namespace korvalis {
namespace {

using test::ScratchDir;

// One row of the name table: the text, and whether isGameName and isLogin are each expected to
// accept it.
struct NameCase {
    const char* name;
    bool game;
    bool login;
};

TEST(Club, GameNamesAndLoginsAreCheckedBeforeAnyPathIsMade) {
    // 32 characters is the longest name accepted and 33 the shortest refused, so this pair tests
    // the length limit from both sides.
    const std::string longest(32, 'a'), tooLong(33, 'a');
    // The c_str pointers of longest and tooLong stay valid while the table is used, because both
    // strings outlive the vector.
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
    // The trace wraps the name in quotes, so an empty name or one made of spaces can still be seen
    // in a failure message.
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.name + "'");
        EXPECT_EQ(club::isGameName(c.name), c.game);
        EXPECT_EQ(club::isLogin(c.name), c.login);
    }
    // The string_view is given its length of 3 so the embedded NUL reaches the check; read as a C
    // string, the name would stop at "a" and pass.
    EXPECT_FALSE(club::isGameName(std::string_view("a\0b", 3)));
}

// currentLogin must return an account that loginExists finds. A made-up login and a path-shaped
// one must both be reported as absent.
TEST(Club, TheLoginIsTheAccountRunningTheProgram) {
    const std::string me = club::currentLogin();
    ASSERT_FALSE(me.empty());
    EXPECT_TRUE(club::loginExists(me));
    EXPECT_FALSE(club::loginExists("no-such-login-korvalis"));
    EXPECT_FALSE(club::loginExists("../root"));
}

// Each list must come back unchanged after formatSeats and then parseSeats. The lists include
// seats out of order (99 before 3), one login at two seats (anna at 0 and 7), and a login with a
// dot, an underscore and a dash.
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

// Every text in the table must be refused. After a refusal, the vector passed in must still hold
// what it held before, so a caller can parse straight into seats that are in use.
TEST(Club, ADamagedSeatFileIsRefusedAndLeavesTheSeatsAsTheyWere) {
    const std::vector<std::string> damaged = {
        "",                   // nobody sits
        "0 anna",             // no newline at the end
        "0 anna\n\n",         // an empty line
        "0  anna\n",          // two spaces
        " 0 anna\n",          // a space first
        "100 anna\n",         // past the last participant
        "007 anna\n",         // three digits
        "07 anna\n",          // a leading zero
        "-1 anna\n",          // a sign
        "0 anna\n0 bernd\n",  // one seat twice
        "0 ../etc\n",         // no login
        "0 -x\n",             // no login
        "0 an na\n",          // no login
        "0\n",                // no login at all
        "anna 0\n",           // swapped
        "0 anna\r\n",         // a carriage return
        std::string("0 an\0na\n", 9),
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE("'" + text + "'");
        // The sentinel seat {5, "keep"} catches a partial write: a parser that cleared the vector
        // or appended to it before failing would change its size or its login.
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
    // Members are built in the order they are declared. So scratch exists before dir is taken from
    // it, and own.w exists before game is started from it.
    ScratchDir scratch{"club"};
    std::string dir = scratch.file("club");
    test::OwnWorld own;
    // The started game. Tests that need a later state copy or change this value and save it over
    // G.
    GameState game = test::startedGame(own.w);
    // The running account's login. It is seated at participant 0 so the lock, seat and played
    // checks use an account that really exists.
    std::string me = club::currentLogin();

    // The club folder is made 0700 and G is created with a single seat. createGame makes the games
    // folder itself, which the mode checks later rely on.
    void SetUp() override {
        ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
        ASSERT_EQ(club::createGame(dir, "G", game, own.w.random, {{0, me}}), club::CreateResult::Created);
    }
    // Saves g under name with only game and random set. The other members of SaveSet keep their
    // default values, so due, player and log are not given.
    bool save(const std::string& name, const GameState& g) {
        club::SaveSet set;
        set.game = &g;
        set.random = own.w.random;
        return club::saveGame(dir, name, set);
    }
    // The path of one file in G's folder. Tests use it to read a single file of the set or to
    // damage it.
    std::string file(const std::string& name) const { return club::gameFolder(dir, "G") + "/" + name; }
};

// lstat reports a link's own mode, not its target's. The mask 07777 keeps the permission, setuid,
// setgid and sticky bits and drops the file type. If lstat fails, the test fails and the mode
// reads as 0.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// With umask 022, new files would get 0644 and folders 0755. The 0700 and 0600 checks below
// therefore show that the club sets these modes itself rather than relying on the umask.
TEST_F(ClubGame, FilesAreTheClubAccountsAlone) {
    // A umask that would give the group and the world reading.
    const mode_t old = ::umask(022);
    ASSERT_EQ(club::createGame(dir, "H", game, own.w.random, {{0, me}}), club::CreateResult::Created);
    ASSERT_TRUE(save("H", game));
    // umask returns the mask it replaces. Restoring old and comparing the returned value with 022
    // checks that no club call left a different mask in place.
    EXPECT_EQ(::umask(old), 022u) << "the club leaves the process's umask as it found it";
    for (const std::string& folder : {club::gamesFolder(dir), club::gameFolder(dir, "H")}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(modeOf(folder), 0700u);
    }
    // These seven files are what a new game plus one save gives when the save names no due and no
    // player. due and played appear only after a save that names them, as later tests show.
    for (const char* name : {"KV1.dat", "KV2.dat", "seats", "lock", "random", "news", "chronicle"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(modeOf(club::gameFolder(dir, "H") + "/" + name), 0600u);
    }
    // Nothing else was left in the folder: no half-built game, no save marker.
    std::vector<std::string> names;
    // filename() returns a path, which converts to std::string when it is pushed.
    for (const auto& e : std::filesystem::directory_iterator(club::gameFolder(dir, "H")))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    // The sort is by bytes, so uppercase "KV" names come before lowercase ones.
    EXPECT_EQ(names, (std::vector<std::string>{"KV1.dat", "KV2.dat", "chronicle", "lock", "news", "random", "seats"}));
}

TEST_F(ClubGame, ASecondGameOfTheSameNameOrWithoutSeatsIsRefused) {
    const std::vector<club::Seat> seats = {{0, me}};
    // G's KV1.dat bytes are kept so the test can show that none of the refused creates touched the
    // existing game.
    const test::Bytes before = test::readBytes(file("KV1.dat"));
    EXPECT_EQ(club::createGame(dir, "G", game, own.w.random, seats), club::CreateResult::NameInUse);
    // "../G" must give BadName, not NameInUse, even though as a path it leads to G's folder.
    EXPECT_EQ(club::createGame(dir, "../G", game, own.w.random, seats), club::CreateResult::BadName);
    EXPECT_EQ(club::createGame(dir, "N", game, own.w.random, {}), club::CreateResult::NoSeats);
    // A seat list whose only login is invalid counts as NoSeats, the same as an empty list.
    EXPECT_EQ(club::createGame(dir, "N", game, own.w.random, {{0, "../x"}}), club::CreateResult::NoSeats);
    EXPECT_FALSE(club::gameExists(dir, "N"));
    EXPECT_EQ(test::readBytes(file("KV1.dat")), before);
    std::vector<std::string> names;
    // The games folder is listed straight from disk, so a temporary folder left by a refused
    // create would show up here.
    for (const auto& e : std::filesystem::directory_iterator(club::gamesFolder(dir)))
        names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"G"}) << "a refused game leaves nothing behind";
}

TEST_F(ClubGame, TheSavedGameLoadsAndSaysWhoseTurnItIs) {
    auto loaded = std::make_unique<GameState>();
    // loadGame fills the caller's GameState. It is heap-allocated here, as in every test that
    // loads a game.
    ASSERT_TRUE(club::loadGame(dir, "G", *loaded));
    EXPECT_TRUE(test::sameRecord(*loaded, game));
    club::Turn turn;
    ASSERT_TRUE(club::readTurn(dir, "G", turn));
    // A fresh game is at FirstYear, at the human's turn, seated for this account, so readTurn
    // returns that login.
    EXPECT_EQ(turn.year, FirstYear);
    EXPECT_TRUE(turn.human);
    EXPECT_EQ(turn.login, me);

    // A computer's turn in the next year, saved over it.
    game.year = FirstYear + 1;
    // Participant 3 is a computer in the started game, as the next line asserts. readTurn must
    // then report no human and an empty login.
    game.currentPlayer = 3;
    ASSERT_EQ(game.control[3], Computer);
    ASSERT_TRUE(save("G", game));
    ASSERT_TRUE(club::readTurn(dir, "G", turn));
    EXPECT_EQ(turn.year, FirstYear + 1);
    EXPECT_FALSE(turn.human);
    EXPECT_EQ(turn.login, "");
    // GameOverPlayer as the current player marks the game as over, and readTurn reports that
    // through turn.over.
    game.currentPlayer = GameOverPlayer;
    ASSERT_TRUE(save("G", game));
    ASSERT_TRUE(club::readTurn(dir, "G", turn));
    EXPECT_TRUE(turn.over);
}

TEST_F(ClubGame, TheLockShowsItsHolderAndRefusesASecondPlayer) {
    // Before anyone takes the lock, whoPlays returns an empty result.
    EXPECT_FALSE(club::whoPlays(dir, "G"));
    {
        club::GameLock lock;
        // The holder record gives the login passed in, this process's pid and a start time greater
        // than zero.
        ASSERT_EQ(club::takeLock(dir, "G", me, lock), club::LockTaken);
        ASSERT_TRUE(lock.held());
        const auto holder = club::whoPlays(dir, "G");
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->login, me);
        EXPECT_EQ(holder->pid, ::getpid());
        EXPECT_GT(holder->since, 0);

        club::GameLock second;
        club::Holder seen;
        // The same process and the same login still get LockBusy. A second GameLock therefore
        // cannot take a game that another GameLock holds. The optional Holder pointer receives the
        // current holder's record.
        EXPECT_EQ(club::takeLock(dir, "G", me, second, &seen), club::LockBusy);
        EXPECT_FALSE(second.held());
        EXPECT_EQ(seen.login, me);
        EXPECT_EQ(seen.pid, ::getpid());

        // listGames reports the holder through the entry's playing field, with the same login
        // whoPlays gives.
        const auto games = club::listGames(dir);
        ASSERT_EQ(games.size(), 1u);
        ASSERT_TRUE(games[0].playing);
        EXPECT_EQ(games[0].playing->login, me);
    }
    EXPECT_FALSE(club::whoPlays(dir, "G")) << "the lock is free once its holder lets go";
    club::GameLock again;
    // After release, a new GameLock takes the game at once, with no wait or cleanup needed in
    // between.
    EXPECT_EQ(club::takeLock(dir, "G", me, again), club::LockTaken);
    EXPECT_TRUE(again.held());
}

// A child process that takes hold of something with `take` (in the child)
// and keeps it until it is ended, as a member's process at their turn does.
class ChildHolding {
public:
    // Forks. The child runs take, writes one byte ('y' or 'n') on the pipe and then pauses for
    // good, so whatever take got stays held by a live process until end() kills it. The parent
    // blocks on the read until that byte arrives, so held() is settled before the constructor
    // returns.
    explicit ChildHolding(const std::function<bool()>& take) {
        int ready[2];
        // If the pipe cannot be made, pid_ stays -1 and held_ stays false. held() then reports
        // false and end() does nothing.
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        // A failed fork returns -1, which skips the child branch. The pid_ > 0 test below then
        // leaves held_ false without reading.
        if (pid_ == 0) {
            ::close(ready[0]);
            // take runs only in the child. The parent learns its result from this one byte.
            const char answer = take() ? 'y' : 'n';
            // If the byte cannot be written, the child exits with status 1 instead of pausing. The
            // parent's read then sees end of file, and held_ is false.
            if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
            // pause returns after any signal that is handled, so it is looped. Only the SIGKILL
            // from end() ends the child.
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char answer = 0;
        // held_ needs a successful fork, one byte read, and that byte being 'y'.
        held_ = pid_ > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    // The destructor kills and reaps the child, so no process outlives its test, even when a
    // failed ASSERT returns early.
    ~ChildHolding() { end(); }
    ChildHolding(const ChildHolding&) = delete;
    ChildHolding& operator=(const ChildHolding&) = delete;

    bool held() const { return held_; }
    pid_t pid() const { return pid_; }
    // Kills the child; true when it died of that.
    bool end() {
        // pid_ <= 0 covers a failed fork and a second call after the child was already reaped.
        if (pid_ <= 0) return false;
        ::kill(pid_, SIGKILL);
        int status = 0;
        // Returns true only when waitpid reaped this child and the child died of a signal. A child
        // that had already called _exit(1) gives false.
        const bool killed = ::waitpid(pid_, &status, 0) == pid_ && WIFSIGNALED(status);
        // pid_ is cleared in every case. A later end() or the destructor then sends nothing to a
        // pid the system may have reused.
        pid_ = -1;
        return killed;
    }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

// A child process that holds the play lock of a game.
struct LockHolder : ChildHolding {
    // The lambda captures the arguments by reference. It runs in the child during the base
    // constructor, while dir, name and login still refer to the caller's strings, which fork
    // copied into the child.
    LockHolder(const std::string& dir, const std::string& name, const std::string& login)
        : ChildHolding([&] {
              // The child's until it is killed: it never returns to free it.
              auto* lock = new club::GameLock;
              // Only LockTaken makes the child answer 'y'. LockBusy or any other result makes
              // held() false in the parent.
              return club::takeLock(dir, name, login, *lock) == club::LockTaken;
          }) {}
};

TEST_F(ClubGame, ALockOfAKilledProcessIsFreeAgain) {
    // The child takes G's lock under this account and keeps it until child.end() kills it.
    LockHolder child(dir, "G", me);
    ASSERT_TRUE(child.held());
    const pid_t pid = child.pid();

    // whoPlays must name the child's pid, not the test process's, even though both run under the
    // same account.
    const auto holder = club::whoPlays(dir, "G");
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->pid, pid);
    club::GameLock mine;
    club::Holder seen;
    EXPECT_EQ(club::takeLock(dir, "G", me, mine, &seen), club::LockBusy);
    EXPECT_EQ(seen.pid, pid);

    // The kill frees the child's hold without running any cleanup code in it, just as a crashed
    // player's process would. The record it wrote stays behind.
    ASSERT_TRUE(child.end());

    EXPECT_FALSE(club::whoPlays(dir, "G")) << "a record left by a dead holder shows nobody";
    // mine and seen are reused from the busy attempt: a GameLock that failed once can take the
    // lock later.
    EXPECT_EQ(club::takeLock(dir, "G", me, mine, &seen), club::LockTaken);
    const auto now = club::whoPlays(dir, "G");
    ASSERT_TRUE(now);
    EXPECT_EQ(now->pid, ::getpid());
}

// The stream truncates by default. Binary mode writes the bytes exactly as given, with no newline
// translation.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST_F(ClubGame, DamagedAndForeignEntriesAreListedAsSuch) {
    const std::string games = club::gamesFolder(dir);
    const std::vector<club::Seat> seats = {{0, me}};
    // A plain file among the games is still listed, under its own name, as damaged.
    writeText(games + "/a-file", "not a game");
    // The space in "bad name" breaks the game-name rule. The folder is still listed, as damaged.
    std::filesystem::create_directory(games + "/bad name");
    ASSERT_EQ(club::createGame(dir, "NoSeats", game, own.w.random, seats), club::CreateResult::Created);
    // Each game created here is broken one way: seats removed, seats holding a path instead of a
    // login, KV1.dat cut to five bytes, or KV1.dat replaced by a link.
    std::filesystem::remove(club::gameFolder(dir, "NoSeats") + "/seats");
    ASSERT_EQ(club::createGame(dir, "BadSeats", game, own.w.random, seats), club::CreateResult::Created);
    writeText(club::gameFolder(dir, "BadSeats") + "/seats", "0 ../../etc\n");
    ASSERT_EQ(club::createGame(dir, "Short", game, own.w.random, seats), club::CreateResult::Created);
    writeText(club::gameFolder(dir, "Short") + "/KV1.dat", "short");
    // Only participant 1 is seated, so participant 0, whose turn the game is at, has no seat.
    ASSERT_EQ(club::createGame(dir, "NoSeatForHuman", game, own.w.random, {{1, me}}), club::CreateResult::Created);
    ASSERT_EQ(club::createGame(dir, "Link", game, own.w.random, seats), club::CreateResult::Created);
    std::filesystem::remove(club::gameFolder(dir, "Link") + "/KV1.dat");
    // The link points at G's own valid KV1.dat. The bytes behind it are sound, so only the link
    // itself can make this game damaged.
    std::filesystem::create_symlink(file("KV1.dat"), club::gameFolder(dir, "Link") + "/KV1.dat");
    std::filesystem::create_directory(games + "/.new-X-1");  // a game whose maker is gone
    writeText(games + "/.new-X-1/seats", "0 x\n");

    const auto list = club::listGames(dir);
    std::vector<std::string> names, damaged;
    // Every damaged entry must carry a non-empty problem text.
    for (const auto& g : list) {
        names.push_back(g.name);
        if (g.damaged) {
            damaged.push_back(g.name);
            EXPECT_FALSE(g.problem.empty()) << g.name;
        }
    }
    // The list is sorted by bytes, so uppercase before lowercase. It holds every entry except the
    // .new- folder, and only G is sound.
    EXPECT_EQ(names, (std::vector<std::string>{"BadSeats", "G", "Link", "NoSeatForHuman", "NoSeats", "Short", "a-file",
                                               "bad name"}));
    EXPECT_EQ(damaged, (std::vector<std::string>{"BadSeats", "Link", "NoSeatForHuman", "NoSeats", "Short", "a-file",
                                                 "bad name"}));
    EXPECT_FALSE(std::filesystem::exists(games + "/.new-X-1")) << "nobody held it: the list removes it";
}

// ---- helpers for the folder's damage and the set ----------------------------------

// What `body` returns, run in a child process of its own: a call that waits
// for ever (on a pipe, on a lock) ends the child after `seconds`, and the
// test reads nothing instead of hanging. Nothing too when the child dies.
std::optional<std::string> inChild(const std::function<std::string()>& body, int seconds = 20) {
    // The child writes its whole report and exits with 0; the parent reads until end of file. If
    // setup fails, the result is nullopt, the same as a timeout.
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return std::nullopt;
    }
    // body runs only in the child, so a call that blocks stalls the child and not the test.
    if (pid == 0) {
        ::close(out[0]);
        const std::string text = body();
        std::size_t done = 0;
        // The loop copes with partial writes. The parent reads while the child writes, so a report
        // larger than the pipe's buffer still gets through.
        while (done < text.size()) {
            const ssize_t n = ::write(out[1], text.data() + done, text.size() - done);
            // A failed write ends the child with status 1, which the parent turns into nullopt.
            if (n <= 0) ::_exit(1);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    bool ended = false;
    // There is one deadline for the whole read, not one per poll. A child that sends bytes a few
    // at a time still cannot stretch the wait past `seconds`.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        // The time left is worked out again each round. Once it reaches zero, the loop stops with
        // ended still false.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{out[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        // An interrupted poll or read is retried with whatever time is left.
        if (ready < 0 && errno == EINTR) continue;
        // A zero from poll means the time ran out; any other error also ends the wait. Both leave
        // ended false, so the child is killed.
        if (ready <= 0) break;
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 is end of file: the child closed its write end by exiting. A read error also
        // counts as ended, and the exit status then decides the result.
        if (n <= 0) {
            ended = true;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // Only a child that did not finish is killed. waitpid reaps it in both cases, so no zombie is
    // left.
    if (!ended) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A report counts only if the pipe reached end of file and the child exited normally with
    // status 0. A crash, a signal or a non-zero exit gives nullopt, and the caller's
    // ASSERT_TRUE(report) fails instead of reading a partial report.
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

// What a child saw, "key=value" a line, as a table.
using Seen = std::map<std::string, std::string>;

// Appends one "key=value" line. Each newline in the value becomes a backslash and an "n", so a
// value can neither end the line early nor forge another key: "a\nb" is written as key=a\nb on one
// line. An "=" inside the value is kept as it is.
void note(std::string& out, const std::string& key, const std::string& value) {
    out += key + "=";
    for (const char c : value) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    out += '\n';
}

// Splits the text at each newline and each line at its first "=". Lines without "=" are dropped,
// and when a key appears twice the later value wins.
Seen parseSeen(const std::string& text) {
    Seen seen;
    std::size_t at = 0;
    while (at < text.size()) {
        // When no newline is left, end is npos and substr takes the rest, so the last line needs
        // no trailing newline.
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) seen[line.substr(0, equals)] = line.substr(equals + 1);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return seen;
}

// Everything under `root` (itself included) as lstat shows it, one entry a
// path: its kind, mode and modification time, a digest of a file's bytes,
// a link's target. Links are not followed and pipes not opened.
std::map<std::string, std::string> snapshot(const std::string& root) {
    // root is recorded first. The recursive iterator does not follow directory links by default,
    // so a link inside root is recorded as an entry of its own and never walked into.
    std::map<std::string, std::string> out;
    std::vector<std::filesystem::path> paths = {root};
    std::error_code error;
    // Because an error_code is passed, a folder that cannot be read ends the walk instead of
    // throwing. Entries gathered up to that point are still recorded.
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        paths.push_back(it->path());
    for (const auto& path : paths) {
        struct stat st {};
        std::string entry;
        // "gone" marks a path that disappeared between the listing and the lstat.
        if (::lstat(path.c_str(), &st) != 0) {
            entry = "gone";
        } else {
            // st_mode holds both the type and the permissions. The nanosecond modification time
            // catches a write even when the size and bytes end up unchanged.
            entry = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                    std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_size) + " ";
            // Only regular files are read, so a fifo is never opened and snapshot cannot block on
            // a planted pipe. Contents are compared by their std::hash.
            if (S_ISREG(st.st_mode)) {
                const test::Bytes bytes = test::readBytes(path);
                entry += std::to_string(std::hash<std::string>{}(std::string(bytes.begin(), bytes.end())));
            } else if (S_ISLNK(st.st_mode)) {
                entry += std::filesystem::read_symlink(path).string();
            }
        }
        // Keys are relative to root, and root itself becomes ".". Two snapshots of the same folder
        // taken at different times therefore compare key by key.
        out[path.lexically_relative(root).string()] = entry;
    }
    return out;
}

void setTime(const std::string& path) {
    // 2001-09-09: a time no file made by the test can have.
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    // AT_SYMLINK_NOFOLLOW sets the times of a link itself rather than its target. The times are
    // set before the snapshot, so any later write leaves a different modification time.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void writeFileWithMode(const std::string& path, const std::string& bytes, mode_t mode) {
    // The stream creates the file with 0666 less the umask, so the wanted mode is set afterwards
    // with chmod.
    writeText(path, bytes);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// Lists one level only, with names sorted by bytes. The comparisons against fixed sorted lists
// depend on that order.
std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The whole file as bytes, with no newline translation. A missing file gives whatever readBytes
// returns for it.
std::string fileText(const std::string& path) {
    const test::Bytes bytes = test::readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Random is compared by its two fields, state and draws. Two generators that match in both produce
// the same draws from then on.
bool sameRandom(const Random& a, const Random& b) { return a.state == b.state && a.draws == b.draws; }

// ---- what is planted in a game's folder ---------------------------------------------

enum class Plant { OutsideLink, DanglingLink, Pipe, Folder };

// A kind of plant, together with the text used for it in failure traces.
struct PlantKind {
    Plant plant;
    const char* what;
};

// The four things put in place of a file: a link to a real file outside, a link to nothing, a
// fifo, and a folder that holds a file.
const PlantKind plantKinds[] = {
    {Plant::OutsideLink, "a link to a file outside the club"},
    {Plant::DanglingLink, "a link to nothing"},
    {Plant::Pipe, "a pipe"},
    {Plant::Folder, "a folder"},
};

// The files of a game: whatever else stands at one of these names makes the
// game damaged.
const char* const gameFiles[] = {"KV1.dat", "KV2.dat", "random", "due", "played", "news", "chronicle", "seats", "lock"};

// The names a save of the set uses for a moment beside its files: what
// stands there is the save's to remove, never to follow; only a folder, which
// cannot be removed as a file, makes the game damaged.
const char* const passingNames[] = {
    "KV1.dat.new",
    "KV1.dat.old",
    "KV1.dat.old.part",
    "KV2.dat.new",
    "KV2.dat.old",
    "KV2.dat.old.part",
    "random.new",
    "random.old",
    "random.old.part",
    "due.new",
    "due.old",
    "due.old.part",
    "played.new",
    "played.old",
    "played.old.part",
    "news.new",
    "news.old",
    "news.old.part",
    "chronicle.new",
    "chronicle.old",
    "chronicle.old.part",
    "KV1.dat.commit",
    "KV1.dat.commit.new",
};

// What a save commits with (SavePair.cpp): a planted file that reads like it
// must still commit nothing.
const std::string commitMarker = "korvalis: save pair committed\n";

// The bytes a file of that name would hold in the game: what a link planted
// under the name points to, so that only the link gives it away.
std::string lookAlike(const std::string& gameDir, const std::string& name) {
    // A name starting with "KV1.dat.commit" gets the marker text. This test comes first because
    // those names also start with "KV1.dat". For example, "KV1.dat.commit.new" gives the marker
    // and "KV2.dat.old" gives the bytes of G's KV2.dat.
    if (name.rfind("KV1.dat.commit", 0) == 0) return commitMarker;
    // rfind(base, 0) == 0 is a prefix test. due, played, news and chronicle are not in this list,
    // so their names fall through to the default.
    for (const char* base : {"KV1.dat", "KV2.dat", "random", "seats", "lock"})
        if (name.rfind(base, 0) == 0) return fileText(gameDir + "/" + base);
    return "anna\n";
}

// What each copy of the planted game goes through: the calls that only read,
// then one that settles or saves.
enum class Step { List, Settle, Load, Save };
// Each plant gets four copies of the club, one per step. The settle, load or save in one copy
// therefore cannot change what another copy shows.
const std::pair<Step, const char*> steps[] = {
    {Step::List, "list"}, {Step::Settle, "settle"}, {Step::Load, "load"}, {Step::Save, "save"}};

TEST_F(ClubGame, WhatIsPlantedInAGameIsNeverFollowedNorWaitedFor) {
    // index gives every plant its own outside folder and its own set of club copies, so no case
    // sees another's leftovers.
    int index = 0;
    // true plants at the game's own file names, where the game must then be damaged. false plants
    // at the names a save uses only for a moment.
    for (const bool gameFile : {true, false}) {
        const std::vector<const char*> names =
            gameFile ? std::vector<const char*>(std::begin(gameFiles), std::end(gameFiles))
                     : std::vector<const char*>(std::begin(passingNames), std::end(passingNames));
        for (const char* name : names) {
            for (const PlantKind& kind : plantKinds) {
                SCOPED_TRACE(std::string(name) + " is " + kind.what);
                const std::string outside = scratch.file("outside-" + std::to_string(index)),
                                  stem = "c" + std::to_string(index) + "-";
                ++index;
                // The outside folder is 0755 and lies outside the club, where nothing may be
                // created, written or touched.
                ASSERT_EQ(::mkdir(outside.c_str(), 0755), 0);
                // The target exists only for OutsideLink. DanglingLink points at "absent" in the
                // same folder, which is never made.
                writeFileWithMode(outside + "/target", lookAlike(club::gameFolder(dir, "G"), name), 0644);
                // before keeps a snapshot of each copy's game folder after planting. A damaged
                // game must still match it afterwards.
                std::map<std::string, std::map<std::string, std::string>> before;
                for (const auto& [step, stepName] : steps) {
                    // A fresh copy of the fixture's club, with its one game.
                    const std::string club = scratch.file(stem + stepName);
                    // The copy is taken before planting, so the fixture's own G is never changed.
                    std::filesystem::copy(dir, club, std::filesystem::copy_options::recursive);
                    const std::string gameDir = club::gameFolder(club, "G"), planted = gameDir + "/" + name;
                    // Checked so the copy is known to have kept the game folder as private as
                    // createGame made it.
                    ASSERT_EQ(modeOf(gameDir), 0700u);
                    // Clears a real game file at that name. For a passing name nothing is there,
                    // and remove simply returns false.
                    std::filesystem::remove(planted);
                    switch (kind.plant) {
                        case Plant::OutsideLink:
                            ASSERT_EQ(::symlink((outside + "/target").c_str(), planted.c_str()), 0);
                            break;
                        case Plant::DanglingLink:
                            ASSERT_EQ(::symlink((outside + "/absent").c_str(), planted.c_str()), 0);
                            break;
                        case Plant::Pipe: ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0); break;
                        case Plant::Folder:
                            ASSERT_EQ(::mkdir(planted.c_str(), 0700), 0);
                            writeText(planted + "/inside", "inside");
                            break;
                    }
                    before[stepName] = snapshot(gameDir);
                }
                // The outside times are fixed only after every copy has been planted, just before
                // outsideBefore is taken.
                setTime(outside + "/target");
                setTime(outside);
                const auto outsideBefore = snapshot(outside);

                // All four copies are worked in a single child. A wait on the pipe anywhere in
                // them turns the whole report into nullopt within 20 seconds.
                const std::optional<std::string> report = inChild([&] {
                    std::string out;
                    for (const auto& [step, stepName] : steps) {
                        // The step's name followed by "." prefixes each note, which keeps the four
                        // copies' results apart in one report.
                        const std::string club = scratch.file(stem + stepName), at = std::string(stepName) + ".";
                        club::Turn turn;
                        // Every copy first goes through the reading calls and one take and release
                        // of the lock. Only then does it run its own step.
                        note(out, at + "turn", club::readTurn(club, "G", turn) ? "read" : "refused");
                        {
                            // The lock is released at the end of this block, before whoPlays runs,
                            // so whoPlays must report nobody.
                            club::GameLock lock;
                            note(out, at + "lock",
                                 club::takeLock(club, "G", me, lock) == club::LockTaken ? "taken" : "not taken");
                        }
                        note(out, at + "plays", club::whoPlays(club, "G") ? "somebody" : "nobody");
                        // The fixture's game has no due file, so readDue is expected to return an
                        // empty string.
                        note(out, at + "due", club::readDue(club, "G"));
                        note(out, at + "played", std::to_string(club::readPlayed(club, "G").size()));
                        switch (step) {
                            case Step::List:
                                // Only the List copy is listed. Its notes carry no step prefix,
                                // and with a single game in the club each key is written once.
                                for (const auto& e : club::listGames(club)) {
                                    note(out, "list.damaged", e.damaged ? "yes" : "no");
                                    note(out, "list.problem", e.problem);
                                    note(out, "list.year", std::to_string(e.turn.year));
                                }
                                break;
                            case Step::Settle: club::settleGame(club, "G"); break;
                            case Step::Load: {
                                auto loaded = std::make_unique<GameState>();
                                Random random;
                                // The load is sorted three ways: the fixture's game, some other
                                // game, or refused. Only the first two count as read.
                                const bool read = club::loadGame(club, "G", *loaded, &random);
                                note(out, "load.result",
                                     read && test::sameRecord(*loaded, game) ? "the game"
                                     : read                                  ? "another game"
                                                                             : "refused");
                                break;
                            }
                            case Step::Save: {
                                // A later year, its own generator {99, 9}, a due line and this
                                // account as player: a successful save must leave all nine files.
                                GameState later = game;
                                later.year = FirstYear + 1;
                                const std::string due = club::dueLine(later);
                                club::SaveSet set;
                                set.game = &later;
                                set.random = Random{99, 9};
                                set.due = &due;
                                set.player = &me;
                                note(out, "save.result", club::saveGame(club, "G", set) ? "saved" : "refused");
                                break;
                            }
                        }
                    }
                    return out;
                });
                ASSERT_TRUE(report) << "a call waited, or the child died";
                const Seen seen = parseSeen(*report);
                EXPECT_EQ(snapshot(outside), outsideBefore) << "nothing outside the club is written, made or touched";
                // Damaged means any plant at a game file, or a folder at a passing name. A link or
                // fifo at a passing name is removed, and the game stays sound.
                const bool damaged = gameFile || kind.plant == Plant::Folder;
                for (const auto& [step, stepName] : steps) {
                    SCOPED_TRACE(stepName);
                    const std::string at = std::string(stepName) + ".",
                                      gameDir = club::gameFolder(scratch.file(stem + stepName), "G");
                    // In every copy, after the release, nobody holds the lock, and no played list
                    // and no due are read, whatever was planted.
                    EXPECT_EQ(seen.at(at + "plays"), "nobody");
                    EXPECT_EQ(seen.at(at + "played"), "0");
                    EXPECT_EQ(seen.at(at + "due"), "");
                    if (damaged) {
                        EXPECT_EQ(snapshot(gameDir), before[stepName]) << "a damaged game is left as it is";
                    } else {
                        // Gone without being followed; a marker that is none
                        // stays until a save puts its own in its place.
                        std::vector<std::string> left = {"KV1.dat", "KV2.dat", "lock", "random", "seats"};
                        // The save names a due and a player, so it adds chronicle, due, news and
                        // played to the five files.
                        if (step == Step::Save)
                            left = {"KV1.dat", "KV2.dat", "chronicle", "due",  "lock",
                                    "news",    "played",  "random",    "seats"};
                        // Inserting at position 1 keeps the list sorted, since "KV1.dat" <
                        // "KV1.dat.commit" < "KV2.dat".
                        if (step != Step::Save && std::strcmp(name, "KV1.dat.commit") == 0)
                            left.insert(left.begin() + 1, name);
                        EXPECT_EQ(folderEntries(gameDir), left);
                    }
                    // Only a plant at KV1.dat or at seats makes readTurn refuse. Plants at
                    // KV2.dat, random, lock or a passing name still let the turn be read.
                    if (std::strcmp(name, "KV1.dat") == 0 || std::strcmp(name, "seats") == 0) {
                        EXPECT_EQ(seen.at(at + "turn"), "refused");
                    } else {
                        EXPECT_EQ(seen.at(at + "turn"), "read");
                    }
                    // A plant at lock keeps the lock from being taken. Every other plant leaves it
                    // free to take.
                    if (std::strcmp(name, "lock") == 0) {
                        EXPECT_EQ(seen.at(at + "lock"), "not taken");
                    } else {
                        EXPECT_EQ(seen.at(at + "lock"), "taken");
                    }
                }
                EXPECT_EQ(seen.at("list.damaged"), damaged ? "yes" : "no");
                if (damaged) {
                    // The problem text must begin with the planted name and a space, for example
                    // "seats " when seats was replaced.
                    EXPECT_EQ(seen.at("list.problem").rfind(std::string(name) + " ", 0), 0u)
                        << "the problem names the file: " << seen.at("list.problem");
                } else {
                    // The list step saves nothing, so a sound G is still listed at FirstYear.
                    EXPECT_EQ(seen.at("list.year"), std::to_string(FirstYear));
                }
                EXPECT_EQ(seen.at("load.result"), damaged ? "refused" : "the game");
                EXPECT_EQ(seen.at("save.result"), damaged ? "refused" : "saved");
            }
        }
    }
}

// ---- what is planted in the club's own folders ------------------------------------

struct ClubPlant {
    // Describes the case in failure traces.
    const char* what;
    // Plants in the club's own folders, given the club path and the outside folder.
    std::function<void(const std::string& club, const std::string& outside)> plant;
    std::function<void(const Seen&)> check;  // besides: no wait, nothing outside touched
};

TEST_F(ClubGame, LinksAndPipesInTheClubsFoldersLeaveEverythingOutsideAsItWas) {
    // A game outside the club that looks whole, with a save cut short after
    // its commit: whatever settled it through a link would write outside.
    const std::string model = scratch.file("model");
    ASSERT_EQ(::mkdir(model.c_str(), 0700), 0);
    GameState later = game;
    later.year = FirstYear + 7;
    // The model is at FirstYear + 7 with Random{7, 7}, so anything read through a link would
    // differ from the club's own G at FirstYear.
    ASSERT_EQ(club::createGame(model, "G", later, Random{7, 7}, {{0, me}}), club::CreateResult::Created);
    const std::string modelGame = club::gameFolder(model, "G");
    // Copies the model's core files and adds KV1.dat.new, played.new and the commit marker: the
    // layout of a save that was committed but not finished. Finishing it through a link would
    // rename files outside, which the outside snapshot would catch.
    const auto lookingLikeAGame = [&](const std::string& folder) {
        std::filesystem::create_directories(folder);
        for (const char* file : {"KV1.dat", "KV2.dat", "random", "seats", "lock"})
            std::filesystem::copy_file(modelGame + "/" + file, folder + "/" + file);
        std::filesystem::copy_file(modelGame + "/KV1.dat", folder + "/KV1.dat.new");
        writeText(folder + "/played.new", "anna\n");
        writeText(folder + "/KV1.dat.commit", commitMarker);
    };
    // Shorthand for the games folder of a given club.
    const auto games = [](const std::string& club) { return club::gamesFolder(club); };
    const std::vector<ClubPlant> cases = {
        {"playing/ is a link to a folder outside holding a record named like the game",
         [](const std::string& club, const std::string& outside) {
             // The check requires that G's turn is still read, so a linked playing folder does not
             // make the game unreadable.
             ASSERT_EQ(::symlink(outside.c_str(), (club + "/playing").c_str()), 0);
         },
         [](const Seen& s) { EXPECT_EQ(s.at("G.turn"), "read"); }},
        {"playing/G is a link to a file outside",
         [](const std::string& club, const std::string& outside) {
             ASSERT_EQ(::mkdir((club + "/playing").c_str(), 0700), 0);
             ASSERT_EQ(::symlink((outside + "/G").c_str(), (club + "/playing/G").c_str()), 0);
         },
         [](const Seen&) {}},
        {"playing/G is a pipe",
         [](const std::string& club, const std::string&) {
             ASSERT_EQ(::mkdir((club + "/playing").c_str(), 0700), 0);
             ASSERT_EQ(::mkfifo((club + "/playing/G").c_str(), 0600), 0);
         },
         [](const Seen&) {}},
        {"games/H is a link to a game outside",
         [&](const std::string& club, const std::string& outside) {
             ASSERT_EQ(::symlink((outside + "/game").c_str(), (games(club) + "/H").c_str()), 0);
         },
         [](const Seen& s) {
             // The list text is "name:state " with a trailing space after each entry. The link H
             // is listed as damaged and every call on it is refused. Creating H reports the name
             // as in use, because the link occupies it.
             EXPECT_EQ(s.at("list"), "G:sound H:damaged ");
             EXPECT_EQ(s.at("H.load"), "refused");
             EXPECT_EQ(s.at("H.save"), "refused");
             EXPECT_EQ(s.at("H.lock"), "not taken");
             EXPECT_EQ(s.at("H.turn"), "refused");
             EXPECT_EQ(s.at("create H"), "name in use");
         }},
        {"games/.new-H-1 is a link to a folder outside",
         [&](const std::string& club, const std::string& outside) {
             ASSERT_EQ(::symlink((outside + "/game").c_str(), (games(club) + "/.new-H-1").c_str()), 0);
         },
         [](const Seen& s) {
             // A .new- link is neither listed nor in the way, so H can still be created beside it.
             EXPECT_EQ(s.at("list"), "G:sound ");
             EXPECT_EQ(s.at("create H"), "created");
         }},
        {"settings is a link to a file outside",
         [](const std::string& club, const std::string& outside) {
             ASSERT_EQ(::symlink((outside + "/settings").c_str(), (club + "/settings").c_str()), 0);
         },
         [](const Seen& s) { EXPECT_EQ(s.at("limit"), std::to_string(club::DefaultInviteLimit)); }},
        {"settings is a pipe",
         [](const std::string& club, const std::string&) {
             ASSERT_EQ(::mkfifo((club + "/settings").c_str(), 0600), 0);
         },
         [](const Seen& s) { EXPECT_EQ(s.at("limit"), std::to_string(club::DefaultInviteLimit)); }},
        {"games/ is a link to a folder outside holding a game G",
         [&](const std::string& club, const std::string& outside) {
             // The real games folder is replaced by a link to an outside one holding a look-alike
             // G. The list must be empty, every call on G refused, and the create of H must fail
             // rather than build in the linked folder.
             std::filesystem::remove_all(games(club));
             ASSERT_EQ(::symlink((outside + "/games").c_str(), games(club).c_str()), 0);
         },
         [](const Seen& s) {
             EXPECT_EQ(s.at("list"), "");
             EXPECT_EQ(s.at("G.load"), "refused");
             EXPECT_EQ(s.at("G.save"), "refused");
             EXPECT_EQ(s.at("G.lock"), "not taken");
             EXPECT_EQ(s.at("create H"), "failed");
         }},
    };
    int index = 0;
    for (const ClubPlant& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a fresh club and a fresh outside folder, so earlier plants cannot carry
        // over.
        const std::string club = scratch.file("plain-club-" + std::to_string(index));
        const std::string outside = scratch.file("plain-outside-" + std::to_string(index));
        ++index;
        ASSERT_EQ(::mkdir(club.c_str(), 0700), 0);
        ASSERT_EQ(club::createGame(club, "G", game, own.w.random, {{0, me}}), club::CreateResult::Created);
        ASSERT_EQ(::mkdir(outside.c_str(), 0755), 0);
        // The outside file G holds a line naming this account. It is what a link at playing/G
        // would lead to.
        writeFileWithMode(outside + "/G", me + " 1 1\n", 0644);
        // The outside settings hold a limit of 3. A club that read them through a link would
        // report 3 instead of the default.
        writeFileWithMode(outside + "/settings", "invite-limit 3\n", 0644);
        lookingLikeAGame(outside + "/game");
        lookingLikeAGame(outside + "/games/G");
        c.plant(club, outside);
        // The entries get their fixed times first and the folder itself last. The snapshot is then
        // taken of that state.
        for (const auto& e : std::filesystem::recursive_directory_iterator(outside)) setTime(e.path());
        setTime(outside);
        const auto before = snapshot(outside);

        const std::optional<std::string> report = inChild([&] {
            std::string out, list;
            for (const auto& e : club::listGames(club)) list += e.name + (e.damaged ? ":damaged " : ":sound ");
            note(out, "list", list);
            // H exists only in the games/H case. In the others its calls run against a game that
            // is not there.
            for (const std::string name : {"G", "H"}) {
                auto loaded = std::make_unique<GameState>();
                Random random;
                club::Turn turn;
                note(out, name + ".turn", club::readTurn(club, name, turn) ? "read" : "refused");
                {
                    // The lock is held across whoPlays, the load and the save, so the save runs as
                    // it would for a member at their turn.
                    club::GameLock lock;
                    note(out, name + ".lock",
                         club::takeLock(club, name, me, lock) == club::LockTaken ? "taken" : "not taken");
                    note(out, name + ".plays", club::whoPlays(club, name) ? "somebody" : "nobody");
                    note(out, name + ".load", club::loadGame(club, name, *loaded, &random) ? "loaded" : "refused");
                    club::SaveSet set;
                    set.game = &game;
                    set.player = &me;
                    note(out, name + ".save", club::saveGame(club, name, set) ? "saved" : "refused");
                }
                // settleGame runs after the lock is released, so a committed save it finds is its
                // to finish.
                club::settleGame(club, name);
                note(out, name + ".played", std::to_string(club::readPlayed(club, name).size()));
            }
            // H is created after the loop, so in the .new-H-1 case the leftover link must not
            // block it.
            const club::CreateResult created = club::createGame(club, "H", game, own.w.random, {{0, me}});
            note(out, "create H",
                 created == club::CreateResult::Created     ? "created"
                 : created == club::CreateResult::NameInUse ? "name in use"
                                                            : "failed");
            note(out, "limit", std::to_string(club::inviteLimit(club)));
            if (club::setInviteLimit(club, 5)) note(out, "limit set", std::to_string(club::inviteLimit(club)));
            note(out, "not played", std::to_string(club::gamesNotPlayed(club, me)));
            return out;
        });
        ASSERT_TRUE(report) << "a call waited, or the child died";
        const Seen seen = parseSeen(*report);
        c.check(seen);
        if (seen.count("limit set")) {
            EXPECT_EQ(seen.at("limit set"), "5") << "the setting is written in the club";
        }
        EXPECT_EQ(snapshot(outside), before) << "nothing outside the club is written, made or touched";
    }
}

// ---- the saved set ------------------------------------------------------------------

TEST_F(ClubGame, ASaveWritesTheWholeSetAndALoadGivesItBack) {
    // One save of the series, with what readDue, readPlayed and the log must show afterwards.
    struct Step {
        int32_t year;
        Random random;
        const char* due;            // nullptr: the save names none
        const std::string* player;  // nullptr: nobody new
        const char* dueAfter;
        std::vector<std::string> playedAfter;
        int32_t log;  // the log saved (test::sampleLog); 0: none given, an empty one is written
    };
    const std::string bernd = "bernd";
    // Row by row: 1 names a due and this account; 2 names no due (the due is kept) and adds bernd;
    // 3 names this account again, which is not added twice; 4 names a new due and no player, with
    // the largest generator values; 5 adds bernd, who is already listed.
    const std::vector<Step> steps = {
        {FirstYear + 1, {123456789u, 4242u}, "2201 0 a b\n", &me, "2201 0 a b\n", {me}, 3},
        {FirstYear + 2, {5u, 6u}, nullptr, &bernd, "2201 0 a b\n", {me, bernd}, 0},
        {FirstYear + 3, {0u, 0u}, nullptr, &me, "2201 0 a b\n", {me, bernd}, 7},
        {FirstYear + 4, {UINT32_MAX, UINT64_MAX}, "2204 0 c d\n", nullptr, "2204 0 c d\n", {me, bernd}, 250},
        {FirstYear + 5, {1u, 1u}, nullptr, &bernd, "2204 0 c d\n", {me, bernd}, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.year);
        game.year = step.year;
        const std::string due = step.due ? step.due : "";
        // With a log of 0, set.log stays null and the saved log is an empty GameLog, which the
        // load must give back.
        const GameLog log = step.log ? test::sampleLog(game, step.log) : GameLog{};
        club::SaveSet set;
        set.game = &game;
        set.random = step.random;
        set.log = step.log ? &log : nullptr;
        set.due = step.due ? &due : nullptr;
        set.player = step.player;
        ASSERT_TRUE(club::saveGame(dir, "G", set));

        auto loaded = std::make_unique<GameState>();
        Random random{77, 77};
        // loadedLog starts filled with a sample of 9. A load that left it untouched would fail the
        // comparison with the saved log.
        GameLog loadedLog = test::sampleLog(game, 9);
        ASSERT_TRUE(club::loadGame(dir, "G", *loaded, &random, &loadedLog));
        EXPECT_EQ(test::logBytes(loadedLog), test::logBytes(log));
        EXPECT_EQ(loadedLog.news.empty(), step.log == 0);
        EXPECT_TRUE(test::sameRecord(*loaded, game));
        EXPECT_EQ(random.state, step.random.state);
        EXPECT_EQ(random.draws, step.random.draws);
        // The generator file is "state draws\n". For example, {5, 6} is written as "5 6\n".
        EXPECT_EQ(fileText(file("random")),
                  std::to_string(step.random.state) + " " + std::to_string(step.random.draws) + "\n");
        EXPECT_EQ(club::readDue(dir, "G"), step.dueAfter) << "a save that names no due leaves it as it was";
        EXPECT_EQ(club::readPlayed(dir, "G"), step.playedAfter) << "each member once, in the order they first played";
        EXPECT_EQ(folderEntries(club::gameFolder(dir, "G")),
                  (std::vector<std::string>{"KV1.dat", "KV2.dat", "chronicle", "due", "lock", "news", "played",
                                            "random", "seats"}));
    }
}

// The log files belong to the pair beside them: a file of another save, a
// damaged or a missing one leaves that part of the log empty, and the game
// loads all the same.
TEST_F(ClubGame, ALoadTakesOnlyALogOfItsOwnPairAndIsNeverStoppedByOne) {
    const GameLog log = test::sampleLog(game, 4);
    club::SaveSet set;
    set.game = &game;
    set.random = own.w.random;
    set.log = &log;
    ASSERT_TRUE(club::saveGame(dir, "G", set));
    // The news and chronicle of the save at FirstYear, kept so they can be planted later as files
    // of another save.
    const std::string news = fileText(file("news")), chronicle = fileText(file("chronicle"));
    GameState later = game;
    later.year = FirstYear + 1;
    set.game = &later;
    // The same log saved with a later record gives news bytes of its own. That is how a file from
    // the earlier save is told apart.
    ASSERT_TRUE(club::saveGame(dir, "G", set));
    const std::string laterNews = fileText(file("news"));

    struct Case {
        const char* what;
        std::function<void()> change;
        bool newsKept, chronicleKept;
    };
    const std::vector<Case> cases = {
        {"as saved", [] {}, true, true},
        {"the news of the save before", [&] { writeText(file("news"), news); }, false, true},
        {"both files of the save before",
         [&] {
             writeText(file("news"), news);
             writeText(file("chronicle"), chronicle);
         },
         false, false},
        {"the chronicle cut short", [&] { writeText(file("chronicle"), fileText(file("chronicle")).substr(0, 40)); },
         true, false},
        {"the news missing", [&] { std::filesystem::remove(file("news")); }, false, true},
        {"both missing",
         [&] {
             std::filesystem::remove(file("news"));
             std::filesystem::remove(file("chronicle"));
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a fresh save of later, so one case's change never carries into
        // the next.
        set.game = &later;
        ASSERT_TRUE(club::saveGame(dir, "G", set));
        ASSERT_EQ(fileText(file("news")), laterNews);
        c.change();
        auto loaded = std::make_unique<GameState>();
        GameLog loadedLog;
        // A null generator pointer means the load is not asked for the generator.
        ASSERT_TRUE(club::loadGame(dir, "G", *loaded, nullptr, &loadedLog));
        EXPECT_TRUE(test::sameRecord(*loaded, later));
        EXPECT_EQ(loadedLog.news.empty(), !c.newsKept);
        EXPECT_EQ(loadedLog.chronicle.empty(), !c.chronicleKept);
        if (c.newsKept) {
            // Each part is compared on its own by wrapping it in a GameLog whose other part is
            // empty.
            EXPECT_EQ(test::logBytes(GameLog{loadedLog.news, {}}), test::logBytes(GameLog{log.news, {}}));
        }
        if (c.chronicleKept) {
            EXPECT_EQ(test::logBytes(GameLog{{}, loadedLog.chronicle}), test::logBytes(GameLog{{}, log.chronicle}));
        }
    }
}

TEST_F(ClubGame, AGameWithoutItsGeneratorsFileDrawsTheSameOnEveryLoad) {
    GameState other = game;
    other.year = FirstYear + 1;
    // Same has G's record but another generator, Random{3, 3}. Other has another record.
    ASSERT_EQ(club::createGame(dir, "Same", game, Random{3, 3}, {{0, me}}), club::CreateResult::Created);
    ASSERT_EQ(club::createGame(dir, "Other", other, own.w.random, {{0, me}}), club::CreateResult::Created);
    // With all three generator files removed, the state can come only from what remains of each
    // game.
    for (const char* name : {"G", "Same", "Other"})
        ASSERT_TRUE(std::filesystem::remove(club::gameFolder(dir, name) + "/random"));

    const auto loadRandom = [&](const char* name) {
        auto loaded = std::make_unique<GameState>();
        // Seeded with other values to show that loadGame overwrites the generator.
        Random random{0xDEADu, 0xBEEFu};
        EXPECT_TRUE(club::loadGame(dir, name, *loaded, &random)) << name;
        return random;
    };
    const Random first = loadRandom("G");
    EXPECT_TRUE(sameRandom(loadRandom("G"), first)) << "a second load draws the same";
    EXPECT_TRUE(sameRandom(loadRandom("Same"), first)) << "the state comes from the pair, not the folder";
    EXPECT_FALSE(sameRandom(loadRandom("Other"), first)) << "another pair, another state";

    // A save brings the file back, with the state the game goes on with.
    ASSERT_TRUE(save("G", game));
    // After the save, the generator file is back and holds the fixture's generator.
    EXPECT_TRUE(sameRandom(loadRandom("G"), own.w.random));
}

TEST_F(ClubGame, ADamagedGeneratorsFileIsRefusedAndTheRecordStaysAsItWas) {
    // Each text must be refused by the load. On refusal, neither the record nor the generator may
    // change.
    const std::vector<std::string> damaged = {
        "",                           // empty
        "1 2",                        // no newline at the end
        "1 2\n3 4\n",                 // two lines
        " 1 2\n",                     // a space first
        "1  2\n",                     // two spaces
        "1\n",                        // no draws
        "-1 2\n",                     // a sign
        "1 x\n",                      // no number
        "4294967296 0\n",             // past the state's 32 bits
        "1 18446744073709551616\n",   // past the count's 64 bits
        "1 000000000000000000001\n",  // 21 digits
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE("'" + text + "'");
        writeText(file("random"), text);
        auto loaded = std::make_unique<GameState>();
        // The year 4242 marks the record. A refused load must not have written into it, nor into
        // the generator.
        loaded->year = 4242;
        Random random{11, 12};
        EXPECT_FALSE(club::loadGame(dir, "G", *loaded, &random));
        EXPECT_EQ(loaded->year, 4242);
        EXPECT_TRUE(sameRandom(random, Random{11, 12}));
    }
}

// A look from outside a sitting (korvalis-club's chronicle) reads the game
// and its log, never while a member plays it, and never waits for them.
TEST_F(ClubGame, ALookFromOutsideReadsTheLogButNotWhileTheGameIsPlayed) {
    // Saved with a log of 6, so a successful look returns a non-empty log.
    const GameLog log = test::sampleLog(game, 6);
    club::SaveSet set;
    set.game = &game;
    set.random = own.w.random;
    set.log = &log;
    ASSERT_TRUE(club::saveGame(dir, "G", set));

    auto seen = std::make_unique<GameState>();
    GameLog seenLog;
    ASSERT_EQ(club::lookAtGame(dir, "G", *seen, seenLog), club::LookResult::Read);
    EXPECT_TRUE(test::sameRecord(*seen, game));
    EXPECT_EQ(test::logBytes(seenLog), test::logBytes(log));

    {
        // The child takes G under the login "bernd". The holder record gives that login, not the
        // account of the process.
        LockHolder player(dir, "G", "bernd");
        ASSERT_TRUE(player.held());
        club::Holder holder;
        GameLog busyLog;
        const auto start = std::chrono::steady_clock::now();
        // A busy look fills holder, reads no log and must return within a second.
        EXPECT_EQ(club::lookAtGame(dir, "G", *seen, busyLog, &holder), club::LookResult::Busy);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
        EXPECT_EQ(holder.login, "bernd");
        EXPECT_EQ(holder.pid, player.pid());
        EXPECT_TRUE(busyLog.news.empty());
    }
    // Once the player's child is killed at the end of the block, the look reads again.
    EXPECT_EQ(club::lookAtGame(dir, "G", *seen, seenLog), club::LookResult::Read);
    EXPECT_FALSE(club::whoPlays(dir, "G")) << "the look gave the lock back";

    std::filesystem::remove(file("chronicle"));
    // With a fifo in place of the chronicle, the look reports Damaged and returns without
    // blocking. A game that does not exist is Damaged too.
    ASSERT_EQ(::mkfifo(file("chronicle").c_str(), 0600), 0);
    EXPECT_EQ(club::lookAtGame(dir, "G", *seen, seenLog), club::LookResult::Damaged);
    EXPECT_EQ(club::lookAtGame(dir, "Nope", *seen, seenLog), club::LookResult::Damaged);
}

// ---- a save cut short ----------------------------------------------------------------

// The game a save was writing when it was cut short: a computer's turn a
// year later, with a generator, a due report and a player of its own.
struct NewSet {
    // The record the cut-short save was writing.
    std::unique_ptr<GameState> game;
    // Values different from the fixture's generator, so a load shows which set it took.
    Random random{424242u, 99u};
    std::string due = "2201 3 new\n";
    // The played list of the new set: one member, anna.
    std::string played = "anna\n";
    GameLog log;
};

// The five points where a save is cut: committed before any rename; committed with KV1.dat and
// KV2.dat renamed; the marker still only under its .new name; a marker whose bytes differ; the
// first new file only half written.
enum class Cut { CommittedNothingRenamed, CommittedTwoRenamed, MarkerNotYetInPlace, ForeignMarker, HalfWritten };

class ClubCutShort : public ClubGame {
protected:
    // Filled by SetUp, then written into a game folder by cutShort.
    NewSet next;

    void SetUp() override {
        // The base SetUp builds the club and G first; next is taken from the fixture's game.
        ClubGame::SetUp();
        next.game = std::make_unique<GameState>(game);
        next.game->year = FirstYear + 1;
        next.game->currentPlayer = 3;
        ASSERT_EQ(next.game->control[3], Computer);
        // A sample log of 6 entries, tied to next's record.
        next.log = test::sampleLog(*next.game, 6);
    }

    // The game folder as a save of `next` over the game leaves it when it
    // is cut short at `cut`: the new files beside the old ones, the old files
    // under their second names (an empty one where there was none), and the
    // commit marker where the cut came.
    void cutShort(const std::string& club, Cut cut) {
        // The model club is removed and made again on each call, so every cut gets freshly written
        // new files for next.
        const std::string model = scratch.file("model");
        std::filesystem::remove_all(model);
        ASSERT_EQ(::mkdir(model.c_str(), 0700), 0);
        ASSERT_EQ(club::createGame(model, "N", *next.game, next.random, {{0, me}}), club::CreateResult::Created);
        const std::string from = club::gameFolder(model, "N") + "/", to = club::gameFolder(club, "G") + "/";
        // Each core file gets a .new copy from the model. Its .old name is a hard link to the
        // current file, so the old bytes are reachable under both names.
        for (const char* name : {"KV1.dat", "KV2.dat", "random"}) {
            std::filesystem::copy_file(from + name, to + name + ".new");
            ASSERT_EQ(::link((to + name).c_str(), (to + name + ".old").c_str()), 0);
        }
        writeFileWithMode(to + "due.new", next.due, 0600);
        writeFileWithMode(to + "played.new", next.played, 0600);
        // news and chronicle are encoded with the digest of next's record, which ties them to the
        // new pair and not the old one.
        const uint64_t record = recordDigest(*next.game);
        const std::vector<unsigned char> news = next.log.news.encode(record),
                                         chronicle = next.log.chronicle.encode(record);
        writeFileWithMode(to + "news.new", std::string(news.begin(), news.end()), 0600);
        writeFileWithMode(to + "chronicle.new", std::string(chronicle.begin(), chronicle.end()), 0600);
        // Empty .old files stand for the four files the fixture's G never had.
        for (const char* name : {"due.old", "played.old", "news.old", "chronicle.old"})
            writeFileWithMode(to + name, "", 0600);
        switch (cut) {
            case Cut::CommittedNothingRenamed: writeFileWithMode(to + "KV1.dat.commit", commitMarker, 0600); break;
            case Cut::CommittedTwoRenamed:
                writeFileWithMode(to + "KV1.dat.commit", commitMarker, 0600);
                // Only KV1.dat and KV2.dat are renamed over the old files. random and the other
                // files stay under their .new names.
                for (const char* name : {"KV1.dat", "KV2.dat"})
                    ASSERT_EQ(::rename((to + name + ".new").c_str(), (to + name).c_str()), 0);
                break;
            case Cut::MarkerNotYetInPlace: writeFileWithMode(to + "KV1.dat.commit.new", commitMarker, 0600); break;
            case Cut::ForeignMarker:
                // The marker is missing its final newline, so its bytes differ from the marker.
                writeFileWithMode(to + "KV1.dat.commit", commitMarker.substr(0, commitMarker.size() - 1), 0600);
                break;
            case Cut::HalfWritten:
                // Killed while the first new file was written: nothing kept yet.
                for (const char* name :
                     {"KV1.dat.old", "KV2.dat.old", "random.old", "due.old", "played.old", "news.old", "chronicle.old"})
                    std::filesystem::remove(to + name);
                for (const char* name :
                     {"KV2.dat.new", "random.new", "due.new", "played.new", "news.new", "chronicle.new"})
                    std::filesystem::remove(to + name);
                // KV1.dat.new is cut to 100 bytes, and it is the only file of the new set left.
                std::filesystem::resize_file(to + "KV1.dat.new", 100);
                break;
        }
    }
};

TEST_F(ClubCutShort, TheListFinishesACommittedSaveAndUndoesAnUncommittedOne) {
    struct Case {
        Cut cut;
        const char* what;
        bool becomesNew;
        std::vector<std::string> left;  // the folder afterwards
    };
    // oldSet is the folder of a fresh G after an undo; newSet is the folder after a finished save.
    const std::vector<std::string> oldSet = {"KV1.dat", "KV2.dat", "lock", "random", "seats"};
    const std::vector<std::string> newSet = {"KV1.dat", "KV2.dat", "chronicle", "due",  "lock",
                                             "news",    "played",  "random",    "seats"};
    const std::vector<Case> cases = {
        {Cut::CommittedNothingRenamed, "committed, nothing renamed yet", true, newSet},
        {Cut::CommittedTwoRenamed, "committed, the pair renamed", true, newSet},
        {Cut::MarkerNotYetInPlace, "the marker still under its new name", false, oldSet},
        // Not a marker of ours: left alone, and no commit.
        {Cut::ForeignMarker,
         "a marker of other bytes",
         false,
         {"KV1.dat", "KV1.dat.commit", "KV2.dat", "lock", "random", "seats"}},
        {Cut::HalfWritten, "the first new file half written", false, oldSet},
    };
    // The fixture's game as loaded. Every undone cut must load back to this.
    auto older = std::make_unique<GameState>();
    ASSERT_TRUE(club::loadGame(dir, "G", *older));
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string club = scratch.file("cut-" + std::to_string(index++));
        ASSERT_EQ(::mkdir(club.c_str(), 0700), 0);
        ASSERT_EQ(club::createGame(club, "G", game, own.w.random, {{0, me}}), club::CreateResult::Created);
        ASSERT_NO_FATAL_FAILURE(cutShort(club, c.cut));

        const auto list = club::listGames(club);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_FALSE(list[0].damaged) << list[0].problem;
        // The new set is a computer's turn at FirstYear + 1. The old one is the human's turn at
        // FirstYear.
        EXPECT_EQ(list[0].turn.year, c.becomesNew ? FirstYear + 1 : FirstYear);
        EXPECT_EQ(list[0].turn.human, !c.becomesNew);
        EXPECT_EQ(folderEntries(club::gameFolder(club, "G")), c.left);

        club::Turn turn;
        ASSERT_TRUE(club::readTurn(club, "G", turn));
        EXPECT_EQ(turn.year, list[0].turn.year);
        auto loaded = std::make_unique<GameState>();
        Random random;
        GameLog log;
        // The record, the log and the generator must all come from the same side of the cut.
        ASSERT_TRUE(club::loadGame(club, "G", *loaded, &random, &log));
        EXPECT_TRUE(test::sameRecord(*loaded, c.becomesNew ? *next.game : *older));
        EXPECT_EQ(test::logBytes(log), test::logBytes(c.becomesNew ? next.log : GameLog{}));
        EXPECT_TRUE(sameRandom(random, c.becomesNew ? next.random : own.w.random));
        EXPECT_EQ(club::readDue(club, "G"), c.becomesNew ? next.due : "");
        EXPECT_EQ(club::readPlayed(club, "G"),
                  c.becomesNew ? std::vector<std::string>{"anna"} : std::vector<std::string>{});
    }
}

TEST_F(ClubCutShort, ACommittedSaveOfAGameBeingPlayedIsLeftToItsPlayer) {
    ASSERT_NO_FATAL_FAILURE(cutShort(dir, Cut::CommittedNothingRenamed));
    // The folder's entries just after the cut, used to check that nothing in it changed while the
    // player held the lock.
    const std::vector<std::string> cut = folderEntries(club::gameFolder(dir, "G"));
    // The child holding G stands for the player whose save was cut.
    LockHolder holder(dir, "G", me);
    ASSERT_TRUE(holder.held());

    // Run in a child, so a list or settle that waited for the lock would time out instead of
    // hanging the test.
    const std::optional<std::string> report = inChild([&] {
        std::string out;
        const auto list = club::listGames(dir);
        for (const auto& e : list) {
            note(out, "year", std::to_string(e.turn.year));
            note(out, "holder", e.playing ? std::to_string(e.playing->pid) : "nobody");
        }
        club::settleGame(dir, "G");
        club::Turn turn;
        note(out, "turn", club::readTurn(dir, "G", turn) ? std::to_string(turn.year) : "refused");
        club::GameLock lock;
        club::Holder seen;
        // The lock is still the holder's, and seen must carry the holder's pid.
        note(out, "lock", club::takeLock(dir, "G", me, lock, &seen) == club::LockBusy ? "busy" : "not busy");
        note(out, "lock holder", std::to_string(seen.pid));
        return out;
    });
    ASSERT_TRUE(report) << "the list or the settling waited for the player";
    const Seen seen = parseSeen(*report);
    EXPECT_EQ(seen.at("year"), std::to_string(FirstYear)) << "the list shows the pair on disk";
    EXPECT_EQ(seen.at("holder"), std::to_string(holder.pid()));
    EXPECT_EQ(seen.at("turn"), std::to_string(FirstYear));
    EXPECT_EQ(seen.at("lock"), "busy");
    EXPECT_EQ(seen.at("lock holder"), std::to_string(holder.pid()));
    EXPECT_EQ(folderEntries(club::gameFolder(dir, "G")), cut) << "nothing of the player's save was touched";

    // Killing the holder frees the lock, so the next list is free to finish the committed save.
    holder.end();
    const auto list = club::listGames(dir);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].turn.year, FirstYear + 1) << "once the player is gone the list finishes the save";
    EXPECT_FALSE(list[0].playing);
    EXPECT_EQ(folderEntries(club::gameFolder(dir, "G")),
              (std::vector<std::string>{"KV1.dat", "KV2.dat", "chronicle", "due", "lock", "news", "played", "random",
                                        "seats"}));
}

TEST_F(ClubCutShort, ALinkInPlaceOfANewFileOfACommittedSaveIsNeverFollowed) {
    const std::string outside = scratch.file("outside");
    ASSERT_EQ(::mkdir(outside.c_str(), 0755), 0);
    int index = 0;
    // For each name, the .new file is replaced by a link to an outside copy with the same bytes.
    for (const char* name : {"KV1.dat", "KV2.dat", "random", "played", "news"}) {
        SCOPED_TRACE(std::string(name) + ".new is a link to a file outside");
        const std::string club = scratch.file("swapped-" + std::to_string(index++));
        ASSERT_EQ(::mkdir(club.c_str(), 0700), 0);
        ASSERT_EQ(club::createGame(club, "G", game, own.w.random, {{0, me}}), club::CreateResult::Created);
        ASSERT_NO_FATAL_FAILURE(cutShort(club, Cut::CommittedNothingRenamed));
        const std::string folder = club::gameFolder(club, "G") + "/", target = outside + "/" + name;
        // The new file itself, moved outside: only the link is wrong.
        std::filesystem::copy_file(folder + name + ".new", target);
        ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
        std::filesystem::remove(folder + name + ".new");
        // The outside file gets mode 0644 and a fixed time before the snapshot.
        ASSERT_EQ(::symlink(target.c_str(), (folder + name + ".new").c_str()), 0);
        setTime(target);
        setTime(outside);
        const auto before = snapshot(outside);

        const std::optional<std::string> report = inChild([&] {
            std::string out;
            club::listGames(club);
            club::settleGame(club, "G");
            auto loaded = std::make_unique<GameState>();
            Random random;
            const bool read = club::loadGame(club, "G", *loaded, &random);
            // A whole set or nothing: the record and its generator together.
            const bool isNew = test::sameRecord(*loaded, *next.game) && sameRandom(random, next.random);
            const bool isOld = test::sameRecord(*loaded, game) && sameRandom(random, own.w.random);
            // "neither" would mean a mixed set. The load must be refused or give the whole new set
            // or the whole old set.
            note(out, "load", !read ? "refused" : isNew ? "new" : isOld ? "old" : "neither");
            club::SaveSet set;
            set.game = &game;
            // The save names only the game and a player.
            set.player = &me;
            note(out, "save", club::saveGame(club, "G", set) ? "saved" : "refused");
            return out;
        });
        ASSERT_TRUE(report) << "a call waited, or the child died";
        const Seen seen = parseSeen(*report);
        EXPECT_NE(seen.at("load"), "neither");
        EXPECT_EQ(snapshot(outside), before) << "nothing outside the club is written, made or touched";
        // Afterwards the core files must still be regular files inside the folder, not links.
        for (const char* file : {"KV1.dat", "KV2.dat", "random", "seats", "lock"}) {
            struct stat st {};
            ASSERT_EQ(::lstat((folder + file).c_str(), &st), 0) << file;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << file << " is still a file of the game's own";
        }
    }
}

TEST_F(ClubCutShort, ASaveOverACommittedSaveKeepsThatSavesPlayers) {
    ASSERT_NO_FATAL_FAILURE(cutShort(dir, Cut::CommittedNothingRenamed));
    club::GameLock lock;
    // The lock is held, as a member holds it at their turn, while the new save runs.
    ASSERT_EQ(club::takeLock(dir, "G", me, lock), club::LockTaken);
    GameState after = *next.game;
    after.year = FirstYear + 2;
    const std::string bernd = "bernd";
    club::SaveSet set;
    set.game = &after;
    set.random = Random{1, 2};
    // The save names bernd as player and gives no due.
    set.player = &bernd;
    ASSERT_TRUE(club::saveGame(dir, "G", set));
    EXPECT_EQ(club::readPlayed(dir, "G"), (std::vector<std::string>{"anna", "bernd"}))
        << "anna played in the committed save the new one goes on from";
    // The save names no due, so the due comes from the committed save it continues.
    EXPECT_EQ(club::readDue(dir, "G"), next.due);
}

// ---- games being created -------------------------------------------------------------

TEST_F(ClubGame, AHalfBuiltGameIsRemovedOnlyWhenItsMakerIsGone) {
    // The outside folder holds one file with fixed times, snapshotted so any write through a link
    // shows up.
    const std::string games = club::gamesFolder(dir), outside = scratch.file("outside");
    ASSERT_EQ(::mkdir(outside.c_str(), 0755), 0);
    writeFileWithMode(outside + "/file", "outside", 0644);
    setTime(outside + "/file");
    setTime(outside);
    const auto outsideBefore = snapshot(outside);

    // One being built right now by a member's process, holding it.
    const std::string held = ".new-Held-1";
    // The child makes .new-Held-1, writes its seats file and takes an exclusive, non-blocking
    // flock on the folder. The descriptor is never closed, so the flock lasts until the child is
    // killed.
    ChildHolding maker([&] {
        if (::mkdir((games + "/" + held).c_str(), 0700) != 0) return false;
        const int fd = ::open((games + "/" + held).c_str(), O_RDONLY | O_DIRECTORY);
        std::ofstream(games + "/" + held + "/seats") << "0 anna\n";
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    });
    ASSERT_TRUE(maker.held());

    // A leftover .new- folder: its name, what is put in it, and whether the cleanup must remove
    // it.
    struct Left {
        const char* name;
        std::function<void(const std::string& folder)> fill;
        bool removed;
    };
    const std::vector<Left> left = {
        {".new-Files-1",
         [](const std::string& f) {
             writeText(f + "/KV1.dat", "x");
             writeText(f + "/seats", "0 a\n");
         },
         true},
        {".new-Empty-2", [](const std::string&) {}, true},
        {".new-Linked-3",
         [&](const std::string& f) { ASSERT_EQ(::symlink((outside + "/file").c_str(), (f + "/KV1.dat").c_str()), 0); },
         true},
        // Only files are removed: a folder that holds a folder stays.
        {".new-Nested-4", [](const std::string& f) { ASSERT_EQ(::mkdir((f + "/inner").c_str(), 0700), 0); }, false},
    };
    for (const Left& l : left) {
        // Each leftover is made 0700, then filled.
        ASSERT_EQ(::mkdir((games + "/" + l.name).c_str(), 0700), 0);
        l.fill(games + "/" + l.name);
    }

    // In every check: the held folder and its seats stay, each leftover is present or gone as its
    // row says, and the outside is untouched.
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_TRUE(std::filesystem::exists(games + "/" + held)) << "its maker still holds it";
        EXPECT_EQ(fileText(games + "/" + held + "/seats"), "0 anna\n");
        for (const Left& l : left) EXPECT_EQ(std::filesystem::exists(games + "/" + l.name), !l.removed) << l.name;
        EXPECT_EQ(snapshot(outside), outsideBefore);
    };
    // The create alone must clean up the leftovers that nobody holds.
    ASSERT_EQ(club::createGame(dir, "H", game, own.w.random, {{0, me}}), club::CreateResult::Created);
    check("after a game was created");
    // The removed leftovers are made again, empty, so the list below meets them once more.
    for (const Left& l : left) {
        if (l.removed) {
            ASSERT_EQ(::mkdir((games + "/" + l.name).c_str(), 0700), 0);
        }
    }
    std::vector<std::string> listed;
    for (const auto& e : club::listGames(dir)) listed.push_back(e.name);
    EXPECT_EQ(listed, (std::vector<std::string>{"G", "H"})) << "a game being built is not shown";
    check("after the list");

    // The kill closes the child's descriptor and frees its flock, so the next list may remove the
    // folder.
    ASSERT_TRUE(maker.end());
    club::listGames(dir);
    EXPECT_FALSE(std::filesystem::exists(games + "/" + held)) << "its maker is gone: the list removes it";
}

// ---- the invite limit ------------------------------------------------------------------

TEST_F(ClubGame, TheInviteLimitIsKeptInTheClubsSettings) {
    // With no settings file, the default applies.
    EXPECT_EQ(club::inviteLimit(dir), club::DefaultInviteLimit);
    EXPECT_EQ(club::DefaultInviteLimit, 10);
    // 0 and 250 are both accepted, and each write leaves the settings file at mode 0600.
    for (const int limit : {3, 0, 250, 10}) {
        SCOPED_TRACE(limit);
        ASSERT_TRUE(club::setInviteLimit(dir, limit));
        EXPECT_EQ(club::inviteLimit(dir), limit);
        EXPECT_EQ(modeOf(dir + "/settings"), 0600u);
    }
    ASSERT_TRUE(club::setInviteLimit(dir, 4));
    // A negative limit is refused, and the limit stays at 4.
    EXPECT_FALSE(club::setInviteLimit(dir, -1));
    EXPECT_EQ(club::inviteLimit(dir), 4) << "a refused limit leaves the setting as it was";
    // A bad number, an unknown key or an empty file each give the default.
    for (const char* damaged : {"invite-limit x\n", "limit 3\n", ""}) {
        SCOPED_TRACE(damaged);
        writeText(dir + "/settings", damaged);
        EXPECT_EQ(club::inviteLimit(dir), club::DefaultInviteLimit);
    }
}

TEST_F(ClubGame, GamesNotPlayedCountsTheGamesAMemberSitsInAndHasNotPlayedYet) {
    const std::string bernd = "bernd", carla = "carla";
    // A game made for the count: its seats, who has played it, and whether it is over.
    struct Made {
        const char* name;
        std::vector<club::Seat> seats;
        const std::string* player;  // who has played it
        bool over;
    };
    // A is unplayed, B played by this account, C over, D seats bernd only, E seats both and was
    // played by bernd, F is over.
    const std::vector<Made> made = {
        {"A", {{0, me}}, nullptr, false},
        {"B", {{0, me}}, &me, false},
        {"C", {{0, me}}, nullptr, true},
        {"D", {{0, bernd}}, nullptr, false},
        {"E", {{0, me}, {1, bernd}}, &bernd, false},
        {"F", {{0, bernd}, {2, carla}}, &carla, true},
    };
    for (const Made& m : made) {
        SCOPED_TRACE(m.name);
        GameState g = game;
        // GameOverPlayer as the current player marks the game over, which keeps it out of every
        // member's count.
        if (m.over) g.currentPlayer = GameOverPlayer;
        ASSERT_EQ(club::createGame(dir, m.name, g, own.w.random, m.seats), club::CreateResult::Created);
        // A save naming a player records that member in played. A seated member counts a game only
        // while they are not in its played list.
        if (m.player) {
            club::SaveSet set;
            set.game = &g;
            set.player = m.player;
            ASSERT_TRUE(club::saveGame(dir, m.name, set));
        }
    }
    // The fixture's G seats this account too, unplayed: G, A and E.
    EXPECT_EQ(club::gamesNotPlayed(dir, me), 3);
    EXPECT_EQ(club::gamesNotPlayed(dir, bernd), 1);  // D; E is played, F over
    // carla's only game, F, is over, and a login with no seat counts nothing.
    EXPECT_EQ(club::gamesNotPlayed(dir, carla), 0);
    EXPECT_EQ(club::gamesNotPlayed(dir, "nobody"), 0);
}
}  // namespace
}  // namespace korvalis
