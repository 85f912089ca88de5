#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "flow/ClubScreen.h"
#include "flow/Settings.h"
#include "platform/Backend.h"
#include "state/Catalog.h"
#include "state/Club.h"
#include "state/ClubNotify.h"
#include "state/CostTable.h"
#include "state/Random.h"
#include "state/SaveGame.h"
#include "support/Headless.h"
#include "support/SaveFiles.h"
#include "support/ScreenText.h"

namespace korvalis {
namespace {

using test::ScratchDir;

// The members of the test's club.
bool knownLogin(const std::string&, const std::string& login) {
    return login == "anna" || login == "bernd" || login == "cora";
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ClubScreenTest : public test::HeadlessTest {
protected:
    ScratchDir dir_{"club-screen"};
    std::string club_ = std::filesystem::absolute(dir_.path()).string();
    ClubPlayer anna_{"anna", &knownLogin};
    ClubPlayer bernd_{"bernd", &knownLogin};

    // A club game, by default of two humans, anna (0) and bernd (1), and
    // four computers, at the first human's first turn.
    // `adjust` changes the record before it goes into the club.
    void makeGame(const std::string& name, int32_t gameType = Normal,
                  const std::vector<club::Seat>& seats = {{0, "anna"}, {1, "bernd"}}, int cpus = 4,
                  const std::function<void(GameState&)>& adjust = {}) {
        w.game = GameState{};
        resetDefaults(w);
        w.game.frameStyle = FrameLines;
        w.game.gameType = gameType;
        w.game.humanCount = static_cast<int32_t>(seats.size());
        w.game.cpuCount = cpus;
        setupParticipants(w);
        for (int p = 0; p < w.game.humanCount + cpus; ++p) {
            copyText(w.game.playerName[p], ("Spieler " + std::to_string(p)).c_str());
            copyText(w.game.planetName[p], "Heim");
        }
        w.game.year = FirstYear;
        w.game.currentPlayer = 0;
        if (adjust) adjust(w.game);
        recomputeCostTable(w);
        ASSERT_TRUE(isValidRecord(w.game));
        ASSERT_EQ(club::createGame(club_, name, w.game, w.random, seats), club::CreateResult::Created);
    }

    std::string folderBytes(const std::string& name) {
        std::string all;
        for (const char* f : {"KV1.dat", "KV2.dat", "seats", "due", "random", "played"})
            all += std::string(f) + ":" + fileText(club::gameFolder(club_, name) + "/" + f) + "\n";
        return all;
    }

    // Every file in a game's folder, by name.
    using Files = std::map<std::string, std::string>;
    Files folderFiles(const std::string& name) {
        Files files;
        for (const auto& e : std::filesystem::directory_iterator(club::gameFolder(club_, name)))
            files[e.path().filename().string()] = fileText(e.path().string());
        return files;
    }
    // The names of the files that are not the same in both, or only in one.
    static std::vector<std::string> differing(const Files& a, const Files& b) {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : a)
            if (!b.count(name) || b.at(name) != bytes) names.push_back(name);
        for (const auto& [name, bytes] : b)
            if (!a.count(name)) names.push_back(name);
        return names;
    }

    // A copy of a game's folder outside the club, to put the game back to
    // where it stood.
    std::string keptCopy(const std::string& name) { return dir_.file("kept-" + name); }
    void keepFolder(const std::string& name) {
        std::filesystem::copy(club::gameFolder(club_, name), keptCopy(name), std::filesystem::copy_options::recursive);
    }
    void restoreFolder(const std::string& name) {
        std::filesystem::remove_all(club::gameFolder(club_, name));
        std::filesystem::copy(keptCopy(name), club::gameFolder(club_, name), std::filesystem::copy_options::recursive);
    }

    // The screen's 25 rows in code page 850, as a key is awaited.
    using Screen = std::vector<std::string>;
    Screen shot() {
        Screen rows;
        for (int y = 1; y <= 25; ++y) rows.push_back(rowText(w, y));
        return rows;
    }
    // The text of a screen at (x, y) as long as `expected` is, in UTF-8.
    static std::string shownIn(const Screen& s, int x, int y, const std::string& expected) {
        return toUtf8(s[static_cast<std::size_t>(y - 1)].substr(static_cast<std::size_t>(x - 1),
                                                                static_cast<std::size_t>(test::characters(expected))));
    }
    static bool shows(const Screen& s, const std::string& text) {
        for (const std::string& r : s)
            if (toUtf8(r).find(text) != std::string::npos) return true;
        return false;
    }
    // Every screen that shows `text`.
    static int screensShowing(const std::vector<Screen>& screens, const std::string& text) {
        int n = 0;
        for (const Screen& s : screens) n += shows(s, text) ? 1 : 0;
        return n;
    }

    // One sitting of `who` at game `name` with `script`, every key of which
    // must be read. `screens[i]` is the screen the sitting's key i was typed
    // at; `atKey` is called there too, with i.
    struct Sitting {
        ClubPlay result = ClubPlay::Damaged;
        std::string said;
        std::vector<Screen> screens;
    };
    Sitting sit(const std::string& name, const ClubPlayer& who, const std::string& script,
                const std::function<void(std::size_t)>& atKey = {}) {
        Sitting s;
        keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
            s.screens.push_back(shot());
            if (atKey) atKey(s.screens.size() - 1);
        });
        type(script);
        try {
            s.result = playClubGame(w, club_, name, who, s.said);
        } catch (const ScriptExhausted&) {
            ADD_FAILURE() << "the keys ran out at" << screen();
        }
        keys.onKeyAwaited(nullptr);
        EXPECT_EQ(keys.keysLeft(), 0u) << s.said << screen();
        return s;
    }
    // The club screen of `who` with `script`, every key of which must be read.
    std::vector<Screen> visitClub(const ClubPlayer& who, const std::string& script,
                                  const std::function<void(std::size_t)>& atKey = {}) {
        std::vector<Screen> screens;
        keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
            screens.push_back(shot());
            if (atKey) atKey(screens.size() - 1);
        });
        type(script);
        try {
            clubScreen(w, club_, who);
        } catch (const ScriptExhausted&) {
            ADD_FAILURE() << "the keys ran out at" << screen();
        }
        keys.onKeyAwaited(nullptr);
        EXPECT_EQ(keys.keysLeft(), 0u) << screen();
        return screens;
    }

    static std::size_t keyCount(const std::string& script) { return parseKeyScript(script).size(); }
};

// ---- keys of a turn ---------------------------------------------------------

// The orders menu of a participant without a spaceport or research holds
// "Gebäude kaufen", "Angreifen", "Jahr beenden", "Einheiten ansehen",
// "Planeten Rangliste" and "Spiel speichern" in its first column, "Spiel
// laden" and "Ende" in its second.
std::string downs(int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += "<Down>";
    return keys;
}
const std::string EndYear = "<Down><Down><Enter>";
const std::string BreakOff = "<Esc><Enter>";              // "Ende", "Ja"
const std::string SaveKeys = downs(5) + "<Enter>" + "x";  // "Spiel speichern", its message
const std::string LoadKeys = "<Right><Enter>";            // "Spiel laden"
// "Angreifen" on participant q, "bestätigen", the battle's progress bar,
// "Plündern", "weiter".
std::string attackOn(int q) { return "<Down><Enter>" + downs(q) + "<Enter>" + "<Enter>x<Enter><Enter>"; }

// Wars from the first year on; anna's 200 rockets against 200 shuttles on
// each of the computers' planets 2 and 3, and two attacks a year for her.
// She wins each battle, and what is left of her fleet is what its draws
// leave her: some thirty exchanges of three draws each.
void arm(GameState& g) {
    g.attackLockYear = FirstYear - 1;
    g.researchLevel[0][Speed] = 1;
    g.unitCount[0][Rocket] = 200;
    g.unitCount[2][SmallShuttle] = 200;
    g.unitCount[3][SmallShuttle] = 200;
}

// The keys of "Neues Spiel" from the club screen up to the seats: the name,
// two humans, "start", the names. The seats are asked before the first
// human's year report, which goes to whoever sits in the first seat.
std::string newGameKeys(const std::string& name) {
    return "<Down><Enter>" + name + "<Enter>" + "<Enter>2<Enter><Right><Down><Down><Down><Down><Enter>" +
           "Anna<Enter>Erde<Enter>Bert<Enter>Mars<Enter>";
}

TEST_F(ClubScreenTest, ALoginNeverPlaysAnotherLoginsSeat) {
    makeGame("G");
    const std::string before = folderBytes("G");
    std::string said;
    EXPECT_EQ(playClubGame(w, club_, "G", bernd_, said), ClubPlay::NotYourTurn);
    EXPECT_EQ(said, "Im Spiel G ist anna am Zug.");
    EXPECT_EQ(folderBytes("G"), before);
    EXPECT_EQ(keys.keysRead(), 0u);
}

// In "Cpu vs Mensch" a game ends by itself once no human is left. In the
// club that game is over and kept so, not broken off: else the last human's
// turn would come back again and again.
TEST_F(ClubScreenTest, AGameLeftWithoutHumansIsKeptAsFinished) {
    makeGame("G", CpuVsHuman, {{0, "anna"}}, 3);

    // anna's planet falls to a computer within the year, after her turn.
    w.hooks.afterTurn = [](World& world) {
        if (world.game.currentPlayer == 0) world.game.control[0] = Computer;
    };
    type("<Down><Down><Enter>");             // "Jahr beenden"
    for (int i = 0; i < 40; ++i) type("x");  // the computers' notices, if any
    std::string said;
    EXPECT_EQ(playClubGame(w, club_, "G", anna_, said), ClubPlay::GameOver) << said;
    EXPECT_EQ(said, "Das Spiel ist zu Ende.");
    club::Turn turn;
    ASSERT_TRUE(club::readTurn(club_, "G", turn));
    EXPECT_TRUE(turn.over);
    EXPECT_FALSE(club::whoPlays(club_, "G").has_value());
    // Nobody can take it up again.
    EXPECT_EQ(playClubGame(w, club_, "G", anna_, said), ClubPlay::NotYourTurn);
    EXPECT_EQ(said, "Das Spiel G ist zu Ende.");
}

// "Ende" breaks the turn off, whatever the game type: nothing is written.
TEST_F(ClubScreenTest, EndBreaksTheTurnOffAndWritesNothing) {
    for (const int32_t gameType : {Normal, CpuVsHuman}) {
        SCOPED_TRACE(gameType);
        const std::string name = gameType == Normal ? "N" : "C";
        makeGame(name, gameType);
        const std::string before = folderBytes(name);
        type("<Esc><Enter>");  // "Ende", "Wirklich beenen?" - "Ja"
        std::string said;
        EXPECT_EQ(playClubGame(w, club_, name, anna_, said), ClubPlay::BrokenOff) << said;
        EXPECT_EQ(said, "Zug abgebrochen: das Spiel steht wie zuletzt gespeichert.");
        EXPECT_EQ(folderBytes(name), before);
        EXPECT_FALSE(club::whoPlays(club_, name).has_value());
    }
}

// The club's messages are put together from pieces around the names; in
// English every piece is English and the names stay as they are.
TEST_F(ClubScreenTest, ItsMessagesSpeakThePlayersLanguage) {
    std::string error;
    const auto english = Catalog::fromFile(std::string(KORVALIS_CATALOG_DIR) + "/en/LC_MESSAGES/korvalis.mo", &error);
    ASSERT_TRUE(english) << error;
    w.texts = english.get();
    makeGame("G");
    std::string said;
    EXPECT_EQ(playClubGame(w, club_, "G", bernd_, said), ClubPlay::NotYourTurn);
    EXPECT_EQ(said, "In game G now anna is up.");
    club::GameLock held;
    ASSERT_EQ(club::takeLock(club_, "G", "bernd", held), club::LockTaken);
    EXPECT_EQ(playClubGame(w, club_, "G", anna_, said), ClubPlay::Busy);
    EXPECT_EQ(said, "The game G is in use by bernd.");
}

TEST_F(ClubScreenTest, AGameBeingPlayedNamesItsPlayerAndIsNotPlayed) {
    makeGame("G");
    club::GameLock held;
    ASSERT_EQ(club::takeLock(club_, "G", "anna", held), club::LockTaken);
    std::string said;
    EXPECT_EQ(playClubGame(w, club_, "G", anna_, said), ClubPlay::Busy);
    EXPECT_EQ(said, "Das Spiel G spielt gerade anna.");
    EXPECT_EQ(keys.keysRead(), 0u);
}

TEST_F(ClubScreenTest, TheTurnPassesFromLoginToLoginAndTheReportFollowsIt) {
    makeGame("G");
    std::string said;
    // anna ends her turn: bernd's is next, saved before his report.
    type("<Down><Down><Enter>");
    ASSERT_EQ(playClubGame(w, club_, "G", anna_, said), ClubPlay::TurnPassed);
    EXPECT_EQ(said, "bernd ist am Zug.");
    club::Turn turn;
    ASSERT_TRUE(club::readTurn(club_, "G", turn));
    EXPECT_EQ(turn.participant, 1);
    EXPECT_EQ(turn.login, "bernd");
    EXPECT_EQ(turn.year, FirstYear);
    EXPECT_FALSE(club::whoPlays(club_, "G").has_value());
    EXPECT_TRUE(std::filesystem::exists(club::gameFolder(club_, "G") + "/due"));
    EXPECT_EQ(keys.keysLeft(), 0u);
    // Now anna cannot play it.
    EXPECT_EQ(playClubGame(w, club_, "G", anna_, said), ClubPlay::NotYourTurn);

    // bernd takes it up: his year report comes first, shown to him.
    bool reportShown = false;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        for (int y = 1; y <= 3; ++y)
            if (row(y).find("Jahresbericht von Spieler Spieler 1") != std::string::npos) reportShown = true;
    });
    type("x<Down><Down><Enter>");
    for (int i = 0; i < 40; ++i) type("x");  // the computers' notices, if any
    const ClubPlay played = playClubGame(w, club_, "G", bernd_, said);
    keys.onKeyAwaited(nullptr);
    ASSERT_EQ(played, ClubPlay::TurnPassed) << said;
    EXPECT_TRUE(reportShown);
    EXPECT_EQ(said, "anna ist am Zug.");
    ASSERT_TRUE(club::readTurn(club_, "G", turn));
    EXPECT_EQ(turn.participant, 0);
    EXPECT_EQ(turn.login, "anna");
    EXPECT_EQ(turn.year, FirstYear + 1);
}

// "Neues Spiel" on the club screen: a name, the usual settings, then a login
// for each human seat at the first human's turn (Enter: one's own; an
// unknown login is asked again). The game goes into the club, and the first
// turn is played; when it passes to another login, the game is saved.
TEST_F(ClubScreenTest, ANewGameFromTheClubScreenBindsItsSeatsAndPassesItsTurn) {
    std::vector<std::string> screens;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        std::string all;
        for (int y = 1; y <= 25; ++y) all += row(y) + "\n";
        screens.push_back(all);
    });
    type("<Down><Enter>");                                          // "Neues Spiel"
    type("../x<Enter>x");                                           // no name for a folder: asked again
    type("Neu<Enter>");                                             // the game's name
    type("<Enter>2<Enter><Right><Down><Down><Down><Down><Enter>");  // two humans, "start"
    type("Anna<Enter>Erde<Enter>Bert<Enter>Mars<Enter>");           // the names
    type("<Enter>");                                                // seat 0: anna, by Enter
    type("nobody<Enter>x");                                         // seat 1: unknown, asked again
    type("bernd<Enter>");
    type("x");                    // Anna's year report
    type("<Down><Down><Enter>");  // "Jahr beenden"
    type("x");                    // "bernd ist am Zug."
    type("<Esc>");                // leave the club screen
    clubScreen(w, club_, anna_);
    keys.onKeyAwaited(nullptr);
    EXPECT_EQ(keys.keysLeft(), 0u);

    std::vector<club::Seat> seats;
    ASSERT_TRUE(club::readSeats(club_, "Neu", seats));
    ASSERT_EQ(seats.size(), 2u);
    EXPECT_EQ(seats[0].participant, 0);
    EXPECT_EQ(seats[0].login, "anna");
    EXPECT_EQ(seats[1].participant, 1);
    EXPECT_EQ(seats[1].login, "bernd");
    club::Turn turn;
    ASSERT_TRUE(club::readTurn(club_, "Neu", turn));
    EXPECT_EQ(turn.participant, 1);
    EXPECT_EQ(turn.login, "bernd");
    EXPECT_FALSE(club::whoPlays(club_, "Neu").has_value());
    EXPECT_FALSE(club::gameExists(club_, "../x"));
    int unknown = 0, passed = 0;
    for (const std::string& screen : screens) {
        if (screen.find("Unbekannter Login!") != std::string::npos) ++unknown;
        if (screen.find("bernd ist am Zug.") != std::string::npos) ++passed;
    }
    EXPECT_EQ(unknown, 1);
    EXPECT_GE(passed, 1);
}

// A turn broken off leaves the folder as it was, and played again with the
// same keys it draws what it drew the first time: the same battle on
// screen, and at the handover the same files, byte for byte, however often
// it is played from the same folder. The draws come from the folder's
// generator: another state there fights another battle.
TEST_F(ClubScreenTest, ATurnBrokenOffIsPlayedAgainWithTheSameDraws) {
    makeGame("G", Normal, {{0, "anna"}, {1, "bernd"}}, 4, arm);
    const Files start = folderFiles("G");
    Random startRandom;
    {
        const auto g = std::make_unique<GameState>();
        ASSERT_TRUE(club::loadGame(club_, "G", *g, &startRandom));
    }
    keepFolder("G");
    const std::string attack = attackOn(2);
    const std::size_t attackKeys = keyCount(attack);

    struct Round {
        std::vector<Screen> screens;
        Files files;
    };
    const auto round = [&] {
        const Sitting off = sit("G", anna_, attack + BreakOff);
        EXPECT_EQ(off.result, ClubPlay::BrokenOff) << off.said;
        EXPECT_EQ(differing(folderFiles("G"), start), std::vector<std::string>{}) << "broken off, nothing is written";
        const Sitting on = sit("G", anna_, attack + EndYear);
        EXPECT_EQ(on.result, ClubPlay::TurnPassed) << on.said;
        EXPECT_EQ(on.said, "bernd ist am Zug.");
        // The battle, screen by screen up to the orders menu after it, is
        // the one that was broken off.
        EXPECT_EQ(screensShowing(off.screens, "Gratuliere du hast gewonnen!"), 1);
        EXPECT_TRUE(off.screens.size() > attackKeys && on.screens.size() > attackKeys);
        for (std::size_t i = 0; i <= attackKeys && i < off.screens.size() && i < on.screens.size(); ++i)
            EXPECT_EQ(on.screens[i], off.screens[i]) << "screen " << i;
        return Round{on.screens, folderFiles("G")};
    };
    const Round first = round();
    restoreFolder("G");
    ASSERT_EQ(differing(folderFiles("G"), start), std::vector<std::string>{});
    const Round second = round();
    EXPECT_EQ(differing(second.files, first.files), std::vector<std::string>{});
    EXPECT_EQ(second.screens, first.screens);

    // What the handover wrote: the battle was fought with draws, and the
    // generator that goes on with the game is the one after them.
    for (const char* f : {"KV1.dat", "KV2.dat", "random", "due", "played", "news", "chronicle", "seats", "lock"})
        EXPECT_EQ(first.files.count(f), 1u) << f;
    EXPECT_EQ(first.files.size(), 9u);
    EXPECT_EQ(first.files.at("played"), "anna\n");
    for (const char* f : {"KV1.dat", "KV2.dat", "random"}) EXPECT_NE(first.files.at(f), start.at(f)) << f;
    {
        const auto g = std::make_unique<GameState>();
        Random after;
        ASSERT_TRUE(club::loadGame(club_, "G", *g, &after));
        EXPECT_EQ(g->unitCount[2][SmallShuttle], 0);
        EXPECT_GT(g->unitCount[0][Rocket], 0);
        EXPECT_LT(g->unitCount[0][Rocket], 200);
        EXPECT_GE(after.draws, startRandom.draws + 3) << "an exchange draws three times";
        // Those draws went on from the state in the file.
        Random from = startRandom;
        while (from.draws < after.draws) randomNumber(from);
        EXPECT_EQ(after.state, from.state);
    }

    // Another state in "random": the same keys fight another battle.
    restoreFolder("G");
    {
        std::ofstream out(club::gameFolder(club_, "G") + "/random", std::ios::binary | std::ios::trunc);
        out << (startRandom.state ^ 0x5A5A5A5Au) << ' ' << startRandom.draws << '\n';
    }
    const Sitting other = sit("G", anna_, attack + EndYear);
    EXPECT_EQ(other.result, ClubPlay::TurnPassed) << other.said;
    const Files otherFiles = folderFiles("G");
    EXPECT_NE(otherFiles.at("KV1.dat") + otherFiles.at("KV2.dat"),
              first.files.at("KV1.dat") + first.files.at("KV2.dat"));
    ASSERT_GT(other.screens.size(), attackKeys);
    EXPECT_NE(std::vector<Screen>(other.screens.begin(), other.screens.begin() + attackKeys + 1),
              std::vector<Screen>(first.screens.begin(), first.screens.begin() + attackKeys + 1));
}

// "Spiel speichern" in a sitting puts the generator into the game's folder
// with the record, and "Spiel laden" brings both back: the battle after the
// load is the battle after the save, screen by screen, and the turn hands
// over the same files as a sitting without the detour.
TEST_F(ClubScreenTest, SavingAndLoadingInASittingCarryTheGenerator) {
    makeGame("G", Normal, {{0, "anna"}, {1, "bernd"}}, 4, arm);
    const Files start = folderFiles("G");
    keepFolder("G");
    const std::string first = attackOn(2) + SaveKeys;  // a battle, so the generator has moved when it is saved
    const std::string again = attackOn(3);
    const std::size_t f = keyCount(first), a = keyCount(again), l = keyCount(LoadKeys);

    Files atSave;
    const Sitting detour = sit("G", anna_, first + again + LoadKeys + again + EndYear, [&](std::size_t i) {
        if (i == f) atSave = folderFiles("G");
    });
    ASSERT_EQ(detour.result, ClubPlay::TurnPassed) << detour.said;
    EXPECT_EQ(detour.said, "bernd ist am Zug.");
    for (const char* file : {"KV1.dat", "KV2.dat", "random"})
        EXPECT_NE(atSave.at(file), start.at(file)) << file << " is saved as the game stands";
    EXPECT_EQ(atSave.count("played"), 0u) << "a save in a turn is no turn played";

    ASSERT_GT(detour.screens.size(), f + a + l + a);
    const auto slice = [&](std::size_t from) {
        return std::vector<Screen>(detour.screens.begin() + static_cast<std::ptrdiff_t>(from),
                                   detour.screens.begin() + static_cast<std::ptrdiff_t>(from + a + 1));
    };
    const std::vector<Screen> afterSave = slice(f), afterLoad = slice(f + a + l);
    EXPECT_GE(screensShowing(afterSave, "2. Angriff auf Spieler 3"), 1);
    EXPECT_EQ(screensShowing(afterSave, "Gratuliere du hast gewonnen!"), 1);
    for (std::size_t i = 0; i < afterSave.size(); ++i) EXPECT_EQ(afterLoad[i], afterSave[i]) << "screen " << i;
    const Files detourFiles = folderFiles("G");

    restoreFolder("G");
    const Sitting straight = sit("G", anna_, first + again + EndYear);
    ASSERT_EQ(straight.result, ClubPlay::TurnPassed) << straight.said;
    EXPECT_EQ(differing(folderFiles("G"), detourFiles), std::vector<std::string>{});
}

// All of anna's games are listed, her turns first, then the others, each
// part by name, ten to a page on rows 5 to 14; the page line (row 15) and
// the prompt (row 16) keep rows of their own, and the number typed is the
// number listed, on any page.
TEST_F(ClubScreenTest, TheListShowsAllOfTheLoginsGamesPageByPage) {
    std::vector<std::string> listed = {"Z1", "Z2", "Z3"};
    for (const std::string& name : listed) makeGame(name);  // anna's turn
    for (int i = 1; i <= 12; ++i) {
        const std::string name = (i < 10 ? "A0" : "A") + std::to_string(i);
        makeGame(name, Normal, {{0, "bernd"}, {1, "anna"}});  // bernd's turn
        listed.push_back(name);
    }
    makeGame("B", Normal, {{0, "bernd"}});  // no seat of anna's
    std::filesystem::resize_file(club::gameFolder(club_, "A05") + "/KV1.dat", 10);
    const auto turnShown = [](const std::string& name) {
        if (name[0] == 'Z') return std::string("Du bist am Zug");
        return std::string(name == "A05" ? "beschädigt" : "bernd ist am Zug");
    };
    const Files a10 = folderFiles("A10");

    // "Spielen"; each page key and arrow turns the page, and none turns it
    // beyond the first or the last; 13.
    const std::vector<Screen> screens =
        visitClub(anna_, "<Enter><PgDn><PgUp><Down><Up><Right><Left><PgUp><PgDn><PgDn>13<Enter>x<Esc>");
    ASSERT_EQ(screens.size(), 15u);
    const int rowsOfAPage = 10, pageRow = 15, promptRow = 16;
    const std::string prompt = "Welches Spiel (1-15, 0=zurück): ";
    const auto expectPage = [&](const Screen& s, int page, const std::string& typed) {
        for (int y = 5; y < 5 + rowsOfAPage; ++y) {
            const int i = page * rowsOfAPage + y - 5;
            SCOPED_TRACE(testing::Message() << "page " << page + 1 << ", row " << y);
            if (i >= 15) {
                EXPECT_EQ(shownIn(s, 3, y, "    "), "    ");
                continue;
            }
            const std::string& name = listed[static_cast<std::size_t>(i)];
            const std::string number = (i < 9 ? " " : "") + std::to_string(i + 1) + "  ";
            EXPECT_EQ(shownIn(s, 3, y, number + name + " "), number + name + " ");
            EXPECT_EQ(shownIn(s, 34, y, turnShown(name)), turnShown(name));
        }
        const std::string pageLine = "Seite " + std::to_string(page + 1) + "/2 (Bild auf/ab, Pfeile)";
        EXPECT_EQ(shownIn(s, 7, pageRow, pageLine), pageLine);
        EXPECT_EQ(shownIn(s, 10, promptRow, prompt + typed + " "), prompt + typed + " ");
        // The menu's frame below the prompt stays.
        EXPECT_EQ(s[promptRow], screens[0][promptRow]);
    };
    // The menu shows the first page, and so does the prompt at first.
    EXPECT_EQ(shownIn(screens[0], 3, 5, " 1  Z1"), " 1  Z1");
    EXPECT_EQ(shownIn(screens[0], 7, pageRow, "Seite 1/2"), "Seite 1/2");
    const int pageAt[] = {0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1};  // as screens 1 to 12 wait for their keys
    for (std::size_t i = 1; i <= 12; ++i) {
        SCOPED_TRACE(testing::Message() << "screen " << i);
        expectPage(screens[i], pageAt[i - 1], i == 11 ? "1" : i == 12 ? "13" : "");
    }
    // The 13th listed is A10, bernd's turn: nothing of it is played.
    EXPECT_EQ(shownIn(screens[13], 25, 10, "Im Spiel A10 ist bernd am Zug."), "Im Spiel A10 ist bernd am Zug.");
    EXPECT_EQ(differing(folderFiles("A10"), a10), std::vector<std::string>{});
}

// A new game whose first seat belongs to another member: the seats are
// asked before any report, the creator sees none, and the first year's
// report waits in the folder for the member it belongs to.
TEST_F(ClubScreenTest, TheFirstReportOfANewGameGoesToItsFirstSeat) {
    const std::vector<Screen> created = visitClub(anna_, newGameKeys("Neu") + "bernd<Enter><Enter>x<Esc>");
    EXPECT_EQ(screensShowing(created, "Jahresbericht"), 0) << "anna saw bernd's report";
    EXPECT_EQ(screensShowing(created, "bernd ist am Zug."), 1);
    EXPECT_FALSE(club::readDue(club_, "Neu").empty());
    const Sitting first = sit("Neu", bernd_, "x" + EndYear);
    EXPECT_EQ(first.result, ClubPlay::TurnPassed) << first.said;
    ASSERT_FALSE(first.screens.empty());
    EXPECT_TRUE(shows(first.screens.front(), "Jahresbericht von Spieler Anna")) << "bernd's turn opened without it";
}

// Once the turn has passed, the game is free before the notice that says
// so waits for its key: bernd can take it up while anna still reads.
TEST_F(ClubScreenTest, TheLockIsGivenBackBeforeTheNoticeWaits) {
    makeGame("G");
    struct Case {
        const char* what;
        const char* game;
        std::string keys;
        bool heldDuringTurn;  // a key is awaited in the turn, with the lock held
    };
    const Case cases[] = {
        {"a turn from the list", "G", "<Enter>1<Enter>" + EndYear + "x<Esc>", true},
        {"a new game whose first seat is bernd's", "Neu", newGameKeys("Neu") + "bernd<Enter><Enter>x<Esc>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int notices = 0, heldAtNotice = 0, heldByAnna = 0;
        visitClub(anna_, c.keys, [&](std::size_t) {
            const std::optional<club::Holder> holder = club::whoPlays(club_, c.game);
            if (row(10).find("bernd ist am Zug.") != std::string::npos) {
                ++notices;
                heldAtNotice += holder ? 1 : 0;
            } else if (holder && holder->login == "anna") {
                ++heldByAnna;
            }
        });
        EXPECT_EQ(notices, 1);
        EXPECT_EQ(heldAtNotice, 0);
        EXPECT_EQ(heldByAnna > 0, c.heldDuringTurn);
        club::Turn turn;
        ASSERT_TRUE(club::readTurn(club_, c.game, turn));
        EXPECT_EQ(turn.login, "bernd");
    }
}

// A member seated in as many games as the club allows without having played
// them is not seated in one more: the seat is asked again. A game the
// member has played a turn of does not count.
TEST_F(ClubScreenTest, AMemberWithTooManyInvitationsIsNotSeatedInMore) {
    const std::string refused =
        "<Enter>x"
        "bernd<Enter>"
        "bernd<Enter>";  // anna (Enter), refused; bernd twice
    const std::string seated =
        "<Enter>"
        "bernd<Enter>"
        "x" +
        EndYear;  // anna, bernd; anna's report and turn
    struct Case {
        int limit;
        bool playG;  // anna plays her turn of G first
        std::string seatKeys;
        int refusals;
        const char* firstSeat;
    };
    const Case cases[] = {
        {1, false, refused, 1, "bernd"},
        {2, false, seated, 0, "anna"},
        {1, true, seated, 0, "anna"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << (c.playG ? ", G played" : ""));
        std::filesystem::remove_all(club::gamesFolder(club_));
        makeGame("G", Normal, {{0, "anna"}, {1, "cora"}});
        ASSERT_TRUE(club::setInviteLimit(club_, c.limit));
        ASSERT_EQ(club::inviteLimit(club_), c.limit);
        if (c.playG) {
            ASSERT_EQ(sit("G", anna_, EndYear).result, ClubPlay::TurnPassed);
        }
        ASSERT_EQ(club::gamesNotPlayed(club_, "anna"), c.playG ? 0 : 1);
        const std::vector<Screen> screens = visitClub(anna_, newGameKeys("Neu") + c.seatKeys + "x<Esc>");
        EXPECT_EQ(screensShowing(screens, "Zu viele Einladungen!"), c.refusals);
        EXPECT_EQ(screensShowing(screens, "bernd ist am Zug."), 1);
        std::vector<club::Seat> seats;
        ASSERT_TRUE(club::readSeats(club_, "Neu", seats));
        ASSERT_EQ(seats.size(), 2u);
        EXPECT_EQ(seats[0], (club::Seat{0, c.firstSeat}));
        EXPECT_EQ(seats[1], (club::Seat{1, "bernd"}));
    }
}

// ---- telling the next member ------------------------------------------------

// Polls until `done` holds, at most `seconds`.
bool waitFor(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A process that is gone, or dead and only waiting to be collected.
bool ended(long pid) {
    if (::kill(static_cast<pid_t>(pid), 0) != 0) return errno == ESRCH;
    const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

void writeScript(const std::string& path, const std::string& body) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "#!/bin/sh\n" << body;
    ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
}

// When the turn passes to another member, the club's notify command gets
// the member, the game and the year; a turn that stays with its player, or
// is broken off, tells nobody.
TEST_F(ClubScreenTest, TheMemberWhoseTurnComesIsToldByTheNotifyCommand) {
    const std::string args = dir_.file("notified");
    writeScript(club_ + "/notify", "echo \"$@\" >>'" + args + "'\n");
    makeGame("G");
    makeGame("Allein", Normal, {{0, "anna"}}, 3);
    struct Case {
        const char* what;
        std::function<void()> play;
        std::vector<std::string> told;  // the lines the command has written by then
    };
    const std::vector<Case> cases = {
        {"anna breaks her turn off", [&] { EXPECT_EQ(sit("G", anna_, BreakOff).result, ClubPlay::BrokenOff); }, {}},
        {"anna's game alone goes on to her next year",
         [&] {
             std::string keys = EndYear;
             for (int i = 0; i < 40; ++i) keys += "x";  // the computers' notices, if any
             type(keys);
             std::string said;
             EXPECT_EQ(playClubGame(w, club_, "Allein", anna_, said), ClubPlay::TurnPassed) << said;
             EXPECT_EQ(said, "Du bist wieder am Zug.");
         },
         {}},
        {"anna ends her turn: bernd's",
         [&] { EXPECT_EQ(sit("G", anna_, EndYear).result, ClubPlay::TurnPassed); },
         {"bernd G 2200"}},
        {"a new game whose first seat is bernd's",
         [&] { visitClub(anna_, newGameKeys("Neu") + "bernd<Enter><Enter>x<Esc>"); },
         {"bernd G 2200", "bernd Neu 2200"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.play();
        const auto told = [&] {
            std::vector<std::string> lines;
            std::istringstream text(fileText(args));
            for (std::string line; std::getline(text, line);) lines.push_back(line);
            return lines;
        };
        EXPECT_TRUE(waitFor([&] { return told().size() >= c.told.size(); }, 5));
        // Time for a command that should not have run to show it did.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::vector<std::string> lines = told();
        EXPECT_EQ(lines, c.told);
    }
    EXPECT_FALSE(std::filesystem::exists(club_ + "/notify.log")) << fileText(club_ + "/notify.log");
}

// A notify command that never ends: the player does not wait for it, the
// turn has passed and the game is free for the next member at once, and
// after ten seconds the command is killed with everything it started, which
// the club's notify.log says.
TEST_F(ClubScreenTest, ANotifyCommandThatHangsIsKilledAfterTenSecondsAndTheTurnHasPassed) {
    const std::string pids = dir_.file("pids");
    writeScript(club_ + "/notify",
                "sleep 100 &\necho $$ $! >'" + pids + ".new'\nmv '" + pids + ".new' '" + pids + "'\nwait\n");
    makeGame("G");
    const auto start = std::chrono::steady_clock::now();
    const auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const Sitting played = sit("G", anna_, EndYear);
    ASSERT_EQ(played.result, ClubPlay::TurnPassed) << played.said;
    EXPECT_EQ(played.said, "bernd ist am Zug.");
    EXPECT_LT(seconds(), 5.0) << "the player waited for the command";
    club::Turn turn;
    ASSERT_TRUE(club::readTurn(club_, "G", turn));
    EXPECT_EQ(turn.login, "bernd");

    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(pids); }, 5));
    long shell = 0, sleeper = 0;
    std::istringstream(fileText(pids)) >> shell >> sleeper;
    ASSERT_GT(shell, 0);
    ASSERT_GT(sleeper, 0);
    EXPECT_FALSE(ended(shell));
    EXPECT_FALSE(ended(sleeper));
    {
        // bernd can take the game up while the command runs.
        club::GameLock lock;
        EXPECT_EQ(club::takeLock(club_, "G", "bernd", lock), club::LockTaken);
    }

    const std::string log = club_ + "/notify.log";
    ASSERT_TRUE(waitFor([&] { return fileText(log).find('\n') != std::string::npos; }, 20));
    EXPECT_GE(seconds(), club::NotifySeconds - 0.5);
    EXPECT_NE(fileText(log).find(" notify bernd G 2200: killed after 10 s\n"), std::string::npos) << fileText(log);
    EXPECT_TRUE(waitFor([&] { return ended(shell) && ended(sleeper); }, 2))
        << "the command or what it started lives on";
}

}  // namespace
}  // namespace korvalis
