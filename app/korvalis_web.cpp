// korvalis-web: the club of DIR served to browsers. Members log in with their
// name and password and play their seats in a terminal in the page, each
// page running `korvalis --club DIR --seat NAME` on a terminal of its own.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "Program.h"
#include "state/Club.h"
#include "web/PageFiles.h"
#include "web/RequestParts.h"
#include "web/Server.h"
#include "web/Sodium.h"

namespace {

using namespace korvalis;

// Printed on standard output as soon as --help or -h is met while scanning the arguments; main
// then returns ExitDone, so arguments before it are still checked and a bad one ends with a usage
// error first.
const char* const usageText =
    "Usage: korvalis-web DIR [--listen ADDR:PORT] [--max-sessions N] [--behind-proxy]\n"
    "                    [--xterm XTERM_DIR] [--korvalis PATH]\n"
    "       korvalis-web --help | --version\n"
    "\n"
    "Serves the club in DIR to browsers: members log in with the password\n"
    "korvalis-club DIR passwd NAME gave them and play their seats in the page.\n"
    "Run it as the club's account; DIR must be that account's alone (mode 0700).\n"
    "  --listen ADDR:PORT  where to listen, 127.0.0.1:8080 unless given; an IPv6\n"
    "                    address in brackets ([::1]:8080); port 0: any free one\n"
    "  --max-sessions N  at most N sessions and N games at a time (1..10000),\n"
    "                    default 64; beyond, a page says the club is full\n"
    "  --behind-proxy    believe X-Forwarded-Proto and X-Forwarded-For: only when\n"
    "                    the club's own TLS proxy is all that reaches the port\n"
    "  --xterm XTERM_DIR where xterm.js's files are; unless given, the terminal\n"
    "                    built into the program and /usr/share/javascript/xterm\n"
    "  --korvalis PATH   the game to run, the korvalis beside this program unless\n"
    "                    given\n"
    "  --help            show this text\n"
    "  --version         show the version\n"
    "\n"
    "One line per login, failed login, game started and game ended goes to\n"
    "standard error. SIGTERM or SIGINT hang up every game and end the server.\n"
    "\n"
    "Exit status: 0 stopped by a signal; 2 bad input; 1 an error (a club folder\n"
    "that is not the account's alone, an address it cannot listen on, the\n"
    "terminal's files missing). See korvalis-web(6).\n";

// Returns ExitUsage so that main can end with `return usageError(...)` in one step; the message
// goes to standard error with a pointer to --help.
int usageError(const std::string& message) {
    std::fprintf(stderr, "korvalis-web: %s (see 'korvalis-web --help')\n", message.c_str());
    return ExitUsage;
}

// Like usageError, but for failures that are not about the command line: no hint to --help, and
// the result is ExitError.
int error(const std::string& message) {
    std::fprintf(stderr, "korvalis-web: %s\n", message.c_str());
    return ExitError;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Accepts plain decimal digits only, with no sign, space or suffix. It stops as soon as the
// running value passes high, so long cannot overflow on a long input: "10001" with high 10000
// fails at its last digit, and "0" with low 1 fails afterwards. On failure out keeps its old
// value, and a null text from takesValue also fails.
bool parseCount(const char* text, int low, int high, int& out) {
    if (!text || !*text) return false;
    long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > high) return false;
    }
    if (value < low) return false;
    out = static_cast<int>(value);
    return true;
}

// stat follows symbolic links, so a link to a regular executable passes; access checks the
// permission of the process's real user.
bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool isReadableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

// The game the pages start: `korvalis` in this program's own folder.
std::string korvalisBeside() {
    // readlink does not add a terminating NUL, so only the n bytes it returns are used; the spare
    // byte from sizeof self - 1 is never written.
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    // An empty result fails the isExecutableFile check in main, which then reports the missing
    // program.
    if (n <= 0) return "";
    const std::string program(self, static_cast<std::size_t>(n));
    // Keeps everything up to the last slash: /opt/k/bin/korvalis-web gives /opt/k/bin/korvalis.
    return program.substr(0, program.rfind('/')) + "/korvalis";
}

}  // namespace

int main(int argc, char** argv) {
    web::ServerOptions options;
    std::string dir;
    bool xtermGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        // Only long options are split at their first '=': "--listen=[::1]:8080" gives arg
        // "--listen" and value "[::1]:8080".
        if (arg.starts_with("--") && arg.find('=') != std::string::npos) {
            value = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
            hasValue = true;
        }
        // Prefers the "=value" form; otherwise it consumes the next argument and advances i, so
        // the loop does not read that argument again. It returns null when nothing follows, for
        // example when "--xterm" is the last argument.
        const auto takesValue = [&](const char* option) -> const char* {
            if (hasValue) return value.c_str();
            if (i + 1 < argc) return argv[++i];
            (void)option;
            return nullptr;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(usageText, stdout);
            return ExitDone;
        }
        if (arg == "--version") {
            std::fputs("korvalis-web " KORVALIS_VERSION "\n", stdout);
            return ExitDone;
        }
        if (arg == "--listen") {
            const char* text = takesValue("--listen");
            if (!text || !web::parseListen(text, options.address, options.port))
                return usageError("--listen takes ADDR:PORT, an IPv6 address in brackets ([::1]:8080)");
        } else if (arg == "--max-sessions") {
            if (!parseCount(takesValue("--max-sessions"), 1, 10000, options.maxSessions))
                return usageError("--max-sessions takes 1..10000");
        } else if (arg == "--behind-proxy" && !hasValue) {
            options.behindProxy = true;
        } else if (arg == "--xterm") {
            const char* text = takesValue("--xterm");
            if (!text || !*text) return usageError("--xterm takes the folder of xterm.js's files");
            options.xtermDir = text;
            xtermGiven = true;
        } else if (arg == "--korvalis") {
            const char* text = takesValue("--korvalis");
            if (!text || !*text) return usageError("--korvalis takes the path of the game");
            options.korvalis = text;
        } else if (arg.starts_with("-") || !dir.empty()) {
            return usageError("unknown argument " + quoted(argv[i]));
        } else {
            dir = arg;
        }
    }
    if (dir.empty()) return usageError("needs the club folder DIR");

    // The club is its account's alone: a folder that another account may
    // enter, or that belongs to another, is refused with the way to mend it.
    std::string problem;
    if (!club::checkClubFolder(dir, problem)) return error(problem);
    // Called with nullptr, realpath allocates the result itself, so the absolute path is copied
    // into the options and the buffer freed at once.
    char* full = ::realpath(dir.c_str(), nullptr);
    if (!full) return error("cannot resolve the club folder " + quoted(dir));
    options.clubDir = full;
    std::free(full);

    if (options.korvalis.empty()) options.korvalis = korvalisBeside();
    if (!isExecutableFile(options.korvalis))
        return error("there is no program korvalis at " + quoted(options.korvalis) + " to run the games");

    // The page needs the terminal's script and its style sheet.
    const std::string xtermDir = xtermGiven ? options.xtermDir : web::DebianXtermDir;
    // Without --xterm, the copy built into the program can stand in for xterm.js, but xterm.css
    // must still be readable in the default folder. With --xterm, both files must be in the given
    // folder.
    const bool scriptThere = (!xtermGiven && web::pageFile("xterm/xterm.js")) || isReadableFile(xtermDir + "/xterm.js");
    if (!scriptThere || !isReadableFile(xtermDir + "/xterm.css"))
        return error("the terminal's files are missing in " + quoted(xtermDir) +
                     ": install libjs-xterm or give --xterm XTERM_DIR");

    // A failure to start the library arrives as an exception and becomes an ordinary error exit
    // before any port is opened.
    try {
        web::initSodium();
    } catch (const std::exception& e) {
        return error(e.what());
    }
    // serve fills problem when it returns false; a true return ends main with ExitDone.
    if (!web::serve(options, problem)) return error(problem);
    return ExitDone;
}
