// korvalis-club: the command line of a club, whose members share games and
// each human seat belongs to a member. Run as the club's account, the only
// one that may open the club's folder, it takes members in with their SSH
// keys, makes games, lists them, and tells a member where it is their turn.
#include <fcntl.h>
#include <sodium.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "ClubMembersCommands.h"
#include "GameSetup.h"
#include "Program.h"
#include "console/Console.h"
#include "state/ChronicleFiles.h"
#include "state/Club.h"
#include "state/ClubNotify.h"
#include "state/GameState.h"
#include "state/Random.h"
#include "state/World.h"
#include "web/Passwords.h"

namespace {

using namespace korvalis;

// Printed whole to standard output by --help or -h given as the first argument; the short error
// messages point back to it.
const char* const usageText =
    "Usage: korvalis-club DIR add NAME KEYFILE|-\n"
    "       korvalis-club DIR remove NAME\n"
    "       korvalis-club DIR members\n"
    "       korvalis-club DIR new NAME --humans MEMBER,MEMBER... [--cpus N] [--seed S]\n"
    "                     [--difficulty D] [--resources R] [--events E] [--type T]\n"
    "                     [--aggr PERCENT] [--lock YEAR] [--names 'Name/Planet'...]\n"
    "       korvalis-club DIR list\n"
    "       korvalis-club DIR status [MEMBER]\n"
    "       korvalis-club DIR chronicle GAME FILE.svg|FILE.csv\n"
    "       korvalis-club DIR set invite-limit N\n"
    "       korvalis-club DIR passwd NAME\n"
    "       korvalis-club --help | --version\n"
    "\n"
    "The club in DIR belongs to the account running this program, and only to\n"
    "it: DIR must be mode 0700 (chmod 700 DIR). Its games live in DIR/games/.\n"
    "  add NAME KEYFILE  make NAME a member (or give them one more key): the\n"
    "                  public key in KEYFILE ('-': standard input) logs NAME in\n"
    "                  over SSH as this account, to their own seats only; DIR\n"
    "                  is made if missing\n"
    "  remove NAME     take the member and their keys out\n"
    "  members         one line per key: name and key fingerprint\n"
    "  new NAME        make a game: NAME is 1..32 letters, digits, '_' or '-', not\n"
    "                  starting with '-'. It is saved at the first human's turn.\n"
    "  list            one line per game: name, year, whose turn (a member,\n"
    "                  \"computer\" or \"over\"), who is playing right now (a\n"
    "                  member, or \"-\"); a damaged game as \"NAME ! damaged: WHY\"\n"
    "  status [MEMBER] the games where it is the member's turn (without MEMBER:\n"
    "                  this account's), one line each\n"
    "  chronicle GAME FILE  the game's chronicle, everybody's points year by year,\n"
    "                  as a table (FILE ending in .csv) or a chart (.svg)\n"
    "  set invite-limit N  a member may be seated in at most N games not yet\n"
    "                  played by them (default 10)\n"
    "  passwd NAME     set the password NAME logs in with at korvalis-web: typed\n"
    "                  twice on the terminal, or one line of standard input;\n"
    "                  1..200 bytes, kept in DIR/passwords as an Argon2id hash\n"
    "Options of new, each with the meaning and range it has in \"Voreinstellungen\":\n"
    "  --humans M,M... the human seats in turn order, each bound to a member\n"
    "                  (or to this account's login)\n"
    "  --cpus N        computer participants (0..99), default 5\n"
    "  --seed S        seed of the random generator (0..4294967295); default from\n"
    "                  the clock\n"
    "  --difficulty D  1..100, default 5       --resources R  50..99999, default 500\n"
    "  --events E      percent 0..100, default 0\n"
    "  --type T        0 normal, 1 Cpu vs Mensch, 2 Allianzen, default 0\n"
    "  --aggr PERCENT  1..100, default 10      --lock YEAR    0..4000, default 2219\n"
    "  --names 'N/P'   name and planet of the next human (default: the member and\n"
    "                  Planet<i>)\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "\n"
    "When a turn passes to a member, DIR/notify (when there, a file of this\n"
    "account that only it may write, executable) runs with the member, the game\n"
    "and the year; what goes wrong is logged in DIR/notify.log.\n"
    "\n"
    "Exit status: 0 done; 2 bad input; 1 an error (a file that could not be\n"
    "written, among others). See korvalis-club(6).\n";

// Writes one line, prefixed with the program's name, to standard error and returns ExitUsage,
// which the help text calls status 2. Callers return the result straight out of main.
int usageError(const std::string& message) {
    std::fprintf(stderr, "korvalis-club: %s\n", message.c_str());
    return ExitUsage;
}

// Same as usageError, but returns ExitError, the help text's status 1, for input that was fine but
// could not be acted on.
int error(const std::string& message) {
    std::fprintf(stderr, "korvalis-club: %s\n", message.c_str());
    return ExitError;
}

// The members of --humans: split at commas, each one a player of the club.
bool parseHumans(const std::string& dir, const std::string& text, std::vector<std::string>& logins,
                 std::string& problem) {
    // Cleared first, so a second --humans replaces the list instead of adding to it.
    logins.clear();
    std::size_t at = 0;
    while (true) {
        const std::size_t comma = text.find(',', at);
        // Each seat is the text between `at` and the next comma. For "ann,bob": at=0, comma=3
        // gives "ann"; then at=4, no comma, gives "bob". An empty text, ",bob", "ann," or
        // "ann,,bob" yields an empty login and is refused.
        const std::string login = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (login.empty()) {
            problem = "--humans takes MEMBER,MEMBER...: an empty seat in " + quoted(text);
            return false;
        }
        // The hint names the login only when it is a valid login; otherwise it shows the literal
        // NAME, so text that is no login never appears inside a suggested command.
        if (!club::isPlayer(dir, login)) {
            problem = "no member " + quoted(login) + " in the club (korvalis-club DIR add " +
                      (club::isLogin(login) ? login : std::string("NAME")) + " KEYFILE)";
            return false;
        }
        logins.push_back(login);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    // The count is checked only after every name has been checked, so a bad name is reported
    // before a list that is too long. Repeated logins pass here: one member may hold several
    // seats.
    if (logins.size() > 100) {
        problem = "--humans takes at most 100 seats";
        return false;
    }
    return true;
}

// Flow: the name is in argv[i], then the options. They are checked against the club, including the
// invite limit, and then the world is started at the first human's turn. Its human seats are bound
// to the logins, the game is written with createGame, and the member whose turn it is gets a
// notice. Nothing is written before createGame.
int newGame(const std::string& dir, int argc, char** argv, int i) {
    if (i >= argc) return usageError("new needs a game name");
    const std::string name = argv[i++];
    if (!club::isGameName(name))
        return usageError("the game name " + quoted(name) +
                          " is not 1..32 letters, digits, '_' or '-' (not starting with '-')");
    GameSettings s;
    s.years = 0;  // the first human plays the first year
    s.cpus = 5;
    bool seedGiven = false, humansGiven = false;
    uint32_t seed = 0;
    std::vector<std::string> logins;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string problem;
        // parseSettingOption handles the settings shared with the game's defaults and advances i
        // itself when it returns Taken. NotOne leaves --humans, --cpus, --seed and unknown
        // arguments to the branches below.
        switch (parseSettingOption(argc, argv, i, s, problem)) {
            case SettingOption::Taken: continue;
            case SettingOption::Bad: return usageError(problem);
            case SettingOption::NotOne: break;
        }
        // The next argument, if any. Each branch consumes it with ++i only when it is present, so
        // a missing value is reported by that option's own message.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--humans") {
            if (!value || !*value) return usageError("--humans needs MEMBER,MEMBER...: nobody sits in the game");
            ++i;
            if (!parseHumans(dir, value, logins, problem)) return usageError(problem);
            humansGiven = true;
        } else if (arg == "--cpus") {
            if (value) ++i;
            if (!parseInt(value, 0, 99, s.cpus)) return usageError("--cpus takes 0..99");
        } else if (arg == "--seed") {
            if (value) ++i;
            // seedGiven tells startAtFirstHuman to use this seed; without it the help text says
            // the clock is used.
            if (!value || !parseSeed(value, seed)) return usageError("--seed takes 0..4294967295");
            seedGiven = true;
        } else {
            return usageError("unknown argument " + quoted(arg));
        }
    }
    if (!humansGiven) return usageError("new needs --humans MEMBER,MEMBER...: nobody sits in the game");
    // Humans are counted from the seats. With 3 humans and --cpus 99 the sum is 102, which is
    // refused.
    s.humans = static_cast<int>(logins.size());
    if (s.humans + s.cpus > 100) return usageError("the humans and --cpus come to more than 100");
    if (s.names.size() > logins.size()) return usageError("more --names than humans");
    // checkNames sees only the names given with --names, before the default names for the
    // remaining humans are appended below. The defaults use the login cut to 19 characters: for
    // ann,bob and one --names, seat 1 becomes "bob/Planet1".
    if (std::string problem; !checkNames(s, problem)) return usageError(problem);
    // A human without --names plays under the login's name.
    for (std::size_t h = s.names.size(); h < logins.size(); ++h)
        s.names.push_back(logins[h].substr(0, 19) + "/Planet" + std::to_string(h));
    // Asked before the game is set up; createGame asks again when it moves the game in.
    if (club::gameExists(dir, name)) return usageError("a game named " + quoted(name) + " is already in the club");
    // Nobody is seated in more games they have not played than the club allows.
    const int limit = club::inviteLimit(dir);
    // Each distinct login is checked once, however many seats it holds. The check is waiting >=
    // limit: with limit 10, a member already in 10 unplayed games refuses the game. With limit 0,
    // every game that seats anyone but this account is refused. This is exit 1, not a usage error.
    for (std::size_t h = 0; h < logins.size(); ++h) {
        bool first = true;
        // Looks for the same login at an earlier seat; with at most 100 seats the quadratic scan
        // stays small.
        for (std::size_t k = 0; k < h; ++k) first = first && logins[k] != logins[h];
        // The club's own account keeps the club: nobody invites it.
        if (!first || logins[h] == club::currentLogin()) continue;
        if (const int waiting = club::gamesNotPlayed(dir, logins[h]); waiting >= limit)
            return error(logins[h] + " is already seated in " + std::to_string(waiting) +
                         " games not played yet, the club's invite-limit (korvalis-club DIR set invite-limit N)");
    }

    // Keeps the world and the console it prints to in one object, so the pointer set in the
    // constructor refers to a console owned alongside the world.
    struct Game {
        std::unique_ptr<World> world = std::make_unique<World>();
        Console console;
        Game() { world->console = &console; }
    } game;
    World& w = *game.world;
    try {
        // Any exception while running up to the first human's turn ends the command with status 1,
        // before anything has been written to the club.
        startAtFirstHuman(w, s, seedGiven, seed);
    } catch (const std::exception& e) {
        return error(std::string("the game could not be started: ") + e.what());
    }
    // The human seats in participant order, bound to the logins in turn.
    std::vector<club::Seat> seats;
    // Participants are walked in order, and each Human slot takes the next login. With controls
    // computer, human, computer, human and logins ann,bob, the seats are {1,ann} and {3,bob}.
    for (int p = 0; p < participantCount(w.game); ++p)
        if (w.game.control[p] == Human && seats.size() < logins.size()) seats.push_back({p, logins[seats.size()]});
    if (seats.size() != logins.size()) return error("the game has not as many human seats as --humans names");

    // createGame checks the name again, so NameInUse also catches a game of the same name made
    // after the gameExists check above.
    switch (club::createGame(dir, name, w.game, w.random, seats, &w.log)) {
        case club::CreateResult::Created: break;
        case club::CreateResult::NameInUse:
            return usageError("a game named " + quoted(name) + " is already in the club");
        case club::CreateResult::BadName: return usageError("the game name " + quoted(name) + " is refused");
        case club::CreateResult::NoSeats: return usageError("the seat list is empty or refused");
        case club::CreateResult::Failed:
            return error("cannot write the game into '" + club::gameFolder(dir, name) + "'");
    }
    club::Turn turn;
    // If the turn cannot be read back, the game still counts as made: nothing is printed, no
    // notice is sent, and the status is ExitDone.
    if (club::readTurn(dir, name, turn)) {
        std::printf("%s: made, year %d, %s's turn\n", name.c_str(), turn.year,
                    turn.human ? turn.login.c_str() : "a computer");
        // The first turn is another member's: they are told, as at every
        // hand-over. The account making the game knows.
        if (turn.human && turn.login != club::currentLogin()) club::notifyTurn(dir, turn.login, name, turn.year);
    }
    return ExitDone;
}

// A finished game shows "over" whatever its human flag says.
std::string whoseTurn(const club::Turn& t) {
    if (t.over) return "over";
    return t.human ? t.login : "computer";
}

// Damaged entries print their reason and skip the rest of the line. For the others, the last field
// is the login of whoever holds the game open, "?" when it is open with no known login, or "-".
int listCommand(const std::string& dir) {
    for (const club::GameEntry& g : club::listGames(dir)) {
        if (g.damaged) {
            std::printf("%s ! damaged: %s\n", g.name.c_str(), g.problem.c_str());
            continue;
        }
        std::string playing = "-";
        if (g.playing) playing = g.playing->login.empty() ? "?" : g.playing->login;
        std::printf("%s %d %s %s\n", g.name.c_str(), g.turn.year, whoseTurn(g.turn).c_str(), playing.c_str());
    }
    return ExitDone;
}

int setCommand(const std::string& dir, int argc, char** argv) {
    // argc must be exactly 5: program, DIR, "set", key, N. The only key taken is invite-limit, in
    // the range 0..1000.
    if (argc != 5) return usageError("set takes invite-limit N");
    const std::string key = argv[3];
    if (key != "invite-limit") return usageError("unknown setting " + quoted(key) + ": invite-limit");
    int limit = 0;
    if (!parseInt(argv[4], 0, 1000, limit)) return usageError("invite-limit takes 0..1000");
    if (!club::setInviteLimit(dir, limit)) return error("cannot write the club's settings in " + quoted(dir));
    return ExitDone;
}

// Checks run in this order: the name's form, the file's ending, the game's existence, then the
// read. So a bad ending is reported even for a game that does not exist.
int chronicleCommand(const std::string& dir, int argc, char** argv) {
    if (argc != 5) return usageError("chronicle takes GAME FILE.svg|FILE.csv");
    const std::string name = argv[3], file = argv[4];
    if (!club::isGameName(name)) return usageError("no game's name: " + quoted(name));
    if (chronicleFormatOf(file) == ChronicleFormat::None)
        return usageError("the chronicle's file " + quoted(file) + " ends in neither .csv nor .svg");
    if (!club::gameExists(dir, name)) return usageError("no game named " + quoted(name) + " in the club");
    const auto record = std::make_unique<GameState>();
    GameLog log;
    club::Holder holder;
    // lookAtGame fills the record and the log. On Busy it fills holder, so the message names the
    // member who has the game open when the login is known.
    switch (club::lookAtGame(dir, name, *record, log, &holder)) {
        case club::LookResult::Read: break;
        case club::LookResult::Busy:
            return error(name + " is being played" + (holder.login.empty() ? "" : " by " + holder.login) +
                         " right now: try again when the turn is over");
        case club::LookResult::Damaged: return error("the game " + quoted(name) + " is damaged");
    }
    std::string problem;
    // The format follows the file's ending, which was already checked with chronicleFormatOf. A
    // failed write is status 1, with the problem text.
    if (!writeChronicleFile(log.chronicle, file, problem)) return error(problem);
    return ExitDone;
}

// `me` is the member named on the command line, or this account's login from main. Damaged games
// are skipped here without a word, unlike in list. The suffix marks a game that someone holds open
// right now.
int statusCommand(const std::string& dir, const std::string& me) {
    for (const club::GameEntry& g : club::listGames(dir)) {
        if (g.damaged || !g.turn.human || g.turn.login != me) continue;
        std::printf("%s %d: Du bist am Zug%s\n", g.name.c_str(), g.turn.year,
                    g.playing ? " (das Spiel ist gerade offen)" : "");
    }
    return ExitDone;
}

// ---- passwd ------------------------------------------------------------------

// The terminal as it was before echo went off, put back on every way out:
// the end of the command, and the signals that end or stop it.
struct termios savedTerminal;
// Written by echoOff and echoBack and read inside the signal handler, hence volatile sig_atomic_t.
// It is set only when tcsetattr succeeded, so echoBack restores only a terminal that was actually
// changed.
volatile sig_atomic_t echoIsOff = 0;
// The signals that end or stop a process from the terminal or its session; each gets
// echoBackOnSignal while the prompt is up.
constexpr int PromptSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP};

// Built from savedTerminal, so tcgetattr must have filled it first. TCSAFLUSH throws away input
// typed before the prompt, so it cannot become part of the password.
void echoOff() {
    struct termios quiet = savedTerminal;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // The Enter that ends the password still moves to the next line.
    quiet.c_lflag |= ECHONL;
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0) echoIsOff = 1;
}

// Clears the flag, so a second call, from the handler and then from Restore's destructor, leaves
// the terminal alone.
void echoBack() {
    if (echoIsOff) ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    echoIsOff = 0;
}

// Restores echo, then re-raises the signal under its default action. A terminating signal ends the
// process there. After a stop and a continue, execution resumes after raise: the handler is
// reinstalled and echo goes off again.
void echoBackOnSignal(int sig) {
    // errno is saved because tcsetattr and the other calls may change it under the read that was
    // interrupted.
    const int saved = errno;
    const bool wasOff = echoIsOff;
    echoBack();
    std::signal(sig, SIG_DFL);
    // The signal is held while its handler runs: let it through now, so
    // that it ends (or stops) the program as it would have without us.
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, sig);
    ::sigprocmask(SIG_UNBLOCK, &held, nullptr);
    std::raise(sig);
    // Only a stop comes back here (Ctrl-Z, then fg): echo off again.
    std::signal(sig, echoBackOnSignal);
    // Uses wasOff, taken before echoBack cleared the flag, so echo goes off again only if it was
    // off when the signal came.
    if (wasOff) echoOff();
    errno = saved;
}

// Up to the end of the line (not kept, nor a CR before it) or of the input.
// False when the line is longer than a password may be, or reading failed.
bool readPasswordLine(std::string& out, bool& ended) {
    // Reads one byte at a time with read(2), so nothing past the line's newline is taken from
    // standard input.
    out.clear();
    ended = false;
    char c = 0;
    while (true) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        // An interrupted read, for example across a stop and continue, is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            // At end of input, `ended` is true only when this line is empty, so a last line with
            // no newline still counts as a password.
            ended = out.empty();
            break;
        }
        if (c == '\n') break;
        // The size is checked before each push, so `out` holds at most MaxPasswordBytes+1 bytes,
        // which leaves room for a trailing CR. With a maximum of 200, 200 bytes followed by "\r\n"
        // pass. A 202nd byte before the newline fails here.
        if (out.size() > web::MaxPasswordBytes) return false;
        out.push_back(c);
    }
    if (!out.empty() && out.back() == '\r') out.pop_back();
    // Catches a line of exactly one byte too many with no CR: 201 bytes and a newline come back
    // false.
    return out.size() <= web::MaxPasswordBytes;
}

// Clears a password from memory when it goes.
struct Secret {
    std::string text;
    // Reserving room for the longest possible line (MaxPasswordBytes+1 bytes) means the string is
    // never reallocated, so the one buffer the destructor wipes is the only one the password was
    // in.
    Secret() { text.reserve(web::MaxPasswordBytes + 2); }
    ~Secret() {
        // Resizing to the capacity lets the wipe also cover bytes past the current size, such as a
        // stripped CR.
        text.resize(text.capacity());
        sodium_memzero(text.data(), text.size());
    }
    // Copies are refused, so the password never lands in a second object that would not be wiped.
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
};

// On a terminal the password is typed twice with echo off. Otherwise exactly one line is read from
// standard input. Either way it is checked and handed to web::setPassword, which stores it.
int passwdCommand(const std::string& dir, const std::string& name) {
    if (!club::isPlayer(dir, name))
        return usageError("no member " + quoted(name) + " in the club (korvalis-club DIR add " + name + " KEYFILE)");
    Secret first, second;
    bool ended = false;
    const std::string tooLong = "a password is 1.." + std::to_string(web::MaxPasswordBytes) + " bytes";
    if (::isatty(STDIN_FILENO)) {
        // savedTerminal is filled before the handlers or echoOff can use it.
        if (::tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return error("cannot read the terminal's settings");
        // A signal ignored when we started (nohup) stays ignored.
        struct Restore {
            // Each signal's earlier disposition is kept, so the destructor can put it back
            // exactly.
            struct sigaction before[std::size(PromptSignals)] = {};
            Restore() {
                for (std::size_t i = 0; i < std::size(PromptSignals); ++i) {
                    ::sigaction(PromptSignals[i], nullptr, &before[i]);
                    if (before[i].sa_handler != SIG_IGN) std::signal(PromptSignals[i], echoBackOnSignal);
                }
            }
            // Runs on every return from the terminal branch, error returns included: echo comes
            // back first, then the earlier signal dispositions.
            ~Restore() {
                echoBack();
                for (std::size_t i = 0; i < std::size(PromptSignals); ++i)
                    ::sigaction(PromptSignals[i], &before[i], nullptr);
            }
        } restore;
        echoOff();
        // If echo could not be turned off, the command stops rather than prompting with the typed
        // password visible.
        if (!echoIsOff) return error("cannot turn the terminal's echo off");
        // Prompts go to standard error, so standard output carries only the final "password set"
        // line.
        std::fprintf(stderr, "Password for %s: ", name.c_str());
        if (!readPasswordLine(first.text, ended)) return usageError(tooLong);
        // Only the first line's end of input is reported as such. If the second read reaches end
        // of input, it yields an empty line, which differs from the first and is reported as a
        // mismatch.
        if (ended) return usageError("no password given: nothing changed");
        std::fprintf(stderr, "The same again: ");
        if (!readPasswordLine(second.text, ended)) return usageError(tooLong);
        if (first.text != second.text) return usageError("the two passwords differ: nothing changed");
    } else {
        // Without a terminal only one line is read; anything after it stays unread.
        if (!readPasswordLine(first.text, ended)) return usageError(tooLong);
        if (ended) return usageError("no password on standard input: nothing changed");
    }
    // An empty first line typed as just Enter reaches here: it is not end of input, but it is
    // refused all the same.
    if (first.text.empty()) return usageError("the password is empty: nothing changed");
    // read(2) passes NUL bytes through, so a line can contain one; such a line is refused here.
    if (!web::isPasswordText(first.text)) return usageError("a password holds no NUL byte");
    std::string problem;
    if (!web::setPassword(dir, name, first.text, problem)) return error(problem);
    std::printf("%s: password set\n", name.c_str());
    return ExitDone;
}

}  // namespace

// Handles --help and --version, then checks the command and its arguments before touching the
// folder. It then checks the folder, resolves it to an absolute path and opens it, and dispatches
// to the command with either the path or the open descriptor.
int main(int argc, char** argv) {
    if (argc >= 2) {
        const std::string first = argv[1];
        // --help and --version count only as the first argument; after DIR they would be unknown
        // commands.
        if (first == "--help" || first == "-h") {
            std::fputs(usageText, stdout);
            return ExitDone;
        }
        if (first == "--version") {
            std::fputs("korvalis-club " KORVALIS_VERSION "\n", stdout);
            return ExitDone;
        }
    }
    if (argc < 3)
        return usageError(
            "needs DIR and a command: add, remove, members, new, list, status, chronicle, set or passwd (see "
            "'korvalis-club --help')");
    const std::string given = argv[1];
    const std::string command = argv[2];
    // A DIR starting with '-' is refused, so a mistyped option is never taken for the club's
    // folder.
    if (given.empty() || given[0] == '-') return usageError("the club folder " + quoted(given) + " is no folder name");
    const bool known = command == "add" || command == "remove" || command == "members" || command == "new" ||
                       command == "list" || command == "status" || command == "chronicle" || command == "set" ||
                       command == "passwd";
    if (!known)
        return usageError("unknown command " + quoted(command) +
                          ": add, remove, members, new, list, status, chronicle, set or passwd");
    // The login is needed before dispatch: status falls back to it, and an account without one
    // cannot use the club at all.
    const std::string me = club::currentLogin();
    if (me.empty()) return usageError("this account has no login name the club can use");
    // Argument counts for list, members, status and passwd are checked here; the other commands
    // check their own.
    if ((command == "list" || command == "members") && argc > 3)
        return usageError(command + " takes no arguments, got " + quoted(argv[3]));
    if (command == "status" && argc > 4)
        return usageError("status takes at most a member's name, got " + quoted(argv[4]));
    if (command == "status" && argc == 4 && !club::isLogin(argv[3]))
        return usageError("no member's name: " + quoted(argv[3]));
    if (command == "passwd" && argc != 4) return usageError("passwd takes a member's name");
    if (command == "passwd" && !club::isLogin(argv[3])) return usageError("no member's name: " + quoted(argv[3]));
    // The club is its account's alone: a folder that another account may
    // enter, or that belongs to another, is refused with the way to mend it.
    // Taking the first member in, or making the first game, makes the folder.
    const bool makes = command == "add" || command == "new";
    // stat only tells the missing folder apart, so it gets status 2; any other problem with the
    // folder is left to checkClubFolder, which may create the folder for add and new.
    if (struct stat st{}; !makes && ::stat(given.c_str(), &st) != 0 && errno == ENOENT)
        return usageError("no club folder " + quoted(given));
    std::string problem;
    if (!club::checkClubFolder(given, problem, makes)) return error(problem);
    // Resolved only after the check, since realpath fails on a path that does not exist. The
    // absolute path keeps later paths independent of the working directory.
    char* full = realpath(given.c_str(), nullptr);
    if (!full) return error("cannot resolve the club folder " + quoted(given));
    const std::string dir = full;
    std::free(full);
    // The open descriptor goes to the member commands; Closer closes it on every return from main
    // after this point.
    const int clubFd = club::openClubFolder(dir);
    if (clubFd < 0) return error("cannot open the club folder " + quoted(dir));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{clubFd};
    if (command == "add") return addMemberCommand(clubFd, dir, argc, argv, 3);
    if (command == "remove") return removeMemberCommand(clubFd, dir, argc, argv, 3);
    if (command == "members") return listMembersCommand(clubFd, dir, argc, argv, 3);
    if (command == "new") return newGame(dir, argc, argv, 3);
    if (command == "set") return setCommand(dir, argc, argv);
    if (command == "status") return statusCommand(dir, argc == 4 ? argv[3] : me);
    if (command == "chronicle") return chronicleCommand(dir, argc, argv);
    if (command == "passwd") return passwdCommand(dir, argv[3]);
    // Only list is left here, since the check above refused every unknown command.
    return listCommand(dir);
}
