#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "flow/GameCycle.h"
#include "flow/Settings.h"
#include "state/GameState.h"
#include "support/Headless.h"

namespace korvalis {
namespace {

class GameCycle : public test::HeadlessTest {
protected:
    // Every screen at which a key was awaited, with the year it was awaited in.
    struct Seen {
        int year;
        int player;
        std::string screen;
    };
    std::vector<Seen> seen;
    void record(World& w) {
        keys.onKeyAwaited([this, &w](const ScreenModel&, std::size_t) {
            seen.push_back({w.game.year, w.game.currentPlayer, screenAsUtf8(w)});
        });
    }
    bool shownSomewhere(const std::string& text) const {
        for (const auto& s : seen)
            if (s.screen.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(GameCycle, OneRulerWinsAndIsAnnouncedByName) {
    struct Case {
        int winnerControl;
        const char* text;
    };
    const Case cases[] = {{Human, "Gratuliere du, Spieler Zora, hast gewonnen!!"},
                          {Computer, "Spieler Zora, hat gewonnen!!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        seen.clear();
        record(w);
        w.game.humanCount = 1;
        w.game.cpuCount = 2;
        w.game.year = 2230;
        w.game.control[2] = c.winnerControl;
        copyText(w.game.playerName[2], "Zora");
        // participant 2 rules every planet, its own included
        for (int p = 0; p < 3; ++p) w.game.ruler[p] = 2;
        w.game.currentPlayer = 1;
        type("x");
        int endFlag = 0;
        checkVictory(w, endFlag);
        EXPECT_EQ(endFlag, 1);
        EXPECT_EQ(w.game.currentPlayer, 100);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_NE(seen[0].screen.find(c.text), std::string::npos) << seen[0].screen;
        EXPECT_NE(seen[0].screen.find("Im Jahre 2230"), std::string::npos);
        EXPECT_NE(seen[0].screen.find("Er besiegte 2 Gegner"), std::string::npos);
    }
}

// c on the winner's page shows the chronicle with this very year's row and
// comes back to the page; any other key goes on. Nothing is drawn.
TEST_F(GameCycle, COnTheWinnersPageShowsTheChronicleUpToThisTurn) {
    record(w);
    w.game.humanCount = 1;
    w.game.cpuCount = 2;
    w.game.year = 2231;
    for (int p = 0; p < 3; ++p) w.game.ruler[p] = 0;
    copyText(w.game.playerName[0], "Zora");
    w.game.control[0] = Human;
    w.game.currentPlayer = 1;
    GameState lastYear = w.game;
    lastYear.year = 2230;
    w.log.chronicle.note(lastYear);
    const uint32_t drawn = w.random.state;
    type("cxcxx");  // c, any key back, c again, back, and on
    int endFlag = 0;
    checkVictory(w, endFlag);
    EXPECT_EQ(endFlag, 1);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(w.random.state, drawn);
    ASSERT_EQ(w.log.chronicle.rows(), 2);
    EXPECT_EQ(w.log.chronicle.year(1), 2231);
    ASSERT_EQ(seen.size(), 5u);
    for (int i : {0, 2, 4})
        EXPECT_NE(seen[i].screen.find("Gratuliere du, Spieler Zora, hast gewonnen!!"), std::string::npos)
            << seen[i].screen;
    for (int i : {1, 3}) {
        EXPECT_EQ(seen[i].screen.find("gewonnen"), std::string::npos) << seen[i].screen;
        EXPECT_NE(seen[i].screen.find("2231"), std::string::npos) << seen[i].screen;
    }
    EXPECT_EQ(seen[0].screen, seen[2].screen);
}

TEST_F(GameCycle, DifferentRulersOrAMissionGoOn) {
    w.game.humanCount = 1;
    w.game.cpuCount = 2;
    w.game.ruler[2] = 1;
    int endFlag = 0;
    checkVictory(w, endFlag);  // no key queued: any screen would throw
    EXPECT_EQ(endFlag, 0);
    for (int p = 0; p < 3; ++p) w.game.ruler[p] = 0;
    w.game.gameType = Mission;
    checkVictory(w, endFlag);
    EXPECT_EQ(endFlag, 0);
}

struct VictoryCase {
    const char* name;
    int gameType;
    int participants;
    std::array<int32_t, 4> ruler;  // rows 0..3; rows from `participants` on lie outside the game
    std::array<int32_t, 4> alliance;
    VictoryKind kind;
    int winner;
    int winningAlliance;
};

const VictoryCase victoryCases[] = {
    {"one ruler over every planet", Normal, 3, {2, 2, 2, 0}, {-1, -1, -1, -1}, VictoryKind::Ruler, 2, -1},
    {"rulers differ", Normal, 3, {0, 1, 1, 1}, {-1, -1, -1, -1}, VictoryKind::None, -1, -1},
    {"rows outside the game do not count", Normal, 2, {0, 0, 2, 3}, {-1, -1, -1, -1}, VictoryKind::Ruler, 0, -1},
    {"a single participant", CpuVsHuman, 1, {0, 1, 2, 3}, {-1, -1, -1, -1}, VictoryKind::Ruler, 0, -1},
    {"no participants", Normal, 0, {0, 0, 0, 0}, {1, 1, 1, 1}, VictoryKind::None, -1, -1},
    {"one ruler comes before one alliance", Alliances, 3, {1, 1, 1, 1}, {0, 0, 0, 0}, VictoryKind::Ruler, 1, -1},
    {"a ruler the record cannot name", Normal, 3, {300, 300, 300, 0}, {-1, -1, -1, -1}, VictoryKind::Ruler, 0, -1},
    {"one alliance", Alliances, 3, {0, 1, 2, 3}, {4, 4, 4, 0}, VictoryKind::Alliance, -1, 4},
    {"one alliance in a normal game too", Normal, 3, {0, 1, 0, 3}, {0, 0, 0, 1}, VictoryKind::Alliance, -1, 0},
    {"nobody in an alliance", Alliances, 3, {0, 1, 2, 3}, {-1, -1, -1, -1}, VictoryKind::None, -1, -1},
    {"the last one outside", Alliances, 3, {0, 1, 2, 3}, {4, 4, -1, 4}, VictoryKind::None, -1, -1},
    {"participant 0 outside", Alliances, 3, {0, 1, 2, 3}, {-1, 4, 4, 4}, VictoryKind::None, -1, -1},
    {"two alliances", Alliances, 3, {0, 1, 2, 3}, {4, 4, 5, 4}, VictoryKind::None, -1, -1},
    {"an alliance the record cannot name", Alliances, 3, {0, 1, 2, 3}, {12, 12, 12, 12}, VictoryKind::None, -1, -1},
    {"a mission is not won by one ruler", Mission, 3, {0, 0, 0, 0}, {-1, -1, -1, -1}, VictoryKind::None, -1, -1},
    {"a mission ends in one alliance", Mission, 3, {0, 1, 2, 3}, {3, 3, 3, 0}, VictoryKind::Alliance, -1, 3},
    {"a mission under one ruler ends in one alliance",
     Mission,
     3,
     {0, 0, 0, 0},
     {1, 1, 1, 1},
     VictoryKind::Alliance,
     -1,
     1},
    {"a mission ends whatever the alliance index",
     Mission,
     2,
     {0, 1, 2, 3},
     {12, 12, 0, 0},
     VictoryKind::Alliance,
     -1,
     12},
};

TEST(Victory, IsDecidedByTheRulersAndAlliancesOfTheParticipants) {
    static GameState g;  // a record of its own: victoryOf reads only what it is given
    for (const VictoryCase& c : victoryCases) {
        SCOPED_TRACE(c.name);
        g = GameState{};
        g.gameType = c.gameType;
        g.humanCount = c.participants > 0 ? 1 : 0;
        g.cpuCount = c.participants - g.humanCount;
        for (int p = 0; p < 4; ++p) {
            g.ruler[p] = c.ruler[p];
            g.alliance[p] = c.alliance[p];
        }
        const Victory v = victoryOf(g);
        EXPECT_EQ(v.kind, c.kind);
        if (c.kind == VictoryKind::Ruler) {
            EXPECT_EQ(v.winner, c.winner);
        }
        if (c.kind == VictoryKind::Alliance) {
            EXPECT_EQ(v.alliance, c.winningAlliance);
        }
    }
}

TEST(Victory, DissolvingEmptiesEveryAllianceAndKeepsTheNames) {
    static GameState g;
    g = GameState{};
    g.allianceCount = 7;
    for (int p = 0; p < MaxParticipants; ++p) g.alliance[p] = p % 7;
    copyText(g.allianceName[6], "Krieger");
    dissolveAlliances(g);
    EXPECT_EQ(g.allianceCount, 0);
    for (int p = 0; p < MaxParticipants; ++p) EXPECT_EQ(g.alliance[p], -1) << p;
    EXPECT_STREQ(g.allianceName[6], "Krieger");
}

TEST_F(GameCycle, OneAllianceAsksWhetherToDissolve) {
    w.game.gameType = Alliances;
    w.game.humanCount = 1;
    w.game.cpuCount = 2;
    w.game.currentPlayer = 1;
    w.game.ruler[1] = 1;
    w.game.allianceCount = 2;
    copyText(w.game.allianceName[1], "die Helden");
    for (int p = 0; p < 3; ++p) w.game.alliance[p] = 1;
    std::vector<std::string> question;
    std::vector<std::string> headline;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        question.push_back(row(10));
        headline.push_back(row(5));
        EXPECT_EQ(colourAt(w, 15, 10), w.session.colourScheme[9]);
        EXPECT_EQ(colourAt(w, 15, 5), w.session.colourScheme[2]);
    });
    // answers other than 0 and 1 are asked again; 1 dissolves and the game goes on
    type("7<Enter>ja<Enter>2<Enter>1<Enter>");
    int endFlag = 0;
    checkVictory(w, endFlag);
    EXPECT_EQ(endFlag, 0);
    EXPECT_EQ(w.game.currentPlayer, 1);  // the next participant's turn comes
    EXPECT_EQ(w.game.allianceCount, 0);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(w.game.alliance[p], -1);
    EXPECT_STREQ(w.game.allianceName[1], "die Helden");
    // each answer begins on a freshly cleared row: the question was asked four times
    ASSERT_FALSE(question.empty());
    EXPECT_EQ(question[0], "              Soll die Alli aufgelöst werden(0=nein,1=ja):");
    EXPECT_EQ(headline[0], "              Alli die Helden Hat gewonnen!");
    std::size_t asked = 0;
    for (const std::string& q : question)
        if (q == "              Soll die Alli aufgelöst werden(0=nein,1=ja):") ++asked;
    EXPECT_EQ(asked, 4u);
    EXPECT_EQ(keys.keysLeft(), 0u);
    keys.onKeyAwaited(nullptr);

    // 0 keeps the alliance and ends the game
    w.game.allianceCount = 2;
    for (int p = 0; p < 3; ++p) w.game.alliance[p] = 1;
    type("0<Enter>");
    checkVictory(w, endFlag);
    EXPECT_EQ(endFlag, 1);
    EXPECT_EQ(w.game.currentPlayer, 100);
    EXPECT_EQ(w.game.allianceCount, 2);
    EXPECT_EQ(w.game.alliance[0], 1);
}

TEST_F(GameCycle, MissionEndsWhenAllShareParticipantZerosAlliance) {
    w.game.gameType = Mission;
    w.game.humanCount = 1;
    w.game.cpuCount = 1;
    w.game.ruler[1] = 1;
    w.game.alliance[0] = w.game.alliance[1] = 0;
    for (int control : {Human, Computer}) {
        w.game.control[0] = control;
        int endFlag = 0;
        checkVictory(w, endFlag);
        EXPECT_EQ(endFlag, 1);
        EXPECT_EQ(w.session.missionResult, control == Human ? 1 : 0);
    }
}

TEST_F(GameCycle, TooLongNamesAreRefusedAndAskedAgain) {
    w.game.humanCount = 1;
    w.game.cpuCount = 1;
    setupParticipants(w);
    record(w);
    // 20 characters is one too many; then the year report's key, then the script ends
    type("Abcdefghijklmnopqrst<Enter>Erde<Enter>x");
    type("Anna<Enter>Nebelheim<Enter>");
    EXPECT_THROW(runGame(w), ScriptExhausted);
    EXPECT_TRUE(shownSomewhere("> Name oder Planetname zu Lange!(max 20 Zeichen) <"));
    EXPECT_STREQ(w.game.playerName[0], "Anna");
    EXPECT_STREQ(w.game.planetName[0], "Nebelheim");
    EXPECT_EQ(w.game.planetCount[0], 1);
    EXPECT_EQ(w.game.planetCount[99], 1);
    // the computer got a name from the table
    EXPECT_NE(w.game.playerName[1][0], 0);
    EXPECT_EQ(w.game.year, 2200);
    EXPECT_TRUE(shownSomewhere("2199 / 2200"));
}

TEST_F(GameCycle, AnOverlongNameEchoesOnlyOnThePromptRowAndIsStillRefused) {
    w.game.humanCount = 1;
    w.game.cpuCount = 1;
    setupParticipants(w);
    // Each screen at which a key was awaited, row by row, and the cursor.
    struct Shot {
        std::array<std::string, ScreenHeight> rows;
        int cursorX, cursorY;
    };
    std::vector<Shot> shots;
    keys.onKeyAwaited([&](const ScreenModel& m, std::size_t) {
        Shot s{{}, m.cursorX, m.cursorY};
        for (int y = 1; y <= ScreenHeight; ++y) s.rows[y - 1] = rowText(w, y);
        shots.push_back(s);
    });
    const std::size_t typed = 1500;
    type(std::string(typed, 'x') + "<Enter>Erde<Enter>x");
    type("Anna<Enter>Nebelheim<Enter>");
    EXPECT_THROW(runGame(w), ScriptExhausted);
    const std::size_t message = typed + 1 + 5, again = message + 1;
    ASSERT_GT(shots.size(), again);

    const Shot& before = shots[0];     // the name prompt, nothing typed yet
    const Shot& after = shots[typed];  // every character typed, Enter next
    const int promptRow = before.cursorY, field = before.cursorX;
    EXPECT_EQ(after.cursorY, promptRow);
    EXPECT_EQ(after.cursorX, ScreenWidth);
    for (int y = 1; y <= ScreenHeight; ++y) {
        if (y == promptRow) continue;
        EXPECT_EQ(after.rows[y - 1], before.rows[y - 1]) << "row " << y;
    }
    // The prompt's row: the prompt, then the echo up to the last column, which
    // keeps what it showed.
    const std::string& echo = after.rows[promptRow - 1];
    EXPECT_EQ(echo.substr(0, field - 1), before.rows[promptRow - 1].substr(0, field - 1));
    EXPECT_EQ(echo.substr(field - 1, ScreenWidth - field), std::string(ScreenWidth - field, 'x'));
    EXPECT_EQ(echo.back(), before.rows[promptRow - 1].back());

    // The name is refused as ever, and the rows below the message area (rows
    // 3 to 16) show nothing of it, neither under the message nor at the
    // prompt again.
    std::string messageScreen;
    for (const std::string& r : shots[message].rows) messageScreen += toUtf8(r) + "\n";
    EXPECT_NE(messageScreen.find("> Name oder Planetname zu Lange!(max 20 Zeichen) <"), std::string::npos)
        << messageScreen;
    for (std::size_t shot : {message, again})
        for (int y = 17; y <= ScreenHeight; ++y)
            EXPECT_EQ(shots[shot].rows[y - 1], before.rows[y - 1]) << "key " << shot << ", row " << y;
    EXPECT_EQ(shots[again].cursorX, field);
    EXPECT_EQ(shots[again].cursorY, promptRow);
    EXPECT_STREQ(w.game.playerName[0], "Anna");
    EXPECT_STREQ(w.game.planetName[0], "Nebelheim");
}

TEST_F(GameCycle, NamingHasItsHeaderAlsoAfterAnEarlierGame) {
    w.game.humanCount = 1;
    w.game.cpuCount = 1;
    setupParticipants(w);
    w.game.currentPlayer = 101;  // where the game before this one left it
    record(w);
    type("Anna<Enter>");
    EXPECT_THROW(runGame(w), ScriptExhausted);
    ASSERT_FALSE(seen.empty());
    EXPECT_NE(seen.back().screen.find("- Korvalis 4 - Benennungen"), std::string::npos) << seen.back().screen;
}

TEST_F(GameCycle, SimulatedYearsHandOverToTheHumansInTheRightYear) {
    w.game.humanCount = 1;
    w.game.cpuCount = 1;
    w.game.simulateYears = 3;
    setupParticipants(w);
    record(w);
    type("Anna<Enter>Erde<Enter>");
    // the computer plays 2200..2202 for everyone; the first key after naming
    // is the human's own year report of 2203
    EXPECT_THROW(runGame(w), ScriptExhausted);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().year, 2203);
    EXPECT_EQ(seen.back().player, 0);
    EXPECT_EQ(w.game.control[0], Human);
    EXPECT_EQ(w.game.control[1], Computer);
    EXPECT_NE(seen.back().screen.find("2202 / 2203"), std::string::npos) << seen.back().screen;
}

TEST_F(GameCycle, ConqueredPlanetsOfAHumanAreHandedOverToo) {
    w.game.humanCount = 1;
    w.game.cpuCount = 2;
    w.game.simulateYears = 1;
    setupParticipants(w);
    w.game.ruler[2] = 0;  // conquered for the human while the computer played
    record(w);
    type("Anna<Enter>Erde<Enter>");
    EXPECT_THROW(runGame(w), ScriptExhausted);
    EXPECT_EQ(w.game.year, 2201);
    EXPECT_EQ(w.game.control[2], Human);
    EXPECT_EQ(w.game.control[1], Computer);
}

TEST_F(GameCycle, ASingleParticipantWinsAfterItsFirstTurn) {
    w.game.humanCount = 0;
    w.game.cpuCount = 1;
    setupParticipants(w);
    record(w);
    type("x");
    runGame(w);
    EXPECT_EQ(w.game.currentPlayer, 101);
    EXPECT_TRUE(shownSomewhere("Er besiegte 0 Gegner"));
    EXPECT_TRUE(shownSomewhere("Im Jahre 2200"));
}

}  // namespace
}  // namespace korvalis

namespace korvalis {
namespace {

TEST_F(GameCycle, AGameNobodyWinsEndsWhenTheCalendarIsFull) {
    // Two computers without fleets never conquer each other; the last years a
    // year counter can hold are played, then the game ends as by "Ende".
    seatParticipants(0, 2, 0);
    for (int p = 0; p < 2; ++p) {
        w.game.ruler[p] = p;
        w.game.buildingLevel[p][MainHouse] = 1;
        w.game.buildingLevel[p][TechCenter] = 12;   // the metal research gift is drawn
        w.game.buildingLevel[p][TrainingCamp] = 9;  // and the development gift
        w.game.resources[p][Population] = 500;      // the population floor draws from the year
        w.game.unitDevLevel[p][SmallShuttle] = INT32_MAX;
        w.game.researchLevel[p][MetalResearch] = INT32_MAX;
    }
    w.game.difficulty = 100;  // every gift certain
    w.game.year = INT32_MAX - 2;
    w.game.resumeState = MissionStart;
    runGame(w);
    EXPECT_EQ(w.game.year, INT32_MAX);
    EXPECT_EQ(w.game.currentPlayer, GameOverPlayer + 1);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(w.game.unitDevLevel[p][SmallShuttle], INT32_MAX) << "held at the top, not wrapped";
        EXPECT_EQ(w.game.researchLevel[p][MetalResearch], INT32_MAX);
        EXPECT_GE(w.game.resources[p][Population], 1000);
    }
}

}  // namespace
}  // namespace korvalis

namespace korvalis {
namespace {

int yearsBegun = 0;
bool countYear(World&) { return ++yearsBegun > 50; }  // a bound, so a fault cannot hang the test

TEST_F(GameCycle, CpuVsMenschWithoutAHumanEndsInsteadOfRunningSilentlyForEver) {
    // The computers of "Cpu vs Mensch" attack nobody but humans.
    struct Case {
        const char* what;
        int humans;
        int simulateYears;
        int lostHuman;  // a human row exterminated (now computer-controlled), or -1
        bool endsAtOnce;
        int year;  // where it ends, or where the first human turn waits
    };
    // The game goes on from 2204, so its next year is 2205.
    const Case cases[] = {
        {"no human at all", 0, 0, -1, true, 2205},
        {"the only human exterminated", 1, 0, 0, true, 2205},
        {"a human left", 2, 0, 0, false, 2205},
        {"the computers play the first years for everybody", 1, 8, -1, false, 2208},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.game = GameState{};
        resetDefaults(w);
        w.game.humanCount = c.humans;
        w.game.cpuCount = 3;
        w.game.gameType = CpuVsHuman;
        w.game.simulateYears = c.simulateYears;
        setupParticipants(w);
        for (int p = 0; p < c.humans + 3; ++p) copyText(w.game.playerName[p], "P");
        if (c.lostHuman >= 0) w.game.control[c.lostHuman] = Computer;
        w.game.year = 2204;
        w.game.resumeState = MissionStart;  // no naming
        yearsBegun = 0;
        setCycleObserver(w, {&countYear, nullptr});
        bool waitedForKeys = false;
        try {
            runGame(w);
        } catch (const ScriptExhausted&) {
            waitedForKeys = true;  // a human's turn came
        }
        setCycleObserver(w, {});
        EXPECT_EQ(w.game.year, c.year);
        if (c.endsAtOnce) {
            EXPECT_FALSE(waitedForKeys);
            EXPECT_EQ(yearsBegun, 1);
            EXPECT_EQ(w.game.currentPlayer, GameOverPlayer + 1);
        } else {
            EXPECT_TRUE(waitedForKeys);
        }
    }
}

}  // namespace
}  // namespace korvalis

namespace korvalis {
namespace {

int yearsStarted = 0;
// A bound, so that a year loop that spins ends the test instead of hanging it.
bool countStartedYear(World&) { return ++yearsStarted > 5; }
// What a record loaded in the last turn of a year once brought along.
void loadedInTheLastTurn(World& w) {
    if (w.game.currentPlayer == participantCount(w.game) - 1) w.game.resumeState = Loaded;
}

TEST_F(GameCycle, AYearBeginsAfterItsLastTurnWhateverWasLoadedInIt) {
    seatParticipants(0, 2, 0);
    for (int p = 0; p < 2; ++p) {
        w.game.ruler[p] = p;
        w.game.buildingLevel[p][MainHouse] = 1;
    }
    w.game.year = 2300;
    w.game.resumeState = MissionStart;  // no naming
    yearsStarted = 0;
    setCycleObserver(w, {&countStartedYear, &loadedInTheLastTurn});
    runGame(w);
    setCycleObserver(w, {});
    EXPECT_EQ(yearsStarted, 6);
    EXPECT_EQ(w.game.year, 2305) << "every year begun counted on";
}

}  // namespace
}  // namespace korvalis
