// What the help pages say of their screens: every key a page names is a key
// its screen answers, doing what the page says, and no other key of the
// menus does anything there; the shop pages place the pane where it stands
// and speak of strengths only where it shows them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "actions/Alliances.h"
#include "actions/Buildings.h"
#include "actions/Combat.h"
#include "actions/Research.h"
#include "actions/Spying.h"
#include "actions/Units.h"
#include "actions/Views.h"
#include "console/Help.h"
#include "console/MenuCommands.h"
#include "flow/ClubScreen.h"
#include "flow/MainMenu.h"
#include "flow/Settings.h"
#include "support/Headless.h"
#include "support/SaveFiles.h"
#include "support/Screens.h"
#include "support/ThreePlanets.h"
#include "turn/PlayerTurn.h"

namespace korvalis {
namespace {

// ---- the games the screens are shown in ----------------------------------

// Anna at the keyboard with every building far enough for every item of her
// shops, in two columns where a shop has that many, and with the stock to
// buy them; two computers beside her.
void annasGame(World& w) {
    // Only Anna's row 0 is raised here; the computers keep whatever the shared three-planet game
    // gives them.
    test::annaBrunoCleo(w, 900000);
    GameState& g = w.game;
    for (int b : {MainHouse, Spaceport, TrainingCamp, TechCenter, BattleStation}) g.buildingLevel[0][b] = 40;
    g.buildingLevel[0][SpyCenter] = 8;
}

// The same as an alliance game: Anna in the first of three alliances.
void annasAllianceGame(World& w) {
    // Builds on annasGame, so every shop keeps the levels and stock set there.
    annasGame(w);
    GameState& g = w.game;
    g.gameType = Alliances;
    g.allianceCount = 3;
    // Each alliance gets one member, matching the one participant placed in it below.
    const char* names[] = {"Nordbund", "Suedbund", "Ostbund"};
    for (int a = 0; a < 3; ++a) {
        copyText(g.allianceName[a], names[a]);
        g.allianceMembers[a] = 1;
    }
    // Participant p joins alliance p, so Anna sits in alliance 0 and Bruno and Cleo each sit alone
    // in another. The AllianceList claim expects the leading <Down> and then Enter to move her
    // into alliance 1.
    for (int p = 0; p < 3; ++p) g.alliance[p] = p;
}

// Sixty participants: more than three pages of the ranking.
void crowdedGame(World& w) {
    // Rows 0 to 2 come from annasGame. With its one human, 59 computers make sixty participants.
    annasGame(w);
    GameState& g = w.game;
    g.cpuCount = 59;
    for (int p = 3; p < 60; ++p) {
        g.control[p] = Computer;
        copyText(g.playerName[p], ("Spieler " + std::to_string(p)).c_str());
        g.ruler[p] = p;
        g.alliance[p] = -1;
        // Each added row takes a distinct place, one past its row index, so the ranking's order
        // follows the rows from row 3 on.
        g.rankPlace[p] = p + 1;
        g.buildingLevel[p][MainHouse] = 1;
    }
}

// The preparation for screens that need no game set up beforehand.
void nothing(World&) {}

// The end flag is discarded, because only the screens shown and the record left behind are
// compared.
void turn(World& w) {
    int endFlag = 0;
    playTurn(w, endFlag);
}

// The club's folder, empty: a member sees its menu only.
void club(World& w) {
    // Static, so every run of the General screen in this process uses the same scratch folder.
    static const test::ScratchDir dir("help-club");
    // The player's callback returns true for any two strings it is given.
    clubScreen(w, std::filesystem::absolute(dir.path()).string(),
               ClubPlayer{"anna", [](const std::string&, const std::string&) { return true; }});
}

// ---- a screen and its page ------------------------------------------------

struct KeyScreen {
    // The screen's name is also the instantiated test's suffix, so it must stay unique and made
    // only of letters.
    const char* name;
    // The help topic whose key lines are checked against this screen.
    HelpTopic page;
    void (*prepare)(World&);
    // Must return when the screen is left, or end by throwing ScriptExhausted when the scripted
    // keys run out; play tells the two cases apart this way.
    void (*run)(World&);
    // Keys that bring the screen up where every key of its page acts: the
    // highlight off the first item, a list off its top.
    const char* before;
};

// Lets googletest print a parameter by its name rather than as raw bytes.
void PrintTo(const KeyScreen& s, std::ostream* os) { *os << s.name; }

// Orders appears twice, so the orders page is also checked in an alliance game. Attack is reached
// through the attack list with <Down><Enter>. Quit is reached by Esc from the orders menu.
const KeyScreen keyScreens[] = {
    {"General", HelpTopic::General, nothing, club, "<Down>"},
    {"MainMenu", HelpTopic::MainMenu, nothing, mainMenu, "x<Down>"},
    {"Orders", HelpTopic::Orders, annasGame, turn, "<Down>"},
    {"OrdersInAnAllianceGame", HelpTopic::Orders, annasAllianceGame, turn, "<Down>"},
    {"Settings", HelpTopic::Settings, nothing, newGameSettings, "<Down>"},
    {"Buildings", HelpTopic::Buildings, annasGame, buyBuildings, "<Down>"},
    {"UnitPurchase", HelpTopic::UnitPurchase, annasGame, buyUnits, "<Down>"},
    {"UnitDevelopment", HelpTopic::UnitDevelopment, annasGame, developUnits, "<Down>"},
    {"Research", HelpTopic::Research, annasGame, doResearch, "<Down>"},
    {"Ranking", HelpTopic::Ranking, crowdedGame, showRanking, "<PgDn>"},
    {"UnitList", HelpTopic::UnitList, annasGame, showUnitList, ""},
    {"SpyList", HelpTopic::SpyList, annasGame, spyOn, "<Down>"},
    {"AttackList", HelpTopic::AttackList, annasGame, attackPlanet, "<Down>"},
    {"Attack", HelpTopic::Attack, annasGame, attackPlanet, "<Down><Enter>"},
    {"AllianceList", HelpTopic::AllianceList, annasAllianceGame, [](World& w) { (void)joinAlliance(w); }, "<Down>"},
    {"Quit", HelpTopic::Quit, annasGame, turn, "<Esc>"},
};

// Throws for an unknown name, so a misspelt claim fails at once instead of being skipped.
const KeyScreen& screenNamed(const std::string& name) {
    for (const KeyScreen& s : keyScreens)
        if (name == s.name) return s;
    throw std::invalid_argument(name);
}

// What a key script does on a screen: the screens the game waited on (the
// last one waits for the key after the script), whether the screen was left
// before the keys ran out, the record then, and the page's key lines there.
struct Outcome {
    std::vector<ScreenModel> screens;
    bool left = false;
    GameState record;
    HelpKeyLines lines;
};

// Each call builds a fresh World, console and backend, so no state carries over from one script to
// the next.
Outcome play(const KeyScreen& s, const std::string& keys) {
    auto world = std::make_unique<World>();
    World& w = *world;
    Console console;
    HeadlessBackend backend;
    w.console = &console;
    // The same seed, 5, is used on every run, so two runs with the same keys draw alike. acts
    // relies on this when it compares a run with and without a key.
    test::newProgramState(w, 5);
    w.seedGiven = true;
    w.seed = 5;
    // No pauses, so scripted screens do not wait.
    setPauseUnitMs(w, 0);
    setBackend(w, &backend);
    setTextColour(w, 7);
    setBackground(w, 0);
    clearScreen(w);
    s.prepare(w);
    // The screen's own lead-in keys come first, then the keys under test.
    backend.addKeys(s.before + keys);
    Outcome o;
    test::keepScreens(backend, o.screens);
    // If run returns, the keys left the screen. If they run out first, the exception is swallowed
    // and left stays false.
    try {
        s.run(w);
        o.left = true;
    } catch (const ScriptExhausted&) {
    }
    // The observer and backend are detached before these locals go out of scope.
    backend.onKeyAwaited(nullptr);
    setBackend(w, nullptr);
    o.record = w.game;
    // The key lines are taken from the world as the script left it, so pages that depend on the
    // game, such as Orders in an alliance game, are read as they stand.
    o.lines = helpKeyLines(w, s.page);
    return o;
}

// Whether a key does anything on the screen as `without` it stands: it
// leaves the screen, changes the record or shows another screen.
bool acts(const KeyScreen& s, const Outcome& without, const std::string& key) {
    // A key counts as acting if any one of three things differs from the run without it: leaving
    // the screen, the record, or the last screen shown. The comparison is fair because both runs
    // share the seed and the lead-in keys.
    const Outcome with = play(s, key);
    return with.left || !test::sameRecord(with.record, without.record) ||
           !test::sameScreen(with.screens.back(), without.screens.back());
}

std::string scriptOf(const KeyValue& k) {
    switch (k.name) {
        case KeyName::Up: return "<Up>";
        case KeyName::Down: return "<Down>";
        case KeyName::Left: return "<Left>";
        case KeyName::Right: return "<Right>";
        case KeyName::PageUp: return "<PgUp>";
        case KeyName::PageDown: return "<PgDn>";
        case KeyName::Enter: return "<Enter>";
        case KeyName::Escape: return "<Esc>";
        case KeyName::F1: return "<F1>";
        case KeyName::F2: return "<F2>";
        case KeyName::F3: return "<F3>";
        case KeyName::F5: return "<F5>";
        // '<' must be escaped as "<lt>", because in a script it opens a named key. Any other plain
        // key is sent as its single character.
        default: return k.code == '<' ? "<lt>" : std::string(1, static_cast<char>(k.code));
    }
}

// The keys a line names, each as the script that presses it.
std::vector<std::string> scriptsOf(const HelpKeyLine& line) {
    // A line's keys end at the first default KeyValue. When oneAfterTheOther is set, they form one
    // script: keys n and then x give "nx" rather than two separate presses.
    std::vector<std::string> scripts;
    for (const KeyValue& k : line.keys) {
        if (k == KeyValue{}) break;
        if (line.oneAfterTheOther && !scripts.empty())
            scripts.back() += scriptOf(k);
        else
            scripts.push_back(scriptOf(k));
    }
    return scripts;
}

// A key counts as named only if it appears in a line that has text, since only such lines are
// shown on the page.
bool names(const HelpKeyLines& lines, const KeyValue& key) {
    for (const HelpKeyLine& line : lines)
        for (const KeyValue& k : line.keys)
            if (line.text && k == key) return true;
    return false;
}

class KeysOfThePage : public testing::TestWithParam<KeyScreen> {};

TEST_P(KeysOfThePage, EveryKeyThePageNamesActsAndNoOtherMenuKeyDoes) {
    const KeyScreen& s = GetParam();
    // The run without extra keys is the baseline that every acts() call compares against. It must
    // stay on the screen.
    const Outcome without = play(s, "");
    ASSERT_FALSE(without.left);
    ASSERT_FALSE(without.screens.empty());
    // '?' opens the page, and its last screen must carry the page's title.
    const Outcome help = play(s, "?");
    ASSERT_FALSE(help.left);
    ASSERT_FALSE(help.screens.empty());
    const std::string page = test::screenText(help.screens.back());
    ASSERT_NE(page.find(toUtf8(helpTitle(s.page))), std::string::npos) << page;

    // Counts the shown key lines; a page with fewer than four fails below.
    int shown = 0;
    for (const HelpKeyLine& line : help.lines) {
        if (!line.text) continue;
        ++shown;
        SCOPED_TRACE(toUtf8(line.text));
        EXPECT_NE(page.find(toUtf8(line.text)), std::string::npos) << "the page shows its key lines" << page;
        const std::vector<std::string> scripts = scriptsOf(line);
        EXPECT_FALSE(scripts.empty()) << "a key line names its keys";
        // Every script a shown line names has to change something on the screen.
        for (const std::string& script : scripts)
            EXPECT_TRUE(acts(s, without, script)) << script << " does nothing there";
    }
    EXPECT_GE(shown, 4);

    // Every menu key the page does not name must leave the screen, the record and the display
    // exactly as the baseline run did.
    for (const KeyBinding& b : menuKeyBindings) {
        if (names(help.lines, b.key)) continue;
        const std::string script = scriptOf(b.key);
        EXPECT_FALSE(acts(s, without, script)) << script << " acts, but the page does not name it";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPage, KeysOfThePage, testing::ValuesIn(keyScreens),
                         [](const testing::TestParamInfo<KeyScreen>& info) { return std::string(info.param.name); });

TEST(HelpPageKeys, EveryPageIsDrivenHere) {
    // Each topic from General up to, but not including, Count needs at least one entry in
    // keyScreens.
    for (int t = static_cast<int>(HelpTopic::General); t < static_cast<int>(HelpTopic::Count); ++t) {
        bool driven = false;
        for (const KeyScreen& s : keyScreens) driven |= static_cast<int>(s.page) == t;
        EXPECT_TRUE(driven) << helpTitle(static_cast<HelpTopic>(t));
    }
}

// ---- what the key lines say the keys do -----------------------------------

bool shows(const Outcome& o, const char* text) {
    // Looks only at the last screen the game waited on, not at earlier ones.
    return !o.screens.empty() && test::screenText(o.screens.back()).find(text) != std::string::npos;
}

struct Claim {
    const char* screen;
    const char* keys;
    // Must match the help page's text exactly, spacing included, because it is searched for
    // verbatim.
    const char* says;  // a line of the screen's page: what it says the keys do
    // Receives the baseline run with no extra keys, then the run with this claim's keys.
    std::function<void(const Outcome& before, const Outcome& after)> check;
};

const Claim claims[] = {
    {"UnitPurchase", "<Enter>", "Enter kauft eine Einheit der hellen Art, solange die Rohstoffe reichen.",
     [](const Outcome& b, const Outcome& a) {
         // Index 1 is the second kind, the one the lead-in <Down> highlighted.
         EXPECT_EQ(a.record.unitCount[0][1], b.record.unitCount[0][1] + 1);
         EXPECT_FALSE(a.left);
         EXPECT_TRUE(shows(a, "> Rakete (derzeitige anzahl 1)")) << "the shop again, no question";
     }},
    {"Buildings", "<Enter>", "Enter kauft die nächste Stufe, solange die Rohstoffe reichen.",
     [](const Outcome& b, const Outcome& a) {
         // The lead-in <Down> leaves the highlight on the stone pit, whose level should rise by
         // one.
         EXPECT_EQ(a.record.buildingLevel[0][StonePit], b.record.buildingLevel[0][StonePit] + 1);
         EXPECT_TRUE(shows(a, "> Steingrube (stufe 1)"));
     }},
    {"UnitDevelopment", "<Enter>", "Enter entwickelt die helle Art um eine Stufe weiter.",
     [](const Outcome& b, const Outcome& a) {
         EXPECT_EQ(a.record.unitDevLevel[0][1], b.record.unitDevLevel[0][1] + 1);
         EXPECT_TRUE(shows(a, "> Rakete (stufe 1)"));
     }},
    {"Research", "<Enter>", "Enter hebt das Gebiet um eine Stufe.",
     [](const Outcome& b, const Outcome& a) {
         // After the lead-in <Down>, the highlight rests on the "weniger Ereignisse" field, which
         // should rise one level.
         EXPECT_EQ(a.record.researchLevel[0][FewerEvents], b.record.researchLevel[0][FewerEvents] + 1);
         EXPECT_TRUE(shows(a, "> weniger Ereignisse (stufe 1)"));
     }},
    {"Orders", "<Esc>", "Esc             wie \"Ende\": fragt, ob du das Spiel beenden willst",
     [](const Outcome& b, const Outcome& a) {
         EXPECT_TRUE(shows(a, "Wirklich beenen?"));
         EXPECT_FALSE(a.left);
         EXPECT_TRUE(test::sameRecord(a.record, b.record));
     }},
    {"Orders", "n", "n / c           deine Neuigkeiten / die Chronik aller Punkte",
     [](const Outcome& b, const Outcome& a) {
         EXPECT_TRUE(shows(a, "Korvalis 4 - Neuigkeiten"));
         EXPECT_TRUE(shows(a, "Noch keine Neuigkeiten."));
         EXPECT_FALSE(a.left);
         EXPECT_TRUE(test::sameRecord(a.record, b.record));
     }},
    {"Orders", "c", "n / c           deine Neuigkeiten / die Chronik aller Punkte",
     [](const Outcome& b, const Outcome& a) {
         EXPECT_TRUE(shows(a, "Die Chronik ist noch zu kurz"));
         EXPECT_TRUE(test::sameRecord(a.record, b.record));
     }},
    {"Orders", "nx", "n / c           deine Neuigkeiten / die Chronik aller Punkte",
     [](const Outcome& b, const Outcome& a) {
         EXPECT_FALSE(a.left);
         EXPECT_TRUE(shows(a, "Einheit kaufen")) << "the orders menu again";
         EXPECT_TRUE(test::sameRecord(a.record, b.record));
     }},
    {"Quit", "<Esc>", "Esc             wie \"Nein\": zurück zu den Befehlen",
     [](const Outcome&, const Outcome& a) {
         EXPECT_FALSE(a.left);
         // The player is still 0, so Anna's turn goes on after "Nein".
         EXPECT_EQ(a.record.currentPlayer, 0);
         EXPECT_TRUE(shows(a, "Einheit kaufen")) << "the orders menu";
     }},
    {"Quit", "<Enter>", "Ja: das Spiel ist zu Ende",
     [](const Outcome&, const Outcome& a) {
         EXPECT_TRUE(a.left);
         // Enter confirms the first item, and the game ends with the game-over player set.
         EXPECT_EQ(a.record.currentPlayer, GameOverPlayer);
     }},
    {"MainMenu", "<Esc>", "Esc             wie \"Ende\": Korvalis verlassen",
     [](const Outcome&, const Outcome& a) { EXPECT_TRUE(shows(a, "Das war Korvalis 4")); }},
    {"Settings", "<Esc>", "Esc             wie \"zurück\": ohne Spiel zum Hauptmenü",
     [](const Outcome& b, const Outcome& a) {
         EXPECT_TRUE(a.left);
         EXPECT_TRUE(test::sameRecord(a.record, b.record)) << "no game was set up";
     }},
    {"Buildings", "<Esc>", "Esc             wie \"zurück\": wieder zu den Befehlen",
     [](const Outcome& b, const Outcome& a) {
         EXPECT_TRUE(a.left);
         EXPECT_TRUE(test::sameRecord(a.record, b.record));
     }},
    {"UnitList", "<Esc>", "Esc             wie \"zurück\": wieder zu den Befehlen",
     [](const Outcome&, const Outcome& a) { EXPECT_TRUE(a.left); }},
    {"Ranking", "<Enter>", "Enter oder Esc      zurück zu den Befehlen",
     [](const Outcome&, const Outcome& a) { EXPECT_TRUE(a.left); }},
    {"Ranking", "<Esc>", "Enter oder Esc      zurück zu den Befehlen",
     [](const Outcome&, const Outcome& a) { EXPECT_TRUE(a.left); }},
    {"Ranking", "<Down>", "Pfeile hoch/runter  die Liste um eine Zeile schieben",
     [](const Outcome& b, const Outcome& a) {
         // The baseline already shows the second page because of the lead-in <PgDn>. One <Down>
         // then moves the list by a single line, so "20 (19)" gives way to "21 (20)".
         EXPECT_TRUE(shows(b, "20 (19)")) << "the second page";
         EXPECT_TRUE(shows(a, "21 (20)"));
         EXPECT_FALSE(shows(a, "20 (19)"));
     }},
    {"SpyList", "<Enter>", "Enter               den Spieler in der Mitte ausspionieren",
     [](const Outcome&, const Outcome& a) {
         EXPECT_TRUE(shows(a, "Spionage Bericht"));
         EXPECT_TRUE(shows(a, "Bruno"));
     }},
    {"AttackList", "<Enter>", "Enter               den Spieler in der Mitte angreifen",
     [](const Outcome&, const Outcome& a) { EXPECT_TRUE(shows(a, "1. Angriff auf Bruno")); }},
    {"AttackList", "<Esc>", "Esc                 zurück zu den Befehlen",
     [](const Outcome&, const Outcome& a) { EXPECT_TRUE(a.left); }},
    {"Attack", "<Esc>", "Esc             wie der letzte Punkt des Menüs",
     [](const Outcome& b, const Outcome& a) {
         EXPECT_TRUE(a.left);
         EXPECT_EQ(a.record.attacksThisTurn, b.record.attacksThisTurn);
         EXPECT_EQ(a.record.unitCount[0][0], 12);
     }},
    {"AllianceList", "<Enter>", "Enter               der gewählten Allianz beitreten",
     [](const Outcome&, const Outcome& a) {
         EXPECT_TRUE(a.left);
         // Enter joins the highlighted entry, alliance 1, reached by the lead-in <Down>.
         EXPECT_EQ(a.record.alliance[0], 1);
     }},
    {"AllianceList", "<Esc>", "Esc                 keiner beitreten: du trittst aus deiner aus",
     [](const Outcome&, const Outcome& a) {
         EXPECT_TRUE(a.left);
         // Esc joins nothing and takes Anna out of the alliance she was in.
         EXPECT_EQ(a.record.alliance[0], -1);
     }},
    {"General", "<Esc>", "Esc             wie der letzte Punkt: das Menü verlassen",
     [](const Outcome&, const Outcome& a) { EXPECT_TRUE(a.left); }},
};

TEST(HelpPageKeys, EachKeyDoesWhatItsPageSays) {
    for (const Claim& c : claims) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.keys + ": " + c.says);
        const KeyScreen& s = screenNamed(c.screen);
        const Outcome help = play(s, "?");
        ASSERT_FALSE(help.screens.empty());
        EXPECT_NE(test::screenText(help.screens.back()).find(c.says), std::string::npos)
            << test::screenText(help.screens.back());
        const Outcome before = play(s, "");
        ASSERT_FALSE(before.left);
        const Outcome after = play(s, c.keys);
        c.check(before, after);
        // HasFailure covers the whole test. So at the first failing claim, its last screen is
        // printed and the loop stops, instead of reporting every later claim too.
        if (testing::Test::HasFailure() && !after.screens.empty()) {
            ADD_FAILURE() << test::screenText(after.screens.back());
            return;
        }
    }
}

// ---- the shops' panes -----------------------------------------------------

// The pane of a shop stands above its menu (rows 2 to 16); only the unit
// shop's pane shows strengths, and a page speaks of them only there.
TEST(HelpPageKeys, TheShopPagesPlaceThePaneAndNameStrengthsAsItShows) {
    for (const char* name : {"Buildings", "UnitPurchase", "UnitDevelopment", "Research"}) {
        SCOPED_TRACE(name);
        const KeyScreen& s = screenNamed(name);
        const Outcome shop = play(s, "");
        const Outcome help = play(s, "?");
        ASSERT_FALSE(shop.screens.empty());
        ASSERT_FALSE(help.screens.empty());
        const ScreenModel& screen = shop.screens.back();
        const std::string page = test::screenText(help.screens.back());

        std::string pane, menu;
        // Screen rows 1 to 16 go to the pane and rows 17 onward go to the menu, matching the split
        // named above.
        for (int y = 0; y < ScreenHeight; ++y) {
            std::string row;
            // Each cell's character is narrowed to a char and then converted with toUtf8, so
            // umlauts compare as UTF-8.
            for (int x = 0; x < ScreenWidth; ++x) row += static_cast<char>(screen.cells[y][x].ch);
            (y + 1 < 17 ? pane : menu) += toUtf8(row) + "\n";
        }
        EXPECT_NE(pane.find("Steinkosten:"), std::string::npos) << pane;
        // Costs may appear only in the pane, never among the menu rows.
        EXPECT_EQ(menu.find("kosten:"), std::string::npos) << menu;
        EXPECT_NE(page.find("Über dem Menü stehen"), std::string::npos) << page;
        EXPECT_EQ(page.find("Rechts"), std::string::npos) << page;
        EXPECT_EQ(page.find("rechts"), std::string::npos) << page;

        // "Leben:" in the pane marks a pane that shows strengths. Only the unit shop's pane may
        // show it.
        const bool strengths = pane.find("Leben:") != std::string::npos;
        EXPECT_EQ(strengths, std::string(name) == "UnitPurchase") << pane;
        // The part above the keys: what the screen shows.
        const std::string what = page.substr(0, page.find("Tasten:"));
        EXPECT_EQ(what.find("Werte") != std::string::npos, strengths) << page;
    }
}

}  // namespace
}  // namespace korvalis
