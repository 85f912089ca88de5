#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "state/ClubNotify.h"
#include "support/SaveFiles.h"

namespace korvalis {
namespace {

using test::ScratchDir;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Polls until `done` holds, at most `seconds`.
bool waitFor(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The processes whose parent is this one, from /proc: those the test
// process would have to collect.
std::set<long> children() {
    std::set<long> found;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::istringstream stat(fileText(e.path().string() + "/stat"));
        std::string pid, comm, state;
        long ppid = 0;
        // The name in parentheses may hold spaces: read past its last ')'.
        const std::string text = stat.str();
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 1));
        rest >> state >> ppid;
        if (ppid == static_cast<long>(::getpid())) found.insert(std::stol(name));
    }
    return found;
}

// A script's text with each placeholder replaced by its path.
std::string fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [key, value] : values)
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    return text;
}

// A club folder with a notify command that appends its arguments to
// `argsFile`, one line a call, as README's example does with a mail.
class ClubNotify : public ::testing::Test {
protected:
    ScratchDir scratch{"club-notify"};
    std::string club = std::filesystem::absolute(scratch.file("club")).string();
    std::string argsFile = scratch.file("args");
    std::string notify = club + "/notify";
    std::string log = club + "/notify.log";

    void SetUp() override { ASSERT_EQ(::mkdir(club.c_str(), 0700), 0); }

    void writeScript(const std::string& path, const std::string& body, mode_t mode = 0700) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "#!/bin/sh\n" << body;
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
    void writeNotify(mode_t mode = 0700) { writeScript(notify, "echo \"$@\" >>'" + argsFile + "'\n", mode); }

    std::vector<std::string> logLines() { return linesOf(fileText(log)); }
};

TEST_F(ClubNotify, WithoutACommandNothingRunsAndNothingIsLogged) {
    EXPECT_EQ(club::notifyTurn(club, "bernd", "G", 2200), club::NotifyStart::NoCommand);
    EXPECT_FALSE(std::filesystem::exists(log));
}

// The arguments are the member's name, the game's name and the year, as
// given, each one argument of its own; the command runs apart from the
// game, in a process group and a session of its own, with a small
// environment, in the club folder, and the game has nothing to collect.
TEST_F(ClubNotify, TheCommandGetsNameGameAndYearAndRunsApart) {
    const std::string pidFile = scratch.file("pid"), envFile = scratch.file("env"), cwdFile = scratch.file("cwd"),
                      fdFile = scratch.file("fd");
    // The pid file last, whole: once it is there, everything else is.
    writeScript(
        notify,
        fill(R"(fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)
echo "$fds" >'@FD@'
env >'@ENV@'
pwd -P >'@CWD@'
echo "$@" >>'@ARGS@'
printf '%s|' "$@" >>'@ARGS@'
echo >>'@ARGS@'
umask >>'@ARGS@'
echo $$ >'@PID@.new'
mv '@PID@.new' '@PID@'
sleep 2
)",
             {{"@FD@", fdFile}, {"@ENV@", envFile}, {"@CWD@", cwdFile}, {"@ARGS@", argsFile}, {"@PID@", pidFile}}));
    ASSERT_EQ(::setenv("KORVALIS_NOTIFY_SECRET", "geheim", 1), 0);
    const std::set<long> before = children();
    const auto start = std::chrono::steady_clock::now();
    const club::NotifyStart started = club::notifyTurn(club, "bernd.b_2-x", "Runde_2", 2200);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::unsetenv("KORVALIS_NOTIFY_SECRET");
    EXPECT_EQ(started, club::NotifyStart::Started);
    EXPECT_LT(took, 1.0) << "the game waited for the command";
    EXPECT_EQ(children(), before) << "a process of the command is the game's to collect";

    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(pidFile); }, 5));
    const long pid = std::stol(fileText(pidFile));
    // /proc/PID/stat: pid (comm) state ppid pgrp session ...
    std::istringstream stat(fileText("/proc/" + std::to_string(pid) + "/stat"));
    std::string pidText, comm, state;
    long ppid = 0, group = 0, session = 0;
    stat >> pidText >> comm >> state >> ppid >> group >> session;
    EXPECT_NE(ppid, static_cast<long>(::getpid()));
    EXPECT_EQ(group, pid) << "a process group of its own";
    EXPECT_NE(session, static_cast<long>(::getsid(0))) << "no session of the player's";

    ASSERT_EQ(linesOf(fileText(argsFile)).size(), 3u);
    EXPECT_EQ(linesOf(fileText(argsFile)),
              (std::vector<std::string>{"bernd.b_2-x Runde_2 2200", "bernd.b_2-x|Runde_2|2200|", "0077"}));
    EXPECT_EQ(fileText(cwdFile), std::filesystem::canonical(club).string() + "\n");
    EXPECT_EQ(fileText(fdFile), "/dev/null\n/dev/null\n/dev/null\n");
    std::set<std::string> names;
    for (const std::string& line : linesOf(fileText(envFile))) names.insert(line.substr(0, line.find('=')));
    // Its own five, and what the shell adds of its own (its folder, its
    // depth, the last command): nothing of the game's environment.
    const std::set<std::string> allowed = {"PATH", "HOME", "USER", "LOGNAME", "LANG", "PWD", "OLDPWD", "SHLVL", "_"};
    for (const char* name : {"PATH", "HOME", "USER", "LOGNAME", "LANG"}) EXPECT_EQ(names.count(name), 1u) << name;
    for (const std::string& name : names) EXPECT_EQ(allowed.count(name), 1u) << name << " came along";
    EXPECT_NE(fileText(envFile).find("PATH=/usr/local/bin:/usr/bin:/bin\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(log)) << "a command that went well is not logged";
}

// A name outside the club's rules never reaches the command: no shell
// character, no option, no second argument. Each refusal is a line of the
// log; the player is told nothing.
TEST_F(ClubNotify, ANameOutsideTheRulesNeverReachesTheCommand) {
    writeNotify();
    const std::string touched = scratch.file("touched");
    struct Case {
        std::string login, game;
        int32_t year;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"anna;touch " + touched, "G", 2200, "refused: no member's name"},
        {"$(touch " + touched + ")", "G", 2200, "refused: no member's name"},
        {"`touch " + touched + "`", "G", 2200, "refused: no member's name"},
        {"anna bernd", "G", 2200, "refused: no member's name"},
        {"anna|cat", "G", 2200, "refused: no member's name"},
        {"-rf", "G", 2200, "refused: no member's name"},
        {"anna\nbernd", "G", 2200, "refused: no member's name"},
        {"", "G", 2200, "refused: no member's name"},
        {"anna", "G;id", 2200, "refused: no game's name"},
        {"anna", "../G", 2200, "refused: no game's name"},
        {"anna", "G", -1, "refused: no year"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login + " " + c.game);
        EXPECT_EQ(club::notifyTurn(club, c.login, c.game, c.year), club::NotifyStart::Refused);
    }
    // A call by the rules gets through, after every one refused.
    EXPECT_EQ(club::notifyTurn(club, "anna", "G", 2201), club::NotifyStart::Started);
    ASSERT_TRUE(waitFor([&] { return !fileText(argsFile).empty(); }, 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(fileText(argsFile), "anna G 2201\n");
    EXPECT_FALSE(std::filesystem::exists(touched));
    const std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_NE(lines[i].find(std::string(": ") + cases[i].why), std::string::npos);
        EXPECT_NE(lines[i].find(" notify "), std::string::npos);
        for (const char c : lines[i]) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "a character the log should not hold";
    }
    struct stat st {};
    ASSERT_EQ(::lstat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Only a regular file of the club account, opened without following a link,
// that nobody else may write and its owner may run, is run.
TEST_F(ClubNotify, ACommandThatCouldBeSomebodyElsesIsNotRun) {
    const std::string elsewhere = scratch.file("elsewhere");
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"a link to a good script",
         [&] {
             writeScript(elsewhere, "echo \"$@\" >>'" + argsFile + "'\n");
             ASSERT_EQ(::symlink(elsewhere.c_str(), notify.c_str()), 0);
         },
         "refused: a link"},
        {"writable by the group", [&] { writeNotify(0770); }, "refused: writable by others than the club account"},
        {"writable by everybody", [&] { writeNotify(0702); }, "refused: writable by others than the club account"},
        {"not executable", [&] { writeNotify(0600); }, "refused: not executable"},
        {"a folder", [&] { ASSERT_EQ(::mkdir(notify.c_str(), 0700), 0); }, "refused: no regular file"},
        {"a pipe, which is never waited on", [&] { ASSERT_EQ(::mkfifo(notify.c_str(), 0700), 0); },
         "refused: no regular file"},
        {"another account's",
         [&] {
             writeNotify();
             if (::geteuid() == 0) {
                 ASSERT_EQ(::chown(notify.c_str(), 65534, 65534), 0);
             } else {
                 // Nobody but root gives a file away: a link stands in.
                 std::filesystem::remove(notify);
                 ASSERT_EQ(::symlink(elsewhere.c_str(), notify.c_str()), 0);
             }
         },
         ::geteuid() == 0 ? "refused: not the club account's own" : "refused: a link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(notify);
        std::filesystem::remove(log);
        c.make();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(club::notifyTurn(club, "bernd", "G", 2200), club::NotifyStart::Refused);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
        const std::vector<std::string> lines = logLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("notify bernd G 2200: " + std::string(c.why)), std::string::npos) << lines[0];
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(std::filesystem::exists(argsFile)) << "a refused command ran";
}

// What goes wrong once the command runs is a line of the log too.
TEST_F(ClubNotify, ACommandThatFailsIsLogged) {
    struct Case {
        const char* what;
        std::string body;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"a non-zero exit", "exit 3\n", "exit status 3"},
        {"killed by a signal", "kill -KILL $$\n", "ended by signal 9"},
        {"an interpreter that is not there", "", "cannot be run: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(log);
        if (c.body.empty()) {
            std::ofstream(notify, std::ios::trunc) << "#!/no/such/interpreter\n";
            ASSERT_EQ(::chmod(notify.c_str(), 0700), 0);
        } else {
            writeScript(notify, c.body);
        }
        EXPECT_EQ(club::notifyTurn(club, "bernd", "G", 2200), club::NotifyStart::Started);
        ASSERT_TRUE(waitFor([&] { return !logLines().empty(); }, 5));
        const std::vector<std::string> lines = logLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("notify bernd G 2200: " + std::string(c.line)), std::string::npos) << lines[0];
    }
    // The log is no file to follow a link into.
    const std::string outside = scratch.file("outside");
    std::ofstream(outside) << "draußen\n";
    std::filesystem::remove(log);
    ASSERT_EQ(::symlink(outside.c_str(), log.c_str()), 0);
    writeScript(notify, "exit 1\n");
    EXPECT_EQ(club::notifyTurn(club, "bernd", "G", 2200), club::NotifyStart::Started);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(fileText(outside), "draußen\n");
}

}  // namespace
}  // namespace korvalis
