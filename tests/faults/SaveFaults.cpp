// korvalis_save_faults: saves a game through "Spiel speichern" over an older
// save while one file system call of the save fails, or the process is
// killed right before it, for every call the save makes, one at a time. After
// each case a fresh load of the slot must find the whole old pair or the
// whole new pair with nothing left beside it, and the message the player saw
// must say which: "erfolgreich gespeichert" for the new pair, "Speicherung
// fehlgeschlagen" for the old. The game's news and chronicle go beside the
// pair in the same set: the log the load finds is the one of its pair. The faults come from a preloaded library
// (FaultInjection.cpp) that each case's child process arms around the save.
//
// The same for a club game, whose save is a set (the pair, the generator,
// the due report, the members who have played, the news and the chronicle):
// club::saveGame of a newer set
// over an older one, every call of it failing or killed in turn. After each
// case club::loadGame must find the whole old set or the whole new one, every
// file of it, nothing left beside it, and a save that came back must have said
// which: true for the new set, false for the old.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/Console.h"
#include "platform/HeadlessBackend.h"
#include "state/Club.h"
#include "state/GameState.h"
#include "state/SaveGame.h"
#include "support/GameLogs.h"
#include "support/Records.h"
#include "turn/SaveScreens.h"

namespace fs = std::filesystem;
using namespace korvalis;

namespace {

enum class Layout { Plain, Linked };
struct Variant {
    const char* name;
    bool kill;
    bool withoutHardLinks;
};
const Variant variants[] = {
    {"the call fails", false, false},
    {"killed before the call", true, false},
    {"the call fails, no hard links", false, true},
    {"killed before the call, no hard links", true, true},
};

// The two games: the one saved before, and the one being saved.
GameState olderGame() {
    GameState g = test::startedGame();
    g.year = 2210;
    return g;
}
GameState newerGame() {
    GameState g = olderGame();
    g.year = 2211;
    g.resources[0][Titan] = 777;
    return g;
}
// Their logs, told apart by their bytes.
GameLog olderLog() { return test::sampleLog(olderGame(), 3); }
GameLog newerLog() { return test::sampleLog(newerGame(), 7); }

struct Slot {
    std::string one, two;         // the slot's paths
    std::string folder, targets;  // where they are, and where their files really are
};

Slot slotIn(const std::string& root, Layout layout) {
    Slot s;
    s.folder = root + "/slot";
    s.targets = layout == Layout::Linked ? root + "/synced" : s.folder;
    s.one = s.folder + "/KV1.dat";
    s.two = s.folder + "/KV2.dat";
    return s;
}

// The old pair in place, nothing else.
bool prepare(const Slot& s, Layout layout) {
    std::error_code ignored;
    fs::remove_all(s.folder, ignored);
    fs::remove_all(s.targets, ignored);
    fs::create_directories(s.folder);
    fs::create_directories(s.targets);
    if (layout == Layout::Linked) {
        if (::symlink((s.targets + "/one.dat").c_str(), s.one.c_str()) != 0) return false;
        if (::symlink((s.targets + "/two.dat").c_str(), s.two.c_str()) != 0) return false;
    }
    return writeSaveFiles(olderGame(), olderLog(), s.one.c_str(), s.two.c_str());
}

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// ---- the child: one save under one fault ----------------------------------------

int child(const std::string& root, Layout layout, long call, bool kill, bool withoutHardLinks) {
    using Arm = void (*)(long, int, int);
    using Disarm = long (*)(const char**);
    const auto arm = reinterpret_cast<Arm>(::dlsym(RTLD_DEFAULT, "kfault_arm"));
    const auto disarm = reinterpret_cast<Disarm>(::dlsym(RTLD_DEFAULT, "kfault_disarm"));
    if (!arm || !disarm) {
        std::fprintf(stderr, "the fault library is not preloaded\n");
        return 2;
    }
    const Slot s = slotIn(root, layout);
    const auto world = std::make_unique<World>();
    World& w = *world;
    Console console;
    w.console = &console;
    w.game = newerGame();
    w.log = newerLog();
    copyText(w.session.savePath[0], s.one.c_str());
    copyText(w.session.savePath[1], s.two.c_str());

    HeadlessBackend backend;
    setBackend(w, &backend);
    setPauseUnitMs(w, 0);
    std::string message = "none";
    backend.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        const std::string screen = screenAsUtf8(w);
        if (screen.find("erfolgreich gespeichert!") != std::string::npos) message = "erfolgreich";
        if (screen.find("Speicherung fehlgeschlagen") != std::string::npos) message = "fehlgeschlagen";
    });
    backend.addKeys("<Enter>");
    arm(call, kill ? 1 : 0, withoutHardLinks ? 1 : 0);
    saveGame(w);
    const char* failed = "";
    const long calls = disarm(&failed);
    setBackend(w, nullptr);
    std::printf("%s %s %ld\n", message.c_str(), *failed ? failed : "-", calls);
    return 0;
}

// ---- the parent: every call of the save, each variant ----------------------------

struct Result {
    bool killed = false;
    std::string message, failedCall;
    long calls = 0;
};

// Runs this program again with the fault library preloaded and `args` after
// its name; what it printed goes to `r`.
bool runChildWith(const char* self, const char* library, const std::vector<std::string>& args, Result& r) {
    int out[2];
    if (::pipe(out) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::setenv("LD_PRELOAD", library, 1);
        std::vector<const char*> argv = {self};
        for (const std::string& a : args) argv.push_back(a.c_str());
        argv.push_back(nullptr);
        ::execv(self, const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (r.killed) return true;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    char message[32] = "", failed[32] = "";
    if (std::sscanf(text.c_str(), "%31s %31s %ld", message, failed, &r.calls) != 3) return false;
    r.message = message;
    r.failedCall = failed;
    return true;
}

bool runChild(const char* self, const char* library, const std::string& root, Layout layout, long call,
              const Variant& v, Result& r) {
    return runChildWith(self, library,
                        {"--child", root, layout == Layout::Linked ? "linked" : "plain", std::to_string(call),
                         v.kill ? "kill" : "fail", v.withoutHardLinks ? "nolinks" : "links"},
                        r);
}

// The number of cases that failed.
int parentOfSlots(const char* self, const char* library) {
    // Short, so that the path and "erfolgreich gespeichert!" fit on a row.
    const std::string root = "/tmp/ksf-" + std::to_string(::getpid());
    const GameState older = olderGame(), newer = newerGame();
    const std::string olderLogBytes = test::logBytes(olderLog()), newerLogBytes = test::logBytes(newerLog());
    int failures = 0;
    for (Layout layout : {Layout::Plain, Layout::Linked}) {
        const Slot s = slotIn(root, layout);
        const char* layoutName = layout == Layout::Linked ? "linked slot" : "plain slot";
        for (const Variant& v : variants) {
            long cases = 0, becameNew = 0, stayedOld = 0;
            for (long call = 1;; ++call) {
                if (!prepare(s, layout)) {
                    std::fprintf(stderr, "cannot write the older save in %s\n", s.folder.c_str());
                    return failures + 1;
                }
                Result r;
                if (!runChild(self, library, root, layout, call, v, r)) {
                    std::fprintf(stderr, "%s, %s, call %ld: the save's process did not end as it should\n", layoutName,
                                 v.name, call);
                    ++failures;
                    break;
                }
                // A number past the save's last call: the save ran without a fault.
                const bool faultless = !r.killed && r.failedCall == "-";
                if (faultless && r.message != "erfolgreich") {
                    std::fprintf(stderr, "%s, %s: a save without a fault said \"%s\"\n", layoutName, v.name,
                                 r.message.c_str());
                    ++failures;
                }
                GameState loaded{};
                GameLog log;
                const bool read = readSaveFiles(s.one.c_str(), s.two.c_str(), loaded, &log);
                const bool isNew =
                    read && std::memcmp(&loaded, &newer, sizeof loaded) == 0 && test::logBytes(log) == newerLogBytes;
                const bool isOld =
                    read && std::memcmp(&loaded, &older, sizeof loaded) == 0 && test::logBytes(log) == olderLogBytes;
                const std::string what = std::string(layoutName) + ", " + v.name + ", call " + std::to_string(call) +
                                         " (" + (r.killed ? "killed" : r.failedCall) + ")";
                if (!isNew && !isOld) {
                    std::fprintf(stderr, "%s: the next load finds %s\n", what.c_str(),
                                 read ? "a set that is neither the old nor the new one" : "no pair it can load");
                    ++failures;
                } else if (!r.killed && (r.message == "erfolgreich") != isNew) {
                    std::fprintf(stderr, "%s: the player read \"%s\", but the %s pair is on disk\n", what.c_str(),
                                 r.message.c_str(), isNew ? "new" : "old");
                    ++failures;
                }
                const std::vector<std::string> expected = {"KV1.chronicle", "KV1.dat", "KV1.news", "KV2.dat"};
                const std::vector<std::string> targetFiles = {"one.dat", "two.dat"};
                if (entries(s.folder) != expected || (layout == Layout::Linked && entries(s.targets) != targetFiles)) {
                    std::fprintf(stderr, "%s: files are left beside the pair after the load\n", what.c_str());
                    ++failures;
                }
                if (std::getenv("KORVALIS_FAULTS_VERBOSE"))
                    std::printf("%s: %s, the %s pair\n", what.c_str(), r.killed ? "killed" : r.message.c_str(),
                                isNew ? "new" : "old");
                if (faultless) break;
                ++cases;
                (isNew ? becameNew : stayedOld) += 1;
            }
            std::printf("%-12s %-40s %3ld faults: %3ld left the new pair, %3ld the old\n", layoutName, v.name, cases,
                        becameNew, stayedOld);
        }
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return failures;
}

// ---- a club game: the whole set under one fault ---------------------------------

// What a club game's folder holds as its set, as the club reads it back.
struct ClubSet {
    std::unique_ptr<GameState> game;
    Random random;
    std::string due;
    std::vector<std::string> played;
    GameLog log;
};

ClubSet olderSet() {
    return {std::make_unique<GameState>(olderGame()), Random{1111u, 11u}, "2210 0 older\n", {"anna"}, olderLog()};
}
ClubSet newerSet() {
    return {
        std::make_unique<GameState>(newerGame()), Random{2222u, 22u}, "2211 0 newer\n", {"anna", "bernd"}, newerLog()};
}
// The member whose turn the newer set saves.
const std::string newPlayer = "bernd";

std::string clubIn(const std::string& root) { return root + "/club"; }

std::string templateIn(const std::string& root) { return root + "/template"; }

// A club whose game G holds the older set, nothing else: made once, and
// copied for each case (a copy needs none of the flushes a save makes).
bool makeTemplate(const std::string& root) {
    const std::string club = templateIn(root);
    fs::create_directories(root);
    if (::mkdir(club.c_str(), 0700) != 0) return false;
    const ClubSet older = olderSet();
    if (club::createGame(club, "G", *older.game, older.random, {{0, "anna"}}) != club::CreateResult::Created)
        return false;
    club::SaveSet set;
    set.game = older.game.get();
    set.random = older.random;
    set.log = &older.log;
    set.due = &older.due;
    set.player = &older.played[0];
    return club::saveGame(club, "G", set);
}

bool prepareClub(const std::string& root) {
    std::error_code error;
    fs::remove_all(clubIn(root), error);
    fs::copy(templateIn(root), clubIn(root), fs::copy_options::recursive, error);
    return !error;
}

int clubChild(const std::string& root, long call, bool kill, bool withoutHardLinks) {
    using Arm = void (*)(long, int, int);
    using Disarm = long (*)(const char**);
    const auto arm = reinterpret_cast<Arm>(::dlsym(RTLD_DEFAULT, "kfault_arm"));
    const auto disarm = reinterpret_cast<Disarm>(::dlsym(RTLD_DEFAULT, "kfault_disarm"));
    if (!arm || !disarm) {
        std::fprintf(stderr, "the fault library is not preloaded\n");
        return 2;
    }
    const std::string club = clubIn(root);
    const ClubSet newer = newerSet();
    // A save is made holding the game's lock, as a member's turn does.
    club::GameLock lock;
    if (club::takeLock(club, "G", newPlayer, lock) != club::LockTaken) {
        std::fprintf(stderr, "the game's lock cannot be taken\n");
        return 2;
    }
    club::SaveSet set;
    set.game = newer.game.get();
    set.random = newer.random;
    set.log = &newer.log;
    set.due = &newer.due;
    set.player = &newPlayer;
    arm(call, kill ? 1 : 0, withoutHardLinks ? 1 : 0);
    const bool saved = club::saveGame(club, "G", set);
    const char* failed = "";
    const long calls = disarm(&failed);
    std::printf("%s %s %ld\n", saved ? "saved" : "refused", *failed ? failed : "-", calls);
    return 0;
}

bool sameSet(const GameState& game, const Random& random, const std::string& due,
             const std::vector<std::string>& played, const GameLog& log, const ClubSet& set) {
    return std::memcmp(&game, set.game.get(), sizeof game) == 0 && random.state == set.random.state &&
           random.draws == set.random.draws && due == set.due && played == set.played &&
           test::logBytes(log) == test::logBytes(set.log);
}

// The number of cases that failed.
int parentOfClub(const char* self, const char* library) {
    const std::string root = "/tmp/ksf-club-" + std::to_string(::getpid());
    const ClubSet older = olderSet(), newer = newerSet();
    const std::string club = clubIn(root), folder = club::gameFolder(club, "G");
    const std::vector<std::string> expected = {"KV1.dat", "KV2.dat", "chronicle", "due",  "lock",
                                               "news",    "played",  "random",    "seats"};
    if (!makeTemplate(root)) {
        std::fprintf(stderr, "cannot make the club with the older set in %s\n", templateIn(root).c_str());
        return 1;
    }
    int failures = 0;
    for (const Variant& v : variants) {
        long cases = 0, becameNew = 0, stayedOld = 0;
        for (long call = 1;; ++call) {
            if (!prepareClub(root)) {
                std::fprintf(stderr, "cannot copy the club with the older set to %s\n", club.c_str());
                return failures + 1;
            }
            Result r;
            if (!runChildWith(self, library,
                              {"--club-child", root, std::to_string(call), v.kill ? "kill" : "fail",
                               v.withoutHardLinks ? "nolinks" : "links"},
                              r)) {
                std::fprintf(stderr, "club game, %s, call %ld: the save's process did not end as it should\n", v.name,
                             call);
                ++failures;
                break;
            }
            const bool faultless = !r.killed && r.failedCall == "-";
            if (faultless && r.message != "saved") {
                std::fprintf(stderr, "club game, %s: a save without a fault said \"%s\"\n", v.name, r.message.c_str());
                ++failures;
            }
            const auto loaded = std::make_unique<GameState>();
            Random random{0u, 0u};
            GameLog log;
            const bool read = club::loadGame(club, "G", *loaded, &random, &log);
            const std::string due = club::readDue(club, "G");
            const std::vector<std::string> played = club::readPlayed(club, "G");
            const bool isNew = read && sameSet(*loaded, random, due, played, log, newer);
            const bool isOld = read && sameSet(*loaded, random, due, played, log, older);
            const std::string what = std::string("club game, ") + v.name + ", call " + std::to_string(call) + " (" +
                                     (r.killed ? "killed" : r.failedCall) + ")";
            if (!isNew && !isOld) {
                std::string shown;
                for (const std::string& p : played) shown += p + " ";
                std::fprintf(stderr, "%s: the next load finds %s (year %d, generator %u/%llu, played: %s)\n",
                             what.c_str(),
                             read ? "a set that is neither the old nor the new one" : "no set it can load",
                             read ? loaded->year : 0, random.state, static_cast<unsigned long long>(random.draws),
                             shown.c_str());
                ++failures;
            } else if (!r.killed && (r.message == "saved") != isNew) {
                std::fprintf(stderr, "%s: the save said \"%s\", but the %s set is on disk\n", what.c_str(),
                             r.message.c_str(), isNew ? "new" : "old");
                ++failures;
            }
            if (entries(folder) != expected) {
                std::string names;
                for (const std::string& n : entries(folder)) names += n + " ";
                std::fprintf(stderr, "%s: after the load the game's folder holds %s\n", what.c_str(), names.c_str());
                ++failures;
            }
            if (std::getenv("KORVALIS_FAULTS_VERBOSE"))
                std::printf("%s: %s, the %s set\n", what.c_str(), r.killed ? "killed" : r.message.c_str(),
                            isNew ? "new" : "old");
            if (faultless) break;
            ++cases;
            (isNew ? becameNew : stayedOld) += 1;
        }
        std::printf("%-12s %-40s %3ld faults: %3ld left the new set, %3ld the old\n", "club game", v.name, cases,
                    becameNew, stayedOld);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return failures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 7 && std::strcmp(argv[1], "--child") == 0) {
        const Layout layout = std::strcmp(argv[3], "linked") == 0 ? Layout::Linked : Layout::Plain;
        return child(argv[2], layout, std::atol(argv[4]), std::strcmp(argv[5], "kill") == 0,
                     std::strcmp(argv[6], "nolinks") == 0);
    }
    if (argc == 6 && std::strcmp(argv[1], "--club-child") == 0)
        return clubChild(argv[2], std::atol(argv[3]), std::strcmp(argv[4], "kill") == 0,
                         std::strcmp(argv[5], "nolinks") == 0);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: korvalis_save_faults FAULT-LIBRARY\n");
        return 2;
    }
    const int failures = parentOfSlots(argv[0], argv[1]) + parentOfClub(argv[0], argv[1]);
    if (failures) std::printf("%d cases failed\n", failures);
    return failures ? 1 : 0;
}
