// Writes the loader fuzzer's seeds: save pairs of real games at several
// stages, each as one file (file 1 followed by file 2), taken in the first
// orders menu a human gets.
//
//   korvalis_fuzz_seeds DIRECTORY
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "console/Console.h"
#include "flow/MainMenu.h"
#include "flow/Settings.h"
#include "platform/HeadlessBackend.h"
#include "state/GameState.h"
#include "state/Random.h"
#include "state/SaveGame.h"
#include "support/RecordGenerator.h"

using namespace korvalis;

namespace {

struct Stage {
    const char* name;
    int humans, computers, gameType, aggressiveness, simulateYears, attackLock, startResources;
    uint32_t seed;
};

// Keys that set the settings from item 1 on and start the game.
std::string settingsKeys(const Stage& s) {
    std::string k;
    k += "<Enter>" + std::to_string(s.humans) + "<Enter>";
    k += "<Down><Enter>" + std::to_string(s.computers) + "<Enter>";
    k += "<Down><Down><Enter>" + std::to_string(s.startResources) + "<Enter>";
    k += "<Down><Down><Enter>" + std::to_string(s.gameType) + "<Enter>";
    k += "<Down><Right><Enter>" + std::to_string(s.aggressiveness) + "<Enter>";
    k += "<Down><Enter>" + std::to_string(s.simulateYears) + "<Enter>";
    k += "<Down><Down><Enter>" + std::to_string(s.attackLock) + "<Enter>";
    k += "<Down><Enter>";
    return k;
}

// Plays the stage's game to the first human orders menu and returns the record there.
GameState play(World& w, const Stage& s) {
    w.game = GameState{};
    w.session = Session{};
    resetDefaults(w);
    w.game.frameStyle = FrameLines;
    seedRandom(w.random, s.seed);
    HeadlessBackend keys;
    setBackend(w, &keys);
    keys.addKeys(settingsKeys(s));
    for (int h = 0; h < s.humans; ++h) keys.addKeys("Spieler" + std::to_string(h) + "<Enter>Heim<Enter>");
    GameState captured{};
    bool quitting = false;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        if (keys.keysLeft() > 0) return;
        const std::string screen = screenAsUtf8(w);
        if (screen.find("Wirklich beenen?") != std::string::npos) {
            keys.addKeys("<Enter>");
        } else if (screen.find("Hat gewonnen!") != std::string::npos) {
            keys.addKeys("0<Enter>");
        } else if (!quitting && isHumanTurn(w.game) && screen.find("Hauptmenü") != std::string::npos) {
            captured = w.game;
            quitting = true;
            keys.addKeys("<Esc>");
        } else {
            keys.addKeys("<Enter>");
        }
    });
    newGameSettings(w);
    setBackend(w, nullptr);
    return captured;
}

bool writeSeed(const std::string& path, const GameState& g) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(blockB(g)), BlockBSize);
    out.write(reinterpret_cast<const char*>(blockA(g)), BlockASize);
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvalis_fuzz_seeds DIRECTORY\n");
        return 2;
    }
    const auto world = std::make_unique<World>();
    World& w = *world;
    Console console;
    w.console = &console;
    installGameHooks(w);
    setPauseUnitMs(w, 0);
    const Stage stages[] = {
        {"first-year", 1, 5, Normal, 10, 0, 2219, 500, 7},
        {"twenty-years-of-war", 1, 20, Alliances, 100, 20, 2200, 500, 4711},
        {"two-humans-rich", 2, 10, CpuVsHuman, 30, 5, 2203, 99999, 99},
        {"a-hundred", 1, 99, Alliances, 50, 3, 2200, 2000, 5},
    };
    int written = 0;
    for (const Stage& s : stages) {
        GameState g = play(w, s);
        GameState check{};
        if (!decodeRecord(blockB(g), BlockBSize, blockA(g), BlockASize, check)) {
            std::fprintf(stderr, "korvalis_fuzz_seeds: the game of stage %s does not load\n", s.name);
            return 1;
        }
        if (!writeSeed(std::string(argv[1]) + "/" + s.name, g)) return 1;
        ++written;
        // The same game as a mission would hold it.
        if (s.seed == 7) {
            g.gameType = Mission;
            g.missionNumber = 7;
            if (!writeSeed(std::string(argv[1]) + "/mission", g)) return 1;
            ++written;
        }
    }
    // Two saves the game never writes, which an earlier loader let through:
    // a resume state of "loaded" (it once kept the year from ending) and a
    // turn counter at the lowest value (the check after the turn refused it).
    {
        GameState g = play(w, stages[0]);
        g.resumeState = Loaded;
        if (!writeSeed(std::string(argv[1]) + "/resume-state-loaded", g)) return 1;
        g = play(w, stages[0]);
        g.attacksThisTurn = INT32_MIN;
        if (!writeSeed(std::string(argv[1]) + "/attack-counter-lowest", g)) return 1;
        written += 2;
    }
    // Records with every field somewhere in its range, far from any game
    // the stages play.
    const GameState base = play(w, stages[0]);
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        if (!writeSeed(std::string(argv[1]) + "/generated-" + std::to_string(seed), test::generateRecord(seed, base)))
            return 1;
        ++written;
    }
    std::printf("korvalis_fuzz_seeds: %d seeds\n", written);
    return 0;
}
