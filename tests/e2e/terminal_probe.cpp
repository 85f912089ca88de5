// A small program for the end-to-end tests: it draws a fixed test screen
// through the console and the real terminal backend, then logs every key the
// backend delivers. The tests drive it in tmux and compare what the terminal
// shows and what the log holds with what was sent.
//
//   korvalis_terminal_probe LOGFILE
//
// Keys: q ends the probe, s sleeps five seconds (to be interrupted by a
// signal), anything else is logged as "code extended" on a line of its own.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "console/Console.h"
#include "platform/CursesBackend.h"
#include "state/Cp850.h"

namespace {

using namespace korvalis;

void drawTestScreen(World& w) {
    setBackground(w, 0);
    setTextColour(w, 7);
    clearScreen(w);
    // A full double frame: the last cell of row 25 is written like any other.
    moveCursor(w, 1, 1);
    putChar(w, "╔"_cp[0]);
    for (int x = 2; x < 80; ++x) putChar(w, "═"_cp[0]);
    putChar(w, "╗"_cp[0]);
    for (int y = 2; y < 25; ++y) {
        moveCursor(w, 1, y);
        putChar(w, "║"_cp[0]);
        moveCursor(w, 80, y);
        putChar(w, "║"_cp[0]);
    }
    moveCursor(w, 1, 25);
    putChar(w, "╚"_cp[0]);
    for (int x = 2; x < 80; ++x) putChar(w, "═"_cp[0]);
    putChar(w, "╝"_cp[0]);

    moveCursor(w, 3, 2);
    writeText(w, "PROBE-OBEN");
    moveCursor(w, 3, 3);
    writeText(w, "Grüße äöüß ÄÖÜ"_cp);
    moveCursor(w, 3, 4);
    writeText(w, "Schatten ░▒▓█"_cp);
    moveCursor(w, 3, 5);
    setTextColour(w, 12);  // light red on blue
    setBackground(w, 1);
    writeText(w, "HELLROT");
    moveCursor(w, 3, 6);
    setTextColour(w, 4);  // red on green
    setBackground(w, 2);
    writeText(w, "DUNKELROT");
    setTextColour(w, 7);
    setBackground(w, 0);
    moveCursor(w, 3, 24);
    writeText(w, "PROBE-UNTEN");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvalis_terminal_probe LOGFILE\n");
        return 2;
    }
    std::FILE* log = std::fopen(argv[1], "w");
    if (!log) {
        std::perror(argv[1]);
        return 2;
    }
    int status = 0;
    const auto world = std::make_unique<World>();
    World& w = *world;
    Console console;
    w.console = &console;
    try {
        CursesBackend terminal;
        setBackend(w, &terminal);
        std::fprintf(log, "pid %ld\nutf8 %d\n", static_cast<long>(getpid()), terminal.utf8() ? 1 : 0);
        std::fflush(log);
        drawTestScreen(w);
        int count = 0;
        try {
            for (;;) {
                moveCursor(w, 3, 10);
                Key k = terminal.readKey(screenModel(w));
                ++count;
                std::fprintf(log, "%d %d\n", k.code, k.extended ? 1 : 0);
                std::fflush(log);
                moveCursor(w, 3, 8);
                writeText(w, "Taste %d: %d %d   ", count, k.code, k.extended ? 1 : 0);
                if (!k.extended && k.code == 'q') break;
                if (!k.extended && k.code == 's') {
                    moveCursor(w, 3, 9);
                    writeText(w, "schlafe");
                    presentScreen(w);
                    terminal.sleepMs(5000);
                    moveCursor(w, 3, 9);
                    writeText(w, "wach   ");
                }
            }
        } catch (const QuitRequested&) {
            status = 128 + CursesBackend::quitSignal();
        }
        setBackend(w, nullptr);
        terminal.shutdown();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "probe: %s\n", e.what());
        status = 1;
    }
    std::fprintf(log, "exit %d\n", status);
    std::fclose(log);
    return status;
}
