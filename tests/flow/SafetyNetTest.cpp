#include "flow/SafetyNet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "flow/Settings.h"
#include "state/Changes.h"
#include "state/CostTable.h"
#include "state/DataDirs.h"
#include "state/SaveGame.h"
#include "state/SafetyPoints.h"
#include "support/Headless.h"
#include "support/SaveFiles.h"

namespace korvalis {
namespace {

using test::sameRecord;
using test::ScratchDir;

long long fixedClock() { return 1700000000; }

class SafetyNetTest : public test::HeadlessTest {
protected:
    ScratchDir dir_{"safety-net"};
    SafetyNet net_;

    void SetUp() override {
        HeadlessTest::SetUp();
        net_.folder = dir_.file("safety");
        net_.colourFile = dir_.file("config/colours");
        net_.clock = &fixedClock;
        installSafetyNet(w, net_);
    }

    // A game as it stands at its first turn, `humans` humans and computers
    // up to six, `current` to move: a record the game itself could save.
    void startGame(int humans, int current) {
        w.game = GameState{};
        resetDefaults(w);
        w.game.frameStyle = FrameLines;
        w.game.humanCount = humans;
        w.game.cpuCount = 6 - humans;
        setupParticipants(w);
        for (int p = 0; p < 6; ++p) {
            copyText(w.game.playerName[p], ("Spieler " + std::to_string(p)).c_str());
            copyText(w.game.planetName[p], "Heim");
        }
        w.game.year = FirstYear;
        w.game.currentPlayer = current;
        recomputeCostTable(w);
        ASSERT_TRUE(isValidRecord(w.game));
    }
};

TEST_F(SafetyNetTest, AHumanTurnTakesAPointWithoutDrawingOrChangingTheRecord) {
    startGame(1, 0);
    w.game.year = 2215;
    const auto before = std::make_unique<GameState>(w.game);
    Random generator = w.random;
    w.hooks.gameMoment(w, GameMoment::HumanTurnStarts);
    EXPECT_TRUE(sameRecord(w.game, *before));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(randomBelow(w.random, 1000000), randomBelow(generator, 1000000));
    const auto points = listSafetyPoints(net_.folder);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].year, 2215);
    EXPECT_EQ(points[0].reason, "Zugbeginn");
    EXPECT_EQ(points[0].time, 1700000000);
    EXPECT_TRUE(net_.unfinished);
    // A single human sees no handover page, even when asked for one.
    EXPECT_EQ(row(10), "");
}

// The first turn of a new game starts before its first standings: the point
// gets them anyway, so it loads, and the running game keeps its record.
TEST_F(SafetyNetTest, TheFirstTurnOfANewGameTakesAPointThatLoads) {
    startGame(1, 0);
    for (int32_t& place : w.game.rankPlace) place = 0;  // as a new game has them
    recordChanged(w);
    ASSERT_FALSE(isValidRecord(w.game));
    const auto before = std::make_unique<GameState>(w.game);
    w.hooks.gameMoment(w, GameMoment::HumanTurnStarts);
    EXPECT_TRUE(sameRecord(w.game, *before));
    const auto points = listSafetyPoints(net_.folder);
    ASSERT_EQ(points.size(), 1u);
    const auto loaded = std::make_unique<GameState>();
    ASSERT_TRUE(readSafetyPoint(points[0], *loaded));
    // Every one of the six has a place of its own, 1 to 6.
    bool taken[7] = {};
    for (int p = 0; p < 6; ++p) {
        const int32_t place = loaded->rankPlace[p];
        ASSERT_GE(place, 1);
        ASSERT_LE(place, 6);
        EXPECT_FALSE(taken[place]) << "place " << place << " twice";
        taken[place] = true;
    }
}

TEST_F(SafetyNetTest, AWonGameIsNoLongerUnfinishedAndAQuitIs) {
    startGame(1, 0);
    w.hooks.gameMoment(w, GameMoment::HumanTurnStarts);
    w.hooks.gameMoment(w, GameMoment::GameWon);
    EXPECT_FALSE(net_.unfinished);
    w.hooks.gameMoment(w, GameMoment::Quitting);
    EXPECT_TRUE(net_.unfinished);
    const auto points = listSafetyPoints(net_.folder);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points.front().reason, "beim Beenden");
}

TEST_F(SafetyNetTest, TheHandoverPageNamesTheNextHumanAndWaitsForAKey) {
    net_.handover = true;
    startGame(2, 1);
    const auto before = std::make_unique<GameState>(w.game);
    Random generator = w.random;
    std::string page;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) { page = screenAsUtf8(w); });
    writeAt(w, 5, 5, "Heim: 500 Stein");  // the last player's screen
    type("x");
    w.hooks.gameMoment(w, GameMoment::HumanTurnComes);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_NE(page.find("Spieler 1 ist am Zug"), std::string::npos) << page;
    // Nothing of the last player's planet is on it.
    EXPECT_EQ(page.find("Heim"), std::string::npos) << page;
    EXPECT_TRUE(sameRecord(w.game, *before));
    EXPECT_EQ(randomBelow(w.random, 1000000), randomBelow(generator, 1000000));
    // Without --handover, no page and no key.
    net_.handover = false;
    type("y");
    w.hooks.gameMoment(w, GameMoment::HumanTurnComes);
    EXPECT_EQ(keys.keysLeft(), 1u);
}

TEST_F(SafetyNetTest, TheListShowsThePointsAndResumesTheOneChosen) {
    startGame(2, 0);
    for (int32_t year : {2201, 2202, 2203}) {
        w.game.year = year;
        w.game.currentPlayer = year == 2202 ? 1 : 0;
        w.hooks.gameMoment(w, GameMoment::BeforeLoad);
    }
    w.game.year = 2299;
    // A number off the list is asked again; then the second newest.
    type("7<Enter>2<Enter>");
    ASSERT_TRUE(choosePoint(w, net_));
    EXPECT_EQ(w.game.year, 2202);
    EXPECT_EQ(w.game.currentPlayer, 1);
    EXPECT_EQ(row(1), "    - Korvalis 4 - Sicherungspunkte") << screen();
    EXPECT_NE(screen().find("2203"), std::string::npos) << screen();
    EXPECT_EQ(shown(16, 7, "Spieler 1"), "Spieler 1") << screen();
    EXPECT_EQ(shown(55, 7, "vor dem Laden"), "vor dem Laden") << screen();
    EXPECT_EQ(at(43, 6, 4), "2023") << screen();  // the date, whatever the time zone
}

TEST_F(SafetyNetTest, BackFromTheListOrNoPointsChangesNothing) {
    startGame(1, 0);
    w.game.year = 2250;
    type("<Enter>");
    EXPECT_FALSE(resumeNewestPoint(w, net_));  // none yet: a message
    EXPECT_EQ(w.game.year, 2250);
    w.hooks.gameMoment(w, GameMoment::Quitting);
    w.game.year = 2260;
    type("0<Enter>");
    EXPECT_FALSE(choosePoint(w, net_));
    EXPECT_EQ(w.game.year, 2260);
    EXPECT_TRUE(resumeNewestPoint(w, net_));
    EXPECT_EQ(w.game.year, 2250);
}

TEST_F(SafetyNetTest, ChosenColoursAreKeptForTheNextRun) {
    const int32_t chosen[10] = {4, 14, 13, 12, 11, 10, 9, 8, 7, 6};
    std::memcpy(w.session.colourScheme, chosen, sizeof chosen);
    w.hooks.coloursChosen(w);
    // The next run: a new net reads the file, and every reset of the
    // defaults comes back to the chosen colours.
    SafetyNet next;
    next.colourFile = net_.colourFile;
    installSafetyNet(w, next);
    resetDefaults(w);
    EXPECT_EQ(std::memcmp(w.session.colourScheme, chosen, sizeof chosen), 0);
    // Without a kept file the defaults stay the defaults.
    SafetyNet none;
    none.colourFile = dir_.file("nothing/colours");
    installSafetyNet(w, none);
    resetDefaults(w);
    EXPECT_NE(std::memcmp(w.session.colourScheme, chosen, sizeof chosen), 0);
}

}  // namespace
}  // namespace korvalis
