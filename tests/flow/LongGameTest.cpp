// Whole games through the real settings screen with the computers playing for
// everybody: the same seed must give the same game, screen for screen. The
// keys are answered by what the screen shows, since nobody can know in
// advance how many notices the computers will announce.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "flow/MainMenu.h"
#include "flow/Settings.h"
#include "state/GameState.h"
#include "support/Headless.h"

namespace korvalis {
namespace {

struct Settings {
    int humans, computers, gameType, aggressiveness, simulateYears, attackLock;
    int difficulty = 5, startResources = 500;
};

// Keys that enter the settings from item 1 and start the game.
std::string settingsKeys(const Settings& s) {
    std::string k;
    k += "<Enter>" + std::to_string(s.humans) + "<Enter>";                       // 1: humans
    k += "<Down><Enter>" + std::to_string(s.computers) + "<Enter>";              // 2: computers
    k += "<Down><Enter>" + std::to_string(s.difficulty) + "<Enter>";             // 3: difficulty
    k += "<Down><Enter>" + std::to_string(s.startResources) + "<Enter>";         // 4: resources
    k += "<Down><Down><Enter>" + std::to_string(s.gameType) + "<Enter>";         // 6
    k += "<Down><Right><Enter>" + std::to_string(s.aggressiveness) + "<Enter>";  // 7
    k += "<Down><Enter>" + std::to_string(s.simulateYears) + "<Enter>";          // 8
    k += "<Down><Down><Enter>" + std::to_string(s.attackLock) + "<Enter>";       // 10
    k += "<Down><Enter>";                                                        // 11: start
    return k;
}

class LongGame : public test::HeadlessTest {
protected:
    std::vector<std::string> screens;

    // Plays a game with the given settings and seed until the humans take
    // over, then ends it. Every screen that waits for a key is recorded.
    std::vector<std::string> play(World& w, const Settings& s, uint32_t seed) {
        w.game = GameState{};
        w.session = Session{};
        resetDefaults(w);
        w.game.frameStyle = FrameLines;
        seedRandom(w.random, seed);
        installGameHooks(w);
        clearScreen(w);
        HeadlessBackend backend;
        setBackend(w, &backend);
        std::vector<std::string> seen;
        backend.addKeys(settingsKeys(s));
        for (int h = 0; h < s.humans; ++h) backend.addKeys("Spieler" + std::to_string(h) + "<Enter>Heim<Enter>");
        bool quitting = false;
        backend.onKeyAwaited([&](const ScreenModel&, std::size_t) {
            const std::string screen = screenAsUtf8(w);
            seen.push_back(screen);
            if (backend.keysLeft() > 0) return;
            if (screen.find("Wirklich beenen?") != std::string::npos) {
                backend.addKeys("<Enter>");  // "Ja"
            } else if (screen.find("Hat gewonnen!") != std::string::npos) {
                backend.addKeys("0<Enter>");  // keep the alliance: the game ends
            } else if (isHumanTurn(w.game) && screen.find("Hauptmenü") != std::string::npos && !quitting) {
                quitting = true;
                backend.addKeys("<Esc>");
            } else {
                backend.addKeys("<Enter>");
            }
        });
        newGameSettings(w);
        setBackend(w, &keys);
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
    const auto first = play(w, s, 777);
    const GameState firstRecord = w.game;
    const auto second = play(w, s, 777);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "screen " << i;
    EXPECT_EQ(std::memcmp(&firstRecord, &w.game, sizeof w.game), 0) << "the records differ";
    EXPECT_GE(firstRecord.year, 2220) << "the humans took over in the year after the simulation";
    (void)play(w, s, 778);
    EXPECT_NE(std::memcmp(&firstRecord, &w.game, sizeof w.game), 0) << "another seed, another game";
}

TEST_F(LongGame, ThirtyYearsOfWarAndAlliancesReplayExactly) {
    // Attacks from 2201, every computer eager to fight, alliances allowed.
    const Settings s{1, 20, Alliances, 100, 30, 2200};
    const auto first = play(w, s, 4711);
    const GameState firstRecord = w.game;
    const auto second = play(w, s, 4711);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "screen " << i;
    EXPECT_EQ(std::memcmp(&firstRecord, &w.game, sizeof w.game), 0) << "the records differ";
    EXPECT_GE(firstRecord.year, 2230);

    // The stretch really had wars and alliances in it: every combat makes one
    // victory and one defeat.
    int victories = 0, defeats = 0;
    for (int p = 0; p < 21; ++p) {
        victories += firstRecord.victories[p];
        defeats += firstRecord.defeats[p];
    }
    EXPECT_GT(victories, 20);
    EXPECT_GT(defeats, 20);
    EXPECT_GT(count(first, "Neue Allianz: "), 0);
    EXPECT_GT(count(first, "tritt in die Allianz"), 0);
    EXPECT_GT(firstRecord.allianceCount, 0);
}

TEST_F(LongGame, ComputersInOneAllianceWinTogether) {
    // Five computers and nobody else: the game runs until a victory, and the
    // only answer the players give is 0, "keep the alliance".
    const Settings s{0, 5, Alliances, 10, 0, 2219};
    const auto seen = play(w, s, 99);
    int won = -1;
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (seen[i].find("Hat gewonnen!") != std::string::npos) won = static_cast<int>(i);
    ASSERT_GE(won, 0) << "no victory";
    const std::string& last = seen[won];
    EXPECT_NE(last.find("Soll die Alli aufgelöst werden(0=nein,1=ja): "), std::string::npos) << last;
    const int a = w.game.alliance[0];
    ASSERT_GE(a, 0);
    for (int p = 1; p < 5; ++p) EXPECT_EQ(w.game.alliance[p], a);
    EXPECT_NE(last.find("Alli " + toUtf8(w.game.allianceName[a]) + " Hat gewonnen!"), std::string::npos) << last;
    EXPECT_EQ(w.game.currentPlayer, GameOverPlayer + 1) << "the game ended: nobody after the winner played";
}

}  // namespace
}  // namespace korvalis
