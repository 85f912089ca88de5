// The headless fixture: a fresh record, a seeded generator, a key script and
// the screen read back by position.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/Console.h"
#include "flow/MainMenu.h"
#include "platform/HeadlessBackend.h"
#include "state/Cp850.h"
#include "state/GameState.h"
#include "state/Random.h"

namespace korvalis::test {

// A world as the program has it before its main menu: an empty record with
// the defaults, line frames, the generator seeded, and the menu keys and the
// computers' alliance names as the game has them.
inline void newProgramState(World& w, uint32_t seed) {
    w.game = GameState{};
    w.session = Session{};
    resetDefaults(w);
    w.game.frameStyle = FrameLines;
    seedRandom(w.random, seed);
    installGameHooks(w);
}

class HeadlessTest : public ::testing::Test {
protected:
    // The test's own world, played on the headless console below.
    std::unique_ptr<World> world_ = std::make_unique<World>();
    World& w = *world_;
    Console console_;

    void SetUp() override {
        w.console = &console_;
        newProgramState(w, 1);
        setPauseUnitMs(w, 0);
        setBackend(w, &keys);
        setTextColour(w, 7);
        setBackground(w, 0);
        clearScreen(w);
    }
    void TearDown() override { setBackend(w, nullptr); }

    // A game in progress: `humans` human participants, then `computers`
    // computer participants, with `current` to move.
    void seatParticipants(int humans, int computers, int current) {
        w.game.humanCount = humans;
        w.game.cpuCount = computers;
        for (int p = 0; p < humans + computers; ++p) w.game.control[p] = p < humans ? Human : Computer;
        w.game.currentPlayer = current;
    }

    // The same, with everyone on MainHouse 1 and named "Spieler <index>".
    void seatNamedParticipants(int humans, int computers, int current) {
        seatParticipants(humans, computers, current);
        for (int p = 0; p < humans + computers; ++p) {
            w.game.buildingLevel[p][MainHouse] = 1;
            copyText(w.game.playerName[p], ("Spieler " + std::to_string(p)).c_str());
        }
    }

    // Queues keys in the plain notation ("abc<Enter><Down>").
    void type(const std::string& script) { keys.addKeys(script); }

    // Text on screen, converted to UTF-8 so tests can be written naturally.
    std::string at(int x, int y, int length) { return toUtf8(textAt(w, x, y, length)); }
    std::string row(int y) {
        std::string r = toUtf8(rowText(w, y));
        while (!r.empty() && r.back() == ' ') r.pop_back();
        return r;
    }
    // The text at (x, y) as long as `expected` is, for EXPECT_EQ(shown(x, y, "…"), "…").
    std::string shown(int x, int y, const std::string& expected) {
        int chars = 0;
        for (unsigned char c : expected)
            if ((c & 0xC0) != 0x80) ++chars;
        return at(x, y, chars);
    }
    // Shows the whole screen when a check fails.
    std::string screen() { return "\n" + screenAsUtf8(w); }

    HeadlessBackend keys;
};

}  // namespace korvalis::test
