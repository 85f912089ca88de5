/*
 * Tests the console help page on a headless screen. showHelp draws the page for one topic, waits
 * for a single key, then puts back the screen, cursor and colours. runSelectionMenu opens the page
 * on '?' and takes its topic from an active HelpTopicScope, or else from the session's menu mode.
 * Each test scripts keys with type() before the call that reads them. keepScreens stores the
 * screen each time a key is awaited, so seen gains one model per key read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/Draw.h"
#include "console/Help.h"
#include "console/SelectionMenu.h"
#include "support/Headless.h"
#include "support/Screens.h"

namespace korvalis {
namespace {

using test::HeadlessTest;

class Help : public HeadlessTest {
protected:
    // A screen with something in every corner, odd colours and the cursor
    // in the middle of it.
    void drawSomething() {
        setBackground(w, 3);
        setTextColour(w, 14);
        clearScreen(w);
        writeAt(w, 1, 1, "oben links");
        setTextColour(w, 5);
        writeAt(w, 70, 25, "unten");
        // The middle text gets its own background, so a restore that only repaints the cleared
        // colour would fail the comparison.
        setBackground(w, 1);
        writeAt(w, 30, 12, "Mitte");
        // The cursor position and the colours left after these calls are what the help page must
        // hand back; the test expects text 12 on background 6.
        moveCursor(w, 17, 9);
        setTextColour(w, 12);
        setBackground(w, 6);
    }
};

TEST_F(Help, AnyKeyPutsTheScreenCursorAndColoursBack) {
    // Each of these keys has a meaning somewhere else (leave, choose, move, colours, help,
    // alliance), yet here every one must only close the page.
    for (const char* key : {"<Esc>", "x", "<Enter>", "<Down>", "<F5>", "?", "1"}) {
        SCOPED_TRACE(key);
        drawSomething();
        const ScreenModel before = screenModel(w);
        std::vector<ScreenModel> seen;
        test::keepScreens(keys, seen);
        type(key);
        showHelp(w, HelpTopic::Orders);
        // One recorded screen means the page was drawn and exactly one key was read while it was
        // up.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_NE(test::screenText(seen[0]).find("Hilfe: Befehle"), std::string::npos) << test::screenText(seen[0]);
        EXPECT_TRUE(test::sameScreen(screenModel(w), before)) << screen();
        EXPECT_EQ(textColour(w), 12);
        EXPECT_EQ(backgroundColour(w), 6);
        EXPECT_EQ(keys.keysLeft(), 0u) << "the page takes the whole key, an arrow as much as a letter";
    }
}

TEST_F(Help, TheMenuTakesTheKeyThatClosesThePageAndNothingElse) {
    // Enter on the page only closes it; the menu then still waits for its
    // own Enter, and the highlight is where it was.
    setMenuText(w, 0, "Liste");
    // Traced with three items starting on 1: Down moves to 2, '?' opens the page and Enter only
    // closes it, Down moves to 3, '?' and Esc open and close the page again, and the last Enter
    // chooses 3.
    for (int n = 1; n <= 3; ++n) setMenuText(w, n, ("Punkt " + std::to_string(n)).c_str());
    w.session.menuMode = MenuPlain;
    type("<Down>?<Enter><Down>?<Esc><Enter>");
    EXPECT_EQ(runSelectionMenu(w, 3, 1), 3);
    EXPECT_EQ(keys.keysLeft(), 0u);
}

TEST_F(Help, TheMenuShowsThePageItsCallerOrItsModeNames) {
    struct Case {
        int mode;
        HelpTopic set;  // ByMenuMode: none set
        const char* title;
    };
    const Case cases[] = {
        {MenuOrders, HelpTopic::ByMenuMode, "Hilfe: Befehle"},
        {MenuSettings, HelpTopic::ByMenuMode, "Hilfe: Voreinstellungen"},
        {MenuBuildings, HelpTopic::ByMenuMode, "Hilfe: Gebäude kaufen"},
        {MenuUnitPurchase, HelpTopic::ByMenuMode, "Hilfe: Einheit kaufen"},
        {MenuUnitDevelopment, HelpTopic::ByMenuMode, "Hilfe: Einheit entwickeln"},
        {MenuResearch, HelpTopic::ByMenuMode, "Hilfe: Forschen"},
        {MenuNone, HelpTopic::ByMenuMode, "Hilfe"},
        {MenuPlain, HelpTopic::MainMenu, "Hilfe: Hauptmenü"},
        {MenuNone, HelpTopic::UnitList, "Hilfe: Einheiten ansehen"},
        {MenuNone, HelpTopic::Attack, "Hilfe: Angriff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A fresh seat for every case, so settings from the previous case do not carry over.
        seatParticipants(1, 1, 0);
        w.session.menuMode = c.mode;
        setMenuText(w, 0, "Liste");
        setMenuText(w, 1, "Punkt");
        std::vector<ScreenModel> seen;
        test::keepScreens(keys, seen);
        // seen[0] is the menu before '?', seen[1] the help page that 'x' closes, and seen[2] the
        // menu again before Esc returns 0.
        type("?x<Esc>");
        {
            const HelpTopicScope scope(w, c.set);
            EXPECT_EQ(runSelectionMenu(w, 1, 1), 0);
        }
        EXPECT_EQ(w.session.helpTopic, 0) << "the scope puts the topic back";
        ASSERT_EQ(seen.size(), 3u);
        std::string row1;
        // The cells hold single-byte characters, which are converted so that titles with umlauts
        // can be matched against the UTF-8 strings.
        for (int x = 0; x < ScreenWidth; ++x) row1 += static_cast<char>(seen[1].cells[0][x].ch);
        row1 = toUtf8(row1);
        EXPECT_NE(row1.find(c.title), std::string::npos) << row1;
        // The menu must be redrawn exactly as it was before the page opened.
        EXPECT_TRUE(test::sameScreen(seen[0], seen[2])) << test::screenText(seen[0]) << test::screenText(seen[2]);
    }
}

TEST_F(Help, TheAllianceKeysAreListedOnlyInAnAllianceGame) {
    for (int type : {Normal, Alliances}) {
        SCOPED_TRACE(type);
        seatParticipants(1, 1, 0);
        w.game.gameType = type;
        std::vector<ScreenModel> seen;
        test::keepScreens(keys, seen);
        // this-> is needed because the loop variable named type hides the fixture's type().
        this->type("x");
        showHelp(w, HelpTopic::Orders);
        ASSERT_EQ(seen.size(), 1u);
        const bool listed = test::screenText(seen[0]).find("1 / 2           Allianz beitreten") != std::string::npos;
        EXPECT_EQ(listed, type == Alliances) << test::screenText(seen[0]);
    }
}

TEST_F(Help, AQuestionMarkInATextPromptIsJustACharacter) {
    type("Wer?<Enter>");
    EXPECT_EQ(readLine(w), "Wer?");
    type("?<Enter>");
    EXPECT_EQ(readLine(w), "?");
    // So are the keys of the news and the chronicle, even in a human's turn.
    seatParticipants(1, 1, 0);
    // Even in the orders menu, readLine takes 'n' and 'c' as text; the mode is reset afterwards so
    // later lines start clean.
    w.session.menuMode = MenuOrders;
    type("nc<Enter>");
    EXPECT_EQ(readLine(w), "nc");
    w.session.menuMode = MenuNone;
}

TEST_F(Help, TheOrdersPageNamesTheNewsAndChronicleKeysAndTheOthersDoNot) {
    seatParticipants(1, 1, 0);
    // True only if some line that has text lists the given character among its keys.
    const auto names = [](const HelpKeyLines& lines, char key) {
        for (const HelpKeyLine& line : lines)
            for (const KeyValue& k : line.keys)
                if (line.text && k == characterKey(key)) return true;
        return false;
    };
    // Walks every topic from General up to, but not including, Count.
    for (int t = static_cast<int>(HelpTopic::General); t < static_cast<int>(HelpTopic::Count); ++t) {
        const auto topic = static_cast<HelpTopic>(t);
        SCOPED_TRACE(helpTitle(topic));
        const HelpKeyLines lines = helpKeyLines(w, topic);
        EXPECT_EQ(names(lines, 'n'), topic == HelpTopic::Orders);
        EXPECT_EQ(names(lines, 'c'), topic == HelpTopic::Orders);
    }
    for (int type : {Normal, Alliances}) {
        w.game.gameType = type;
        std::vector<ScreenModel> seen;
        test::keepScreens(keys, seen);
        this->type("x");
        showHelp(w, HelpTopic::Orders);
        ASSERT_EQ(seen.size(), 1u);
        const std::string page = test::screenText(seen[0]);
        // Both lines must appear whatever the game type, unlike the alliance line.
        for (const char* line : {"F5 / ?          die Farben einstellen / diese Hilfe",
                                 "n / c           deine Neuigkeiten / die Chronik aller Punkte"})
            EXPECT_NE(page.find(line), std::string::npos) << page;
    }
}

}  // namespace
}  // namespace korvalis
