#include "platform/TerminalSignals.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

#include "platform/Curses.h"

namespace korvalis {

// What a signal handler must reach lives here, at namespace scope, and
// nothing else: a handler gets no object to look in.
namespace {
volatile std::sig_atomic_t quitSignalSeen = 0;
volatile std::sig_atomic_t windowResized = 0;
volatile std::sig_atomic_t terminalTaken = 0;

// Restores the terminal from a fatal signal, where curses may not be called:
// the saved terminal modes and terminfo's strings to leave the full-screen
// mode, show the cursor and reset the colours, captured at start.
struct termios savedModes;
bool haveSavedModes = false;
char restoreSequence[256];
std::size_t restoreLength = 0;

// The terminate handler found at start, called after ours has given the
// terminal back (it prints what was thrown). std::terminate calls ours
// without an object, like a signal handler.
std::terminate_handler previousTerminate = nullptr;

constexpr int quitSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM,
                               SIGPIPE, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU};
static_assert(std::size(quitSignals) == SignalHandlers::QuitSignalCount);
static_assert(std::size(fatalSignals) == SignalHandlers::FatalSignalCount);

extern "C" void onQuitSignal(int sig) { quitSignalSeen = sig; }
extern "C" void onWindowChange(int) { windowResized = 1; }

extern "C" void onFatalSignal(int sig) {
    if (terminalTaken) {
        terminalTaken = 0;
        if (restoreLength > 0) {
            ssize_t ignored = write(STDOUT_FILENO, restoreSequence, restoreLength);
            (void)ignored;
        }
        if (haveSavedModes) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

[[noreturn]] void onTerminate() {
    restoreTerminalNow();
    if (previousTerminate) previousTerminate();
    std::abort();
}

void appendRestore(const char* capName) {
    char* s = tigetstr(const_cast<char*>(capName));
    if (!s || s == reinterpret_cast<char*>(-1)) return;
    std::size_t len = std::strlen(s);
    if (restoreLength + len > sizeof restoreSequence) return;
    std::memcpy(restoreSequence + restoreLength, s, len);
    restoreLength += len;
}
}  // namespace

int pendingQuitSignal() { return quitSignalSeen; }
void requestQuit(int sig) { quitSignalSeen = sig; }

bool resizePending() { return windowResized != 0; }
void noteResize() { windowResized = 1; }
void clearResize() { windowResized = 0; }

void saveTerminalModes() { haveSavedModes = tcgetattr(STDIN_FILENO, &savedModes) == 0; }

void noteTerminalTaken() { terminalTaken = 1; }

void captureRestoreSequence() {
    restoreLength = 0;
    appendRestore("sgr0");
    appendRestore("cnorm");
    appendRestore("rmkx");
    appendRestore("rmcup");
}

void restoreTerminalNow() {
    if (!terminalTaken) return;
    terminalTaken = 0;
    curs_set(1);
    endwin();
}

void installExitHooks() {
    // Exit handlers cannot be taken back, and a second terminate handler
    // would find the first, ours, as its predecessor: once a process.
    static const bool installed = [] {
        std::atexit(restoreTerminalNow);
        previousTerminate = std::set_terminate(onTerminate);
        return true;
    }();
    (void)installed;
}

void SignalHandlers::install() {
    // Ours before curses starts, so curses leaves these signals to us.
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a signal wakes a waiting read or sleep
    sa.sa_handler = onQuitSignal;
    for (int i = 0; i < QuitSignalCount; ++i) sigaction(quitSignals[i], &sa, &oldQuit_[i]);
    quitSignalSeen = 0;
    sa.sa_handler = onWindowChange;
    sigaction(SIGWINCH, &sa, &oldWinch_);
    sa.sa_handler = onFatalSignal;
    for (int i = 0; i < FatalSignalCount; ++i) sigaction(fatalSignals[i], &sa, &oldFatal_[i]);
    // A save file beyond the size limit must fail its write, not end the game.
    sa.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &sa, &oldFileSize_);
}

void SignalHandlers::restore() {
    for (int i = 0; i < QuitSignalCount; ++i) sigaction(quitSignals[i], &oldQuit_[i], nullptr);
    sigaction(SIGWINCH, &oldWinch_, nullptr);
    for (int i = 0; i < FatalSignalCount; ++i) sigaction(fatalSignals[i], &oldFatal_[i], nullptr);
    sigaction(SIGXFSZ, &oldFileSize_, nullptr);
}

}  // namespace korvalis
