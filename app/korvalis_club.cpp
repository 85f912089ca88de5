// korvalis-club: the command line of a club, where the logins of one host
// share games and each human seat belongs to a login. It makes games, lists
// them, and tells a login where it is its turn.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Program.h"
#include "GameSetup.h"
#include "console/Console.h"
#include "state/Club.h"
#include "state/GameState.h"
#include "state/Random.h"
#include "state/World.h"

namespace {

using namespace korvalis;

const char* const usageText =
    "Usage: korvalis-club DIR new NAME --humans LOGIN,LOGIN... [--cpus N] [--seed S]\n"
    "                     [--difficulty D] [--resources R] [--events E] [--type T]\n"
    "                     [--aggr PERCENT] [--lock YEAR] [--names 'Name/Planet'...]\n"
    "       korvalis-club DIR list\n"
    "       korvalis-club DIR status\n"
    "       korvalis-club --help | --version\n"
    "\n"
    "The games of the club in DIR live in DIR/games/NAME/. The player is the\n"
    "account running this program.\n"
    "  new NAME        make a game: NAME is 1..32 letters, digits, '_' or '-', not\n"
    "                  starting with '-'. It is saved at the first human's turn.\n"
    "  list            one line per game: name, year, whose turn (a login, or\n"
    "                  \"computer\"), who is playing right now (a login, or \"-\")\n"
    "  status          the games where it is the player's turn, one line each\n"
    "Options of new, each with the meaning and range it has in \"Voreinstellungen\":\n"
    "  --humans L,L... the human seats in turn order, each bound to a login\n"
    "  --cpus N        computer participants (0..99), default 5\n"
    "  --seed S        seed of the random generator (0..4294967295); default from\n"
    "                  the clock\n"
    "  --difficulty D  1..100, default 5       --resources R  50..99999, default 500\n"
    "  --events E      percent 0..100, default 0\n"
    "  --type T        0 normal, 1 Cpu vs Mensch, 2 Allianzen, default 0\n"
    "  --aggr PERCENT  1..100, default 10      --lock YEAR    0..4000, default 2219\n"
    "  --names 'N/P'   name and planet of the next human (default: the login and\n"
    "                  Planet<i>)\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "\n"
    "Exit status: 0 done; 2 bad input; 1 an error (a file that could not be\n"
    "written, among others). See korvalis-club(6).\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "korvalis-club: %s\n", message.c_str());
    return ExitUsage;
}

int error(const std::string& message) {
    std::fprintf(stderr, "korvalis-club: %s\n", message.c_str());
    return ExitError;
}

// The logins of --humans: split at commas, each one a login of this host.
bool parseHumans(const std::string& text, std::vector<std::string>& logins, std::string& problem) {
    logins.clear();
    std::size_t at = 0;
    while (true) {
        const std::size_t comma = text.find(',', at);
        const std::string login = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (login.empty()) {
            problem = "--humans takes LOGIN,LOGIN...: an empty seat in " + quoted(text);
            return false;
        }
        if (!club::loginExists(login)) {
            problem = "no login " + quoted(login) + " on this host";
            return false;
        }
        logins.push_back(login);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    if (logins.size() > 100) {
        problem = "--humans takes at most 100 seats";
        return false;
    }
    return true;
}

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
        switch (parseSettingOption(argc, argv, i, s, problem)) {
            case SettingOption::Taken: continue;
            case SettingOption::Bad: return usageError(problem);
            case SettingOption::NotOne: break;
        }
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--humans") {
            if (!value || !*value) return usageError("--humans needs LOGIN,LOGIN...: nobody sits in the game");
            ++i;
            if (!parseHumans(value, logins, problem)) return usageError(problem);
            humansGiven = true;
        } else if (arg == "--cpus") {
            if (value) ++i;
            if (!parseInt(value, 0, 99, s.cpus)) return usageError("--cpus takes 0..99");
        } else if (arg == "--seed") {
            if (value) ++i;
            if (!value || !parseSeed(value, seed)) return usageError("--seed takes 0..4294967295");
            seedGiven = true;
        } else {
            return usageError("unknown argument " + quoted(arg));
        }
    }
    if (!humansGiven) return usageError("new needs --humans LOGIN,LOGIN...: nobody sits in the game");
    s.humans = static_cast<int>(logins.size());
    if (s.humans + s.cpus > 100) return usageError("the humans and --cpus come to more than 100");
    if (s.names.size() > logins.size()) return usageError("more --names than humans");
    if (std::string problem; !checkNames(s, problem)) return usageError(problem);
    // A human without --names plays under the login's name.
    for (std::size_t h = s.names.size(); h < logins.size(); ++h)
        s.names.push_back(logins[h].substr(0, 19) + "/Planet" + std::to_string(h));
    // Asked before the game is set up; createGame asks again when it moves the game in.
    if (club::gameExists(dir, name)) return usageError("a game named " + quoted(name) + " is already in the club");

    struct Game {
        std::unique_ptr<World> world = std::make_unique<World>();
        Console console;
        Game() { world->console = &console; }
    } game;
    World& w = *game.world;
    try {
        startAtFirstHuman(w, s, seedGiven, seed);
    } catch (const std::exception& e) {
        return error(std::string("the game could not be started: ") + e.what());
    }
    // The human seats in participant order, bound to the logins in turn.
    std::vector<club::Seat> seats;
    for (int p = 0; p < participantCount(w.game); ++p)
        if (w.game.control[p] == Human && seats.size() < logins.size())
            seats.push_back({p, logins[seats.size()]});
    if (seats.size() != logins.size()) return error("the game has not as many human seats as --humans names");

    switch (club::createGame(dir, name, w.game, seats)) {
        case club::CreateResult::Created: break;
        case club::CreateResult::NameInUse: return usageError("a game named " + quoted(name) + " is already in the club");
        case club::CreateResult::BadName: return usageError("the game name " + quoted(name) + " is refused");
        case club::CreateResult::NoSeats: return usageError("the seat list is empty or refused");
        case club::CreateResult::Failed:
            return error("cannot write the game into '" + club::gameFolder(dir, name) + "'");
    }
    club::Turn turn;
    if (club::readTurn(dir, name, turn))
        std::printf("%s: made, year %d, %s's turn\n", name.c_str(), turn.year,
                    turn.human ? turn.login.c_str() : "a computer");
    return ExitDone;
}

std::string whoseTurn(const club::Turn& t) {
    if (t.over) return "over";
    return t.human ? t.login : "computer";
}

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

int statusCommand(const std::string& dir, const std::string& me) {
    for (const club::GameEntry& g : club::listGames(dir)) {
        if (g.damaged || !g.turn.human || g.turn.login != me) continue;
        std::printf("%s %d: Du bist am Zug%s\n", g.name.c_str(), g.turn.year,
                    g.playing ? " (das Spiel ist gerade offen)" : "");
    }
    return ExitDone;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2) {
        const std::string first = argv[1];
        if (first == "--help" || first == "-h") {
            std::fputs(usageText, stdout);
            return ExitDone;
        }
        if (first == "--version") {
            std::fputs("korvalis-club " KORVALIS_VERSION "\n", stdout);
            return ExitDone;
        }
    }
    if (argc < 3) return usageError("needs DIR and a command: new, list or status (see 'korvalis-club --help')");
    const std::string dir = argv[1];
    const std::string command = argv[2];
    if (dir.empty() || dir[0] == '-') return usageError("the club folder " + quoted(dir) + " is no folder name");
    const std::string me = club::currentLogin();
    if (me.empty()) return usageError("this account has no login name the club can use");
    if (command == "new") return newGame(dir, argc, argv, 3);
    if (command != "list" && command != "status")
        return usageError("unknown command " + quoted(command) + ": new, list or status");
    if (argc > 3) return usageError(command + " takes no arguments, got " + quoted(argv[3]));
    // A club that has no game yet lists nothing; a folder that is not there
    // is a mistyped club.
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return usageError("no club folder " + quoted(dir));
    return command == "list" ? listCommand(dir) : statusCommand(dir, me);
}
