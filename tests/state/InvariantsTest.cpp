/*
 * Checks firstViolation, which returns "" when a record keeps every rule and otherwise a text
 * naming the first field out of its range. Each BrokenField entry breaks one field of a started
 * game and gives the exact text expected. The parameterized suite runs every entry as a test of
 * its own, named after the entry. The plain tests show states that must pass: a fresh start,
 * counters an event may drive below zero, and a game ended through GameOverPlayer.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "flow/Settings.h"
#include "state/CostTable.h"
#include "state/GameState.h"
#include "state/Invariants.h"
#include "support/Records.h"

namespace korvalis {
namespace {

using test::startedGame;

TEST(Invariants, AStartedGameHoldsThemAll) {
    const GameState g = startedGame();
    EXPECT_EQ(firstViolation(g), "");
}

TEST(Invariants, CountersTheRulesLetGoBelowZeroPass) {
    GameState g = startedGame();
    g.attacksThisTurn = -1000;  // an event's "as often as you like"
    g.spiesThisTurn = -998;
    g.planetCount[2] = -1;  // a planet colonized twice
    EXPECT_EQ(firstViolation(g), "");
}

TEST(Invariants, AGameEndedByEndeHoldsThem) {
    GameState g = startedGame();
    // The end marker passes, while other currentPlayer values outside 0..5 fail below.
    g.currentPlayer = GameOverPlayer;
    EXPECT_EQ(firstViolation(g), "");
}

// One way to break a started game: the name becomes the test name, breakIt changes a single field,
// and expected is the text firstViolation must return.
struct BrokenField {
    const char* name;
    std::function<void(GameState&)> breakIt;
    const char* expected;  // the violation's text
};

// The ranges follow the started game, which has six participants (humanCount 1 plus cpuCount 5, as
// the 101 sum shows). Participant rows take rulers and places in 0..5 and 1..6, and control 0..1.
// Rows 6..99 are absent rows: their ruler may be any row in 0..99 and their control -1..1. In a
// free game the only allowed alliance is -1.
const BrokenField brokenFields[] = {
    {"too many humans", [](GameState& g) { g.humanCount = 101; }, "humanCount = 101, not within 0..100"},
    {"negative computers", [](GameState& g) { g.cpuCount = -1; }, "cpuCount = -1, not within 0..100"},
    {"counts over the table", [](GameState& g) { g.cpuCount = 100; },
     "humanCount + cpuCount = 101, not within 0..100"},
    {"current player past the game", [](GameState& g) { g.currentPlayer = 6; },
     "currentPlayer = 6, not within 0..5"},
    {"negative current player", [](GameState& g) { g.currentPlayer = -1; }, "currentPlayer = -1, not within 0..5"},
    {"ruler outside the game", [](GameState& g) { g.ruler[3] = 6; }, "ruler[3] = 6, not within 0..5"},
    {"ruler of an absent row", [](GameState& g) { g.ruler[50] = 100; }, "ruler[50] = 100, not within 0..99"},
    {"participant absent", [](GameState& g) { g.control[2] = Absent; }, "control[2] = -1, not within 0..1"},
    {"unknown control", [](GameState& g) { g.control[70] = 2; }, "control[70] = 2, not within -1..1"},
    {"alliance never founded", [](GameState& g) { g.alliance[1] = 0; }, "alliance[1] = 0, not within -1..-1"},
    {"alliance past the table in a mission",
     [](GameState& g) {
         // A mission needs a mission number, since a free game allows only 0 there. A mission
         // widens the alliance range to -1..9, so 10 is the first value refused.
         g.gameType = Mission;
         g.missionNumber = 1;
         g.alliance[1] = 10;
     },
     "alliance[1] = 10, not within -1..9"},
    {"too many alliances", [](GameState& g) { g.allianceCount = 11; }, "allianceCount = 11, not within 0..10"},
    {"last attacker past the table", [](GameState& g) { g.lastAttacker[4] = 100; },
     "lastAttacker[4] = 100, not within 0..99"},
    {"unknown attack outcome", [](GameState& g) { g.attackOutcome[0] = 3; }, "attackOutcome[0] = 3, not within 0..2"},
    {"attacked twice", [](GameState& g) { g.attackedThisTurn[5] = 2; }, "attackedThisTurn[5] = 2, not within 0..1"},
    {"negative stone", [](GameState& g) { g.resources[2][Stone] = -5; }, "resources[2][1] = -5, not within 0..2147483647"},
    {"negative building level", [](GameState& g) { g.buildingLevel[1][Spaceport] = -1; },
     "buildingLevel[1][5] = -1, not within 0..2147483647"},
    {"negative research level", [](GameState& g) { g.researchLevel[0][Espionage] = -2; },
     "researchLevel[0][3] = -2, not within 0..2147483647"},
    {"negative unit count", [](GameState& g) { g.unitCount[5][DeathStar] = -1; },
     "unitCount[5][9] = -1, not within 0..2147483647"},
    {"negative development", [](GameState& g) { g.unitDevLevel[3][Ufo] = -1; },
     "unitDevLevel[3][7] = -1, not within 0..2147483647"},
    {"negative defeats", [](GameState& g) { g.defeats[4] = -3; }, "defeats[4] = -3, not within 0..2147483647"},
    {"alliance members past the game", [](GameState& g) { g.allianceMembers[0] = 7; },
     "allianceMembers[0] = 7, not within 0..6"},
    {"place past the last", [](GameState& g) { g.rankPlace[2] = 7; }, "rankPlace[2] = 7, not within 1..6"},
    {"place zero", [](GameState& g) { g.rankPlace[0] = 0; }, "rankPlace[0] = 0, not within 1..6"},
    {"place given twice", [](GameState& g) { g.rankPlace[4] = g.rankPlace[1]; }, "rankPlace[4] = 2 is given twice"},
    {"year before the first", [](GameState& g) { g.year = FirstYear - 1; }, "year = 2199, not within 2200..2147483647"},
    {"difficulty zero", [](GameState& g) { g.difficulty = 0; }, "difficulty = 0, not within 1..100"},
    {"divisor zero", [](GameState& g) { g.aggressiveness = 0; }, "aggressiveness = 0, not within 1..100"},
    {"mission number in a free game", [](GameState& g) { g.missionNumber = 3; }, "missionNumber = 3, not within 0..0"},
    {"unknown game type", [](GameState& g) { g.gameType = 4; }, "gameType = 4, not within 0..3"},
    {"attack counter below the events' start", [](GameState& g) { g.attacksThisTurn = -1001; },
     "attacksThisTurn = -1001, not within -1000..2147483647"},
    {"spy counter below the events' start", [](GameState& g) { g.spiesThisTurn = INT32_MIN; },
     "spiesThisTurn = -2147483648, not within -1000..2147483647"},
    {"player name without end", [](GameState& g) { std::memset(g.playerName[3], 'x', sizeof g.playerName[3]); },
     "playerName[3] has no end within its 20 bytes"},
    {"planet name without end", [](GameState& g) { std::memset(g.planetName[99], 'x', sizeof g.planetName[99]); },
     "planetName[99] has no end within its 50 bytes"},
    {"alliance name without end", [](GameState& g) { std::memset(g.allianceName[9], 'x', sizeof g.allianceName[9]); },
     "allianceName[9] has no end within its 30 bytes"},
    {"building text without end", [](GameState& g) { std::memset(g.buildingInfo[0], 'x', sizeof g.buildingInfo[0]); },
     "buildingInfo[0] has no end within its 80 bytes"},
};

class InvariantsBroken : public testing::TestWithParam<BrokenField> {};

TEST_P(InvariantsBroken, NamesTheBrokenField) {
    GameState g = startedGame();
    // breakIt works on a fresh copy, so each case sees only its own break.
    GetParam().breakIt(g);
    EXPECT_EQ(firstViolation(g), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(OneFieldEach, InvariantsBroken, testing::ValuesIn(brokenFields),
                         [](const testing::TestParamInfo<BrokenField>& info) {
                             // Test names may hold only letters, digits and underscores, so "too
                             // many humans" becomes too_many_humans.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

}  // namespace
}  // namespace korvalis
