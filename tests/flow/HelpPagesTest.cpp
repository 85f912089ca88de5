// The help pages over the real screens: '?' and a key leave every menu and
// list exactly as it was, draw nothing and change nothing, also across a
// whole short game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <ostream>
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
#include "flow/MainMenu.h"
#include "flow/Missions.h"
#include "flow/Settings.h"
#include "support/Headless.h"
#include "support/SaveFiles.h"
#include "support/Screens.h"
#include "support/ThreePlanets.h"
#include "turn/PlayerTurn.h"

namespace korvalis {
namespace {

using test::WorkingDirectory;

// One run of a screen in a world of its own, keeping the screen of every key
// the game waits for.
struct Play {
    std::unique_ptr<World> world = std::make_unique<World>();
    Console console;
    HeadlessBackend keys;
    std::vector<ScreenModel> screens;

    // Both runs of a case are built the same way, so their worlds start equal: program state and
    // seed are fixed at 5, pauses use a 0 ms unit, and screen and colours are reset before prepare
    // sets up the game.
    Play(void (*prepare)(World&), const std::string& script) {
        World& w = *world;
        w.console = &console;
        test::newProgramState(w, 5);
        w.seedGiven = true;
        w.seed = 5;
        setPauseUnitMs(w, 0);
        setBackend(w, &keys);
        setTextColour(w, 7);
        setBackground(w, 0);
        clearScreen(w);
        prepare(w);
        keys.addKeys(script);
        // Screens are kept one per awaited key, so screens[i] is the screen shown while the game
        // waits for key i of the script.
        test::keepScreens(keys, screens);
    }
    // The destructor body runs before the members are destroyed, so the world stops pointing at
    // keys before keys goes away.
    ~Play() { setBackend(*world, nullptr); }
    // Deleting the copy constructor also removes the implicit move, so the world's pointers to
    // this Play's console and keys cannot be left pointing at a moved-from object.
    Play(const Play&) = delete;
    Play& operator=(const Play&) = delete;
};

std::string pageText(const ScreenModel& m) { return test::screenText(m); }

// Anna at the keyboard with every building far enough for all her orders,
// two computers beside her, the attack lock long over.
void annasGame(World& w) {
    test::annaBrunoCleo(w, 50000);
    // Only player 0's row is raised: level 8 in each of these five buildings.
    for (int b : {Spaceport, TrainingCamp, TechCenter, SpyCenter, BattleStation}) w.game.buildingLevel[0][b] = 8;
}

// Two alliances with one member each: player 1 is in alliance 0 and player 2 in alliance 1. Player
// 0's entry is left as annasGame made it.
void annasAllianceGame(World& w) {
    annasGame(w);
    w.game.gameType = Alliances;
    w.game.allianceCount = 2;
    copyText(w.game.allianceName[0], "Nordbund");
    copyText(w.game.allianceName[1], "Suedbund");
    w.game.alliance[1] = 0;
    w.game.alliance[2] = 1;
    w.game.allianceMembers[0] = 1;
    w.game.allianceMembers[1] = 1;
}

void nothing(World&) {}

struct ScreenCase {
    const char* name;
    void (*prepare)(World&);
    void (*run)(World&);
    // Each case needs before + after to use up every key, since the test checks that no key is
    // left over.
    const char* before;  // keys that bring the screen up
    const char* after;   // keys that leave it
    const char* title;   // of its help page
};

// Each run function starts one screen, and the case's keys must lead out of it. AttackConfirmation
// reaches its screen with "<Down><Enter>" and leaves with the same two keys.
const ScreenCase screenCases[] = {
    {"MainMenu", nothing, [](World& w) { mainMenu(w); }, "x", "<Esc>y", "Hilfe: Hauptmenü"},
    {"Settings", nothing, [](World& w) { newGameSettings(w); }, "<Down>", "<Esc>", "Hilfe: Voreinstellungen"},
    {"Orders", annasGame,
     [](World& w) {
         // The end flag is discarded; only the screens and the state the turn leaves behind are
         // compared.
         int endFlag = 0;
         playTurn(w, endFlag);
     },
     "<Down>", "<Esc><Enter>", "Hilfe: Befehle"},
    {"OrdersInAnAllianceGame", annasAllianceGame,
     [](World& w) {
         int endFlag = 0;
         playTurn(w, endFlag);
     },
     "", "<Esc><Enter>", "Hilfe: Befehle"},
    {"Buildings", annasGame, buyBuildings, "<Down><Down>", "<Esc>", "Hilfe: Gebäude kaufen"},
    {"UnitPurchase", annasGame, buyUnits, "", "<Esc>", "Hilfe: Einheit kaufen"},
    {"UnitDevelopment", annasGame, developUnits, "<Down>", "<Esc>", "Hilfe: Einheit entwickeln"},
    {"Research", annasGame, doResearch, "", "<Esc>", "Hilfe: Forschen"},
    {"Ranking", annasGame, showRanking, "<Down>", "<Esc>", "Hilfe: Rangliste"},
    {"UnitList", annasGame, showUnitList, "", "<Enter>", "Hilfe: Einheiten ansehen"},
    {"SpyList", annasGame, spyOn, "<Down>", "<Esc>", "Hilfe: Spionieren"},
    {"AttackList", annasGame, attackPlanet, "<Down>", "<Esc>", "Hilfe: Angreifen"},
    {"AttackConfirmation", annasGame, attackPlanet, "<Down><Enter>", "<Down><Enter>", "Hilfe: Angriff"},
    {"AllianceList", annasAllianceGame, [](World& w) { (void)joinAlliance(w); }, "<Down>", "<Esc>",
     "Hilfe: Alli beitreten"},
    {"QuitDialog", annasGame,
     [](World& w) {
         int endFlag = 0;
         playTurn(w, endFlag);
     },
     "<Esc>", "<Down><Enter><Esc><Enter>", "Hilfe: Ende"},
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class HelpOnScreen : public testing::TestWithParam<ScreenCase> {};

TEST_P(HelpOnScreen, QuestionMarkAndEscLeaveTheScreenAsItWas) {
    const ScreenCase& c = GetParam();
    // Plain gets before + after, and helped gets "?<Esc>" between them, so helped has exactly two
    // more keys and two more kept screens.
    Play plain(c.prepare, std::string(c.before) + c.after);
    Play helped(c.prepare, std::string(c.before) + "?<Esc>" + c.after);
    c.run(*plain.world);
    c.run(*helped.world);
    ASSERT_EQ(plain.keys.keysLeft(), 0u);
    ASSERT_EQ(helped.keys.keysLeft(), 0u);

    // Screens are indexed by key, so screens[q] is the screen waiting for '?', q+1 is the help
    // page waiting for <Esc>, and q+2 should show the first screen again. For Buildings,
    // "<Down><Down>" gives q = 2.
    const std::size_t q = parseKeyScript(c.before).size();  // the screen '?' was pressed on
    ASSERT_EQ(helped.screens.size(), plain.screens.size() + 2);
    const std::string page = pageText(helped.screens[q + 1]);
    EXPECT_NE(page.find(c.title), std::string::npos) << page;
    EXPECT_NE(page.find("weiter mit einer Taste"), std::string::npos) << page;
    EXPECT_TRUE(test::sameScreen(helped.screens[q], helped.screens[q + 2]))
        << pageText(helped.screens[q]) << pageText(helped.screens[q + 2]);
    // Every other screen the same as without the page, the page's own two left out.
    for (std::size_t i = 0, j = 0; i < helped.screens.size(); ++i) {
        if (i == q || i == q + 1) continue;
        EXPECT_TRUE(test::sameScreen(helped.screens[i], plain.screens[j]))
            << "key " << i << pageText(helped.screens[i]) << pageText(plain.screens[j]);
        ++j;
    }
    // Besides the kept screens, the final screen, the game record, the random state and the draw
    // count must all match the run without help.
    EXPECT_TRUE(test::sameScreen(screenModel(*helped.world), screenModel(*plain.world)));
    EXPECT_TRUE(test::sameRecord(helped.world->game, plain.world->game)) << "the page changes nothing in the record";
    EXPECT_EQ(helped.world->random.state, plain.world->random.state);
    EXPECT_EQ(helped.world->random.draws, plain.world->random.draws) << "the page draws nothing";
}

// Test names come from the case names, so the table's names must be unique and usable as
// identifiers.
INSTANTIATE_TEST_SUITE_P(EveryMenuAndList, HelpOnScreen, testing::ValuesIn(screenCases),
                         [](const testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// A mission's page tells its goal as the story has it, and its attack lock.
TEST(HelpInAMission, ThePageOfMissionOneHoldsItsGoal) {
    const auto mission = [](World& w) {
        w.game.gameType = Mission;
        copyText(w.game.playerName[0], "Anna");
        setupMission(w, 1);
        w.game.year = 2200;
        w.game.currentPlayer = 0;
    };
    // '?' is the first key, so screens[1] is the page. The last two keys leave the orders just as
    // "<Esc><Enter>" does in the Orders case.
    Play play(mission, "?<Esc><Esc><Enter>");
    int endFlag = 0;
    playTurn(*play.world, endFlag);
    ASSERT_GE(play.screens.size(), 2u);
    const std::string page = pageText(play.screens[1]);
    EXPECT_NE(page.find("Ziel der Mission 1  (Angriffsperre bis 2219):"), std::string::npos) << page;
    EXPECT_NE(page.find("Besiege deinen Gegner, in dem du ihn einfach Kolonialisierst."), std::string::npos) << page;
    EXPECT_TRUE(test::sameScreen(play.screens[0], play.screens[2]));

    // Outside a mission the page has no mission part.
    Play free(annasGame, "?<Esc><Esc><Enter>");
    playTurn(*free.world, endFlag);
    ASSERT_GE(free.screens.size(), 2u);
    EXPECT_EQ(pageText(free.screens[1]).find("Ziel der Mission"), std::string::npos) << pageText(free.screens[1]);
}

TEST(HelpInAMission, EveryMissionHasAGoalFromItsStory) {
    World w;
    // This World is not built through Play, so the goal hook is set here by hand.
    w.hooks.missionGoalLine = &missionGoalLine;
    w.game.gameType = Mission;
    for (int n = 1; n <= MissionCount; ++n) {
        SCOPED_TRACE(n);
        w.game.missionNumber = n;
        const char* first = missionGoalLine(w, 0);
        ASSERT_NE(first, nullptr);
        bool inStory = false;
        // The comparison is between pointers, not text: the goal line must be the very string held
        // in the mission's story.
        for (const char* line : missionSpec(n)->story)
            if (line == first) inStory = true;
        EXPECT_TRUE(inStory);
        // Index 2 must give nullptr.
        EXPECT_EQ(missionGoalLine(w, 2), nullptr);
    }
    // Mission number 0 gives no goal, and neither does mission 1 in a Normal game.
    w.game.missionNumber = 0;
    EXPECT_EQ(missionGoalLine(w, 0), nullptr);
    w.game.missionNumber = 1;
    w.game.gameType = Normal;
    EXPECT_EQ(missionGoalLine(w, 0), nullptr);
}

// A short alliance game from the main menu: settings, a year of orders
// through every menu and list, two saves, the end. Each entry is a stretch of
// keys; the game with help pages gets "?<Esc>" after those marked.
struct Stretch {
    const char* keys;
    bool help;
};
// Ten entries are marked true, which the test checks through helpAt. The alliance stretch types
// '?' inside the name "Wer?Wo", where it must stay text and open no page.
const Stretch shortGame[] = {
    {"x", true},        // main menu
    {"<Enter>", true},  // settings
    {"<Down><Enter>1<Enter><Down><Down><Down><Down>", false},
    {"<Enter>2<Enter><Right><Up><Up><Enter>0<Enter><Down><Enter>Anna<Enter>Erde<Enter> ", true},  // orders
    {"<Enter>", true},                                                                            // buildings
    {"<Enter><Enter><Esc><Down><Enter>", true},                                                   // attack list
    {"<Esc><Down><Down><Down><Enter>", true},                                                     // unit list
    {"<Enter><Down><Down><Down><Down><Enter>", true},                                             // ranking
    {"<Esc>2Wer?Wo<Enter>11", true},                                                              // alliance list
    {"<Enter>", true},  // orders with alliance lines
    {"<Down><Down><Down><Down><Down><Enter> <Down><Down><Enter> <Down><Down><Down><Down><Down><Enter> <Right><Down>"
     "<Enter>",
     true},  // "Wirklich beenen?"
    {"<Enter><Esc>y", false},
};

struct GameRun {
    std::vector<ScreenModel> screens;
    // Each entry is the index in screens of the key '?', so the page itself sits at that index +
    // 1.
    std::vector<std::size_t> helpAt;  // key index of each '?'
    ScreenModel last;
    GameState record;
    Random random;
    test::Bytes save1, save2;
    std::string allianceName;
};

GameRun playShortGame(bool withHelp) {
    GameRun run;
    std::string script;
    // count is the number of keys so far, taken through parseKeyScript so that "<Down>" counts as
    // one key. After "x", count is 1, so the first '?' is key 1 and count becomes 3.
    std::size_t count = 0;
    for (const Stretch& s : shortGame) {
        script += s.keys;
        count += parseKeyScript(s.keys).size();
        if (withHelp && s.help) {
            run.helpAt.push_back(count);
            script += "?<Esc>";
            count += 2;
        }
    }
    // The same folder for both games: the save notices name it.
    test::ScratchDir dir("help-game");
    Play play(nothing, script);
    {
        // The working directory is changed only for this block, so KV1.dat and KV2.dat land in the
        // scratch folder and the old directory comes back when the block ends.
        WorkingDirectory here(dir.path());
        mainMenu(*play.world);
    }
    EXPECT_EQ(play.keys.keysLeft(), 0u);
    run.screens = play.screens;
    run.last = screenModel(*play.world);
    run.record = play.world->game;
    run.random = play.world->random;
    // Both save files are read back as bytes to compare the helped game against the plain one.
    run.save1 = test::readBytes(dir.file("KV1.dat"));
    run.save2 = test::readBytes(dir.file("KV2.dat"));
    run.allianceName = play.world->game.allianceName[0];
    return run;
}

TEST(HelpInAGame, TenPagesOnTheWayChangeNothingOfTheGame) {
    const GameRun plain = playShortGame(false);
    const GameRun helped = playShortGame(true);
    ASSERT_EQ(helped.helpAt.size(), 10u);
    // Ten pages at two screens each give 20 extra screens.
    ASSERT_EQ(helped.screens.size(), plain.screens.size() + 20);
    // The plain run checks that '?' in a text field stays in the name.
    EXPECT_EQ(plain.allianceName, "Wer?Wo") << "a '?' typed into a name stays in the name";
    ASSERT_FALSE(plain.save1.empty());
    ASSERT_FALSE(plain.save2.empty());

    // This marks the '?' screen and the page screen of every help stop; all other helped screens
    // are compared in order against the plain run.
    std::vector<bool> pageKey(helped.screens.size(), false);
    for (std::size_t q : helped.helpAt) {
        SCOPED_TRACE(q);
        pageKey[q] = pageKey[q + 1] = true;
        EXPECT_NE(pageText(helped.screens[q + 1]).find("Hilfe"), std::string::npos) << pageText(helped.screens[q + 1]);
        EXPECT_TRUE(test::sameScreen(helped.screens[q], helped.screens[q + 2]))
            << pageText(helped.screens[q]) << pageText(helped.screens[q + 2]);
    }
    for (std::size_t i = 0, j = 0; i < helped.screens.size(); ++i) {
        if (pageKey[i]) continue;
        EXPECT_TRUE(test::sameScreen(helped.screens[i], plain.screens[j]))
            << "key " << i << pageText(helped.screens[i]) << pageText(plain.screens[j]);
        ++j;
    }
    EXPECT_TRUE(test::sameScreen(helped.last, plain.last));
    EXPECT_TRUE(test::sameRecord(helped.record, plain.record));
    EXPECT_EQ(helped.random.state, plain.random.state);
    EXPECT_EQ(helped.random.draws, plain.random.draws);
    // The saves must match byte for byte, so help pages leave no trace in what the game writes.
    EXPECT_EQ(helped.save1, plain.save1);
    EXPECT_EQ(helped.save2, plain.save2);
}

}  // namespace
}  // namespace korvalis
