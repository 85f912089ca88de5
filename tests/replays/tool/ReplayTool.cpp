// Makes and freezes the recorded games of tests/replays.
//
//   korvalis_replay record --seed N --keys START --then END [--dissolve K]
//       Plays the keys of START; whenever the game then waits for a key it
//       answers by what the screen shows: a page announced during the
//       computers' turns gets Enter, the question whether a winning alliance
//       is dissolved gets 1 the first K times (the game goes on; K is 1 when
//       not given) and 0 after that (the game ends). At the first orders menu
//       of a human, or at the main menu once a game has been played, the keys
//       of END are played, and the program must end with them. Writes every
//       key read as a key script (with its seed line) to standard output.
//   korvalis_replay freeze --keys FILE
//       Plays the recorded game FILE and writes its trace to standard output;
//       the record's checksum and the counts go to standard error.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "console/Console.h"
#include "flow/GameCycle.h"
#include "flow/MainMenu.h"
#include "platform/HeadlessBackend.h"
#include "replays/Replay.h"
#include "state/GameState.h"
#include "state/Random.h"

namespace {

using namespace korvalis;

int usage() {
    std::fputs(
        "usage: korvalis_replay record --seed N --keys START --then END [--dissolve K]\n"
        "       korvalis_replay freeze --keys FILE\n",
        stderr);
    return 2;
}

// Hands keys through and writes each one down, a line per Enter.
class Recorder : public Backend {
public:
    explicit Recorder(HeadlessBackend& inner) : inner_(inner) {}
    void present(const ScreenModel& m) override { inner_.present(m); }
    Key readKey(const ScreenModel& m) override {
        const Key k = inner_.readKey(m);
        keys += keyScriptText(k);
        if (k.code == KeyEnter && !k.extended) keys += '\n';
        return k;
    }
    void sleepMs(int ms) override { inner_.sleepMs(ms); }
    std::string keys;

private:
    HeadlessBackend& inner_;
};

bool played = false;
void turnPlayed(World&) { played = true; }

int record(uint32_t seed, const std::string& start, const std::string& end, int dissolve) {
    const auto world = std::make_unique<World>();
    World& w = *world;
    Console console;
    w.console = &console;
    HeadlessBackend keys(start);
    Recorder recorder(keys);
    bool ending = false;
    std::size_t pages = 0;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        if (keys.keysLeft() > 0 || ending) return;
        const std::string screen = screenAsUtf8(w);
        const bool ordersMenu = isHumanTurn(w.game) && screen.find("Hauptmenü") != std::string::npos;
        const bool mainMenu = played && screen.find("- Korvalis 4 - Menü") != std::string::npos;
        if (ordersMenu || mainMenu) {
            ending = true;
            keys.addKeys(end);
        } else if (screen.find("Soll die Alli aufgelöst werden") != std::string::npos) {
            keys.addKeys(dissolve-- > 0 ? "1<Enter>" : "0<Enter>");
        } else {
            ++pages;
            keys.addKeys("<Enter>");
        }
    });
    w.game = GameState{};
    w.session = Session{};
    setenv("KORVALIS_SEED", std::to_string(seed).c_str(), 1);
    CycleObserver observer;
    observer.afterTurn = &turnPlayed;
    setCycleObserver(w, observer);
    setBackend(w, &recorder);
    setPauseUnitMs(w, 0);
    int status = 0;
    try {
        mainMenu(w);
        if (!ending) {
            std::fputs("korvalis_replay: the program ended before END was played\n", stderr);
            status = 1;
        }
    } catch (const ScriptExhausted&) {
        std::fprintf(stderr, "korvalis_replay: the keys ran out on this screen:\n%s\n", screenAsUtf8(w).c_str());
        status = 1;
    }
    setBackend(w, nullptr);
    std::printf("%s%u\n%s", SeedLinePrefix, seed, recorder.keys.c_str());
    if (!recorder.keys.empty() && recorder.keys.back() != '\n') std::printf("\n");
    std::fprintf(stderr, "korvalis_replay: %zu keys, %zu of them answered pages\n", keys.keysRead(), pages);
    return status;
}

int freeze(const std::string& file) {
    const std::string script = replay::readFile(file);
    uint32_t seed = 0;
    if (!scriptSeed(script, seed)) {
        std::fprintf(stderr, "korvalis_replay: %s has no seed line\n", file.c_str());
        return 2;
    }
    const replay::Result r = replay::play(script, seed);
    std::printf(
        "# The frozen trace of %s: 's' a screen that waited for a key (a hash of its\n"
        "# characters, one of its colours and cursor), 'y' the record's checksum\n"
        "# when the year named is over. Made by korvalis_replay freeze.\n",
        file.substr(file.find_last_of('/') + 1).c_str());
    for (const std::string& line : r.trace) std::printf("%s\n", line.c_str());
    std::fprintf(stderr, "record %s\nscreens %zu\nkeys read %zu, left %zu\n", replay::hex64(r.record).c_str(),
                 r.screens, r.keysRead, r.keysLeft);
    if (r.ending != replay::Ending::Finished || r.keysLeft > 0) {
        std::fprintf(stderr, "korvalis_replay: the game did not end with the last key (%s)\n", r.error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string mode = argv[1];
    std::string seed, keys, then, dissolve = "1";
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--seed")
            seed = argv[i + 1];
        else if (option == "--keys")
            keys = argv[i + 1];
        else if (option == "--then")
            then = argv[i + 1];
        else if (option == "--dissolve")
            dissolve = argv[i + 1];
        else
            return usage();
    }
    if (argc % 2 != 0) return usage();
    try {
        if (mode == "record") {
            uint32_t s = 0;
            if (keys.empty() || then.empty() || !parseSeed(seed.c_str(), s)) return usage();
            return record(s, replay::readFile(keys), replay::readFile(then), std::atoi(dissolve.c_str()));
        }
        if (mode == "freeze" && !keys.empty()) return freeze(keys);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvalis_replay: %s\n", e.what());
        return 1;
    }
    return usage();
}
