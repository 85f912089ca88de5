// Signals and the terminal's way back, for the curses backend. A handler only
// sets a flag, which the key loop turns into QuitRequested or a resize; the
// terminal is given back on every way out: the backend's shutdown, exit(),
// std::terminate, and a fatal signal, where curses may not be called.
#pragma once

#include <signal.h>

namespace korvalis {

// The signal that asked the program to end (SIGINT, SIGTERM, SIGHUP, ...), or 0.
int pendingQuitSignal();
// Ends the game as that signal would: Ctrl-C typed as a character, or a
// terminal that is gone without a hang-up.
void requestQuit(int sig);

// Whether the window changed size since the last clearResize().
bool resizePending();
void noteResize();
void clearResize();

// The terminal's modes before curses changes them, put back by a fatal signal.
void saveTerminalModes();
// After curses has taken the terminal: terminfo's strings that leave the
// full-screen mode, show the cursor and reset the colours, captured now for
// a fatal signal, and the mark that there is a terminal to give back.
void noteTerminalTaken();
void captureRestoreSequence();
// Gives the terminal back through curses (endwin), once; later calls do nothing.
void restoreTerminalNow();
// Gives the terminal back at exit() and std::terminate as well. Once a
// process, whatever the number of calls.
void installExitHooks();

// The handlers of the game, and those they replaced, put back on restore().
class SignalHandlers {
public:
    // Every signal that would end the program by default ends the game the
    // way Ctrl-C does; the faults restore the terminal from the handler; a
    // file beyond the size limit fails its write. Clears a pending quit.
    void install();
    void restore();

    static constexpr int QuitSignalCount = 13;
    static constexpr int FatalSignalCount = 8;

private:
    struct sigaction oldQuit_[QuitSignalCount] = {};
    struct sigaction oldWinch_ = {};
    struct sigaction oldFatal_[FatalSignalCount] = {};
    struct sigaction oldFileSize_ = {};
};

}  // namespace korvalis
