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

#include "console/Console.h"
#include "platform/CursesBackend.h"
#include "state/Cp850.h"

namespace {

using namespace korvalis;

void drawTestScreen() {
    setBackground(0);
    setTextColour(7);
    clearScreen();
    // A full double frame: the last cell of row 25 is written like any other.
    moveCursor(1, 1);
    putChar("╔"_cp[0]);
    for (int x = 2; x < 80; ++x) putChar("═"_cp[0]);
    putChar("╗"_cp[0]);
    for (int y = 2; y < 25; ++y) {
        moveCursor(1, y);
        putChar("║"_cp[0]);
        moveCursor(80, y);
        putChar("║"_cp[0]);
    }
    moveCursor(1, 25);
    putChar("╚"_cp[0]);
    for (int x = 2; x < 80; ++x) putChar("═"_cp[0]);
    putChar("╝"_cp[0]);

    moveCursor(3, 2);
    writeText("PROBE-OBEN");
    moveCursor(3, 3);
    writeText("Grüße äöüß ÄÖÜ"_cp);
    moveCursor(3, 4);
    writeText("Schatten ░▒▓█"_cp);
    moveCursor(3, 5);
    setTextColour(12);  // light red on blue
    setBackground(1);
    writeText("HELLROT");
    moveCursor(3, 6);
    setTextColour(4);  // red on green
    setBackground(2);
    writeText("DUNKELROT");
    setTextColour(7);
    setBackground(0);
    moveCursor(3, 24);
    writeText("PROBE-UNTEN");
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
    try {
        CursesBackend terminal;
        setBackend(&terminal);
        std::fprintf(log, "pid %ld\nutf8 %d\n", static_cast<long>(getpid()), terminal.utf8() ? 1 : 0);
        std::fflush(log);
        drawTestScreen();
        int count = 0;
        try {
            for (;;) {
                moveCursor(3, 10);
                Key k = terminal.readKey(screenModel());
                ++count;
                std::fprintf(log, "%d %d\n", k.code, k.extended ? 1 : 0);
                std::fflush(log);
                moveCursor(3, 8);
                writeText("Taste %d: %d %d   ", count, k.code, k.extended ? 1 : 0);
                if (!k.extended && k.code == 'q') break;
                if (!k.extended && k.code == 's') {
                    moveCursor(3, 9);
                    writeText("schlafe");
                    presentScreen();
                    terminal.sleepMs(5000);
                    moveCursor(3, 9);
                    writeText("wach   ");
                }
            }
        } catch (const QuitRequested&) {
            status = 128 + CursesBackend::quitSignal();
        }
        setBackend(nullptr);
        terminal.shutdown();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "probe: %s\n", e.what());
        status = 1;
    }
    std::fprintf(log, "exit %d\n", status);
    std::fclose(log);
    return status;
}
