// The monkey chooses its keys from what it reads on the game's screens; what
// it takes for a menu's items and highlight must be what the game has, or
// its scripts choose blind again. Read here from the game's own screens, in
// the text korvalis-headless --interactive prints, and held against the
// screen model's colours and the menu's own answer.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "actions/Combat.h"
#include "console/Draw.h"
#include "console/SelectionMenu.h"
#include "monkey/MonkeyScreen.h"
#include "state/GameState.h"
#include "support/Headless.h"
#include "support/ScreenText.h"
#include "turn/PlayerTurn.h"

namespace korvalis {
namespace {

using monkey::MenuView;
using monkey::Screen;

// A screen as the monkey gets it: the text lines and the key line.
Screen readBack(World& w, const ScreenModel& model, std::size_t read) {
    std::vector<std::string> lines;
    std::istringstream text(screenAsUtf8(w));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    Screen s;
    const std::string footer = "--- key " + std::to_string(read + 1) + " cursor " + std::to_string(model.cursorX) +
                               " " + std::to_string(model.cursorY) + " ---";
    EXPECT_TRUE(s.read(lines, footer)) << footer;
    return s;
}

// The item the screen model shows highlighted (background and text in the
// highlight's colours), 0 when none is.
int highlightedInModel(World& w, int count) {
    for (int n = 1; n <= count; ++n)
        if (backgroundAt(w, test::cellX(n), test::cellY(n)) == w.session.colourScheme[1] % 8 &&
            colourAt(w, test::cellX(n), test::cellY(n)) == w.session.colourScheme[0])
            return n;
    return 0;
}

class MonkeyReading : public test::HeadlessTest {};

TEST_F(MonkeyReading, TheFullOrdersMenuOfAnAllianceGameWithItsAllianceLinesBeside) {
    // Twelve items: the second column is full, and the status screen's
    // alliance lines and the alliance keys' hints stand where a third would.
    seatNamedParticipants(1, 1, 0);
    w.game.gameType = Alliances;
    w.game.allianceCount = 1;
    w.game.alliance[0] = 0;
    w.game.allianceMembers[0] = 1;
    copyText(w.game.allianceName[0], "Die Langen Listen");
    for (Building b : {Spaceport, TrainingCamp, TechCenter, SpyCenter}) w.game.buildingLevel[0][b] = 4;
    const OrdersMenu orders = buildOrdersMenu(w, 0);
    ASSERT_EQ(orders.itemCount, 12);
    std::vector<std::string> items;
    for (int n = 1; n <= 12; ++n) items.push_back(toUtf8(w.session.menuText[n]));
    drawStatusScreen(w, 0);
    ASSERT_NE(screenAsUtf8(w).find("Alli:"), std::string::npos) << screen();

    int checked = 0;
    int lastRead = 0;
    keys.onKeyAwaited([&](const ScreenModel& model, std::size_t read) {
        const Screen s = readBack(w, model, read);
        MenuView m;
        ASSERT_TRUE(s.menu(m)) << screen();
        EXPECT_EQ(m.items, items) << screen();
        EXPECT_EQ(s.title(), "Hauptmenü");
        EXPECT_EQ(m.highlight, highlightedInModel(w, 12)) << screen();
        lastRead = m.highlight;
        ++checked;
    });
    // Round the ends of both columns and back, to "Einheit entwickeln".
    type("<Down><Down><Down><Down><Down><Down><Down><Right><Up><Up><Left><Left><Right><Down><Down><Down><Enter>");
    w.session.menuMode = MenuOrders;
    const int chosen = runSelectionMenu(w, orders.itemCount, -1);
    EXPECT_EQ(checked, 17);
    EXPECT_EQ(lastRead, chosen);
    EXPECT_EQ(items[static_cast<std::size_t>(chosen - 1)], "Einheit entwickeln");
}

TEST_F(MonkeyReading, TheWinnersChoiceBesideTheColonyLines) {
    // The four follow-ups of a won attack, with the colony's chance and price
    // written in the grid's second column: they are no items.
    seatNamedParticipants(1, 1, 0);
    w.game.year = 2201;
    w.game.attackLockYear = 2200;
    for (int p = 0; p < 2; ++p) w.game.ruler[p] = p;
    w.game.unitCount[0][SmallShuttle] = 30;
    w.game.buildingLevel[0][ColonyStation] = 3;
    std::vector<Screen> seen;
    keys.onKeyAwaited([&](const ScreenModel& model, std::size_t read) { seen.push_back(readBack(w, model, read)); });
    type("<Down><Enter>");              // participant 1
    type("<Enter>");                    // "bestätigen"
    type("x");                          // the progress bar's "weiter"
    type("<Down><Down><Down><Enter>");  // "Verschohnen"
    attackPlanet(w);

    // The highlight walks down the four, read each time as the model shows it.
    std::vector<int> walked;
    for (const Screen& shown : seen) {
        MenuView m;
        if (!shown.menu(m) || m.items.front() != "Plündern") continue;
        ASSERT_NE(shown.rowWith("Kolo-Chance:"), 0);
        EXPECT_EQ(m.items, (std::vector<std::string>{"Plündern", "Koloversuch", "ausrott-Versuch", "Verschohnen"}));
        walked.push_back(m.highlight);
    }
    EXPECT_EQ(walked, (std::vector<int>{1, 2, 3, 4}));
    // The list before it is no menu: its cursor row shows in colours alone.
    ASSERT_FALSE(seen.empty());
    MenuView none;
    EXPECT_FALSE(seen.front().menu(none));
    EXPECT_EQ(seen.front().title(), "Angriff");
    EXPECT_EQ(w.game.victories[0], 1);
}

TEST_F(MonkeyReading, APromptIsWhatStandsLeftOfTheCursorBlanksIncluded) {
    // The prompts end in a blank; the player knows them by it.
    std::vector<std::string> prompts;
    keys.onKeyAwaited(
        [&](const ScreenModel& model, std::size_t read) { prompts.push_back(readBack(w, model, read).beforeCursor()); });
    type("5<Enter>");
    writeAt(w, 15, 14, "Wie viele Einwohner sollen übersiedeln(1-%lu): "_cp, 1234);
    EXPECT_EQ(readNumber(w), 5);
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0], std::string(14, ' ') + "Wie viele Einwohner sollen übersiedeln(1-1234): ");
    EXPECT_EQ(prompts[1], std::string(14, ' ') + "Wie viele Einwohner sollen übersiedeln(1-1234): 5");
}

}  // namespace
}  // namespace korvalis
