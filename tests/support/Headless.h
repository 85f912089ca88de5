// The headless fixture: a fresh record, a seeded generator, a key script and
// the screen read back by position.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/Console.h"
#include "flow/MainMenu.h"
#include "platform/HeadlessBackend.h"
#include "state/Cp850.h"
#include "state/GameState.h"
#include "state/Random.h"

namespace korvalis::test {

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        game = GameState{};
        session = Session{};
        resetDefaults();
        game.frameStyle = FrameLines;
        seedRandom(1);
        // The menu keys and the computers' alliance names as the game has them.
        installGameHooks();
        setPauseUnitMs(0);
        setBackend(&keys);
        setTextColour(7);
        setBackground(0);
        clearScreen();
    }
    void TearDown() override { setBackend(nullptr); }

    // A game in progress: `humans` human participants, then `computers`
    // computer participants, with `current` to move.
    static void seatParticipants(int humans, int computers, int current) {
        game.humanCount = humans;
        game.cpuCount = computers;
        for (int p = 0; p < humans + computers; ++p) game.control[p] = p < humans ? Human : Computer;
        game.currentPlayer = current;
    }

    // The same, with everyone on MainHouse 1 and named "Spieler <index>".
    static void seatNamedParticipants(int humans, int computers, int current) {
        seatParticipants(humans, computers, current);
        for (int p = 0; p < humans + computers; ++p) {
            game.buildingLevel[p][MainHouse] = 1;
            copyText(game.playerName[p], ("Spieler " + std::to_string(p)).c_str());
        }
    }

    // Queues keys in the plain notation ("abc<Enter><Down>").
    void type(const std::string& script) { keys.addKeys(script); }

    // Text on screen, converted to UTF-8 so tests can be written naturally.
    static std::string at(int x, int y, int length) { return toUtf8(textAt(x, y, length)); }
    static std::string row(int y) {
        std::string r = toUtf8(rowText(y));
        while (!r.empty() && r.back() == ' ') r.pop_back();
        return r;
    }
    // The text at (x, y) as long as `expected` is, for EXPECT_EQ(shown(x, y, "…"), "…").
    static std::string shown(int x, int y, const std::string& expected) {
        int chars = 0;
        for (unsigned char c : expected)
            if ((c & 0xC0) != 0x80) ++chars;
        return at(x, y, chars);
    }
    // Shows the whole screen when a check fails.
    static std::string screen() { return "\n" + screenAsUtf8(); }

    HeadlessBackend keys;
};

}  // namespace korvalis::test
