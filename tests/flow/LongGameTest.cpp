// Whole games through the real settings screen with the computers playing for
// everybody: the same seed must give the same game, screen for screen. The
// keys are answered by what the screen shows, since nobody can know in
// advance how many notices the computers will announce.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "flow/Settings.h"
#include "state/GameState.h"
#include "support/Headless.h"

namespace korvalis {
namespace {

struct Settings {
    int humans, computers, gameType, aggressiveness, simulateYears, attackLock;
};

// Keys that enter the settings from item 1 and start the game.
std::string settingsKeys(const Settings& s) {
    std::string k;
    k += "<Enter>" + std::to_string(s.humans) + "<Enter>";                  // 1: humans
    k += "<Down><Enter>" + std::to_string(s.computers) + "<Enter>";         // 2: computers
    k += "<Down><Down><Down><Down><Enter>" + std::to_string(s.gameType) + "<Enter>";  // 6
    k += "<Down><Right><Enter>" + std::to_string(s.aggressiveness) + "<Enter>";       // 7
    k += "<Down><Enter>" + std::to_string(s.simulateYears) + "<Enter>";               // 8
    k += "<Down><Down><Enter>" + std::to_string(s.attackLock) + "<Enter>";            // 10
    k += "<Down><Enter>";                                                             // 11: start
    return k;
}

class LongGame : public test::HeadlessTest {
protected:
    std::vector<std::string> screens;

    // Plays a game with the given settings and seed until the humans take
    // over, then ends it. Every screen that waits for a key is recorded.
    std::vector<std::string> play(const Settings& s, uint32_t seed) {
        game = GameState{};
        session = Session{};
        resetDefaults();
        game.frameStyle = FrameLines;
        seedRandom(seed);
        clearScreen();
        HeadlessBackend backend;
        setBackend(&backend);
        std::vector<std::string> seen;
        backend.addKeys(settingsKeys(s));
        for (int h = 0; h < s.humans; ++h) backend.addKeys("Spieler" + std::to_string(h) + "<Enter>Heim<Enter>");
        bool quitting = false;
        backend.onKeyAwaited([&](const ScreenModel&, std::size_t) {
            const std::string screen = screenAsUtf8();
            seen.push_back(screen);
            if (backend.keysLeft() > 0) return;
            if (screen.find("Wirklich beenen?") != std::string::npos) {
                backend.addKeys("<Enter>");  // "Ja"
            } else if (screen.find("Hat gewonnen!") != std::string::npos) {
                backend.addKeys("0<Enter>");  // keep the alliance: the game ends
            } else if (isHumanTurn() && screen.find("Hauptmenü") != std::string::npos && !quitting) {
                quitting = true;
                backend.addKeys("<Esc>");
            } else {
                backend.addKeys("<Enter>");
            }
        });
        newGameSettings();
        setBackend(&keys);
        return seen;
    }
    static int count(const std::vector<std::string>& screens, const std::string& text) {
        int n = 0;
        for (const auto& s : screens)
            if (s.find(text) != std::string::npos) ++n;
        return n;
    }
};

TEST_F(LongGame, TwentySimulatedYearsAreTheSameGameForTheSameSeed) {
    const Settings s{1, 5, Normal, 10, 20, 2219};
    const auto first = play(s, 777);
    const GameState firstRecord = game;
    const auto second = play(s, 777);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "screen " << i;
    EXPECT_EQ(std::memcmp(&firstRecord, &game, sizeof game), 0) << "the records differ";
    EXPECT_GE(firstRecord.year, 2220) << "the humans took over in the year after the simulation";
    (void)play(s, 778);
    EXPECT_NE(std::memcmp(&firstRecord, &game, sizeof game), 0) << "another seed, another game";
}

}  // namespace
}  // namespace korvalis
