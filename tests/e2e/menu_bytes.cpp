// How many bytes the real game sends to the terminal for one key in a menu.
// Runs `korvalis` on a pseudo-terminal of 80 x 25, walks into a new game's
// orders menu and moves its highlight with the arrow keys: each move must
// cost at most a few hundred bytes, and none may clear or redraw the screen.
// A game that redraws everything on every key is unusable over a slow line.
//
//   korvalis_menu_bytes PATH_TO_KORVALIS
//
// Exit status 0 when every key stayed within its bounds, 1 otherwise (the
// reason and the bytes in question on standard error), 2 on bad usage or
// when the game could not be driven at all.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The most one highlight move may send: the old item and the new one drawn
// again, the status line and a few cursor moves.
constexpr std::size_t MaxBytesPerArrow = 300;
// The game is taken to wait for a key once it has sent nothing for this long.
constexpr int QuietMs = 250;
// Longest wait for a screen during the walk into the game.
constexpr int ScreenTimeoutMs = 10000;

int master = -1;
pid_t child = -1;
// Whether the game switched the cursor keys to their application form, as a
// real terminal would then send them (ESC O A instead of ESC [ A).
bool applicationCursor = false;
// Set once the terminal is closed: the game has ended.
bool gameGone = false;

// Sequences that wipe or reset the screen; none may follow a highlight move.
const char* const wipes[] = {
    "\x1b[2J",       // erase the whole display
    "\x1b[3J",       // erase the scrollback too
    "\x1b[H\x1b[J",  // home, then erase to the end: the whole display
    "\033c",         // full reset
    "\x1b[?1049h",   // entering the full-screen mode again
};

// Everything the game sends until it has been quiet for QuietMs, or until
// `deadlineMs` passed. The pty is read as it comes, so the game never blocks.
std::string readUntilQuiet(int deadlineMs = ScreenTimeoutMs) {
    std::string out;
    const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{master, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left < QuietMs ? left : QuietMs));
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready == 0) break;  // quiet: the game waits
        char buffer[4096];
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) {  // the game ended (EIO on a closed pty)
            gameGone = true;
            break;
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
    const std::size_t on = out.rfind("\x1b[?1h");
    const std::size_t off = out.rfind("\x1b[?1l");
    if (on != std::string::npos || off != std::string::npos)
        applicationCursor = on != std::string::npos && (off == std::string::npos || on > off);
    return out;
}

// The game's answer to one key: waits (long) for its first byte, then reads
// until it is quiet again, so a busy machine cannot make an answer look empty.
std::string answer() {
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, ScreenTimeoutMs) < 0 && errno == EINTR) {
    }
    return readUntilQuiet();
}

// Reads until `text` has appeared in the output and the game is quiet again.
bool waitFor(const std::string& text, std::string* seen = nullptr) {
    std::string all;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ScreenTimeoutMs);
    while (Clock::now() < deadline && !gameGone) {
        all += readUntilQuiet(QuietMs * 2);
        if (all.find(text) != std::string::npos) {
            all += readUntilQuiet();
            if (seen) *seen = all;
            return true;
        }
    }
    std::fprintf(stderr, "korvalis_menu_bytes: the game never showed '%s'%s; it sent %zu bytes\n", text.c_str(),
                 gameGone ? " and ended" : "", all.size());
    return false;
}

// Arrow keys as the terminal sends them: "\x1b[A" becomes "\x1bOA" in the
// application form.
std::string asTerminal(const std::string& keys) {
    if (!applicationCursor) return keys;
    std::string out = keys;
    for (std::size_t i = 0; i + 2 < out.size(); ++i)
        if (out[i] == '\x1b' && out[i + 1] == '[' && out[i + 2] >= 'A' && out[i + 2] <= 'D') out[i + 1] = 'O';
    return out;
}

void send(const std::string& plain) {
    const std::string keys = asTerminal(plain);
    std::size_t done = 0;
    while (done < keys.size()) {
        const ssize_t n = write(master, keys.data() + done, keys.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Bytes made readable: escape sequences and control characters spelled out.
std::string visible(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0x1b) {
            out += "\\e";
        } else if (c < 0x20 || c == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool startGame(const char* program) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("korvalis_menu_bytes: forkpty");
        return false;
    }
    if (child == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("KORVALIS_SEED", "1", 1);
        setenv("KORVALIS_PAUSE_MS", "0", 1);
        unsetenv("ESCDELAY");
        unsetenv("LINES");
        unsetenv("COLUMNS");
        execl(program, program, static_cast<char*>(nullptr));
        std::perror("korvalis_menu_bytes: exec");
        _exit(127);
    }
    return true;
}

// Ends the game the way a player does, or by force when it does not answer.
int endGame() {
    send("\x1b");  // Esc in the orders menu: "Wirklich beenen?"
    (void)waitFor("Wirklich");
    send("\r");  // "Ja": back in the main menu
    (void)waitFor("Neues spiel");
    send("\x1b");  // Esc: the farewell
    (void)waitFor("Korvalis 4");
    send("x");
    (void)readUntilQuiet();
    // Five seconds for the game to end; whatever it still sends is read, so
    // it never blocks on a full terminal.
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return status;
        (void)readUntilQuiet(10);
        usleep(50 * 1000);
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    std::fprintf(stderr, "korvalis_menu_bytes: the game did not end after its farewell\n");
    return -1;
}

struct Move {
    const char* name;
    const char* keys;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvalis_menu_bytes PATH_TO_KORVALIS\n");
        return 2;
    }
    if (access(argv[1], X_OK) != 0) {
        std::fprintf(stderr, "korvalis_menu_bytes: cannot run '%s'\n", argv[1]);
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    if (!startGame(argv[1])) return 2;

    // Into the orders menu of a new default game: past the banner, "Neues
    // spiel", "start", the names, the first year report.
    const struct {
        const char* keys;
        const char* then;  // what the next screen shows
    } walk[] = {
        {"", "weiter"},
        {"x", "Neues spiel"},
        {"\r", "Voreinstellungen"},
        {"\x1b[C\x1b[B\x1b[B\x1b[B\x1b[B\r", "Spieler-Name"},
        {"Anna\r", "Planet-Name"},
        {"Erde\r", "Jahresbericht"},
        {"x", "Hauptmen"},
    };
    for (const auto& step : walk) {
        send(step.keys);
        if (!waitFor(step.then)) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return 2;
        }
    }

    // The eight items of a new participant stand in two columns: 1-6 on the
    // left, 7-8 on the right. Every move below changes the highlight:
    // 1 2 3 4 3 2 8 7 1 2 8 2 1.
    const Move moves[] = {
        {"Down", "\x1b[B"}, {"Down", "\x1b[B"},  {"Down", "\x1b[B"}, {"Up", "\x1b[A"},
        {"Up", "\x1b[A"},   {"Right", "\x1b[C"}, {"Up", "\x1b[A"},   {"Left", "\x1b[D"},
        {"Down", "\x1b[B"}, {"Right", "\x1b[C"}, {"Left", "\x1b[D"}, {"Up", "\x1b[A"},
    };
    int failures = 0;
    std::size_t most = 0;
    for (const Move& m : moves) {
        send(m.keys);
        const std::string bytes = answer();
        if (bytes.size() > most) most = bytes.size();
        std::string why;
        if (bytes.empty()) why = "nothing was sent: the highlight did not move";
        if (bytes.size() > MaxBytesPerArrow)
            why = std::to_string(bytes.size()) + " bytes, more than " + std::to_string(MaxBytesPerArrow);
        for (const char* w : wipes)
            if (bytes.find(w) != std::string::npos) why = "the screen was cleared or reset (" + visible(w) + ")";
        if (!why.empty()) {
            ++failures;
            std::fprintf(stderr, "korvalis_menu_bytes: %s: %s\n  sent: %s\n", m.name, why.c_str(),
                         visible(bytes.substr(0, 600)).c_str());
        }
    }

    const int status = endGame();
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "korvalis_menu_bytes: the game did not end normally (status %d)\n", status);
        ++failures;
    }
    std::printf("%zu arrow keys in the orders menu, at most %zu bytes each (bound %zu), %d failed\n",
                sizeof moves / sizeof moves[0], most, MaxBytesPerArrow, failures);
    return failures == 0 ? 0 : 1;
}
