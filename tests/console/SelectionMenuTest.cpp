/*
 * Tests runSelectionMenu. Items 1..count come from the session menu texts, with slot 0 as the
 * title, and are drawn in columns of six. Arrows move the highlight with wrap-around, Enter
 * returns the highlighted number and Esc returns 0. The fixture installs game key hooks that count
 * cheat-page openings and record alliance keys in file-level variables. SetUp resets those
 * variables and TearDown removes the hooks. Each test sets the menu mode, game type and current
 * player before the call, because these decide which extra lines are drawn and which keys the menu
 * acts on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/Draw.h"
#include "console/SelectionMenu.h"
#include "support/Headless.h"
#include "support/Records.h"
#include "support/ScreenText.h"

namespace korvalis {
namespace {

using test::HeadlessTest;

// These are file-level because the hooks are plain functions taking World&, with nowhere else to
// keep a count.
int cheatPageCalls = 0;
std::string allianceKeys;  // every key handed to the alliance hook, in order
void countCheatPages(World&) { ++cheatPageCalls; }
void recordAllianceKey(World&, int key) { allianceKeys += static_cast<char>(key); }

using test::cellX;
using test::cellY;

class SelectionMenu : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        cheatPageCalls = 0;
        allianceKeys.clear();
        GameKeyHooks hooks;
        hooks.showCheatPages = &countCheatPages;
        hooks.allianceKey = &recordAllianceKey;
        installGameKeyHooks(w, hooks);
        w.session.menuMode = MenuPlain;
    }
    void TearDown() override {
        installGameKeyHooks(w, GameKeyHooks{});
        HeadlessTest::TearDown();
    }
    // Title "Liste" and items "Punkt 1" .. "Punkt count".
    void fillItems(int count) {
        setMenuText(w, 0, "Liste");
        for (int n = 1; n <= count; ++n) setMenuText(w, n, ("Punkt " + std::to_string(n)).c_str());
    }
    // A highlighted item swaps the normal colours: text in slot 0 on a slot-1 background (compared
    // modulo 8), where other items draw slot-1 text on slot 0.
    bool highlighted(int n) {
        return backgroundAt(w, cellX(n), cellY(n)) == w.session.colourScheme[1] % 8 &&
               colourAt(w, cellX(n), cellY(n)) == w.session.colourScheme[0];
    }
};

struct NavigationCase {
    const char* name;
    int count;
    int start;
    const char* keys;  // ends with <Enter> or <Esc>
    int result;
    int highlight;  // item highlighted when the menu was left
};

class SelectionMenuNavigation : public SelectionMenu, public testing::WithParamInterface<NavigationCase> {};

TEST_P(SelectionMenuNavigation, MovesTheHighlightAndReturnsTheChoice) {
    const NavigationCase& c = GetParam();
    fillItems(c.count);
    type(c.keys);
    EXPECT_EQ(runSelectionMenu(w, c.count, c.start), c.result) << screen();
    for (int n = 1; n <= c.count; ++n) EXPECT_EQ(highlighted(n), n == c.highlight) << "item " << n << screen();
    std::string label = " Punkt " + std::to_string(c.highlight) + " ";
    // The name of the highlighted item is centred on row 25. For " Punkt 3 ", of size 9, (9 - 2) /
    // 2 = 3, so labelX = 37; slot 2 is checked on its first letter.
    int labelX = 40 - static_cast<int>(label.size() - 2) / 2;
    EXPECT_EQ(at(labelX, 25, static_cast<int>(label.size())), label) << screen();
    EXPECT_EQ(colourAt(w, labelX + 1, 25), w.session.colourScheme[2]);
}

// With 14 items the columns are 1-6, 7-12 and 13-14. Right from 9 (row 3) would reach 15, which
// does not exist, so it wraps to 3. Left from 4 skips the third column, which has no row 4, and
// lands on 10. Esc after Down and Right leaves the highlight on 8 but returns 0.
const NavigationCase navigationCases[] = {
    {"DownOnLastOfPartialColumnGoesToItsTop", 14, 14, "<Down><Enter>", 13, 13},
    {"UpOnTopOfPartialColumnGoesToLast", 14, 13, "<Up><Enter>", 14, 14},
    {"UpOnTopOfFullColumnGoesToItsBottom", 14, 7, "<Up><Enter>", 12, 12},
    {"RightWithoutItemThereGoesToFirstColumn", 14, 9, "<Right><Enter>", 3, 3},
    {"LeftInFirstColumnGoesToLastColumnWithThatRow", 14, 2, "<Left><Enter>", 14, 14},
    {"LeftInFirstColumnSkipsColumnLackingThatRow", 14, 4, "<Left><Enter>", 10, 10},
    {"DownAtBottomOfFullColumnGoesToItsTop", 14, 12, "<Down><Enter>", 7, 7},
    {"DownInsideAColumn", 14, 3, "<Down><Enter>", 4, 4},
    {"UpInsideAColumn", 14, 8, "<Up><Enter>", 7, 7},
    {"RightToNextColumn", 14, 5, "<Right><Enter>", 11, 11},
    {"LeftToPreviousColumn", 14, 13, "<Left><Enter>", 7, 7},
    {"RightInSingleColumnKeepsTheRow", 5, 3, "<Right><Enter>", 3, 3},
    {"LeftInSingleColumnStays", 5, 3, "<Left><Enter>", 3, 3},
    {"SelectionZeroHighlightsFirst", 14, 0, "<Enter>", 1, 1},
    {"SelectionBeyondCountHighlightsFirst", 14, 19, "<Enter>", 1, 1},
    {"EscapeAfterMovingReturnsZero", 14, 1, "<Down><Right><Esc>", 0, 8},
    {"OtherKeysAreIgnored", 5, 2, "x9<PgDn><Enter>", 2, 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, SelectionMenuNavigation, testing::ValuesIn(navigationCases),
                         [](const testing::TestParamInfo<NavigationCase>& info) { return info.param.name; });

TEST_F(SelectionMenu, DrawsItemsInColumnsOfSixWithHeaderAndFrame) {
    fillItems(8);
    type("<Esc>");
    runSelectionMenu(w, 8, 2);
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        std::string text = "Punkt " + std::to_string(n);
        EXPECT_EQ(at(cellX(n), cellY(n), 20), text + std::string(20 - text.size(), ' ')) << screen();
        if (n != 2) {
            EXPECT_EQ(colourAt(w, cellX(n), cellY(n)), w.session.colourScheme[1]);
            EXPECT_EQ(backgroundAt(w, cellX(n) + 19, cellY(n)), w.session.colourScheme[0]);
        }
    }
    // Item 2 is the start item, so its whole 20-cell width carries the highlight background.
    EXPECT_EQ(backgroundAt(w, cellX(2) + 19, cellY(2)), w.session.colourScheme[1]);
    EXPECT_EQ(at(5, 1, 20), "- Korvalis 4 - Liste");
    // Frame lines on rows 17 and 24 enclose the six item rows 18 to 23.
    EXPECT_EQ(at(2, 17, 3), "───");
    EXPECT_EQ(at(2, 24, 3), "───");
}

TEST_F(SelectionMenu, CellsNeverRunPastTheRightBorder) {
    // 29 items: the fourth column is cut before column 80, the fifth is not
    // drawn in the grid, and its highlighted item is still named on row 25.
    w.game.frameStyle = 1;
    fillItems(29);
    setMenuText(w, 24, "Vierundzwanzig lang");
    // Columns are 1-6, 7-12, 13-18, 19-24 and 25-29. Four Rights from 3 pass 9, 15 and 21 and land
    // on 27, whose label " Punkt 27 " starts at 40 - 8 / 2 = 36.
    type("<Right><Right><Right><Right><Enter>");
    EXPECT_EQ(runSelectionMenu(w, 29, 3), 27);
    for (int y = 18; y <= 23; ++y) {
        EXPECT_EQ(at(1, y, 1), "║") << "row " << y << screen();
        EXPECT_EQ(at(80, y, 1), "║") << "row " << y << screen();
    }
    // Item 24 sits at the foot of the fourth column, and its 19 characters are cut to the 10 that
    // fit before the border.
    EXPECT_EQ(at(70, 23, 10), "Vierundzwa");
    EXPECT_EQ(at(36, 25, 10), " Punkt 27 ");
}

TEST_F(SelectionMenu, CheatPagesOpenOnlyAfterF1F2F3InThatOrder) {
    struct Case {
        const char* keys;
        int opened;
    };
    const Case cases[] = {
        {"<F1><F2><F3><Esc>", 1}, {"<F1><Down><F2><F3><Esc>", 1}, {"<F2><F1><F3><Esc>", 0},
        {"<F1><F3><F2><Esc>", 0}, {"<F1><F2><F3><F3><Esc>", 2},  // the sequence stays complete within one call
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        cheatPageCalls = 0;
        clearScreen(w);
        fillItems(4);
        type(c.keys);
        EXPECT_EQ(runSelectionMenu(w, 4, 1), 0);
        EXPECT_EQ(cheatPageCalls, c.opened);
        // After the pages the about text lies behind the menu.
        EXPECT_EQ(row(6) == "         Ein kleines Strategie Spiel", c.opened > 0) << screen();
    }
}

TEST_F(SelectionMenu, AllianceKeysReachTheGameOnlyInAllianceGames) {
    struct Case {
        const char* name;
        int gameType;
        int currentPlayer;
        const char* keys;
        int result;
        const char* handedOn;  // keys the alliance hook received
    };
    // An alliance key ends the menu with count + 1, here 5. With 100 as the current player, or
    // outside alliance games, '1' and '2' are ignored like other digits.
    const Case cases[] = {
        {"key 1 in an alliance game", Alliances, 0, "1", 5, "1"},
        {"key 2 in an alliance game", Alliances, 7, "2", 5, "2"},
        {"after moving the highlight", Alliances, 0, "<Down><Right>2", 5, "2"},
        {"other digits stay ignored", Alliances, 0, "3<Enter>", 1, ""},
        {"normal game", Normal, 0, "12<Esc>", 0, ""},
        {"computer against humans", CpuVsHuman, 0, "21<Enter>", 1, ""},
        {"mission", Mission, 0, "1<Esc>", 0, ""},
        {"no participant row", Alliances, 100, "12<Esc>", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        allianceKeys.clear();
        w.game.gameType = c.gameType;
        w.game.currentPlayer = c.currentPlayer;
        fillItems(4);
        type(c.keys);
        EXPECT_EQ(runSelectionMenu(w, 4, 1), c.result);
        EXPECT_EQ(allianceKeys, c.handedOn);
        EXPECT_EQ(keys.keysLeft(), 0u) << "the menu ends on the alliance key";
    }
}

TEST_F(SelectionMenu, AllianceKeyLeavesTheMenuEvenWithoutAHook) {
    installGameKeyHooks(w, GameKeyHooks{});
    w.game.gameType = Alliances;
    w.game.currentPlayer = 0;
    fillItems(7);
    type("1");
    // Even with no hook installed, the alliance key ends the menu with 7 + 1 = 8.
    EXPECT_EQ(runSelectionMenu(w, 7, 3), 8);
}

TEST_F(SelectionMenu, OrdersMenuShowsAllianceHintsOnlyInAllianceGames) {
    struct Case {
        int gameType;
        int alliance;
        const char* line22;
        const char* line23;
    };
    const Case cases[] = {
        {Alliances, -1, "1) Allianz beitreten", "2) neue Allianz Gründen"},
        {Alliances, 3, "1) Allianz austreten", "2) neue Allianz Gründen"},
        {Normal, -1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line22);
        clearScreen(w);
        w.session.menuMode = MenuOrders;
        w.game.gameType = c.gameType;
        w.game.currentPlayer = 0;
        w.game.control[0] = Human;
        w.game.alliance[0] = c.alliance;
        fillItems(3);
        type("<Esc>");
        runSelectionMenu(w, 3, 1);
        // The hints start at column 50. An alliance of -1 offers joining; any other value offers
        // leaving.
        EXPECT_EQ(row(22).substr(std::min<std::size_t>(49, row(22).size())), c.line22) << screen();
        EXPECT_EQ(row(23).substr(std::min<std::size_t>(49, row(23).size())), c.line23) << screen();
        if (*c.line22) {
            EXPECT_EQ(colourAt(w, 50, 22), w.session.colourScheme[9]);
        }
    }
}

TEST_F(SelectionMenu, SettingsHelpLineIsLeftAsItWasOnTheLastTwoItems) {
    w.session.menuMode = MenuSettings;
    fillItems(12);
    for (int k = 0; k < 12; ++k) copyText(w.session.menuHelpText[k], ("Hilfe zu " + std::to_string(k + 1)).c_str());
    std::vector<std::string> helpRows;
    // Records row 16 each time a key is awaited, so there is one entry per screen the player could
    // see.
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) { helpRows.push_back(row(16)); });
    type("<Down><Down><Up><Up><Esc>");
    runSelectionMenu(w, 12, 10);
    const std::vector<std::string> expected = {
        "    Bedeutung: Hilfe zu 10",  // on 10
        "    Bedeutung: Hilfe zu 10",  // on 11 ("start"): left as it was
        "    Bedeutung: Hilfe zu 10",  // on 12 ("zurück")
        "    Bedeutung: Hilfe zu 10",  // back on 11
        "    Bedeutung: Hilfe zu 10",  // on 10 again
    };
    EXPECT_EQ(helpRows, expected);
    EXPECT_EQ(colourAt(w, 5, 16), w.session.colourScheme[4]);
    // The info text lies above the help line in every pass.
    EXPECT_EQ(at(5, 4, 8), "info ...");

    helpRows.clear();
    type("<Up><Esc>");
    runSelectionMenu(w, 12, 11);
    // Starting on item 11, row 16 stays empty until Up lands on 10 and its help is written.
    EXPECT_EQ(helpRows, (std::vector<std::string>{"", "    Bedeutung: Hilfe zu 10"}));
    keys.onKeyAwaited(nullptr);
}

TEST_F(SelectionMenu, LastItemLeavesTheDetailPaneAsItWas) {
    w.session.menuMode = MenuBuildings;
    w.game.currentPlayer = 0;
    w.game.control[0] = Human;
    // _cp turns the UTF-8 literal into the code the menu texts hold.
    setMenuText(w, 0, "Gebäude kaufen"_cp);
    setMenuText(w, 1, "Haupthaus");
    setMenuText(w, 2, "Steingrube");
    setMenuText(w, 3, "zurück"_cp);
    std::vector<std::string> panes;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        std::string pane;
        for (int y = 3; y <= 16; ++y) pane += row(y) + "\n";
        panes.push_back(pane);
    });
    type("<Down><Enter>");
    EXPECT_EQ(runSelectionMenu(w, 3, 2), 3);
    ASSERT_EQ(panes.size(), 2u);
    EXPECT_NE(panes[0].find("> Steingrube"), std::string::npos) << panes[0];
    // Moving onto "zurück" leaves the detail pane exactly as Steingrube drew it.
    EXPECT_EQ(panes[1], panes[0]);
    keys.onKeyAwaited(nullptr);
}

TEST_F(SelectionMenu, SetMenuTextCutsToNineteenCharacters) {
    setMenuText(w, 1, "Ein sehr langer Menüpunkt"_cp);
    EXPECT_EQ(std::string(w.session.menuText[1]), std::string("Ein sehr langer Men"));
    // Indices outside the menu text table, 30 and -1, write nothing, so entry 1 keeps its cut
    // text.
    setMenuText(w, 30, "außerhalb");  // no such entry: nothing is written
    setMenuText(w, -1, "außerhalb");
    EXPECT_EQ(std::string(w.session.menuText[1]), std::string("Ein sehr langer Men"));
}

}  // namespace
}  // namespace korvalis
