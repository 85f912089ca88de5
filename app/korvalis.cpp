// Korvalis on the real terminal.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "console/Console.h"
#include "flow/MainMenu.h"
#include "platform/CursesBackend.h"
#include "platform/HeadlessBackend.h"
#include "state/Random.h"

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

#ifndef KORVALIS_VERSION
#define KORVALIS_VERSION "unknown"
#endif

const char* const usageText =
    "Usage: korvalis [--seed N] [--record FILE]\n"
    "       korvalis --help | --version\n"
    "\n"
    "Starts Korvalis, a turn-based space strategy game, in this terminal\n"
    "(at least 80 x 25 characters).\n"
    "\n"
    "  --seed N       seed the random generator with N (0..4294967295) instead\n"
    "                 of the clock, as KORVALIS_SEED does; --seed wins over it\n"
    "  --record FILE  also write every key the game reads to FILE, in the\n"
    "                 notation of korvalis-headless, after a first line that\n"
    "                 names the seed; 'korvalis-headless --keys FILE' plays\n"
    "                 the same game again\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "Environment: KORVALIS_SEED (seed, 0..4294967295), KORVALIS_PAUSE_MS (one\n"
    "pause unit in ms, 0..1000, default 1), ESCDELAY (ms to wait after Esc,\n"
    "default 25).\n"
    "Saved games: KV1.dat and KV2.dat (free game), KV1m.dat and KV2m.dat\n"
    "(missions) in the working directory; \"Speichern / Laden\" in the main\n"
    "menu puts them elsewhere. See korvalis(6).\n";

constexpr int ExitUsage = 2;

// An argument as an error message may quote it: control characters (a line
// end among them) become '?', so the message stays one line.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    return out + "'";
}

// Bad usage: one line on standard error, before the terminal is touched.
int usageError(const std::string& message) {
    std::fprintf(stderr, "korvalis: %s (see 'korvalis --help')\n", message.c_str());
    return ExitUsage;
}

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
    std::string seedText;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // "--name VALUE" or "--name=VALUE"; false when the value is missing.
        auto value = [&](const std::string& name, std::string& out) {
            if (arg == name) {
                if (i + 1 >= argc) return false;
                out = argv[++i];
            } else {
                out = arg.substr(name.size() + 1);
            }
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(usageText, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::fputs("korvalis " KORVALIS_VERSION "\n", stdout);
            return 0;
        }
        if (arg == "--seed" || arg.rfind("--seed=", 0) == 0) {
            uint32_t parsed = 0;
            if (!value("--seed", seedText)) return usageError("--seed needs a number");
            if (!parseSeed(seedText.c_str(), parsed))
                return usageError("--seed takes a whole number from 0 to 4294967295, not " + quoted(seedText));
        } else if (arg == "--record" || arg.rfind("--record=", 0) == 0) {
            if (!value("--record", recordFile) || recordFile.empty()) return usageError("--record needs a file name");
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError("unknown option " + quoted(arg));
        } else {
            return usageError("unexpected argument " + quoted(arg));
        }
    }
    // The game seeds itself at start-up from KORVALIS_SEED, or the clock.
    if (!seedText.empty()) setenv("KORVALIS_SEED", seedText.c_str(), 1);
    std::FILE* record = nullptr;
    if (!recordFile.empty()) {
        record = std::fopen(recordFile.c_str(), "w");
        if (!record) {
            std::fprintf(stderr, "korvalis: cannot write %s: %s\n", quoted(recordFile).c_str(), std::strerror(errno));
            return ExitUsage;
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
