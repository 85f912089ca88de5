// A hot-seat game played from the title banner as korvalis-headless plays
// it, with the news shown and without: Anna attacks Bruno, and Bruno's turn
// opens with the news of it, once; without the news shown every screen is
// the plain game's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "flow/MainMenu.h"
#include "state/GameLog.h"
#include "support/Headless.h"
#include "support/SaveFiles.h"

namespace korvalis {
namespace {

class NewsGame : public test::HeadlessTest {
protected:
    struct Seen {
        int year;
        int player;
        std::string screen;
    };

    // Two humans and no computer, wars from 2000 on. In 2200 Anna attacks
    // Bruno with no ships and is beaten, Bruno's turn follows (with the news
    // shown, `page` leaves the page it opens with); in 2201 both end their
    // years, and the keys run out at Bruno's orders.
    std::vector<Seen> play(bool newsShown, const std::string& page) {
        w.newsShown = newsShown;
        std::vector<Seen> seen;
        keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
            seen.push_back({w.game.year, w.game.currentPlayer, screenAsUtf8(w)});
        });
        type("x<Enter><Enter>2<Enter><Down><Enter>0<Enter><Right><Down><Down><Enter>2000<Enter><Down><Enter>");
        type("Anna<Enter>Erde<Enter>Bruno<Enter>Mars<Enter>");
        const std::string endYear = "<Down><Down><Enter>";
        // Anna: her report, Angreifen, Bruno, bestätigen, the battle, weiter.
        type("<Enter><Down><Enter><Down><Enter><Enter><Enter><Enter>" + endYear);
        // Bruno: his report, the attack he beat off, then his orders.
        type("<Enter><Enter>" + page + endYear);
        type("<Enter>" + endYear + "<Enter>");
        EXPECT_THROW(mainMenu(w), ScriptExhausted);
        return seen;
    }
    static bool shows(const Seen& s, const char* text) { return s.screen.find(text) != std::string::npos; }
};

TEST_F(NewsGame, WithTheNewsShownTheSecondPlayersTurnOpensWithTheFirstPlayersAttack) {
    const std::vector<Seen> seen = play(true, "x");
    ASSERT_FALSE(seen.empty());

    int pages = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const Seen& s = seen[i];
        if (!shows(s, "Korvalis 4 - Neuigkeiten")) continue;
        ++pages;
        SCOPED_TRACE(s.screen);
        EXPECT_EQ(s.player, 1);
        EXPECT_EQ(s.year, 2200);
        EXPECT_TRUE(shows(s, " *2200   Angriff von Anna auf Mars abgewehrt"));
        EXPECT_TRUE(shows(s, "Schiffe verloren: 0 eigene, 0 beim Angreifer"));
        EXPECT_TRUE(shows(s, "* 1 neu seit deinem letzten Zug"));
        ASSERT_GT(i, 0u);
        EXPECT_TRUE(shows(seen[i - 1], "Du wurdest angegriffen von Anna")) << "after the turn's own report";
        ASSERT_LT(i + 1, seen.size());
        EXPECT_TRUE(shows(seen[i + 1], "Spieler Bruno"));
        EXPECT_TRUE(shows(seen[i + 1], "Neuigkeiten: 1 (Taste n)")) << seen[i + 1].screen;
    }
    EXPECT_EQ(pages, 1) << "only Bruno had news, and only once";

    // Anna's orders count none; Bruno's next year's none either: he saw them.
    for (const Seen& s : seen) {
        if (!shows(s, "Korvalis 4 - Hauptmenü") || !shows(s, "Jahr beenden")) continue;
        SCOPED_TRACE(s.screen);
        if (s.player == 0 || s.year == 2201) {
            EXPECT_TRUE(shows(s, "Neuigkeiten: 0 (Taste n)"));
        }
    }
    EXPECT_EQ(seen.back().player, 1);
    EXPECT_EQ(seen.back().year, 2201);
    EXPECT_TRUE(shows(seen.back(), "Neuigkeiten: 0 (Taste n)")) << seen.back().screen;
    EXPECT_EQ(w.log.news.count(1), 1);
    EXPECT_EQ(w.log.news.unread(1), 0);
    EXPECT_EQ(w.log.news.count(0), 0);
}

TEST_F(NewsGame, WithoutTheNewsShownTheScreensAreThePlainGamesAndTheGameTheSame) {
    const std::vector<Seen> shown = play(true, "x");
    const GameState withNews = w.game;
    const uint32_t drawnWithNews = w.random.state;
    // The program again as it starts, its screen as the fixture has it.
    test::newProgramState(w, 1);
    w.log.clear();
    setTextColour(w, 7);
    setBackground(w, 0);
    clearScreen(w);
    const std::vector<Seen> plain = play(false, "");

    EXPECT_TRUE(test::sameRecord(w.game, withNews));
    EXPECT_EQ(w.random.state, drawnWithNews);
    EXPECT_EQ(w.log.news.count(1), 1) << "the news is kept for the page behind n all the same";

    // The same screens but the page, and the count's place empty.
    std::vector<std::string> expected;
    for (const Seen& s : shown) {
        if (s.screen.find("Korvalis 4 - Neuigkeiten") != std::string::npos) continue;
        std::string screen = s.screen;
        for (const char* count : {"Neuigkeiten: 0 (Taste n)", "Neuigkeiten: 1 (Taste n)"}) {
            const std::size_t at = screen.find(count);
            if (at == std::string::npos) continue;
            std::size_t end = screen.find('\n', at);
            // The row ends with the count: trailing blanks are cut.
            std::size_t start = at;
            while (start > 0 && screen[start - 1] == ' ') --start;
            screen.erase(start, end - start);
        }
        expected.push_back(screen);
    }
    ASSERT_EQ(plain.size(), expected.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(plain[i].screen.find("Neuigkeiten"), std::string::npos) << plain[i].screen;
        EXPECT_EQ(plain[i].screen, expected[i]) << "key " << i;
    }
}

}  // namespace
}  // namespace korvalis
