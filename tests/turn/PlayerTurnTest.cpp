/*
 * Tests a player's turn in the headless harness: the orders menu built from building levels, the
 * step each menu position chooses, the status screen, refusals, the quit question, the purchase
 * screens, and saving and loading. Each test sets up the record, scripts keys with type(), runs
 * playTurn or runGame, and then checks the record, the session's menu text, or what callbacks
 * registered with keys.onKeyAwaited captured at each key read. Those callbacks see the screen as
 * it stands before the next scripted key is consumed. The saves fixture points the save slots into
 * a scratch folder so written files can be read back and counted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/Draw.h"
#include "flow/GameCycle.h"
#include "state/Changes.h"
#include "state/CostTable.h"
#include "state/GameState.h"
#include "state/SaveGame.h"
#include "support/Headless.h"
#include "support/Records.h"
#include "support/SaveFiles.h"
#include "turn/PlayerTurn.h"

namespace korvalis {
namespace {

// Fixture for the turn tests; the status-screen and save tests read its values back, so changing
// them moves their expected texts.
class PlayerTurn : public test::HeadlessTest {
protected:
    // Both participants get a level-1 MainHouse, one planet, 1000 population and 500 of every
    // resource from Stone through Metal; that loop depends on the resource enum keeping
    // Stone..Metal contiguous. The status test reads the 500 back as "Stein:     500".
    void SetUp() override {
        HeadlessTest::SetUp();
        seatParticipants(1, 1, 0);
        w.game.year = 2200;
        for (int p = 0; p < 2; ++p) {
            w.game.buildingLevel[p][MainHouse] = 1;
            w.game.planetCount[p] = 1;
            w.game.resources[p][Population] = 1000;
            for (int r = Stone; r <= Metal; ++r) w.game.resources[p][r] = 500;
        }
        copyText(w.game.playerName[0], "Anna");
        copyText(w.game.planetName[0], "Erde");
    }
    // Index 0 holds the menu title ("Hauptmenü"), so items start at 1 and stop at the first empty
    // text. The itemCount+12 bound stops the walk if no entry is empty.
    std::vector<std::string> items() {
        std::vector<std::string> out;
        for (int i = 1; i <= OrdersMenu{}.itemCount + 12 && w.session.menuText[i][0]; ++i)
            out.push_back(toUtf8(w.session.menuText[i]));
        return out;
    }
};

// Optional items appear in a fixed order ahead of the seven fixed ones. "Einheit kaufen" needs
// Spaceport 4; "Einheit entwickeln" needs both Spaceport and TrainingCamp at 4, so 3/4 shows
// neither unit item. TechCenter 4 or BattleStation 4 alone gives "Forschen", and SpyCenter 4 gives
// "Spionieren".
TEST_F(PlayerTurn, OrdersMenuGrowsWithTheBuildings) {
    const std::vector<std::string> tail = {
        "Angreifen",   "Jahr beenden", "Einheiten ansehen", "Planeten Rangliste", "Spiel speichern",
        "Spiel laden", "Ende"};
    struct Case {
        int spaceport, trainingCamp, techCenter, battleStation, spyCenter;
        std::vector<std::string> head;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, {"Gebäude kaufen"}},
        {4, 3, 0, 0, 0, {"Gebäude kaufen", "Einheit kaufen"}},
        {3, 4, 0, 0, 0, {"Gebäude kaufen"}},
        {4, 4, 0, 0, 0, {"Gebäude kaufen", "Einheit kaufen", "Einheit entwickeln"}},
        {0, 0, 4, 0, 0, {"Gebäude kaufen", "Forschen"}},
        {0, 0, 0, 4, 0, {"Gebäude kaufen", "Forschen"}},
        {0, 0, 0, 0, 4, {"Gebäude kaufen", "Spionieren"}},
        {40, 40, 20, 16, 40, {"Gebäude kaufen", "Einheit kaufen", "Einheit entwickeln", "Forschen", "Spionieren"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head.size());
        int32_t* level = w.game.buildingLevel[0];
        level[Spaceport] = c.spaceport;
        level[TrainingCamp] = c.trainingCamp;
        level[TechCenter] = c.techCenter;
        level[BattleStation] = c.battleStation;
        level[SpyCenter] = c.spyCenter;
        // Clears every menu text, so a shorter menu cannot inherit trailing items left by the
        // previous case, which items() would otherwise read.
        for (auto& t : w.session.menuText) t[0] = 0;
        OrdersMenu m = buildOrdersMenu(w, 0);
        std::vector<std::string> expected = c.head;
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(m.itemCount, static_cast<int>(expected.size()));
        EXPECT_EQ(items(), expected);
        EXPECT_EQ(toUtf8(w.session.menuText[0]), "Hauptmenü");
        EXPECT_EQ(m.buildings, 1);
        // The seven fixed items always close the menu, so their numbers count back from itemCount.
        // In the smallest menu, itemCount 8 gives attack 2, endYear 3 and quit 8.
        EXPECT_EQ(m.attack, m.itemCount - 6);
        EXPECT_EQ(m.endYear, m.itemCount - 5);
        EXPECT_EQ(m.unitList, m.itemCount - 4);
        EXPECT_EQ(m.ranking, m.itemCount - 3);
        EXPECT_EQ(m.save, m.itemCount - 2);
        EXPECT_EQ(m.load, m.itemCount - 1);
        EXPECT_EQ(m.quit, m.itemCount);
        // each optional item, where listed, names its own text
        const std::pair<int, const char*> optional[] = {{m.buyUnits, "Einheit kaufen"},
                                                        {m.developUnits, "Einheit entwickeln"},
                                                        {m.research, "Forschen"},
                                                        {m.spy, "Spionieren"}};
        // A zero position means the item is not listed. Positions are 1-based, so the text sits at
        // expected[item - 1].
        for (const auto& [item, text] : optional)
            if (item) {
                EXPECT_EQ(expected[item - 1], text);
            }
    }
}

// A menu position comes down to one step, for a human's key as for a
// computer's pass. "Forschen" and "Spionieren" keep the number they had when
// last listed; where that number now names another item, the other item is
// the step.
TEST_F(PlayerTurn, EveryPositionOfTheOrdersMenuIsOneStep) {
    using S = TurnStep;
    // Each case names a menu position and the step it must map to, given the current buildings and
    // the kept research and spy numbers.
    struct Case {
        const char* what;
        int spaceport, techCenter, spyCenter;
        KeptItems kept;  // as playTurn keeps them: research, spy
        int choice;
        TurnStep step;
    };
    // Choice 0 (Esc) quits, and -1 and 9 (past the eight items of the smallest menu) choose
    // nothing. A kept number only leads to Research or Spy while the menu still lists that item
    // there; otherwise the number is read as whatever item the current menu has at that position.
    const Case cases[] = {
        {"Esc", 0, 0, 0, {}, 0, S::Quit},
        {"F5 or an alliance key", 0, 0, 0, {}, -1, S::None},
        {"past the last item", 0, 0, 0, {}, 9, S::None},
        {"the first item", 0, 0, 0, {}, 1, S::BuyBuildings},
        {"the smallest menu: 2 is Angreifen", 0, 0, 0, {}, 2, S::Attack},
        {"Jahr beenden", 0, 0, 0, {}, 3, S::EndYear},
        {"Einheiten ansehen", 0, 0, 0, {}, 4, S::UnitList},
        {"Planeten Rangliste", 0, 0, 0, {}, 5, S::Ranking},
        {"Spiel speichern", 0, 0, 0, {}, 6, S::Save},
        {"Spiel laden", 0, 0, 0, {}, 7, S::Load},
        {"Ende", 0, 0, 0, {}, 8, S::Quit},
        {"Einheit kaufen", 4, 0, 0, {}, 2, S::BuyUnits},
        {"Forschen after Einheit kaufen", 4, 4, 0, {3, 0}, 3, S::Research},
        {"Spionieren after Forschen", 4, 4, 4, {3, 4}, 4, S::Spy},
        {"a kept Forschen where a smaller menu has Angreifen", 0, 0, 0, {3, 0}, 2, S::Attack},
        {"a kept Forschen number naming Jahr beenden", 0, 0, 0, {3, 0}, 3, S::EndYear},
        {"a kept Spionieren number naming Spiel speichern", 0, 0, 0, {0, 6}, 6, S::Save},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t* level = w.game.buildingLevel[0];
        level[Spaceport] = c.spaceport;
        level[TechCenter] = c.techCenter;
        level[SpyCenter] = c.spyCenter;
        const OrdersMenu menu = buildOrdersMenu(w, 0, false);
        EXPECT_EQ(stepOfChoice(w, 0, menu, c.kept, c.choice), c.step);
    }
}

// The points add up as 20 (MainHouse) + 3 (Sawmill) + 9 (DefenceShield) = 32. GesPunkte adds
// planet 1's single MainHouse point because ruler[1] is 0, giving 33. Events come from 10 % halved
// by FewerEvents level 4, giving 5 %.
TEST_F(PlayerTurn, StatusScreenShowsTheParticipant) {
    w.game.year = 2207;
    w.game.buildingLevel[0][MainHouse] = 10;  // 10 × 20 / 10 = 20 points
    w.game.buildingLevel[0][Sawmill] = 3;     // 3 × 13 / 10 = 3 points (the shield below adds 6 × 16 / 10 = 9)
    w.game.buildingLevel[1][MainHouse] = 1;   // 1 point, ruled by participant 0
    w.game.ruler[1] = 0;
    w.game.researchLevel[0][MetalResearch] = 2;
    w.game.researchLevel[0][MorePower] = 4;
    w.game.buildingLevel[0][DefenceShield] = 6;
    w.game.aggressiveness = 3;  // shows 33 %
    w.game.eventChance = 10;
    w.game.researchLevel[0][FewerEvents] = 4;  // 10 / 2 = 5 %
    w.game.victories[0] = 2;
    w.game.defeats[0] = 1;
    // Recomputed after the levels change, before the screen is drawn from them.
    recomputeCostTable(w);
    w.session.populationEstimate = 15;
    w.session.yearlyYield[Stone] = 52;
    w.session.yearlyYield[Titan] = 0;
    clearScreen(w);
    drawStatusScreen(w, 0);
    EXPECT_EQ(shown(4, 4, "Spieler Anna"), "Spieler Anna");
    // The label "Spieler" and the name use different colour slots: 5 at column 4 and 3 at column
    // 12.
    EXPECT_EQ(colourAt(w, 4, 4), w.session.colourScheme[5]);
    EXPECT_EQ(colourAt(w, 12, 4), w.session.colourScheme[3]);
    EXPECT_EQ(shown(6, 5, "  Herscher vom Planet: Erde"), "  Herscher vom Planet: Erde");
    EXPECT_EQ(shown(55, 4, "Jahr 2207"), "Jahr 2207");
    EXPECT_EQ(shown(55, 6, "Punkte:    32"), "Punkte:    32");
    EXPECT_EQ(shown(55, 7, "GesPunkte: 33"), "GesPunkte: 33");
    EXPECT_EQ(shown(55, 8, "Planeten:  1"), "Planeten:  1");
    EXPECT_EQ(shown(55, 11, "Siege:     2"), "Siege:     2");
    EXPECT_EQ(shown(55, 12, "Verluste:  1"), "Verluste:  1");
    EXPECT_EQ(shown(5, 7, "Einwohner: 1000 (+ca.15)"), "Einwohner: 1000 (+ca.15)");
    EXPECT_EQ(shown(5, 8, "Stein:     500 (+52)"), "Stein:     500 (+52)");
    EXPECT_EQ(shown(5, 11, "Titan:     0 (+0)"), "Titan:     0 (+0)");
    EXPECT_EQ(shown(34, 9, "Sägewerk:     3"), "Sägewerk:     3");
    // A building row shows the related research level in brackets: MetalResearch 2 beside
    // Metalwerk, and MorePower 4 beside the shield.
    EXPECT_EQ(shown(34, 10, "Metalwerk:    0 (Stufe 2)"), "Metalwerk:    0 (Stufe 2)");
    EXPECT_EQ(shown(5, 16, "Schutztschild:    6 (Stufe 4)"), "Schutztschild:    6 (Stufe 4)");
    EXPECT_EQ(shown(55, 15, "Agresivität:    33%"), "Agresivität:    33%");
    EXPECT_EQ(shown(55, 16, "Ereignisse:     5%"), "Ereignisse:     5%");
    EXPECT_EQ(row(5).find("Mission"), std::string::npos);
    EXPECT_EQ(row(18), "");  // alliance lines only in alliance games
}

// In an alliance game the status screen gains alliance lines from row 18.
TEST_F(PlayerTurn, StatusScreenCutsALongAllianceNameBeforeTheFrame) {
    w.game.gameType = Alliances;
    w.game.allianceCount = 4;
    w.game.alliance[0] = 3;
    copyText(w.game.allianceName[3], "Bund der neunundzwanzig Stern");  // 29 characters, the most a name holds
    recomputeCostTable(w);
    clearScreen(w);
    drawStatusScreen(w, 0);
    // Columns 50..79: the label, as much of the name as leaves room, the index.
    EXPECT_EQ(shown(50, 18, "Alli:       Bund der neunu (3)"), "Alli:       Bund der neunu (3)");
    EXPECT_EQ(at(80, 18, 1), " ");
    EXPECT_EQ(row(19), std::string(49, ' ') + "Mitglieder: 1") << "nothing of the name ran into the next row";
    EXPECT_EQ(shown(50, 20, "Planeten:   1"), "Planeten:   1");
}

// The fixture leaves year 2219, one year before the first year the notice allows. The refusal
// comes back to the orders menu, so the turn can still end normally with endFlag 0.
TEST_F(PlayerTurn, AttackIsRefusedUntilTheLockYearHasPassed) {
    w.game.year = 2219;
    std::vector<std::string> notices;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) { notices.push_back(row(12)); });
    // item 2 "Angreifen", the message's key, then item 3 "Jahr beenden"
    type("<Down><Enter>x<Down><Down><Enter>");
    int endFlag = 0;
    playTurn(w, endFlag);
    EXPECT_EQ(endFlag, 0);
    EXPECT_EQ(keys.keysLeft(), 0u);
    bool refused = false;
    for (const auto& n : notices)
        if (n.find("> Es ist noch zu früh für Kriege!(ab 2220). <") != std::string::npos) refused = true;
    EXPECT_TRUE(refused);
}

// Each key read snapshots row 12, so the question is counted once per read while it is shown. At
// least two counts show that both Esc and "Ende" asked.
TEST_F(PlayerTurn, EndAndEscapeAskBeforeEndingTheGame) {
    // Esc → "Nein", then "Ende" (item 8) → "Ja"
    std::vector<std::string> seen;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) { seen.push_back(row(12)); });
    // From item 1, <Right> jumps one column of six to item 7 and <Down> reaches 8, "Ende". The
    // final <Enter> takes the answer under the cursor, "Ja".
    type("<Esc><Down><Enter><Right><Down><Enter><Enter>");
    int endFlag = 0;
    playTurn(w, endFlag);
    EXPECT_EQ(endFlag, 1);
    // Ending the game leaves currentPlayer at 100 along with endFlag 1.
    EXPECT_EQ(w.game.currentPlayer, 100);
    EXPECT_EQ(keys.keysLeft(), 0u);
    int asked = 0;
    for (const auto& s : seen)
        if (s.find("Wirklich beenen?") != std::string::npos) ++asked;
    EXPECT_GE(asked, 2);
}

// The key script that moves the orders menu's highlight from item 1 to item k
// and chooses it.
std::string chooseOrder(int k) {
    // The menu lays items out in columns of six. For k = 8, (8-1)/6 = 1 gives one <Right> to item
    // 7, and (8-1)%6 = 1 gives one <Down> to item 8. For k = 3, the result is two <Down>.
    std::string script;
    for (int c = 0; c < (k - 1) / 6; ++c) script += "<Right>";
    for (int d = 0; d < (k - 1) % 6; ++d) script += "<Down>";
    return script + "<Enter>";
}

// Each case lists the buildings and which item number opens which purchase mode. The menu text
// keeps 19 characters, so the development title reads "Einheiten entwickel".
TEST_F(PlayerTurn, PurchaseItemsOpenTheirScreens) {
    struct Case {
        int spaceport, trainingCamp, techCenter, battleStation;
        int item;
        int mode;
        const char* title;  // as the menu text holds it, 19 characters at most
    };
    const Case cases[] = {
        {4, 0, 0, 0, 2, MenuUnitPurchase, "Einheiten kaufen"},
        {4, 4, 0, 0, 3, MenuUnitDevelopment, "Einheiten entwickel"},
        {4, 4, 4, 0, 4, MenuResearch, "Forschen"},
        {0, 0, 4, 0, 2, MenuResearch, "Forschen"},
        {0, 0, 0, 4, 2, MenuResearch, "Forschen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item << ", screen " << c.title);
        int32_t* level = w.game.buildingLevel[0];
        level[Spaceport] = c.spaceport;
        level[TrainingCamp] = c.trainingCamp;
        level[TechCenter] = c.techCenter;
        level[BattleStation] = c.battleStation;
        // The position of "Jahr beenden" depends on how many optional items these buildings add,
        // so it is read from the built menu rather than fixed.
        const int endYear = buildOrdersMenu(w, 0).endYear;
        std::vector<std::pair<int, std::string>> screens;
        keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
            screens.emplace_back(w.session.menuMode, toUtf8(w.session.menuText[0]));
        });
        // the order, Esc on its screen, then "Jahr beenden"
        type(chooseOrder(c.item) + "<Esc>" + chooseOrder(endYear));
        int endFlag = 0;
        recordChanged(w);  // the test wrote the record
        playTurn(w, endFlag);
        EXPECT_EQ(endFlag, 0);
        EXPECT_EQ(keys.keysLeft(), 0u);
        int opened = 0;
        // Every key read outside the orders menu must show this case's mode and title. Exactly one
        // such read means the screen opened once and Esc closed it.
        for (const auto& [mode, title] : screens) {
            if (mode != MenuOrders) {
                EXPECT_EQ(mode, c.mode);
                EXPECT_EQ(title, c.title);
                ++opened;
            }
        }
        EXPECT_EQ(opened, 1) << "one key read on the order's screen: its Esc";
    }
}

// Spaceport 4 with TrainingCamp 3 lists "Einheit kaufen" but not "Einheit entwickeln", so position
// 3 is "Angreifen". Choosing it must give the early-war refusal and never enter the development
// mode.
TEST_F(PlayerTurn, WithoutATrainingCampItemThreeAttacksAndDevelopsNothing) {
    w.game.year = 2219;
    w.game.buildingLevel[0][Spaceport] = 4;
    w.game.buildingLevel[0][TrainingCamp] = 3;
    ASSERT_EQ(buildOrdersMenu(w, 0).attack, 3);
    std::vector<int> modes;
    std::vector<std::string> notices;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        modes.push_back(w.session.menuMode);
        notices.push_back(row(12));
    });
    // item 3, the message's key, then item 4 "Jahr beenden"
    type("<Down><Down><Enter>x<Down><Down><Down><Enter>");
    int endFlag = 0;
    playTurn(w, endFlag);
    EXPECT_EQ(keys.keysLeft(), 0u);
    for (int mode : modes) EXPECT_NE(mode, MenuUnitDevelopment);
    bool refused = false;
    for (const auto& n : notices)
        if (n.find("> Es ist noch zu früh für Kriege!(ab 2220). <") != std::string::npos) refused = true;
    EXPECT_TRUE(refused);
}

// ---- saving and loading ---------------------------------------------------------

class PlayerTurnSaves : public PlayerTurn {
protected:
    // The scratch folder named "orders" takes the session's save paths, so the tests below find
    // their files with dir.file.
    test::ScratchDir dir{"orders"};
    void SetUp() override {
        PlayerTurn::SetUp();
        dir.holdSaveSlots(w);
    }
    static bool exists(const std::string& path) { return std::filesystem::exists(path); }
};

// Normal and Alliances games write KV1.dat and KV2.dat; a mission game writes KV1m.dat and
// KV2m.dat. The first file holds block B of the record and the second holds block A.
TEST_F(PlayerTurnSaves, SavingWritesTheRunningGamesSlotAndNamesBothFiles) {
    struct Case {
        int32_t gameType;
        const char *written1, *written2, *untouched1, *untouched2;
    };
    const Case cases[] = {
        {Normal, "KV1.dat", "KV2.dat", "KV1m.dat", "KV2m.dat"},
        {Alliances, "KV1.dat", "KV2.dat", "KV1m.dat", "KV2m.dat"},
        {Mission, "KV1m.dat", "KV2m.dat", "KV1.dat", "KV2.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written1);
        // Removes all four files before each case, so the untouched checks cannot see a file left
        // by an earlier case.
        for (const char* name : {"KV1.dat", "KV2.dat", "KV1m.dat", "KV2m.dat"}) std::filesystem::remove(dir.file(name));
        w.game.gameType = c.gameType;
        w.game.missionNumber = c.gameType == Mission ? 3 : 0;
        std::string line12, line14;
        int colour = -1;
        // Captures only the screen that shows the success lines, taking both file lines and the
        // colour of the first message.
        keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
            if (row(12).find("erfolgreich gespeichert!") == std::string::npos) return;
            line12 = row(12);
            line14 = row(14);
            colour = colourAt(w, 15, 12);
        });
        // "Spiel speichern" (item 6), the confirmation's key, "Jahr beenden" (item 3)
        type(chooseOrder(6) + "x" + chooseOrder(3));
        int endFlag = 0;
        playTurn(w, endFlag);
        EXPECT_EQ(keys.keysLeft(), 0u);
        const std::string one = dir.file(c.written1), two = dir.file(c.written2);
        EXPECT_EQ(line12, std::string(14, ' ') + "\"" + one + "\" erfolgreich gespeichert!");
        EXPECT_EQ(line14, std::string(14, ' ') + "\"" + two + "\" erfolgreich gespeichert!");
        EXPECT_EQ(colour, w.session.colourScheme[1]);
        // The turn changed nothing after the save, so the files hold the record as it is.
        const unsigned char* b = blockB(w.game);
        const unsigned char* a = blockA(w.game);
        EXPECT_EQ(test::readBytes(one), test::Bytes(b, b + BlockBSize));
        EXPECT_EQ(test::readBytes(two), test::Bytes(a, a + BlockASize));
        EXPECT_FALSE(exists(dir.file(c.untouched1)));
        EXPECT_FALSE(exists(dir.file(c.untouched2)));
    }
}

// Writes a save through writeSaveFiles and then loads it in the first turn of the running game.
TEST_F(PlayerTurnSaves, LoadingGoesOnAtTheLoadedParticipantInItsYear) {
    // Saved in the turn of Berta, the second human of three participants, in 2210.
    GameState saved = w.game;
    saved.humanCount = 2;
    saved.cpuCount = 1;
    saved.control[1] = Human;
    saved.control[2] = Computer;
    saved.currentPlayer = 1;
    saved.year = 2210;
    saved.buildingLevel[1][MainHouse] = 3;
    saved.buildingLevel[2][MainHouse] = 1;
    saved.resources[1][Stone] = 1234;
    copyText(saved.playerName[1], "Berta");
    copyText(saved.planetName[1], "Mars");
    saved.attacksThisTurn = 1;
    test::placeInRowOrder(saved);
    ASSERT_TRUE(writeSaveFiles(saved, w.session.savePath[0], w.session.savePath[1]));

    std::vector<std::string> names, years, stone;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        // one entry per status screen shown
        if (w.session.menuMode != MenuOrders || (!names.empty() && names.back() == at(4, 4, 13))) return;
        names.push_back(at(4, 4, 13));
        years.push_back(at(55, 4, 9));
        stone.push_back(at(5, 8, 16));
    });
    // "Spiel laden" (item 7), then "Jahr beenden" (item 3) in Berta's turn
    type(chooseOrder(7) + chooseOrder(3));
    int endFlag = 0;
    playTurn(w, endFlag);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(names, (std::vector<std::string>{"Spieler Anna ", "Spieler Berta"}));
    EXPECT_EQ(years, (std::vector<std::string>{"Jahr 2200", "Jahr 2210"}));
    EXPECT_EQ(stone[1], "Stein:     1234 ");
    EXPECT_EQ(w.game.currentPlayer, 1);
    EXPECT_EQ(w.game.year, 2210);
    EXPECT_EQ(w.game.humanCount + w.game.cpuCount, 3);
    EXPECT_EQ(w.game.attacksThisTurn, 1) << "the turn's counters come from the save";
    EXPECT_EQ(endFlag, 0);
}

// Neither slot file exists, so the load fails. The free-game paths point into a folder that is
// missing, so the save fails too, and the scratch folder must stay empty.
TEST_F(PlayerTurnSaves, AFailedLoadOrSaveSaysSoAndChangesNothing) {
    // No save files, and the free-game slot pointed into a folder that does not exist.
    copyText(w.session.savePath[0], dir.file("nowhere/KV1.dat").c_str());
    copyText(w.session.savePath[1], dir.file("nowhere/KV2.dat").c_str());
    GameState before{};
    std::vector<std::string> messages;
    std::vector<bool> unchanged;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t n) {
        // The first key read is the opening orders menu, so its record is the baseline each
        // failure message is compared against.
        if (n == 0) before = w.game;  // the first orders menu
        const std::string line = row(12);
        if (line.find("fehlgeschlagen") == std::string::npos) return;
        // Keeps the message from its '>' on, dropping the centring blanks in front of it.
        messages.push_back(line.substr(line.find('>')));
        unchanged.push_back(test::sameRecord(w.game, before));
    });
    // "Spiel laden", the message's key, "Spiel speichern", its key, "Jahr beenden"
    type(chooseOrder(7) + "x" + chooseOrder(6) + "x" + chooseOrder(3));
    int endFlag = 0;
    playTurn(w, endFlag);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(messages, (std::vector<std::string>{"> Laden fehlgeschlagen <", "> Speicherung fehlgeschlagen <"}));
    EXPECT_EQ(unchanged, (std::vector<bool>{true, true}));
    EXPECT_TRUE(dir.entries().empty()) << "nothing was written";
}

// Participant 1, with every building at 20 and a million of every resource, plays twenty turns
// under seeds 1..20. Each turn must leave currentPlayer at 1 and write nothing to the save folder.
TEST_F(PlayerTurnSaves, AComputersTurnNeverSavesOrLoads) {
    // A computer with every building: the longest orders menu, and many passes.
    seatParticipants(1, 1, 1);
    for (int b = 0; b < BuildingCount; ++b) w.game.buildingLevel[1][b] = 20;
    for (int r = 0; r < ResourceCount; ++r) w.game.resources[1][r] = 1000000;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        seedRandom(w.random, seed);
        w.game.currentPlayer = 1;
        int endFlag = 0;
        playTurn(w, endFlag);
        EXPECT_EQ(w.game.currentPlayer, 1);
    }
    EXPECT_TRUE(dir.entries().empty());
}

// For each loaded size the game runs through load, the end of the loaded year, and a quit in the
// next year. Participant 3 shows whether a row got a turn, because a turn copies unitDevLevel into
// unitDevLevelWork: 5 for Rocket if it played, 0 if it did not.
TEST_F(PlayerTurnSaves, AGameLoadedInATurnPlaysItsOwnParticipantsToTheEndOfTheYear) {
    // Loaded: one human and `computers` computers, in the human's turn of
    // 2210, into a running game of the other size. Participant 3 marks whether
    // it got a turn: a turn copies its development levels to the working row.
    for (int computers : {3, 1}) {
        SCOPED_TRACE(computers);
        seatParticipants(1, 4 - computers, 0);
        for (int p = 1; p < 4; ++p) w.game.buildingLevel[p][MainHouse] = 1;
        w.game.year = 2200;
        // The running game is marked Loaded so runGame skips naming, while the save itself says
        // Fresh.
        w.game.resumeState = Loaded;  // no naming: the game is already under way
        GameState saved = w.game;
        saved.resumeState = Fresh;
        saved.cpuCount = computers;
        saved.year = 2210;
        for (int p = 1; p <= 3; ++p) {
            saved.control[p] = p <= computers ? Computer : Absent;
            saved.buildingLevel[p][MainHouse] = 1;
            copyText(saved.playerName[p], "Rechner");
        }
        saved.unitDevLevel[3][Rocket] = 5;
        saved.unitDevLevelWork[3][Rocket] = 0;
        test::placeInRowOrder(saved);
        ASSERT_TRUE(writeSaveFiles(saved, w.session.savePath[0], w.session.savePath[1]));

        int ordersMenus = 0;
        keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
            // Acts only once the earlier script is used up. Orders menus get the next order in
            // turn, and any other screen is answered with <Enter>.
            if (keys.keysLeft() > 0) return;
            if (w.session.menuMode == MenuOrders) {
                ++ordersMenus;
                // load, end the loaded turn, then end the game in the next year
                type(ordersMenus == 1 ? chooseOrder(7) : ordersMenus == 2 ? chooseOrder(3) : "<Esc><Enter>");
            } else {
                type("<Enter>");
            }
        });
        runGame(w);
        EXPECT_EQ(ordersMenus, 3);
        EXPECT_EQ(w.game.year, 2211);
        EXPECT_EQ(w.game.humanCount + w.game.cpuCount, 1 + computers);
        EXPECT_EQ(w.game.unitDevLevelWork[3][Rocket], computers == 3 ? 5 : 0)
            << (computers == 3 ? "participant 3 of the loaded game had no turn" : "a row outside the game had a turn");
    }
}

// Participant 1 is the last turn of 2205, and the slot holds a record marked Loaded. The load must
// be refused and the following "Jahr beenden" must still advance to 2206.
TEST_F(PlayerTurnSaves, ASaveSayingLoadedIsRefusedInTheLastTurnAndTheYearGoesOn) {
    // Two humans; the save in the slot says "loaded", which no save of the
    // game holds. Loaded in the last turn of the year and followed by "Jahr
    // beenden", it once kept the year from ever ending.
    seatNamedParticipants(2, 0, 0);
    w.game.year = 2205;
    w.game.resumeState = Loaded;  // no naming: the game is under way
    GameState saved = w.game;
    saved.currentPlayer = 1;
    test::placeInRowOrder(saved);
    ASSERT_TRUE(writeSaveFiles(saved, w.session.savePath[0], w.session.savePath[1]));

    int ordersMenus = 0;
    bool refused = false;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        // Checked before the early return, so the refusal is seen even while its own key is still
        // queued.
        if (row(12).find("> Laden fehlgeschlagen <") != std::string::npos) refused = true;
        if (keys.keysLeft() > 0) return;
        if (w.session.menuMode != MenuOrders) {
            type("<Enter>");
            return;
        }
        ++ordersMenus;
        // the first human ends the turn; the second loads, then ends the
        // year; in the next year the game is ended
        if (ordersMenus == 1 || ordersMenus == 3)
            type(chooseOrder(3));
        else if (ordersMenus == 2)
            type(chooseOrder(7));
        else
            type("<Esc><Enter>");
    });
    runGame(w);
    EXPECT_TRUE(refused);
    EXPECT_EQ(ordersMenus, 4);
    EXPECT_EQ(w.game.year, 2206);
}

}  // namespace
}  // namespace korvalis
