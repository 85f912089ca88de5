// A whole default game through the real main menu on the headless console:
// naming, the first year report, a purchase, the attack lock, the computers'
// year, the next report, and quitting back to the main menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/MainMenu.h"
#include "state/GameState.h"
#include "support/Headless.h"

namespace korvalis {
namespace {

class DefaultGame : public test::HeadlessTest {
protected:
    struct Seen {
        int year;
        std::string screen;
        int32_t stone;
    };
    std::vector<Seen> seen;
    void SetUp() override {
        HeadlessTest::SetUp();
        setenv("KORVALIS_SEED", "1234", 1);
        keys.onKeyAwaited([this](const ScreenModel&, std::size_t) {
            seen.push_back({w.game.year, screenAsUtf8(w), w.game.resources[0][Stone]});
        });
    }
    void TearDown() override {
        unsetenv("KORVALIS_SEED");
        HeadlessTest::TearDown();
    }
    // Index of the first screen at or after `from` that shows `text`, or -1.
    int find(const std::string& text, int from = 0) const {
        for (int i = from; i < static_cast<int>(seen.size()); ++i)
            if (seen[i].screen.find(text) != std::string::npos) return i;
        return -1;
    }
    void play(World& w) {
        type(" ");                                        // title banner: "weiter"
        type("<Enter>");                                  // "Neues spiel"
        type("<Right><Down><Down><Down><Down><Enter>");   // "start" (item 11)
        type("Abcdefghijklmnopqrst<Enter>Erde<Enter>x");  // refused: 20 characters
        type("Anna<Enter>Erde<Enter>");
        type("x");                     // year report 2199 / 2200
        type("<Enter>");               // "Gebäude kaufen"
        type("<Enter>");               // Haupthaus
        type("<Esc>");                 // leave the buildings screen
        type("<Down><Enter>x");        // "Angreifen": refused
        type("<Down><Down><Enter>");   // "Jahr beenden"
        type("x");                     // year report 2200 / 2201
        type("<Right><Down><Enter>");  // "Ende"
        type("<Enter>");               // "Ja"
        type("<Esc>");                 // main menu: leave
        type("x");                     // farewell
        mainMenu(w);
    }
};

TEST_F(DefaultGame, PlaysAYearAndQuitsToTheMainMenu) {
    ASSERT_NO_THROW(play(w)) << (seen.empty() ? "" : seen.back().screen);
    EXPECT_EQ(keys.keysLeft(), 0u);

    int refused = find("> Name oder Planetname zu Lange!(max 20 Zeichen) <");
    ASSERT_GE(refused, 0);
    int report = find("2199 / 2200", refused);
    ASSERT_GE(report, 0);
    EXPECT_NE(seen[report].screen.find("Jahresbericht von Spieler Anna ( Erde )"), std::string::npos)
        << seen[report].screen;

    int orders = find("Hauptmenü", report);
    ASSERT_GE(orders, 0);
    const std::string& status = seen[orders].screen;
    EXPECT_NE(status.find("Spieler Anna"), std::string::npos) << status;
    EXPECT_NE(status.find("Jahr 2200"), std::string::npos);
    EXPECT_NE(status.find("Haupthaus:    1"), std::string::npos);
    for (const char* item : {"Gebäude kaufen", "Angreifen", "Jahr beenden", "Einheiten ansehen", "Planeten Rangliste",
                             "Spiel speichern", "Spiel laden", "Ende"})
        EXPECT_NE(status.find(item), std::string::npos) << item;

    // the pane shows the MainHouse's next level: 70 × 1 + 100 Stone, 50 × 1 + 50 Wood, 1 + 20 Metal
    int pane = find("> Haupthaus (stufe 1)", orders);
    ASSERT_GE(pane, 0);
    const int32_t stoneBefore = seen[pane].stone;
    EXPECT_NE(seen[pane].screen.find("Steinkosten:  170 / "), std::string::npos) << seen[pane].screen;
    EXPECT_NE(seen[pane].screen.find("Holzkosten:   100 / "), std::string::npos);
    EXPECT_NE(seen[pane].screen.find("Metallkosten: 21 / "), std::string::npos);
    int afterPurchase = find("> Haupthaus (stufe 2)", pane);
    ASSERT_GE(afterPurchase, 0);
    EXPECT_EQ(seen[afterPurchase].stone, stoneBefore - 170);

    int lock = find("> Es ist noch zu früh für Kriege!(ab 2220). <", afterPurchase);
    EXPECT_GE(lock, 0);
    int nextReport = find("2200 / 2201", lock);
    ASSERT_GE(nextReport, 0);
    EXPECT_EQ(seen[nextReport].year, 2201);
    EXPECT_GE(find("Wirklich beenen?", nextReport), 0);

    // back in the main menu with the default settings
    int menu = find("- Korvalis 4 - Menü", nextReport);
    ASSERT_GE(menu, 0);
    EXPECT_EQ(w.game.humanCount, 1);
    EXPECT_EQ(w.game.cpuCount, 5);
    EXPECT_EQ(w.game.year, 2199);
}

TEST_F(DefaultGame, SameSeedAndKeysGiveTheSameScreens) {
    play(w);
    std::vector<Seen> first = seen;
    seen.clear();
    w.game = GameState{};
    w.session = Session{};
    play(w);
    ASSERT_EQ(first.size(), seen.size());
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(first[i].screen, seen[i].screen) << "key " << i;
}

}  // namespace
}  // namespace korvalis
