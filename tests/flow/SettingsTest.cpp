/*
 * Tests the new-game settings menu and the setup that follows it. The menu has twelve items in two
 * columns of six, and its key waits are observed through a callback that reads cells of the
 * screen. Choosing an item opens a prompt on row 16, which refuses answers outside the item's
 * range and asks again. A parameterised suite runs the same refusal and acceptance checks on every
 * numeric entry, through a member pointer into GameState. The setupParticipants tests call the
 * setup directly and check how humanCount, cpuCount, startResources and aggressiveness become each
 * participant's control, starting stock and the aggressiveness divisor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/Draw.h"
#include "flow/Settings.h"
#include "support/Headless.h"
#include "support/Records.h"
#include "support/ScreenText.h"

namespace korvalis {
namespace {

using test::HeadlessTest;

using test::cellX;
using test::cellY;
using test::characters;
using test::trimRight;

// Keys that move the highlight from item 1 to item k of the settings menu.
std::string goTo(int k) {
    // Right from item 1 lands on item 7, the top of the second column, and the Downs continue from
    // there. For example, goTo(9) is "<Right><Down><Down>" and goTo(4) is three Downs.
    std::string keys;
    if (k > 6) keys += "<Right>";
    for (int i = (k > 6 ? 7 : 1); i < k; ++i) keys += "<Down>";
    return keys;
}

class Settings : public HeadlessTest {
protected:
    // Item k as the player sees it, trailing blanks cut.
    std::string item(int k) { return trimRight(at(cellX(k), cellY(k), 20)); }
};

// One numeric menu entry. below and above are the answers just outside the range, and field points
// at the GameState member the accepted answer is written to.
struct RangeCase {
    int entry;
    const char* prompt;
    int lowest, highest;
    int below, above;
    const char* shownLowest;  // the menu item after the lowest value was taken
    const char* shownHighest;
    int32_t GameState::*field;
};

class SettingsRange : public Settings, public testing::WithParamInterface<RangeCase> {
protected:
    // Every time an answer is about to be typed at (5, 16): the whole rest of
    // row 16 from column 5.
    std::vector<std::string> prompts;
    std::string lastItem;
    // A prompt is waiting for an answer when the cursor sits on row 16 just past the prompt text,
    // so each such wait is one asking of the question. lastItem is overwritten at every wait and
    // ends as the item shown before the final Esc.
    void recordPrompts(const RangeCase& c) {
        const int promptEnd = 5 + characters(c.prompt);
        // The callback holds a reference to the case, so c must outlive it; the tests pass
        // GetParam's reference, which lasts for the whole test.
        keys.onKeyAwaited([this, promptEnd, &c](const ScreenModel&, std::size_t) {
            if (cursorRow(w) == 16 && cursorColumn(w) == promptEnd) prompts.push_back(at(5, 16, 76));
            lastItem = item(c.entry);
        });
    }
    void expectPrompts(const RangeCase& c, std::size_t times) {
        // The prompt is padded with blanks to 76 columns, so each renewed prompt must have cleared
        // the answer refused before it.
        const std::string expected = c.prompt + std::string(76 - characters(c.prompt), ' ');
        EXPECT_EQ(prompts, std::vector<std::string>(times, expected));
    }
};

TEST_P(SettingsRange, LowestIsTakenAfterRefusingBelowAndNonNumbers) {
    const RangeCase& c = GetParam();
    recordPrompts(c);
    // The empty answer between "zwei" and the lowest value is refused too. The four prompts
    // checked are for the below value, "zwei", the empty answer and the lowest value.
    type(goTo(c.entry) + "<Enter>" + std::to_string(c.below) + "<Enter>zwei<Enter><Enter>" + std::to_string(c.lowest) +
         "<Enter><Esc>");
    newGameSettings(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    expectPrompts(c, 4);
    EXPECT_EQ(w.game.*c.field, c.lowest);
    EXPECT_EQ(lastItem, c.shownLowest) << screen();
}

TEST_P(SettingsRange, HighestIsTakenAfterRefusingAbove) {
    const RangeCase& c = GetParam();
    recordPrompts(c);
    // One refusal, then the highest value, makes two prompts.
    type(goTo(c.entry) + "<Enter>" + std::to_string(c.above) + "<Enter>" + std::to_string(c.highest) + "<Enter><Esc>");
    newGameSettings(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    expectPrompts(c, 2);
    EXPECT_EQ(w.game.*c.field, c.highest);
    EXPECT_EQ(lastItem, c.shownHighest) << screen();
}

// The game-type entry shows a name instead of a number, so its highest value shows as the bare
// "Allianzen".
const RangeCase rangeCases[] = {
    {1, "Spieleranzahl(0-95): ", 0, 95, -1, 96, "Spieler Anzahl 0", "Spieler Anzahl 95", &GameState::humanCount},
    {2, "Gegneranzahl(0-99): ", 0, 99, -1, 100, "Cpu Anzahl     0", "Cpu Anzahl     99", &GameState::cpuCount},
    {3, "Schwierigkeit(1-100): ", 1, 100, 0, 101, "Schwierigkeit  1", "Schwierigkeit  100", &GameState::difficulty},
    {4, "Rohstoffe(50-99999): ", 50, 99999, 49, 100000, "Rohstoffe      50", "Rohstoffe     99999",
     &GameState::startResources},
    {5, "Ereignisse(0%-100%): ", 0, 100, -1, 101, "Ereignisse     0%", "Ereignisse     100%", &GameState::eventChance},
    {6, "Typ(0=normal,1=CPU verbündet,2=Allianzen): ", 0, 2, -1, 3, "Spiel-typ normal", "Allianzen",
     &GameState::gameType},
    {7, "Wie agresiv sollen die Computer sein(1%-100%): ", 1, 100, 0, 101, "agresiv zu     1%", "agresiv zu     100%",
     &GameState::aggressiveness},
    {8, "Nach wie vielen Jahren einsteigen(0-10000): ", 0, 10000, -1, 10001, "a. simulieren  0", "a. simulieren 10000",
     &GameState::simulateYears},
    {9, "Rahmenstiel(0=ohne,1=rahmen,2=linie): ", 0, 2, -1, 3, "rahmenstiel    0", "rahmenstiel    2",
     &GameState::frameStyle},
    {10, "Angriffsperre(ab 2200): ", 0, 4000, -1, 4001, "Angriffsperre 0", "Angriffsperre 4000",
     &GameState::attackLockYear},
};

INSTANTIATE_TEST_SUITE_P(Entries, SettingsRange, testing::ValuesIn(rangeCases),
                         [](const testing::TestParamInfo<RangeCase>& info) {
                             // A failing instance is named after its menu item, for example Entry4
                             // for the resources.
                             return "Entry" + std::to_string(info.param.entry);
                         });

TEST_F(Settings, OpensWithTheDefaultsAndTheirHelpLines) {
    w.game.humanCount = 7;  // left from an earlier game: the screen resets
    struct Visit {
        std::string help;
        int highlighted;
    };
    std::vector<Visit> visits;
    std::vector<std::string> items;
    std::string title, info;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t n) {
        // The highlighted item is the one whose background is scheme colour 1; 0 means none was
        // found.
        int highlighted = 0;
        for (int k = 1; k <= 12; ++k)
            if (backgroundAt(w, cellX(k), cellY(k)) == w.session.colourScheme[1]) highlighted = k;
        visits.push_back({row(16), highlighted});
        // Items, title and info are taken once, at the wait numbered 0, before any key could
        // change them.
        if (n == 0) {
            for (int k = 1; k <= 12; ++k) items.push_back(item(k));
            title = at(5, 1, 32);
            info = at(5, 4, 8);
        }
    });
    // Items 1..6, then Right to 12 and Up through 11..7.
    type("<Down><Down><Down><Down><Down><Right><Up><Up><Up><Up><Up><Esc>");
    newGameSettings(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(title, "- Korvalis 4 - Voreinstellungen ");
    EXPECT_EQ(info, "info ...");
    const std::vector<std::string> defaults = {"Spieler Anzahl 1",
                                               "Cpu Anzahl     5",
                                               "Schwierigkeit  5",
                                               "Rohstoffe      500",
                                               "Ereignisse     0%",
                                               "Spiel-typ normal",
                                               "agresiv zu     10%",
                                               "a. simulieren  0",
                                               "rahmenstiel    2",
                                               "Angriffsperre 2219",
                                               "start",
                                               "zurück"};
    EXPECT_EQ(items, defaults);

    const std::string h = "    Bedeutung: ";
    const std::vector<std::pair<int, std::string>> expected = {
        {1, h + "Wie viele Spieler(Menschen) nehmen teil"},
        {2, h + "Wie viel Computer gesteuerte Spieler machen mit"},
        {3, h + "Wie schwer (1=normal) , jede weiter bringt dem CPU cheats"},
        {4, h + "Wie viele (Stein,Holz,Metall) soll man zu beginn haben"},
        {5, h + "zu welcher Wahrscheinlichkeit sollen Ereignisse geschehen"},
        {6, h + "Wie soll der Bündniss-Typ aussehen"},
        {12, h + "Wie soll der Bündniss-Typ aussehen"},  // "zurück" and "start" keep the line
        {11, h + "Wie soll der Bündniss-Typ aussehen"},
        {10, h + "Wie lange die Angriffsperre gilt"},
        {9, h + "Was für ein rahmen soll sein"},
        {8, h + "nach x jahren einsteigen, vorher simuliert der Computer"},
        {7, h + "wahrscheinlichkeit das Gegner Jährlich angreifen"},
    };
    // There is one wait before each of the twelve keys, including the Esc, so visit i is the item
    // highlighted before key i. Right from item 6 reaches item 12, on the same row of the second
    // column.
    ASSERT_EQ(visits.size(), expected.size());
    for (std::size_t i = 0; i < visits.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(visits[i].highlighted, expected[i].first);
        EXPECT_EQ(visits[i].help, expected[i].second);
    }
}

TEST_F(Settings, StartingResourcesStayRightAligned) {
    std::vector<std::string> shown;  // item 4 each time the menu waits
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        // A wait with the cursor at row 25, column 80 is the menu's own; the prompt's waits have
        // the cursor on row 16.
        if (cursorRow(w) == 25 && cursorColumn(w) == 80) shown.push_back(item(4));
    });
    type(goTo(4) + "<Enter>9999<Enter><Enter>10000<Enter><Enter>500<Enter><Esc>");
    newGameSettings(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    // Four waits while moving to entry 4, then one after each answer: four
    // and five digits end in the same column.
    const std::vector<std::string> expected = {"Rohstoffe      500", "Rohstoffe      500",  "Rohstoffe      500",
                                               "Rohstoffe      500", "Rohstoffe      9999", "Rohstoffe     10000",
                                               "Rohstoffe      500"};
    EXPECT_EQ(shown, expected);
}

TEST_F(Settings, GameTypeNamesItsKind) {
    const char* names[3] = {"Spiel-typ normal", "Cpu vs Mensch", "Allianzen"};
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        std::string shown;
        // Each round registers its own callback, because the callback captures that round's shown.
        keys.onKeyAwaited([&](const ScreenModel&, std::size_t) { shown = item(6); });
        type(goTo(6) + "<Enter>" + std::to_string(kind) + "<Enter><Esc>");
        newGameSettings(w);
        EXPECT_EQ(shown, names[kind]);
        EXPECT_EQ(w.game.gameType, kind);
    }
    // The last callback refers to a variable of the finished loop, so it is removed before the
    // test ends.
    keys.onKeyAwaited(nullptr);
}

TEST_F(Settings, StartWithoutParticipantsIsRefused) {
    std::vector<std::string> messages;
    std::vector<std::string> falsch;
    std::vector<int> highlighted;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        messages.push_back(trimRight(at(1, 12, 80)));
        // The 8 cells at column 36, row 9 hold the refusal's "FALSCH!!" header. highlighted
        // records whether "start" still has the highlight colour.
        falsch.push_back(at(36, 9, 8));
        highlighted.push_back(backgroundAt(w, cellX(11), cellY(11)) == w.session.colourScheme[1]);
    });
    // Entry 1 to 0, entry 2 to 0, then "start" (Right to 8, Down to 11).
    type("<Enter>0<Enter><Down><Enter>0<Enter><Right><Down><Down><Down><Enter>x<Esc>");
    newGameSettings(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    // The second-to-last wait is the message's own key and the last is the Esc back in the menu,
    // so at least two waits are needed.
    ASSERT_GE(messages.size(), 2u);
    const std::string text = "> Keine Teilnehmer! Mindestens einer muss mitspielen. <";
    // The message is centred. Its 55 characters, less the 4 of its frame, give 40 - 51 / 2 - 1 =
    // 14 leading blanks.
    EXPECT_EQ(messages[messages.size() - 2], std::string(40 - (characters(text) - 4) / 2 - 1, ' ') + text);
    EXPECT_EQ(falsch[falsch.size() - 2], "FALSCH!!");
    // After the message the settings menu is back over its info text, still on "start".
    EXPECT_EQ(messages.back(), "       Schwierigkeit 5 ist am Anfang zu schwierig.");
    EXPECT_TRUE(highlighted.back());
    // Nothing was set up.
    EXPECT_EQ(w.game.control[0], Absent);
    EXPECT_EQ(w.game.aggressiveness, 10);
}

TEST_F(Settings, SetupGivesEveryParticipantItsStart) {
    // Every participant row starts filled with values the setup never writes, so each value
    // checked below must come from the setup itself.
    for (int p = 0; p < MaxParticipants; ++p) {
        for (int r = 0; r < ResourceCount; ++r) w.game.resources[p][r] = 777;
        for (int b = 0; b < BuildingCount; ++b) w.game.buildingLevel[p][b] = 3;
        w.game.planetCount[p] = 9;
    }
    setupParticipants(w);  // the defaults: one human, five computers, 500 of each material
    for (int p = 0; p < 6; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(w.game.control[p], p == 0 ? Human : Computer);
        // Population starts at 1000 whatever startResources is; stone, wood and metal take
        // startResources, and titan starts at 0.
        EXPECT_EQ(w.game.resources[p][Population], 1000);
        EXPECT_EQ(w.game.resources[p][Stone], 500);
        EXPECT_EQ(w.game.resources[p][Wood], 500);
        EXPECT_EQ(w.game.resources[p][Metal], 500);
        EXPECT_EQ(w.game.resources[p][Titan], 0);
        EXPECT_EQ(w.game.buildingLevel[p][MainHouse], 1);
        // Only MainHouse starts at level 1. This loop from 1 covers every other building, with
        // MainHouse as index 0.
        for (int b = 1; b < BuildingCount; ++b) EXPECT_EQ(w.game.buildingLevel[p][b], 0) << "building " << b;
        EXPECT_EQ(w.game.planetCount[p], 1);
    }
    // Rows behind the participants are not touched.
    EXPECT_EQ(w.game.control[6], Absent);
    EXPECT_EQ(w.game.resources[6][Titan], 777);
    EXPECT_EQ(w.game.buildingLevel[6][MainHouse], 3);
    EXPECT_EQ(w.game.planetCount[6], 9);
}

TEST_F(Settings, SetupSplitsHumansAndComputersByTheCounts) {
    w.game.humanCount = 2;
    w.game.cpuCount = 3;
    w.game.startResources = 99999;
    setupParticipants(w);
    // Humans fill the first humanCount rows, computers the next cpuCount rows, and the rest stay
    // Absent; with 2 + 3, row 5 stays Absent.
    const int32_t expected[6] = {Human, Human, Computer, Computer, Computer, Absent};
    for (int p = 0; p < 6; ++p) EXPECT_EQ(w.game.control[p], expected[p]) << p;
    // The 99999 reaches metal, while population stays at 1000.
    EXPECT_EQ(w.game.resources[4][Metal], 99999);
    EXPECT_EQ(w.game.resources[4][Population], 1000);
}

TEST_F(Settings, AggressivenessBecomesADivisor) {
    struct Case {
        int percent, divisor;
    };
    // Every case matches 100 divided by the percentage, rounded down: 40 gives 2, 33 gives 3 and
    // 51 gives 1.
    const Case cases[] = {{10, 10}, {30, 3}, {40, 2}, {100, 1}, {1, 100}, {33, 3}, {51, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        w.game.aggressiveness = c.percent;
        // setupParticipants overwrites the percentage with the divisor, so each case sets the
        // percentage again first.
        setupParticipants(w);
        EXPECT_EQ(w.game.aggressiveness, c.divisor);
    }
}

}  // namespace
}  // namespace korvalis
