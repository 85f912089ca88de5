#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "flow/MainMenu.h"
#include "flow/SafetyNet.h"
#include "flow/Settings.h"
#include "state/Catalog.h"
#include "state/Changes.h"
#include "state/CostTable.h"
#include "state/DataDirs.h"
#include "state/SafetyPoints.h"
#include "state/SaveGame.h"
#include "support/GameLogs.h"
#include "support/Headless.h"
#include "support/Records.h"
#include "support/SaveFiles.h"
#include "support/Screens.h"

namespace korvalis {
namespace {

using test::sameRecord;
using test::ScratchDir;
using test::screenText;
using test::WorkingDirectory;

long long fixedClock() { return 1700000000; }

class SafetyNetTest : public test::HeadlessTest {
protected:
    ScratchDir dir_{"safety-net"};
    SafetyNet net_;

    void SetUp() override {
        HeadlessTest::SetUp();
        net_.folder = dir_.file("safety");
        net_.colourFile = dir_.file("config/colours");
        net_.clock = &fixedClock;
        installSafetyNet(w, net_);
    }

    // A game as it stands at its first turn, `humans` humans and computers
    // up to six, `current` to move: a record the game itself could save.
    void startGame(int humans, int current) {
        w.game = GameState{};
        resetDefaults(w);
        w.game.frameStyle = FrameLines;
        w.game.humanCount = humans;
        w.game.cpuCount = 6 - humans;
        setupParticipants(w);
        for (int p = 0; p < 6; ++p) {
            copyText(w.game.playerName[p], ("Spieler " + std::to_string(p)).c_str());
            copyText(w.game.planetName[p], "Heim");
        }
        w.game.year = FirstYear;
        w.game.currentPlayer = current;
        recomputeCostTable(w);
        ASSERT_TRUE(isValidRecord(w.game));
    }
};

TEST_F(SafetyNetTest, AHumanTurnTakesAPointWithoutDrawingOrChangingTheRecord) {
    startGame(1, 0);
    w.game.year = 2215;
    const auto before = std::make_unique<GameState>(w.game);
    Random generator = w.random;
    w.hooks.gameMoment(w, GameMoment::HumanTurnStarts);
    EXPECT_TRUE(sameRecord(w.game, *before));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(randomBelow(w.random, 1000000), randomBelow(generator, 1000000));
    const auto points = listSafetyPoints(net_.folder);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].year, 2215);
    EXPECT_EQ(points[0].reason, "Zugbeginn");
    EXPECT_EQ(points[0].time, 1700000000);
    EXPECT_TRUE(net_.unfinished);
    // A single human sees no handover page, even when asked for one.
    EXPECT_EQ(row(10), "");
}

// The first turn of a new game starts before its first standings: the point
// gets them anyway, so it loads, and the running game keeps its record.
TEST_F(SafetyNetTest, TheFirstTurnOfANewGameTakesAPointThatLoads) {
    startGame(1, 0);
    for (int32_t& place : w.game.rankPlace) place = 0;  // as a new game has them
    recordChanged(w);
    ASSERT_FALSE(isValidRecord(w.game));
    const auto before = std::make_unique<GameState>(w.game);
    w.hooks.gameMoment(w, GameMoment::HumanTurnStarts);
    EXPECT_TRUE(sameRecord(w.game, *before));
    const auto points = listSafetyPoints(net_.folder);
    ASSERT_EQ(points.size(), 1u);
    const auto loaded = std::make_unique<GameState>();
    ASSERT_TRUE(readSafetyPoint(points[0], *loaded));
    // Every one of the six has a place of its own, 1 to 6.
    bool taken[7] = {};
    for (int p = 0; p < 6; ++p) {
        const int32_t place = loaded->rankPlace[p];
        ASSERT_GE(place, 1);
        ASSERT_LE(place, 6);
        EXPECT_FALSE(taken[place]) << "place " << place << " twice";
        taken[place] = true;
    }
}

TEST_F(SafetyNetTest, AWonGameIsNoLongerUnfinishedAndAQuitIs) {
    startGame(1, 0);
    w.hooks.gameMoment(w, GameMoment::HumanTurnStarts);
    w.hooks.gameMoment(w, GameMoment::GameWon);
    EXPECT_FALSE(net_.unfinished);
    w.hooks.gameMoment(w, GameMoment::Quitting);
    EXPECT_TRUE(net_.unfinished);
    const auto points = listSafetyPoints(net_.folder);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points.front().reason, "beim Beenden");
}

TEST_F(SafetyNetTest, TheHandoverPageNamesTheNextHumanAndWaitsForAKey) {
    net_.handover = true;
    startGame(2, 1);
    const auto before = std::make_unique<GameState>(w.game);
    Random generator = w.random;
    std::string page;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) { page = screenAsUtf8(w); });
    writeAt(w, 5, 5, "Heim: 500 Stein");  // the last player's screen
    type("x");
    w.hooks.gameMoment(w, GameMoment::HumanTurnComes);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_NE(page.find("Spieler 1 ist am Zug"), std::string::npos) << page;
    // Nothing of the last player's planet is on it.
    EXPECT_EQ(page.find("Heim"), std::string::npos) << page;
    EXPECT_TRUE(sameRecord(w.game, *before));
    EXPECT_EQ(randomBelow(w.random, 1000000), randomBelow(generator, 1000000));
    // Without --handover, no page and no key.
    net_.handover = false;
    type("y");
    w.hooks.gameMoment(w, GameMoment::HumanTurnComes);
    EXPECT_EQ(keys.keysLeft(), 1u);
}

TEST_F(SafetyNetTest, TheListShowsThePointsAndResumesTheOneChosen) {
    startGame(2, 0);
    for (int32_t year : {2201, 2202, 2203}) {
        w.game.year = year;
        w.game.currentPlayer = year == 2202 ? 1 : 0;
        w.hooks.gameMoment(w, GameMoment::BeforeLoad);
    }
    w.game.year = 2299;
    // A number off the list is asked again; then the second newest.
    type("7<Enter>2<Enter>");
    ASSERT_TRUE(choosePoint(w, net_));
    EXPECT_EQ(w.game.year, 2202);
    EXPECT_EQ(w.game.currentPlayer, 1);
    EXPECT_EQ(row(1), "    - Korvalis 4 - Sicherungspunkte") << screen();
    EXPECT_NE(screen().find("2203"), std::string::npos) << screen();
    EXPECT_EQ(shown(16, 7, "Spieler 1"), "Spieler 1") << screen();
    EXPECT_EQ(shown(55, 7, "vor dem Laden"), "vor dem Laden") << screen();
    EXPECT_EQ(at(43, 6, 4), "2023") << screen();  // the date, whatever the time zone
}

// A point keeps the game's news and chronicle beside its record, and a resume
// puts them back in place of the running game's; a point of an earlier
// version, which kept none, goes on with an empty log.
TEST_F(SafetyNetTest, APointKeepsTheLogAndAResumeBringsItBack) {
    startGame(2, 0);
    for (int32_t year : {2201, 2202, 2203}) {
        w.game.year = year;
        w.log = test::sampleLog(w.game, year - 2200);
        w.hooks.gameMoment(w, GameMoment::BeforeLoad);
    }
    const auto points = listSafetyPoints(net_.folder);
    ASSERT_EQ(points.size(), 3u);
    // Beside each point's pair: "NNNNNNNN-1.dat" has "NNNNNNNN-1.news" and "NNNNNNNN-1.chronicle".
    for (const SafetyPoint& p : points)
        for (const char* ending : {".news", ".chronicle"}) {
            const std::string file = p.file1.substr(0, p.file1.size() - 4) + ending;
            EXPECT_TRUE(std::filesystem::exists(file)) << file;
        }

    w.game.year = 2299;
    w.log = test::sampleLog(w.game, 9);
    type("2<Enter>");
    ASSERT_TRUE(choosePoint(w, net_));
    ASSERT_EQ(w.game.year, 2202);
    EXPECT_EQ(test::logBytes(w.log), test::logBytes(test::sampleLog(w.game, 2)));

    GameState older = w.game;
    older.year = 2204;
    ASSERT_TRUE(takeSafetyPoint(net_.folder, older, ReasonTurn, 5));
    EXPECT_TRUE(resumeNewestPoint(w, net_));
    EXPECT_EQ(w.game.year, 2204);
    EXPECT_TRUE(w.log.news.empty());
    EXPECT_TRUE(w.log.chronicle.empty());
}

TEST_F(SafetyNetTest, BackFromTheListOrNoPointsChangesNothing) {
    startGame(1, 0);
    w.game.year = 2250;
    type("<Enter>");
    EXPECT_FALSE(resumeNewestPoint(w, net_));  // none yet: a message
    EXPECT_EQ(w.game.year, 2250);
    w.hooks.gameMoment(w, GameMoment::Quitting);
    w.game.year = 2260;
    type("0<Enter>");
    EXPECT_FALSE(choosePoint(w, net_));
    EXPECT_EQ(w.game.year, 2260);
    EXPECT_TRUE(resumeNewestPoint(w, net_));
    EXPECT_EQ(w.game.year, 2250);
}

TEST_F(SafetyNetTest, ChosenColoursAreKeptForTheNextRun) {
    const int32_t chosen[10] = {4, 14, 13, 12, 11, 10, 9, 8, 7, 6};
    std::memcpy(w.session.colourScheme, chosen, sizeof chosen);
    w.hooks.coloursChosen(w);
    // The next run: a new net reads the file, and every reset of the
    // defaults comes back to the chosen colours.
    SafetyNet next;
    next.colourFile = net_.colourFile;
    installSafetyNet(w, next);
    resetDefaults(w);
    EXPECT_EQ(std::memcmp(w.session.colourScheme, chosen, sizeof chosen), 0);
    // Without a kept file the defaults stay the defaults.
    SafetyNet none;
    none.colourFile = dir_.file("nothing/colours");
    installSafetyNet(w, none);
    resetDefaults(w);
    EXPECT_NE(std::memcmp(w.session.colourScheme, chosen, sizeof chosen), 0);
}

// ---- Whole runs of the program ------------------------------------------

// One run of the program on the headless console, set up as main() sets up
// its world: a world of its own, the keys, the safety net in `folder`. It
// keeps the screen at every key awaited and the game and generator as they
// stood after the last turn played.
class Sitting {
public:
    Sitting(const std::string& folder, uint32_t seed, StartWith start = StartWith::Menu) {
        w.console = &console_;
        w.seedGiven = true;
        w.seed = seed;
        setBackend(w, &keys_);
        setPauseUnitMs(w, 0);
        net.folder = folder;
        net.clock = &fixedClock;
        net.start = start;
        installSafetyNet(w, net);
        w.hooks.afterTurn = &keepTurn;
        keys_.onKeyAwaited([this](const ScreenModel& m, std::size_t n) {
            screens.push_back(m);
            if (onKey) onKey(n);
        });
    }
    ~Sitting() { setBackend(w, nullptr); }
    Sitting(const Sitting&) = delete;
    Sitting& operator=(const Sitting&) = delete;

    // Plays the program from its start; false when the keys ran out first,
    // as when the terminal is lost.
    bool play(const std::vector<Key>& keys) {
        for (const Key& k : keys) keys_.addKey(k);
        playing_ = this;
        try {
            mainMenu(w);
        } catch (const ScriptExhausted&) {
            return false;
        }
        return true;
    }
    bool play(const std::string& script) { return play(parseKeyScript(script)); }
    std::size_t keysLeft() const { return keys_.keysLeft(); }
    // How many of the screens kept show `text`.
    int screensShowing(const std::string& text) const {
        int n = 0;
        for (const ScreenModel& m : screens)
            if (screenText(m).find(text) != std::string::npos) ++n;
        return n;
    }
    std::string lastScreen() const { return screens.empty() ? "(none)" : screenText(screens.back()); }

    std::unique_ptr<World> world = std::make_unique<World>();
    World& w = *world;
    SafetyNet net;
    std::vector<ScreenModel> screens;
    std::function<void(std::size_t key)> onKey;  // at every key awaited, with its number
    std::unique_ptr<GameState> lastTurn;         // the game after the last turn
    Random randomAfterLastTurn;
    GameLog logAfterLastTurn;

private:
    static void keepTurn(World& w) {
        playing_->lastTurn = std::make_unique<GameState>(w.game);
        playing_->randomAfterLastTurn = w.random;
        playing_->logAfterLastTurn = w.log;
    }
    static inline Sitting* playing_ = nullptr;
    Console console_;
    HeadlessBackend keys_;
};

std::size_t keyCount(const std::string& script) { return parseKeyScript(script).size(); }

// Where two screens differ for the eye, first: the cursor, a character, a
// background, or the colour of a character that is not blank ("" when they
// look the same; a blank's colour is the one the screen was cleared in, which
// nobody sees).
std::string firstDifference(const ScreenModel& a, const ScreenModel& b) {
    if (a.cursorX != b.cursorX || a.cursorY != b.cursorY)
        return "cursor " + std::to_string(a.cursorX) + "," + std::to_string(a.cursorY) + " against " +
               std::to_string(b.cursorX) + "," + std::to_string(b.cursorY);
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
            const Cell &p = a.cells[y][x], &q = b.cells[y][x];
            if (p.ch != q.ch || p.bg != q.bg || (p.ch != ' ' && p.fg != q.fg))
                return "cell " + std::to_string(x + 1) + "," + std::to_string(y + 1) + ": '" + char(p.ch) + "' " +
                       std::to_string(p.fg) + "/" + std::to_string(p.bg) + " against '" + char(q.ch) + "' " +
                       std::to_string(q.fg) + "/" + std::to_string(q.bg);
        }
    return "";
}

// The keys of a free game to its first orders menu: events every year, war
// from the first, the player Anna on Erde; the year report is still open.
std::string newFreeGame(const char* player = "Anna", const char* planet = "Erde") {
    return std::string(" <Enter>") +                        // banner, "Neues spiel"
           "<Down><Down><Down><Down><Enter>100<Enter>" +    // events 100 %
           "<Right><Up><Enter>0<Enter>" +                   // no attack lock
           "<Down><Enter>" + player + "<Enter>" + planet +  // "start", the names
           "<Enter>";
}
// Mission 1 for Ida, through its story; the year report is still open.
const std::string newMission = "x<Down><Down><Enter>Ida<Enter>1<Enter>xxxx";

const std::string Report = "x";  // the year report
const std::string Event = "x";   // the event's page
const std::string BuyMainHouse = "<Enter><Enter><Esc>";
const std::string Attack = "<Down><Enter><Down><Enter><Enter>x<Enter>";  // the second planet, lost
const std::string AttackAgain = "<Down><Enter><Down><Enter>xx";  // refused twice: no attacks left, and the same planet
const std::string EndYear = "<Down><Down><Enter>";
// "Ende", "Ja", then out of the main menu and the farewell.
const std::string LeaveFree = "<Esc><Enter><Esc>x";
// The same in a mission, which first goes back to its code screen.
const std::string LeaveMission = "<Esc><Enter>0<Enter><Esc>x";

// How the first sitting of a game ends: "Ende" in the orders menu, the
// terminal lost with nothing more (the keys run out), or Ctrl-C, after which
// the program takes its point as main() does.
enum class Break { Quit, Lost, CtrlC };

struct ResumeCase {
    const char* what;
    uint32_t seed;
    std::string before;  // the keys up to the break
    Break how;
    std::string after;  // the rest of the game's keys, the same in both
    std::string leave;
    // Where the newest point goes on, in keys of the game counted from the
    // break: 0 where it broke off, less for a point taken before it, more for
    // one taken after the key the game waited for.
    int from;
    int32_t phase;
    const char* reason;
    std::vector<std::string> first;  // texts of the first screen after the resume
    std::string shownBefore;         // a text the game showed before the break
    std::string shownAfter;          // a text the resumed game shows
};

const std::vector<ResumeCase>& resumeCases() {
    static const std::vector<ResumeCase> cases = {
        {"quit at the start of the orders, after the year's event",
         5,
         newFreeGame() + Report + Event,
         Break::Quit,
         Attack + BuyMainHouse + EndYear + Report + Event + EndYear + Report + Event,
         LeaveFree,
         0,
         ResumeOrders,
         ReasonQuit,
         {"Hauptmenü", "Jahr 2200", "Verluste:  0"},
         "Ereigniss",
         "Jahr 2202"},
        {"quit after an attack: no second one that year",
         5,
         newFreeGame() + Report + Event + Attack,
         Break::Quit,
         AttackAgain + BuyMainHouse + EndYear + Report + Event + EndYear + Report + Event,
         LeaveFree,
         0,
         ResumeOrders,
         ReasonQuit,
         {"Hauptmenü", "Jahr 2200", "Verluste:  1"},
         "LOOSER",
         "du darfst dieses Jahr nicht mehr angreifen!"},
        {"Ctrl-C after an attack",
         5,
         newFreeGame() + Report + Event + Attack,
         Break::CtrlC,
         AttackAgain + EndYear + Report + Event,
         LeaveFree,
         0,
         ResumeOrders,
         ReasonQuit,
         {"Hauptmenü", "Jahr 2200", "Verluste:  1"},
         "LOOSER",
         "du darfst dieses Jahr nicht mehr angreifen!"},
        {"lost at the first event: the turn's start again",
         5,
         newFreeGame() + Report,
         Break::Lost,
         Event + Attack + EndYear + Report + Event,
         LeaveFree,
         0,
         ResumeTurn,
         ReasonTurn,
         {"Ereigniss"},
         "",
         ""},
        {"lost at a later year's event",
         5,
         newFreeGame() + Report + Event + BuyMainHouse + EndYear + Report,
         Break::Lost,
         Event + Attack + EndYear + Report + Event,
         LeaveFree,
         0,
         ResumeTurn,
         ReasonTurn,
         {"Ereigniss"},
         "Jahresbericht",
         "Jahr 2201"},
        {"Ctrl-C at the event's page: the orders after it",
         5,
         newFreeGame() + Report,
         Break::CtrlC,
         Event + Attack + EndYear + Report + Event,
         LeaveFree,
         1,
         ResumeOrders,
         ReasonQuit,
         {"Hauptmenü", "Jahr 2200"},
         "",
         ""},
        {"Ctrl-C in the next year's report: the last turn's start",
         5,
         newFreeGame() + Report + Event + BuyMainHouse + EndYear,
         Break::CtrlC,
         Report + Event + EndYear + Report + Event,
         LeaveFree,
         -(1 + static_cast<int>(keyCount(BuyMainHouse + EndYear))),
         ResumeTurn,
         ReasonTurn,
         {"Ereigniss"},
         "",
         "Jahr 2201"},
        {"mission 1 quit in its orders",
         11,
         newMission + Report + BuyMainHouse,
         Break::Quit,
         EndYear + Report + EndYear + Report,
         LeaveMission,
         0,
         ResumeOrders,
         ReasonQuit,
         {"Hauptmenü", "Jahr 2200", "Mission: 1", "Haupthaus:    2"},
         "",
         "Jahr 2202"},
    };
    return cases;
}

// A game left and resumed from its newest point goes on as if it had never
// been left: from the resume on the same screens for the same keys, and at
// the end the same record and generator as the game played straight through.
void playLeftAndResumed(const ResumeCase& c) {
    ScratchDir dir("safety-resume");
    WorkingDirectory here(dir.path());
    const std::vector<Key> game = parseKeyScript(c.before + c.after);
    const std::vector<Key> leave = parseKeyScript(c.leave);

    Sitting through(dir.file("through"), c.seed);
    std::vector<Key> all = game;
    all.insert(all.end(), leave.begin(), leave.end());
    ASSERT_TRUE(through.play(all)) << through.lastScreen();
    ASSERT_EQ(through.keysLeft(), 0u) << through.lastScreen();

    Sitting first(dir.file("safety"), c.seed);
    const bool ended = first.play(c.before + (c.how == Break::Quit ? c.leave : ""));
    ASSERT_EQ(ended, c.how == Break::Quit) << first.lastScreen();
    ASSERT_EQ(first.keysLeft(), 0u) << first.lastScreen();
    if (c.how == Break::CtrlC) {
        ASSERT_TRUE(first.net.inGame);
        EXPECT_EQ(takePointNow(first.w, first.net, ReasonQuit), c.phase == ResumeOrders);
    }
    if (!c.shownBefore.empty()) {
        EXPECT_GT(first.screensShowing(c.shownBefore), 0);
    }
    const std::vector<SafetyPoint> points = listSafetyPoints(dir.file("safety"));
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.front().reason, c.reason);
    EXPECT_EQ(points.front().play.phase, c.phase);
    EXPECT_TRUE(points.front().play.exact);

    // Another seed: whatever the resumed game draws comes from the point.
    Sitting resumed(dir.file("safety"), c.seed + 1000, StartWith::NewestPoint);
    const auto resumeAt = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(keyCount(c.before)) + c.from);
    std::vector<Key> rest(game.begin() + static_cast<std::ptrdiff_t>(resumeAt), game.end());
    rest.insert(rest.end(), leave.begin(), leave.end());
    ASSERT_TRUE(resumed.play(rest)) << resumed.lastScreen();
    EXPECT_EQ(resumed.keysLeft(), 0u) << resumed.lastScreen();

    // The game's screens up to "Wirklich beenen?" (the main menu after it
    // stands on the item chosen last, which the two sittings chose apart).
    const std::size_t compared = game.size() - resumeAt + 2;
    ASSERT_GE(resumed.screens.size(), compared);
    ASSERT_GE(through.screens.size(), resumeAt + compared);
    for (const std::string& text : c.first)
        EXPECT_NE(screenText(resumed.screens[0]).find(text), std::string::npos)
            << text << screenText(resumed.screens[0]);
    for (std::size_t k = 0; k < compared; ++k)
        ASSERT_EQ(firstDifference(resumed.screens[k], through.screens[resumeAt + k]), "")
            << "key " << k << " after the resume:" << screenText(resumed.screens[k])
            << "played through:" << screenText(through.screens[resumeAt + k]);
    EXPECT_NE(screenText(resumed.screens[compared - 1]).find("Wirklich beenen?"), std::string::npos);
    if (!c.shownAfter.empty()) {
        EXPECT_GT(resumed.screensShowing(c.shownAfter), 0) << c.shownAfter;
    }

    ASSERT_TRUE(through.lastTurn && resumed.lastTurn);
    EXPECT_TRUE(sameRecord(*resumed.lastTurn, *through.lastTurn));
    EXPECT_EQ(resumed.randomAfterLastTurn.state, through.randomAfterLastTurn.state);
    EXPECT_EQ(resumed.randomAfterLastTurn.draws, through.randomAfterLastTurn.draws);
    // The news and the chronicle too: those of the years before the break
    // came back with the point.
    EXPECT_FALSE(through.logAfterLastTurn.chronicle.empty() && through.logAfterLastTurn.news.empty());
    EXPECT_EQ(test::logBytes(resumed.logAfterLastTurn), test::logBytes(through.logAfterLastTurn));
}

TEST(SafetyNetResume, AGameGoesOnFromItsNewestPointAsThoughNeverLeft) {
    for (const ResumeCase& c : resumeCases()) {
        SCOPED_TRACE(c.what);
        playLeftAndResumed(c);
    }
}

// A game with the default settings, named, to its first orders menu (no
// events, no wars yet: nothing but the report between two menus).
std::string newDefaultGame(const char* player, const char* planet) {
    return std::string("<Enter><Right><Down><Down><Down><Down><Enter>") + player + "<Enter>" + planet + "<Enter>" +
           Report;
}
const std::string Quit = "<Esc><Enter>";  // "Ende", "Ja": back in the main menu
const std::string Farewell = "<Esc>x";    // out of the main menu, the farewell

struct Listed {
    int32_t year;
    std::string player, reason;
    bool operator==(const Listed&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Listed& l) {
    return out << l.year << " " << l.player << " " << l.reason;
}
std::vector<Listed> listed(const std::vector<SafetyPoint>& points) {
    std::vector<Listed> out;
    for (const SafetyPoint& p : points) out.push_back({p.year, p.player, p.reason});
    return out;
}

// Two games in one run, then the first of them resumed from the list in the
// next: each game's points keep together under its own id, the list shows
// the game played last first, and --continue takes its newest point.
TEST(SafetyNetGames, PointsBelongToTheirGameAndTheGamePlayedLastComesFirst) {
    ScratchDir dir("safety-games");
    WorkingDirectory here(dir.path());
    const std::string folder = dir.file("safety");
    {
        Sitting two(folder, 3);
        ASSERT_TRUE(two.play(" " + newDefaultGame("Anna", "Erde") + Quit + newDefaultGame("Bert", "Mars") + EndYear +
                             Report + Quit + Farewell))
            << two.lastScreen();
        EXPECT_EQ(two.keysLeft(), 0u);
    }
    const std::vector<SafetyPoint> afterTwo = listSafetyPoints(folder, true);
    ASSERT_EQ(afterTwo.size(), 5u);
    EXPECT_NE(afterTwo[0].play.game, afterTwo[3].play.game) << "a new game of the same run is a game of its own";

    Sitting again(folder, 4, StartWith::PointList);
    // The list: Bert's game, played last, then Anna's; her quit is number 4.
    ASSERT_TRUE(again.play("4<Enter>" + EndYear + Report + Quit + Farewell)) << again.lastScreen();
    EXPECT_EQ(again.keysLeft(), 0u);
    ASSERT_FALSE(again.screens.empty());
    const std::string list = screenText(again.screens[0]);
    const std::vector<std::string> rows = {
        "   Spiel 1", "   1    2201   Bert", "   2    2201   Bert", "   3    2200   Bert",
        "   Spiel 2", "   4    2200   Anna", "   5    2200   Anna",
    };
    std::size_t at = 0;
    for (const std::string& r : rows) {
        at = list.find("\n" + r, at);
        ASSERT_NE(at, std::string::npos) << r << list;
        ++at;
    }
    EXPECT_EQ(list.find("Seite"), std::string::npos) << "seven lines fit one page" << list;
    // Anna's game went on in 2200 where she quit it (after "4" and Enter).
    ASSERT_GT(again.screens.size(), 2u);
    EXPECT_NE(screenText(again.screens[2]).find("Spieler Anna"), std::string::npos) << screenText(again.screens[2]);
    EXPECT_NE(screenText(again.screens[2]).find("Jahr 2200"), std::string::npos);

    const std::vector<SafetyPoint> grouped = listSafetyPoints(folder, true);
    EXPECT_EQ(listed(grouped), (std::vector<Listed>{{2201, "Anna", ReasonQuit},
                                                    {2201, "Anna", ReasonTurn},
                                                    {2200, "Anna", ReasonQuit},
                                                    {2200, "Anna", ReasonTurn},
                                                    {2201, "Bert", ReasonQuit},
                                                    {2201, "Bert", ReasonTurn},
                                                    {2200, "Bert", ReasonTurn}}));
    EXPECT_EQ(listed(listSafetyPoints(folder)), (std::vector<Listed>{{2201, "Anna", ReasonQuit},
                                                                     {2201, "Anna", ReasonTurn},
                                                                     {2201, "Bert", ReasonQuit},
                                                                     {2201, "Bert", ReasonTurn},
                                                                     {2200, "Bert", ReasonTurn},
                                                                     {2200, "Anna", ReasonQuit},
                                                                     {2200, "Anna", ReasonTurn}}));
    ASSERT_EQ(grouped.size(), 7u);
    for (std::size_t i = 0; i < grouped.size(); ++i)
        EXPECT_EQ(grouped[i].play.game == grouped[0].play.game, grouped[i].player == "Anna") << i;

    // --continue: the newest point, Anna's quit in 2201.
    Sitting next(folder, 5, StartWith::NewestPoint);
    ASSERT_TRUE(next.play(Quit + Farewell)) << next.lastScreen();
    ASSERT_FALSE(next.screens.empty());
    const std::string resumed = screenText(next.screens[0]);
    EXPECT_NE(resumed.find("Spieler Anna"), std::string::npos) << resumed;
    EXPECT_NE(resumed.find("Jahr 2201"), std::string::npos) << resumed;
    EXPECT_NE(resumed.find("Hauptmenü"), std::string::npos) << resumed;
}

// Three games of five points each make eighteen lines, two pages: the page
// keys and the arrows turn them while the number is asked, and a number of
// the second page is taken.
TEST_F(SafetyNetTest, TheListTurnsItsPagesGameByGame) {
    startGame(1, 0);
    for (const char* game : {"a1", "b2", "c3"})
        for (int i = 1; i <= 5; ++i) {
            w.game.year = 2200 + 10 * (game[1] - '0') + i;
            PointPlay play;
            play.exact = true;
            play.game = game;
            ASSERT_TRUE(takeSafetyPoint(net_.folder, w.game, ReasonTurn, 1700000000, play));
        }
    std::vector<std::string> pages;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) { pages.push_back(screen()); });
    type("<PgDn><PgUp><Right><PgDn><Left><Down>13<Enter>");
    w.game.year = 2299;
    ASSERT_TRUE(choosePoint(w, net_));
    EXPECT_EQ(keys.keysLeft(), 0u);
    // Point 13: the third game's (the oldest) third newest.
    EXPECT_EQ(w.game.year, 2213);

    struct Page {
        const char* first;  // rows 6 and 7
        const char* second;
        const char* last;  // row 17
        const char* footer;
    };
    const Page one = {"   Spiel 1", "   1    2235", "   10   2221", "   Seite 1/2 (Bild auf/ab, Pfeile)"};
    const Page two = {"   Spiel 3", "   11   2215", "", "   Seite 2/2 (Bild auf/ab, Pfeile)"};
    // Before each key: 1, PgDn 2, PgUp 1, Right 2, PgDn still 2, Left 1, Down 2 and the number typed on it.
    const std::vector<const Page*> expected = {&one, &two, &one, &two, &two, &one, &two, &two, &two};
    ASSERT_EQ(pages.size(), expected.size());
    for (std::size_t k = 0; k < pages.size(); ++k) {
        SCOPED_TRACE("before key " + std::to_string(k));
        const Page& p = *expected[k];
        const auto rowOf = [&](int y) {
            std::size_t start = 0;
            for (int i = 0; i < y; ++i) start = pages[k].find('\n', start) + 1;
            std::string r = pages[k].substr(start, pages[k].find('\n', start) - start);
            while (!r.empty() && r.back() == ' ') r.pop_back();
            return r;
        };
        EXPECT_EQ(rowOf(6), p.first) << pages[k];
        EXPECT_EQ(rowOf(7).substr(0, std::string(p.second).size()), p.second) << pages[k];
        EXPECT_EQ(rowOf(17).substr(0, std::string(p.last).size()), p.last) << pages[k];
        EXPECT_EQ(rowOf(18), p.footer) << pages[k];
    }
}

// The folder of the points replaced by a plain file, and put back: the file
// stops every point (a folder without write permission would not stop a
// test run by root).
void breakFolder(const std::string& folder) {
    if (std::filesystem::exists(folder)) std::filesystem::rename(folder, folder + "-kept");
    test::writeBytes(folder, test::Bytes{'x'});
}
void mendFolder(const std::string& folder) {
    std::filesystem::remove(folder);
    if (std::filesystem::exists(folder + "-kept")) std::filesystem::rename(folder + "-kept", folder);
}

struct FailingCase {
    const char* what;
    const char* breakAt;    // the folder breaks when a screen shows this ("" before the game)
    const char* mendAt;     // and is mended when one shows this ("" never)
    std::string saidAfter;  // the keys after which the message stands
    int32_t lastYear;       // net.lastPointYear at the end
    bool failed;            // net.pointFailed at the end
    std::vector<Listed> written;
};

// Points that cannot be written: the player is told once, the game goes on
// exactly as it would have, and the net knows the year of the last point
// written, for the line that says how far --continue goes back.
TEST(SafetyNetFailures, APointNotWrittenIsSaidOnceAndTheGameGoesOn) {
    const std::string opening = " " + newDefaultGame("Anna", "Erde");
    const std::string game = opening + EndYear + Report + EndYear + Report + Quit;
    const std::vector<FailingCase> cases = {
        {"no folder from the start", "", "", opening, -1, true, {}},
        {"broken from 2201", "2200 / 2201", "", opening + EndYear + Report, 2200, true, {{2200, "Anna", ReasonTurn}}},
        {"broken in 2201 only",
         "2200 / 2201",
         "2201 / 2202",
         opening + EndYear + Report,
         2202,
         false,
         {{2202, "Anna", ReasonQuit}, {2202, "Anna", ReasonTurn}, {2200, "Anna", ReasonTurn}}},
        {"broken for the quit",
         "Jahr 2202",
         "",
         game,
         2202,
         true,
         {{2202, "Anna", ReasonTurn}, {2201, "Anna", ReasonTurn}, {2200, "Anna", ReasonTurn}}},
    };
    for (const FailingCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir("safety-failing");
        WorkingDirectory here(dir.path());
        Sitting through(dir.file("through"), 3);
        ASSERT_TRUE(through.play(game + Farewell)) << through.lastScreen();
        ASSERT_EQ(through.keysLeft(), 0u);

        const std::string folder = dir.file("safety");
        Sitting failing(folder, 3);
        bool broken = false, mended = false;
        if (!*c.breakAt) {
            breakFolder(folder);
            broken = true;
        }
        failing.onKey = [&](std::size_t) {
            const std::string shown = screenText(failing.screens.back());
            if (!broken && shown.find(c.breakAt) != std::string::npos) {
                breakFolder(folder);
                broken = true;
            } else if (broken && !mended && *c.mendAt && shown.find(c.mendAt) != std::string::npos) {
                mendFolder(folder);
                mended = true;
            }
        };
        // The message takes a key of its own.
        const std::size_t said = keyCount(c.saidAfter);
        std::vector<Key> keys = parseKeyScript(game + Farewell);
        keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(said), parseKeyScript("x").front());
        ASSERT_TRUE(failing.play(keys)) << failing.lastScreen();
        EXPECT_EQ(failing.keysLeft(), 0u);
        EXPECT_TRUE(broken);

        EXPECT_EQ(failing.screensShowing("Sicherungspunkt nicht geschrieben!"), 1);
        ASSERT_GT(failing.screens.size(), said);
        EXPECT_NE(screenText(failing.screens[said]).find("Sicherungspunkt nicht geschrieben!"), std::string::npos)
            << screenText(failing.screens[said]);
        // Beside the message, the game the player sees is the one played
        // with every point written.
        std::vector<ScreenModel> seen = failing.screens;
        seen.erase(seen.begin() + static_cast<std::ptrdiff_t>(said));
        ASSERT_EQ(seen.size(), through.screens.size());
        for (std::size_t k = 0; k < seen.size(); ++k)
            ASSERT_EQ(firstDifference(seen[k], through.screens[k]), "") << "key " << k << screenText(seen[k]);
        ASSERT_TRUE(failing.lastTurn && through.lastTurn);
        EXPECT_TRUE(sameRecord(*failing.lastTurn, *through.lastTurn));
        EXPECT_EQ(failing.randomAfterLastTurn.draws, through.randomAfterLastTurn.draws);

        EXPECT_EQ(failing.net.lastPointYear, c.lastYear);
        EXPECT_EQ(failing.net.pointFailed, c.failed);
        EXPECT_EQ(failing.net.unfinished, c.lastYear >= 0) << "a line for --continue only when a point stands";
        if (broken && !mended) mendFolder(folder);
        EXPECT_EQ(listed(listSafetyPoints(folder)), c.written);
    }
}

// The options the shell line names after --dir: the language when --lang
// chose it, the handover page and the news.
TEST(SafetyNetOptions, TheShellLineNamesTheLanguageTheHandoverAndTheNews) {
    const struct {
        const char* lang;
        bool handover;
        bool news;
        const char* options;
    } cases[] = {
        {"", false, false, ""},
        {"en", false, false, " --lang en"},
        {"de", false, false, " --lang de"},
        {"", true, false, " --handover"},
        {"en", true, false, " --lang en --handover"},
        {"", false, true, " --news"},
        {"de", true, true, " --lang de --handover --news"},
    };
    for (const auto& c : cases) {
        SafetyNet net;
        net.lang = c.lang;
        net.handover = c.handover;
        net.news = c.news;
        EXPECT_EQ(continueOptions(net), c.options) << c.lang << " " << c.handover << " " << c.news;
    }
    // Both lines are texts of the game, in its code page, and reach the shell
    // as UTF-8.
    EXPECT_EQ(toUtf8(continueLine), "Weiterspielen: korvalis%s --continue\n");
    EXPECT_EQ(toUtf8(continueBackLine), "Weiterspielen: korvalis%s --continue (zurück ins Jahr %d)\n");
    // And the catalog finds them.
    std::string error;
    const auto english = Catalog::fromFile(std::string(KORVALIS_CATALOG_DIR) + "/en/LC_MESSAGES/korvalis.mo", &error);
    ASSERT_TRUE(english) << error;
    EXPECT_STREQ(text(english.get(), continueLine), "To go on: korvalis%s --continue\n");
    EXPECT_STREQ(text(english.get(), continueBackLine), "To go on: korvalis%s --continue (back to the year %d)\n");
}

// --continue and --restore without options take them from the newest point:
// its language, its handover page and its news; a point of an earlier version
// and an empty folder give none.
TEST(SafetyNetOptions, TheNewestPointNamesItsOptions) {
    ScratchDir dir("safety-options");
    const std::string folder = dir.file("safety");
    test::OwnWorld own;
    const GameState g = test::startedGame(own.w);
    std::string lang = "x";
    bool handover = true, news = true;
    EXPECT_FALSE(newestPointOptions(folder, lang, handover, news));
    EXPECT_EQ(lang, "x");
    const struct {
        bool exact;
        const char* lang;
        bool handover;
        bool news;
    } taken[] = {
        {true, "en", true, false}, {true, "", false, true}, {true, "de", true, true}, {false, "", false, false}};
    for (const auto& t : taken) {
        PointPlay play;
        play.exact = t.exact;
        play.game = "1";
        play.lang = t.lang;
        play.handover = t.handover;
        play.news = t.news;
        ASSERT_TRUE(takeSafetyPoint(folder, g, ReasonQuit, 1, play));
        SCOPED_TRACE(std::string(t.lang) + (t.handover ? " handover" : "") + (t.news ? " news" : ""));
        lang = "x";
        handover = !t.handover;
        news = !t.news;
        EXPECT_EQ(newestPointOptions(folder, lang, handover, news), t.exact);
        if (t.exact) {
            EXPECT_EQ(lang, t.lang);
            EXPECT_EQ(handover, t.handover);
            EXPECT_EQ(news, t.news);
        }
    }
    // A point of the version before --news, without its line, is listed and
    // goes on without the news.
    PointPlay play;
    play.exact = true;
    play.game = "2";
    play.news = true;
    ASSERT_TRUE(takeSafetyPoint(folder, g, ReasonQuit, 2, play));
    const std::vector<SafetyPoint> points = listSafetyPoints(folder);
    ASSERT_FALSE(points.empty());
    const std::string& file1 = points.front().file1;  // "NNNNNNNN-1.dat"
    const std::string newest = file1.substr(0, file1.size() - 6) + ".txt";
    std::stringstream lines;
    lines << std::ifstream(newest).rdbuf();
    std::string text = lines.str();
    const std::size_t at = text.find("news 1\n");
    ASSERT_NE(at, std::string::npos) << text;
    text.erase(at);
    std::ofstream(newest, std::ios::trunc) << text;
    news = true;
    EXPECT_TRUE(newestPointOptions(folder, lang, handover, news));
    EXPECT_FALSE(news);
}

}  // namespace
}  // namespace korvalis
