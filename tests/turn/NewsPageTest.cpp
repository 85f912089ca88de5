// The news page as the player sees it: the newest entry first with its year,
// who did what to which planet, the ships lost and what was plundered, what
// is new marked; the arrows and page keys scroll, any other key goes back;
// and the orders screen's count of the news, shown only with the news shown.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actions/NewsRules.h"
#include "state/Catalog.h"
#include "state/Changes.h"
#include "state/GameLog.h"
#include "support/Headless.h"
#include "support/SaveFiles.h"
#include "support/Screens.h"
#include "support/ThreePlanets.h"
#include "turn/NewsPage.h"
#include "turn/PlayerTurn.h"
#include "turn/RandomEvents.h"

namespace korvalis {
namespace {

// The same to the eye: every character in its colours, the background of
// every blank; a blank's foreground shows nowhere.
bool looksTheSame(const ScreenModel& a, const ScreenModel& b) {
    if (a.cursorX != b.cursorX || a.cursorY != b.cursorY) return false;
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            const Cell &p = a.cells[y][x], &q = b.cells[y][x];
            if (p.ch != q.ch || p.bg != q.bg || (p.ch != ' ' && p.fg != q.fg)) return false;
        }
    }
    return true;
}

class NewsPage : public test::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        test::annaBrunoCleo(w, 5000);
        recordChanged(w);
    }

    // Bruno's attack on Anna's Erde in `year`, lost and plundered.
    NewsEntry plundered(int32_t year) {
        NewsEntry e = battleEntry(w.game, 1, 0, false, 12, 3);
        e.year = year;
        const int32_t taken[4] = {100, 200, 300, 400};
        completeAttack(e, NewsFollowUp::Plundered, taken);
        return e;
    }
    NewsEntry repelled(int32_t year) {
        NewsEntry e = battleEntry(w.game, 2, 0, true, 2, 7);
        e.year = year;
        return e;
    }
    int slot(int s) const { return w.session.colourScheme[s]; }
};

TEST_F(NewsPage, ShowsTheNewestFirstWithYearAttackerOutcomeLossesAndPlunder) {
    w.log.news.note(0, plundered(2215));
    w.log.news.markSeen(0);
    w.log.news.note(0, repelled(2216));
    type("x");
    showNews(w, 0);
    EXPECT_EQ(keys.keysLeft(), 0u) << "any other key goes back";

    EXPECT_NE(row(1).find("Neuigkeiten"), std::string::npos) << screen();
    EXPECT_EQ(shown(3, 4, "Jahr"), "Jahr");
    EXPECT_EQ(shown(10, 4, "Was geschah"), "Was geschah");
    EXPECT_EQ(shown(45, 4, "* 1 neu seit deinem letzten Zug"), "* 1 neu seit deinem letzten Zug");

    const char* rows[] = {
        " *2216   Angriff von Cleo auf Erde abgewehrt",
        "         Schiffe verloren: 2 eigene, 7 beim Angreifer",
        "  2215   Angriff von Bruno auf Erde verloren",
        "         Schiffe verloren: 12 eigene, 3 beim Angreifer",
        "         Geplündert: 100 Stein, 200 Holz, 300 Metall, 400 Titan",
        "",
    };
    for (int i = 0; i < 6; ++i) EXPECT_EQ(row(5 + i), rows[i]) << screen();
    EXPECT_EQ(colourAt(w, 10, 5), slot(SlotBody)) << "a repelled attack is good news";
    EXPECT_EQ(colourAt(w, 10, 7), slot(SlotAlert)) << "a lost one is not";
    EXPECT_EQ(colourAt(w, 2, 5), slot(SlotAlert));
    EXPECT_EQ(colourAt(w, 3, 7), slot(SlotHeading));
    EXPECT_EQ(colourAt(w, 10, 8), slot(SlotDetail));
    EXPECT_EQ(shown(58, 24, "1 bis 2 von 2"), "1 bis 2 von 2");
    EXPECT_EQ(shown(3, 24, "Pfeile, Bild auf/ab: blättern, andere Taste: zurück"),
              "Pfeile, Bild auf/ab: blättern, andere Taste: zurück");
}

TEST_F(NewsPage, EveryKindOfEntryHasItsLinesAndLongNamesStopBeforeTheFrame) {
    GameState& g = w.game;
    copyText(g.allianceName[3], "Nordbund");
    // 49 characters, the whole field: the lines naming it run into the frame.
    copyText(g.planetName[0], "Ein Planet mit einem Namen so lang wie sein Feld!");
    struct Case {
        NewsEntry entry;
        std::vector<std::string> lines;  // from the text column, at most 69 characters
    };
    NewsEntry taken = battleEntry(g, 1, 0, false, 4, 0);
    completeAttack(taken, NewsFollowUp::Colonized, nullptr);
    NewsEntry wiped = battleEntry(g, 2, 0, false, 0, 1);
    completeAttack(wiped, NewsFollowUp::Exterminated, nullptr);
    NewsEntry failed = battleEntry(g, 1, 0, false, 5, 5);
    completeAttack(failed, NewsFollowUp::ExterminationFailed, nullptr);
    NewsEntry spared = battleEntry(g, 1, 0, false, 0, 0);
    completeAttack(spared, NewsFollowUp::Spared, nullptr);
    const Case cases[] = {
        {taken,
         {"Ein Planet mit einem Namen so lang wie sein Feld! wurde von Bruno kol",
          "Schiffe verloren: 4 eigene, 0 beim Angreifer", "Der Planet gehört dir nicht mehr"}},
        {wiped,
         {"Ein Planet mit einem Namen so lang wie sein Feld! wurde von Cleo ausg",
          "Schiffe verloren: 0 eigene, 1 beim Angreifer"}},
        {failed,
         {"Angriff von Bruno auf Ein Planet mit einem Namen so lang wie sein Fel",
          "Schiffe verloren: 5 eigene, 5 beim Angreifer", "Sein Ausrottungsversuch schlug fehl"}},
        {spared,
         {"Angriff von Bruno auf Ein Planet mit einem Namen so lang wie sein Fel",
          "Schiffe verloren: 0 eigene, 0 beim Angreifer", "Der Planet wurde verschont"}},
        {allianceEntry(g, NewsKind::AllianceJoined, 2, 3), {"Cleo trat deiner Allianz Nordbund bei"}},
        {allianceEntry(g, NewsKind::AllianceLeft, 1, 3), {"Bruno verließ deine Allianz Nordbund"}},
        {allianceEntry(g, NewsKind::AllianceFounded, 1, 3), {"Bruno gründete die Allianz Nordbund"}},
        {allianceEntry(g, NewsKind::AllianceDissolved, -1, 3), {"Deine Allianz Nordbund wurde aufgelöst"}},
        {eventEntry(g, 0, 0, -1),
         {"Ereignis auf Ein Planet mit einem Namen so lang wie sein Feld!: Stein", "Verlust aller Steine"}},
        {eventEntry(g, 0, VanishingUnitsEvent, Battleship),
         {"Ereignis auf Ein Planet mit einem Namen so lang wie sein Feld!: Einhe", "alle Kampfschiff sind weg!"}},
        {eventEntry(g, 0, 13, -1),
         {"Ereignis auf Ein Planet mit einem Namen so lang wie sein Feld!: Ferti", "Haupthaus stufe 40"}},
        {victoryEntry(g, 1, -1), {"Bruno hat das Spiel gewonnen"}},
        {victoryEntry(g, -1, 3), {"Die Allianz Nordbund hat das Spiel gewonnen"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        w.log.clear();
        w.log.news.note(0, c.entry);
        EXPECT_EQ(newsRows(c.entry), static_cast<int>(c.lines.size()));
        type("x");
        showNews(w, 0);
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            std::string line = row(5 + static_cast<int>(i)).substr(9);
            EXPECT_EQ(line, c.lines[i]) << screen();
        }
        EXPECT_EQ(row(5 + static_cast<int>(c.lines.size())), "") << screen();
    }
}

TEST_F(NewsPage, InEnglishTheSameEntriesReadInEnglish) {
    std::string error;
    const auto english = Catalog::fromFile(std::string(KORVALIS_CATALOG_DIR) + "/en/LC_MESSAGES/korvalis.mo", &error);
    ASSERT_TRUE(english) << error;
    w.texts = english.get();
    w.log.news.note(0, plundered(2215));
    type("x");
    showNews(w, 0);
    w.texts = nullptr;
    EXPECT_EQ(row(5), " *2215   Attack by Bruno on Erde lost") << screen();
    EXPECT_EQ(row(6), "         Ships lost: 12 ours, 3 the attacker's");
    EXPECT_EQ(row(7), "         Plundered: 100 stone, 200 wood, 300 metal, 400 titan");
    EXPECT_NE(row(1).find("News"), std::string::npos);
    EXPECT_EQ(shown(58, 24, "1 to 1 of 1"), "1 to 1 of 1");
}

TEST_F(NewsPage, WithoutNewsItSaysSo) {
    type("<Enter>");
    showNews(w, 0);
    EXPECT_EQ(shown(10, 6, "Noch keine Neuigkeiten."), "Noch keine Neuigkeiten.");
    EXPECT_EQ(row(5), "");
    EXPECT_EQ(row(4).find("neu seit"), std::string::npos);
    EXPECT_EQ(row(24).find(" von "), std::string::npos);
}

// Twenty-five attacks of two rows each, years 2201 to 2225: nine to a page.
TEST_F(NewsPage, ArrowsMoveByAnEntryAndPageKeysByAPageWithinTheNews) {
    struct Case {
        const char* keys;
        int32_t topYear;
        const char* position;
    };
    const Case cases[] = {
        {"", 2225, "1 bis 9 von 25"},
        {"<Down>", 2224, "2 bis 10 von 25"},
        {"<Up>", 2225, "1 bis 9 von 25"},
        {"<Down><Down><Up>", 2224, "2 bis 10 von 25"},
        {"<PgDn>", 2216, "10 bis 18 von 25"},
        {"<Right>", 2216, "10 bis 18 von 25"},
        {"<PgDn><PgDn>", 2207, "19 bis 25 von 25"},
        {"<PgDn><PgDn><PgDn>", 2207, "19 bis 25 von 25"},
        {"<PgDn><PgDn><PgUp>", 2216, "10 bis 18 von 25"},
        {"<PgDn><Left>", 2225, "1 bis 9 von 25"},
        {"<PgUp>", 2225, "1 bis 9 von 25"},
        // Down stops once the last entry is on the page.
        {"<Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down>"
         "<Down><Down>",
         2209, "17 bis 25 von 25"},
    };
    for (int32_t y = 2201; y <= 2225; ++y) w.log.news.note(0, repelled(y));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        type(std::string(c.keys) + "<Esc>");
        showNews(w, 0);
        EXPECT_EQ(keys.keysLeft(), 0u);
        EXPECT_EQ(at(3, 5, 4), std::to_string(c.topYear)) << screen();
        EXPECT_EQ(shown(58, 24, c.position), c.position);
    }
}

TEST(NewsPages, APageHoldsTheEntriesThatFitWholeAndTheOneBeforeItEndsWhereItBegins) {
    // Entries of 3, 1, 2, ... rows, as an attack, an alliance step and an event.
    const std::vector<int> rows = {3, 3, 3, 3, 3, 3, 1, 2, 3, 3, 1, 1, 1, 2, 3, 3, 3, 3, 3, 2};
    const auto of = [&rows](int k) { return rows[static_cast<std::size_t>(k)]; };
    const int count = static_cast<int>(rows.size());
    struct Case {
        int top, next, previous;
    };
    // 3*6 = 18 rows fill the first page; 1+2+3+3+1+1+1+2+3 = 17 the second
    // (entries 6..14), and the third (15..19, 14 rows) is the last. Back from
    // 15 the page is 6..14 again; from 1, 3*5+1+2 = 18 rows reach entry 7;
    // back from 19, 3+3+3+3+3+2+1 = 18 rows reach entry 12.
    const Case cases[] = {{0, 6, 0}, {6, 15, 0}, {15, 15, 6}, {1, 8, 0}, {19, 19, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        EXPECT_EQ(nextNewsPage(c.top, count, of), c.next);
        EXPECT_EQ(previousNewsPage(c.top, of), c.previous);
    }
    EXPECT_EQ(nextNewsPage(0, 0, of), 0) << "no news, no page";
}

// ---- the orders screen --------------------------------------------------------

TEST_F(NewsPage, TheOrdersScreenCountsWhatIsNewOnlyWithTheNewsShown) {
    for (int k = 0; k < 3; ++k) w.log.news.note(0, repelled(2200 + k));
    clearScreen(w);
    drawStatusScreen(w, 0);
    const ScreenModel plain = screenModel(w);
    EXPECT_EQ(row(21), "") << "the plain game shows nothing there";

    w.newsShown = true;
    clearScreen(w);
    drawStatusScreen(w, 0);
    EXPECT_EQ(shown(50, 21, "Neuigkeiten: 3 (Taste n)"), "Neuigkeiten: 3 (Taste n)");
    EXPECT_EQ(colourAt(w, 50, 21), slot(SlotHeading));
    // Nothing else of the screen moved.
    ScreenModel counted = screenModel(w);
    for (int x = 50; x <= ScreenWidth; ++x) counted.cells[20][x - 1] = plain.cells[20][x - 1];
    EXPECT_TRUE(looksTheSame(counted, plain)) << screen();

    // A colony's turn counts its ruler's news.
    w.game.ruler[2] = 0;
    w.game.control[2] = Human;
    clearScreen(w);
    drawStatusScreen(w, 2);
    EXPECT_EQ(shown(50, 21, "Neuigkeiten: 3 (Taste n)"), "Neuigkeiten: 3 (Taste n)");
    w.log.news.markSeen(0);
    clearScreen(w);
    drawStatusScreen(w, 0);
    EXPECT_EQ(shown(50, 21, "Neuigkeiten: 0 (Taste n)"), "Neuigkeiten: 0 (Taste n)");
}

// n and c lie over the orders menu and give it back as it was: the record,
// the session and the generator as a turn without them leaves them, the
// orders screen drawn again. With the news shown the turn opens with the
// news page first.
TEST_F(NewsPage, NAndCInTheOrdersMenuShowTheirPagesAndChangeNothing) {
    w.game.eventChance = 0;
    w.log.news.note(0, plundered(2209));
    w.log.chronicle.note(w.game);
    useBackground(w, SlotBackground);
    useColour(w, SlotBody);
    const GameState game = w.game;
    const Session session = w.session;
    const Random random = w.random;
    struct Run {
        std::vector<ScreenModel> seen;
        GameState game;
        uint32_t random;
    };
    const auto play = [&](const std::string& script, bool newsShown) {
        w.game = game;
        w.session = session;
        w.random = random;
        w.newsShown = newsShown;
        recordChanged(w);
        Run run;
        test::keepScreens(keys, run.seen);
        type(script);
        int endFlag = 0;
        EXPECT_THROW(playTurn(w, endFlag), ScriptExhausted);
        run.game = w.game;
        run.random = w.random.state;
        return run;
    };
    const std::string attack = "Angriff von Bruno auf Erde verloren";
    for (bool newsShown : {false, true}) {
        // The page the turn opens with, left with x.
        const std::string opening = newsShown ? "x" : "";
        const std::size_t first = newsShown ? 1 : 0;
        const Run plain = play(opening + "<Down>", newsShown);
        ASSERT_EQ(plain.seen.size(), first + 2);
        EXPECT_EQ(test::screenText(plain.seen[0]).find(attack) != std::string::npos, newsShown);
        EXPECT_NE(test::screenText(plain.seen[first]).find("Gebäude kaufen"), std::string::npos);
        for (const char* key : {"n", "c"}) {
            SCOPED_TRACE(std::string(key) + (newsShown ? " with the news shown" : ""));
            const Run run = play(opening + "<Down>" + key + "x", newsShown);
            ASSERT_EQ(run.seen.size(), first + 4);
            const std::string page = test::screenText(run.seen[first + 2]);
            EXPECT_NE(page.find(*key == 'n' ? attack : "Die Chronik ist noch zu kurz"), std::string::npos) << page;
            EXPECT_TRUE(looksTheSame(run.seen[first + 3], plain.seen[first])) << test::screenText(run.seen[first + 3]);
            EXPECT_TRUE(test::sameRecord(run.game, plain.game));
            EXPECT_EQ(run.random, plain.random);
        }
    }
}

// A turn resumed at its orders menu (a safety point) has opened already: its
// news page does not come again.
TEST_F(NewsPage, ATurnResumedAtItsOrdersDoesNotOpenWithTheNewsAgain) {
    w.game.eventChance = 0;
    w.newsShown = true;
    w.log.news.note(0, plundered(2209));
    for (int32_t phase : {ResumeNone, ResumeOrders}) {
        SCOPED_TRACE(phase);
        w.session.resumePhase = phase;
        std::vector<ScreenModel> seen;
        test::keepScreens(keys, seen);
        int endFlag = 0;
        EXPECT_THROW(playTurn(w, endFlag), ScriptExhausted);
        ASSERT_EQ(seen.size(), 1u);
        const std::string first = test::screenText(seen[0]);
        EXPECT_EQ(first.find("Korvalis 4 - Neuigkeiten") != std::string::npos, phase == ResumeNone) << first;
    }
}

}  // namespace
}  // namespace korvalis
