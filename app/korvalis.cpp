// Korvalis on the real terminal.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "console/Console.h"
#include "flow/MainMenu.h"
#include "platform/CursesBackend.h"

namespace {

// One pause unit in milliseconds: KORVALIS_PAUSE_MS if it is a whole number
// from 0 to 1000, else 1.
int pauseUnitFromEnvironment() {
    const char* text = std::getenv("KORVALIS_PAUSE_MS");
    if (!text || !*text) return 1;
    long v = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return 1;
        v = v * 10 + (*c - '0');
        if (v > 1000) return 1;
    }
    return static_cast<int>(v);
}

}  // namespace

int main() {
    using namespace korvalis;
    // A save that meets the file size limit must fail with an error the game
    // reports, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    int status = 0;
    try {
        CursesBackend terminal;
        setBackend(&terminal);
        setPauseUnitMs(pauseUnitFromEnvironment());
        try {
            mainMenu();
        } catch (const QuitRequested&) {
            // Ctrl-C, SIGTERM or a hang-up: end as the shell expects.
            status = 128 + CursesBackend::quitSignal();
        } catch (...) {
            setBackend(nullptr);
            terminal.shutdown();  // give the terminal back before the message
            throw;
        }
        setBackend(nullptr);
        terminal.shutdown();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvalis: %s\n", e.what());
        status = 1;
    } catch (...) {
        std::fprintf(stderr, "korvalis: unbekannter Fehler\n");
        status = 1;
    }
    return status;
}
