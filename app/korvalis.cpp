// Korvalis on the real terminal.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "console/Console.h"
#include "flow/MainMenu.h"
#include "platform/CursesBackend.h"
#include "platform/HeadlessBackend.h"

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

const char* const usageText =
    "Usage: korvalis [--record FILE]\n"
    "\n"
    "Starts Korvalis in this terminal (at least 80 x 25).\n"
    "\n"
    "  --record FILE  also write every key the game reads to FILE, in the\n"
    "                 notation of korvalis-headless, after a first line that\n"
    "                 names the seed; 'korvalis-headless --keys FILE' plays\n"
    "                 the same game again\n"
    "  --help         show this text\n";

// Passes everything to the terminal and writes each key read to the record,
// at once, so the record is whole however the game ends.
class RecordingBackend : public korvalis::Backend {
public:
    RecordingBackend(korvalis::Backend& inner, std::FILE* out) : inner_(inner), out_(out) {}
    void present(const korvalis::ScreenModel& model) override { inner_.present(model); }
    korvalis::Key readKey(const korvalis::ScreenModel& model) override {
        const korvalis::Key k = inner_.readKey(model);
        const std::string text = korvalis::keyScriptText(k);
        if (!text.empty()) {
            std::fputs(text.c_str(), out_);
            // A line per Enter keeps a long record readable; line ends are no keys.
            if (k.code == korvalis::KeyEnter && !k.extended) std::fputc('\n', out_);
            std::fflush(out_);
        }
        return k;
    }
    void sleepMs(int ms) override { inner_.sleepMs(ms); }
    void poll() override { inner_.poll(); }

private:
    korvalis::Backend& inner_;
    std::FILE* out_;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace korvalis;
    std::string recordFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usageText, stdout);
            return 0;
        }
        if (arg == "--record" && i + 1 < argc && argv[i + 1][0] != 0) {
            recordFile = argv[++i];
        } else if (arg.rfind("--record=", 0) == 0 && arg.size() > 9) {
            recordFile = arg.substr(9);
        } else {
            std::fprintf(stderr, "korvalis: unknown argument '%s'\nTry 'korvalis --help'.\n", arg.c_str());
            return 2;
        }
    }
    std::FILE* record = nullptr;
    if (!recordFile.empty()) {
        record = std::fopen(recordFile.c_str(), "w");
        if (!record) {
            std::fprintf(stderr, "korvalis: cannot write '%s': %s\n", recordFile.c_str(), std::strerror(errno));
            return 2;
        }
        // The game seeds itself from KORVALIS_SEED; the record names that seed.
        const std::string seed = std::to_string(startupSeed());
        setenv("KORVALIS_SEED", seed.c_str(), 1);
        std::fprintf(record, "%s%s\n", SeedLinePrefix, seed.c_str());
        std::fflush(record);
    }
    // A save that meets the file size limit must fail with an error the game
    // reports, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    int status = 0;
    try {
        CursesBackend terminal;
        RecordingBackend recorder(terminal, record);
        setBackend(record ? static_cast<Backend*>(&recorder) : &terminal);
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
    if (record) std::fclose(record);
    return status;
}
