// A human's turn from the orders menu through a won attack, a colony and back
// to the status screen, which then counts the new planet under its ruler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/CostTable.h"
#include "state/GameState.h"
#include "support/Headless.h"
#include "turn/PlayerTurn.h"

namespace korvalis {
namespace {

class Conquest : public test::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        seatParticipants(1, 2, 0);
        w.game.year = 2201;
        w.game.attackLockYear = 2200;
        for (int p = 0; p < 3; ++p) {
            w.game.ruler[p] = p;
            w.game.planetCount[p] = 1;
            w.game.buildingLevel[p][MainHouse] = 1;
            w.game.resources[p][Population] = 1000;
        }
        copyText(w.game.playerName[0], "Anna");
        copyText(w.game.planetName[0], "Erde");
        copyText(w.game.playerName[1], "Zorg");
        copyText(w.game.planetName[1], "Kalt");
        w.game.buildingLevel[0][ColonyStation] = 20;  // 20 x 30 / 10 = 60 points, 61 with the MainHouse
        w.game.resources[0][Titan] = 50000;
        w.game.resources[0][Population] = 5000;
        w.game.unitCount[0][SmallShuttle] = 30;
        w.game.buildingLevel[1][Sawmill] = 10;  // 20 points, 21 with the MainHouse
    }
};

TEST_F(Conquest, ColonyStationTwentyTakesThePlanetAndTheStatusScreenCountsIt) {
    std::vector<std::string> seen;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) { seen.push_back(screenAsUtf8(w)); });
    type("<Down><Enter>");                             // "Angreifen" (item 2 of the eight-item menu)
    type("<Down><Enter>");                             // the list: participant 1 under the cursor
    type("<Enter>");                                   // "bestätigen"
    type("x");                                         // the progress bar's "weiter"
    type("<Down><Enter>");                             // "Koloversuch": certain at level 20
    type("<Enter>");                                   // "besiedeln"
    type("Neu-Erde<Enter>");                           // the new planet's name
    type("0<Enter>5001<Enter>abc<Enter>1200<Enter>");  // colonists: three refusals, then 1200
    type("<Down><Down><Enter>");                       // back in the orders menu: "Jahr beenden"
    int endFlag = 0;
    playTurn(w, endFlag);
    EXPECT_EQ(keys.keysLeft(), 0u);
    ASSERT_FALSE(seen.empty());

    EXPECT_EQ(w.game.ruler[1], 0);
    EXPECT_EQ(w.game.control[1], Human);
    EXPECT_EQ(w.game.resources[0][Titan], 0);
    EXPECT_EQ(w.game.resources[0][Population], 5000 - 1200);
    EXPECT_EQ(w.game.resources[1][Population], 1200);
    EXPECT_EQ(toUtf8(w.game.planetName[1]), "Neu-Erde");
    EXPECT_EQ(toUtf8(w.game.playerName[1]), "Anna");
    EXPECT_EQ(w.game.planetCount[0], 2);
    EXPECT_EQ(w.game.planetCount[1], 0);

    // The colonist prompt asked four times at the same place.
    int asked = 0;
    for (const auto& s : seen)
        if (s.find("Wie viele Einwohner sollen übersiedeln(1-5000): ") != std::string::npos) ++asked;
    EXPECT_GE(asked, 4);

    // The orders menu after the attack shows the empire: both planets' points.
    const std::string& last = seen.back();
    EXPECT_NE(last.find("Punkte:    61"), std::string::npos) << last;
    EXPECT_NE(last.find("GesPunkte: 82"), std::string::npos) << last;
    EXPECT_NE(last.find("Planeten:  2"), std::string::npos) << last;
    EXPECT_NE(last.find("Siege:     1"), std::string::npos) << last;
}

}  // namespace
}  // namespace korvalis
