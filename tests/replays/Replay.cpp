/*
 * Replays a key script through the main menu in a world of its own and turns the run into a trace:
 * an "s" line for each screen that waits for a key and a "y" line each time the year hook fires.
 * play installs plain-function hooks (beforeYear, afterTurn, keyAwaited) that reach the run
 * through the file-level `running`, so only one run can be in progress at a time. note compares
 * each line with the expected trace as it is appended, and keyAwaited keeps screen text for
 * requested screens and for the first differing one. Restore resets the seed variable and
 * `running` however play ends, and describeDifference turns a Result into a report.
 */
#include "replays/Replay.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "console/Console.h"
#include "flow/GameCycle.h"
#include "flow/MainMenu.h"
#include "platform/HeadlessBackend.h"

namespace korvalis::replay {

// Each byte is xored in before the multiply; passing an earlier result as `hash` continues one
// hash over several buffers, as screenLine does cell by cell.
uint64_t fnv1a64(const void* data, std::size_t size, uint64_t hash) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= FnvPrime;
    }
    return hash;
}

uint64_t recordChecksum(const GameState& g) { return fnv1a64(&g, sizeof g); }

std::string hex64(uint64_t v) {
    char text[17];
    // 16 hex digits plus the terminator; zero padding turns 255 into "00000000000000ff".
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

namespace {

// The high half is xored onto the low: 0x0000000100000002 gives "00000003".
std::string hex32(uint64_t v) {
    char text[9];
    // Both halves folded in: a 32-bit name for a screen is plenty to tell
    // two screens apart, and keeps a long game's trace small.
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>((v ^ (v >> 32)) & 0xffffffffu));
    return text;
}

// Two separate hashes let a reader tell a change of characters from one of colours or cursor
// alone. The result is always 19 characters, and its first 10 are "s " plus the character hash,
// which keyAwaited's 10-character compare relies on.
std::string screenLine(const ScreenModel& m) {
    uint64_t chars = FnvOffset;
    uint64_t looks = FnvOffset;
    for (const auto& row : m.cells)
        for (const Cell& c : row) {
            chars = fnv1a64(&c.ch, 1, chars);
            const unsigned char colours[2] = {c.fg, c.bg};
            looks = fnv1a64(colours, 2, looks);
        }
    const int cursor[2] = {m.cursorX, m.cursorY};
    looks = fnv1a64(cursor, sizeof cursor, looks);
    return "s " + hex32(chars) + " " + hex32(looks);
}

// The cycle observer takes plain functions; the run in progress lives here.
struct Running {
    World* world = nullptr;
    Result* result = nullptr;
    const Options* options = nullptr;
    std::vector<std::string> expectedScreens;
    std::string previousScreen;
};
// The hooks dereference `result` and `options` without checks, so they may only fire while play
// has this filled in.
Running running;

void note(const std::string& line) {
    Result& r = *running.result;
    const auto* expected = running.options->expected;
    if (expected && r.firstDifference == None) {
        // `i` is the index this line is about to take; a run longer than the expected trace
        // differs at its first extra line.
        const std::size_t i = r.trace.size();
        if (i >= expected->size() || (*expected)[i] != line) r.firstDifference = i;
    }
    r.trace.push_back(line);
}

bool beforeYear(World& w) {
    note("y " + std::to_string(w.game.year) + " " + hex64(recordChecksum(w.game)));
    return false;
}

void afterTurn(World& w) {
    Result& r = *running.result;
    // Allocated at the first turn only, so lastRecord stays null when no turn is played, and play
    // then leaves `record` at 0.
    if (!r.lastRecord) r.lastRecord = std::make_unique<GameState>();
    *r.lastRecord = w.game;
}

void keyAwaited(const ScreenModel& model, std::size_t read) {
    World& w = *running.world;
    Result& r = *running.result;
    // `read` counts from 0, while screens are numbered from 1, as Options::keep expects.
    const std::size_t number = read + 1;
    r.screens = number;
    const std::string line = screenLine(model);
    note(line);
    const auto& keep = running.options->keep;
    const bool kept = std::find(keep.begin(), keep.end(), number) != keep.end();
    const bool comparing = running.options->expected && r.differingScreen == None;
    // The text is made only where it may be needed: a long game waits for
    // thousands of keys.
    if (!kept && !comparing) return;
    std::string text = screenAsUtf8(w);
    if (kept) r.kept[number] = text;
    if (!comparing) return;
    const auto& expected = running.expectedScreens;
    // expectedScreens holds only the "s" lines, so index number - 1 is the frozen screen with the
    // same number; number > size means the run shows more screens than were frozen.
    if (number > expected.size() || expected[number - 1] != line) {
        r.differingScreen = number;
        // Equal first 10 characters mean the character hash matches and only the looks hash
        // differs.
        r.onlyLooksDiffer = number <= expected.size() && expected[number - 1].compare(0, 10, line, 0, 10) == 0;
        r.differingScreenText = text;
        r.screenBeforeText = running.previousScreen;
    }
    // Once a difference is stored, `comparing` stays false, so later screens return early and
    // previousScreen keeps the screen that first differed.
    running.previousScreen = std::move(text);
}

// Restores what a run changes outside the record, however the run ends.
struct Restore {
    std::string seed;
    bool hadSeed = false;
    Restore() {
        if (const char* s = std::getenv("KORVALIS_SEED")) {
            seed = s;
            hadSeed = true;
        }
    }
    ~Restore() {
        running = {};
        if (hadSeed)
            setenv("KORVALIS_SEED", seed.c_str(), 1);
        else
            unsetenv("KORVALIS_SEED");
    }
};

}  // namespace

Result play(const std::string& script, uint32_t seed, const Options& options) {
    Result r;
    // A world of the run's own, as the program has one.
    const auto world = std::make_unique<World>();
    World& w = *world;
    Console console;
    w.console = &console;
    HeadlessBackend keys(script);
    Restore restore;  // before the keys go
    // Set after Restore exists, so its destructor clears `running` even when something below
    // throws.
    running = {&w, &r, &options, {}, {}};
    if (options.expected)
        for (const std::string& line : *options.expected)
            if (line.rfind("s ", 0) == 0) running.expectedScreens.push_back(line);

    // The program as it starts: an empty record, default colours, a blank
    // screen, pauses that take no time.
    w.game = GameState{};
    w.session = Session{};
    setenv("KORVALIS_SEED", std::to_string(seed).c_str(), 1);
    setBackend(w, &keys);
    setPauseUnitMs(w, 0);
    setTextColour(w, 7);
    setBackground(w, 0);
    clearScreen(w);
    CycleObserver observer;
    observer.beforeYear = &beforeYear;
    observer.afterTurn = &afterTurn;
    setCycleObserver(w, observer);
    keys.onKeyAwaited(&keyAwaited);

    try {
        mainMenu(w);
        r.ending = Ending::Finished;
    } catch (const ScriptExhausted&) {
        r.ending = Ending::KeysRanOut;
    } catch (const std::exception& e) {
        r.ending = Ending::Error;
        r.error = e.what();
    }
    r.keysRead = keys.keysRead();
    r.keysLeft = keys.keysLeft();
    if (r.lastRecord) r.record = recordChecksum(*r.lastRecord);
    if (options.expected) {
        const std::size_t expectedLines = options.expected->size();
        // A trace of 5 lines that matches all 5 of 7 expected lines gets firstDifference 5, the
        // first missing line.
        if (r.firstDifference == None && r.trace.size() != expectedLines)
            r.firstDifference = std::min(r.trace.size(), expectedLines);
        // Fewer screens than frozen: the first missing one differs.
        if (r.differingScreen == None && r.screens < running.expectedScreens.size()) {
            // With 3 screens shown and 4 frozen, screen 4 is the one reported.
            r.differingScreen = r.screens + 1;
            r.differingScreenText = "(none: the run ended before it)";
            r.screenBeforeText = running.previousScreen;
        }
    }
    return r;
}

std::string describeDifference(const Result& r, const std::vector<std::string>& expected) {
    if (r.firstDifference == None && r.differingScreen == None) return "the run is as frozen\n";
    std::ostringstream out;
    if (r.firstDifference != None) {
        const std::size_t i = r.firstDifference;
        // Printed from 1; a side that has already ended shows "(end of the trace)".
        out << "trace entry " << i + 1 << " (comment lines not counted) differs: frozen '"
            << (i < expected.size() ? expected[i] : "(end of the trace)") << "', now '"
            << (i < r.trace.size() ? r.trace[i] : "(end of the trace)") << "'\n";
        // note only receives "s " and "y " lines, so index 0 exists.
        if (i < r.trace.size() && r.trace[i][0] == 'y')
            out << "(a 'y' line is the record when the year it names is over)\n";
    }
    if (r.differingScreen != None) {
        out << "screen " << r.differingScreen << " is the first screen that differs"
            << (r.onlyLooksDiffer ? " (in its colours or cursor only)" : "") << "; it now shows:\n"
            << r.differingScreenText << "\nscreen " << r.differingScreen - 1 << " before it, still as frozen:\n"
            << r.screenBeforeText;
    } else {
        out << "every screen is as frozen; only the record differs\n";
    }
    return out.str();
}

std::string readFile(const std::string& path) {
    // Binary mode keeps every byte, including any '\r', which traceLines strips.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> traceLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Strips the '\r' of a CRLF file so that its lines compare equal to those the run makes.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        lines.push_back(line);
    }
    return lines;
}

}  // namespace korvalis::replay
