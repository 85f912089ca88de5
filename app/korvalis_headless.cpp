// Korvalis without a terminal: keys from a script, screens as text. For
// replays, golden screens and quick looks at a screen from the shell.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "Program.h"
#include "console/Console.h"
#include "flow/GameCycle.h"
#include "flow/MainMenu.h"
#include "platform/HeadlessBackend.h"
#include "state/Catalog.h"
#include "state/Cp850.h"
#include "state/Invariants.h"
#include "state/Random.h"

namespace {

using korvalis::ExitDone;
using korvalis::ExitError;
using korvalis::ExitUsage;

constexpr int ExitKeysRanOut = 3;

const char* const usageText =
    "Usage: korvalis-headless [--seed N] [--keys FILE] [--screens] [--check]\n"
    "                         [--interactive] [--news] [--lang de|en]\n"
    "       korvalis-headless --help | --version\n"
    "\n"
    "Runs the whole game without a terminal. Keys come from FILE, or from\n"
    "standard input when no --keys is given; pauses take no time.\n"
    "\n"
    "Options:\n"
    "  --seed N     seed the random generator with N (0..4294967295); without\n"
    "               it the seed line of a recorded script (korvalis --record),\n"
    "               KORVALIS_SEED or the clock is used, as in the game\n"
    "  --keys FILE  read the key script from FILE ('-' is standard input)\n"
    "  --screens    print the screen each time a key is awaited, each under a\n"
    "               line '--- key N ---' (N counts from 1), then '--- end ---'\n"
    "               and the last screen\n"
    "  --check      check the game record after every turn; the first broken\n"
    "               rule ends the run with status 1 and a message naming it,\n"
    "               the year and the participant\n"
    "  --interactive  once the keys of --keys FILE (if given) are used up,\n"
    "               print the screen whenever a key is awaited, then a line\n"
    "               '--- key N cursor X Y ---' (N counts from 1, X and Y the\n"
    "               cursor), and read the next keys as one line from standard\n"
    "               input; the end of standard input ends the run as running\n"
    "               out of keys does. Control characters on the screen show\n"
    "               as '?'. The last screen follows '--- end ---'\n"
    "  --news       a human's turn opens with its news since its last turn,\n"
    "               and the orders screen counts them, as korvalis --news\n"
    "  --lang de|en the language of the game's texts (German, the game's own,\n"
    "               or English); without it the locale chooses\n"
    "  --help       show this text\n"
    "  --version    show the version\n"
    "\n"
    "Key script: characters stand for themselves (UTF-8); named keys are\n"
    "  <Enter> <Esc> <Up> <Down> <Left> <Right> <PgUp> <PgDn> <F1> <F2> <F3>\n"
    "  <F5> <Bksp>, and <lt> for the character '<'; any other '<' is an error.\n"
    "  Line ends in the script are ignored. Example:\n"
    "  printf 'x<Down><Enter>' | korvalis-headless --seed 1\n"
    "\n"
    "Output: the last screen as 25 lines of UTF-8 text, trailing blanks cut.\n"
    "\n"
    "Exit status: 0 the game ended by itself; 3 the keys ran out (the screen\n"
    "it stopped on is printed); 2 bad usage or unreadable key file; 1 error\n"
    "(with --check also a broken record).\n"
    "Saved games are read and written in the working directory, as in the\n"
    "game. See korvalis-headless(6).\n";

// The whole of a stream, as the keys piped in. Plain stdio: the program keeps
// no stream objects of its own.
void readAll(std::FILE* in, std::string& out) {
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) out.append(buffer, got);
}

// One line of a stream without its newline; false once nothing is left.
bool readStreamLine(std::FILE* in, std::string& line) {
    line.clear();
    int c = std::getc(in);
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = std::getc(in)) line.push_back(static_cast<char>(c));
    return true;
}

// Reads the whole key file; false (with errno set) when it is no readable
// file, a directory included.
bool readKeyFile(const std::string& name, std::string& out) {
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) errno = EISDIR;
        close(fd);
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            close(fd);
            errno = saved;
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return true;
}

// A record that broke one of the game's rules in a turn (--check).
struct CheckFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A line of keys given with --interactive that the notation does not allow.
struct BadKeyLine : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs after every turn with --check.
void checkAfterTurn(korvalis::World& w) {
    using namespace korvalis;
    const std::string violation = firstViolation(w.game);
    if (violation.empty()) return;
    throw CheckFailed("check failed after the turn of participant " + std::to_string(w.game.currentPlayer) +
                      " in the year " + std::to_string(w.game.year) + ": " + violation);
}

// An argument as an error message may quote it: control characters become
// '?', so the message stays one line.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    return out + "'";
}

// The screen as --interactive shows it: the text form of --screens, except
// that every control character (a damaged save may put one into a name)
// shows as '?', so a screen is always exactly 25 lines. Written straight
// from the model into `out`, which the caller keeps between keys: it is
// shown at every key.
const std::string& interactiveScreen(const korvalis::ScreenModel& model, std::string& out) {
    out.clear();
    char utf8[4];
    for (const auto& row : model.cells) {
        int end = korvalis::ScreenWidth;
        while (end > 0 && (row[end - 1].ch == ' ' || row[end - 1].ch == 0)) --end;
        for (int x = 0; x < end; ++x) {
            unsigned char c = row[x].ch;
            if (c == 0) c = ' ';
            if (c < 0x20 || c == 0x7F) c = '?';
            out.append(utf8, static_cast<std::size_t>(korvalis::cp850ToUtf8(c, utf8)));
        }
        out += '\n';
    }
    return out;
}

// Bad usage: one line on standard error.
int usageError(const std::string& message) {
    std::fprintf(stderr, "korvalis-headless: %s (see 'korvalis-headless --help')\n", message.c_str());
    return ExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace korvalis;
    // A save that meets the file size limit must fail with an error the game
    // reports, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string seed;
    std::string keyFile = "-";
    bool screens = false;
    bool check = false;
    bool interactive = false;
    bool keysGiven = false;
    bool news = false;
    std::string langOption;
    bool langGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* name, std::string& out) {
            std::string prefix = std::string(name) + "=";
            if (arg == name) {
                if (i + 1 >= argc) return false;
                out = argv[++i];
                return true;
            }
            out = arg.substr(prefix.size());
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(usageText, stdout);
            return ExitDone;
        } else if (arg == "--version") {
            std::fputs("korvalis-headless " KORVALIS_VERSION "\n", stdout);
            return ExitDone;
        } else if (arg == "--screens") {
            screens = true;
        } else if (arg == "--check") {
            check = true;
        } else if (arg == "--interactive") {
            interactive = true;
        } else if (arg == "--news") {
            news = true;
        } else if (arg == "--seed" || arg.rfind("--seed=", 0) == 0) {
            if (!value("--seed", seed)) return usageError("--seed needs a number");
            uint32_t parsed = 0;
            if (!parseSeed(seed.c_str(), parsed)) return usageError("--seed takes a whole number from 0 to 4294967295");
        } else if (arg == "--lang" || arg.rfind("--lang=", 0) == 0) {
            if (!value("--lang", langOption) || langOption.empty()) return usageError("--lang needs de or en");
            langGiven = true;
        } else if (arg == "--keys" || arg.rfind("--keys=", 0) == 0) {
            if (!value("--keys", keyFile) || keyFile.empty()) return usageError("--keys needs a file name");
            keysGiven = true;
        } else {
            return usageError("unknown argument " + quoted(arg));
        }
    }

    if (interactive && screens) return usageError("--interactive and --screens do not go together");
    // Interactive, standard input carries the keys as they are asked for.
    if (interactive && keyFile == "-" && keysGiven) return usageError("--interactive reads standard input itself");

    // The language of every text: --lang, else the locale.
    const LanguageChoice language = chooseLanguage(langGiven ? langOption.c_str() : nullptr);
    if (!language.error.empty()) {
        if (language.usage) return usageError(language.error);
        std::fprintf(stderr, "korvalis-headless: %s\n", language.error.c_str());
        return ExitError;
    }
    // Said once, before the game's first screen.
    if (!language.notice.empty()) std::fprintf(stderr, "korvalis-headless: %s\n", language.notice.c_str());

    std::string script;
    if (interactive && !keysGiven) {
        // no keys before the first screen
    } else if (keyFile == "-") {
        if (isatty(STDIN_FILENO))
            std::fprintf(stderr, "korvalis-headless: reading keys from the terminal; end them with Ctrl-D\n");
        readAll(stdin, script);
    } else if (!readKeyFile(keyFile, script)) {
        std::fprintf(stderr, "korvalis-headless: cannot read key file '%s': %s\n", keyFile.c_str(),
                     std::strerror(errno));
        return ExitUsage;
    }
    try {
        (void)parseKeyScript(script);
    } catch (const KeyScriptError& e) {
        std::fprintf(stderr, "korvalis-headless: key script line %zu, column %zu: %s\n", e.line, e.column, e.what());
        return ExitUsage;
    }

    // The game seeds itself at start-up from KORVALIS_SEED; a recorded game
    // names its seed in its first line.
    uint32_t recorded = 0;
    if (seed.empty() && scriptSeed(script, recorded)) seed = std::to_string(recorded);
    if (!seed.empty()) setenv("KORVALIS_SEED", seed.c_str(), 1);

    // The one game of this run.
    const auto world = std::make_unique<World>();
    World& w = *world;
    Console console;
    w.console = &console;
    w.texts = language.catalog.get();
    w.newsShown = news;
    HeadlessBackend keys(script);
    if (screens) {
        keys.onKeyAwaited([&w](const ScreenModel&, std::size_t read) {
            std::printf("--- key %zu ---\n%s", read + 1, screenAsUtf8(w).c_str());
        });
    }
    std::string shown;  // the last screen --interactive wrote
    if (interactive) {
        keys.onKeyAwaited([&keys, &shown](const ScreenModel& model, std::size_t read) {
            std::string line;
            while (keys.keysLeft() == 0) {
                std::printf("%s--- key %zu cursor %d %d ---\n", interactiveScreen(model, shown).c_str(), read + 1,
                            model.cursorX, model.cursorY);
                std::fflush(stdout);
                if (!readStreamLine(stdin, line)) return;  // the keys have run out
                try {
                    keys.addKeys(line);
                } catch (const KeyScriptError& e) {
                    throw BadKeyLine("key line after key " + std::to_string(read) + ", column " +
                                     std::to_string(e.column) + ": " + e.what());
                }
            }
        });
    }
    setBackend(w, &keys);
    setPauseUnitMs(w, 0);
    if (check) setCycleObserver(w, {nullptr, &checkAfterTurn});

    int status = ExitDone;
    try {
        mainMenu(w);
    } catch (const BadKeyLine& e) {
        std::fprintf(stderr, "korvalis-headless: %s\n", e.what());
        status = ExitUsage;
    } catch (const ScriptExhausted&) {
        std::fprintf(stderr,
                     "korvalis-headless: the key script ran out after %zu keys; the game was waiting for "
                     "another key on the screen shown\n",
                     keys.keysRead());
        status = ExitKeysRanOut;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvalis-headless: %s\n", e.what());
        status = ExitError;
    }
    setCycleObserver(w, {});
    setBackend(w, nullptr);
    if (screens || interactive) std::printf("--- end ---\n");
    std::fputs(interactive ? interactiveScreen(screenModel(w), shown).c_str() : screenAsUtf8(w).c_str(), stdout);
    if (status == ExitDone && keys.keysLeft() > 0)
        std::fprintf(stderr, "korvalis-headless: the game ended with %zu keys left unread\n", keys.keysLeft());
    return status;
}
