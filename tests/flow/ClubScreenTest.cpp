#include "flow/ClubScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "flow/Settings.h"
#include "state/Catalog.h"
#include "state/Club.h"
#include "state/CostTable.h"
#include "state/SaveGame.h"
#include "support/Headless.h"
#include "support/SaveFiles.h"

namespace korvalis {
namespace {

using test::ScratchDir;

// The members of the test's club.
bool knownLogin(const std::string&, const std::string& login) { return login == "anna" || login == "bernd"; }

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
    void makeGame(const std::string& name, int32_t gameType = Normal,
                  const std::vector<club::Seat>& seats = {{0, "anna"}, {1, "bernd"}}, int cpus = 4) {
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
};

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
    type("<Down><Down><Enter>");                // "Jahr beenden"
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
    type("<Down><Enter>");                                  // "Neues Spiel"
    type("../x<Enter>x");                                   // no name for a folder: asked again
    type("Neu<Enter>");                                     // the game's name
    type("<Enter>2<Enter><Right><Down><Down><Down><Down><Enter>");  // two humans, "start"
    type("Anna<Enter>Erde<Enter>Bert<Enter>Mars<Enter>");  // the names
    type("x");                                              // Anna's year report
    type("<Enter>");                                        // seat 0: anna, by Enter
    type("nobody<Enter>x");                                 // seat 1: unknown, asked again
    type("bernd<Enter>");
    type("<Down><Down><Enter>");                            // "Jahr beenden"
    type("x");                                              // "bernd ist am Zug."
    type("<Esc>");                                          // leave the club screen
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

}  // namespace
}  // namespace korvalis
