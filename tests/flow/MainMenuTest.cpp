#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/Draw.h"
#include "console/SelectionMenu.h"
#include "flow/MainMenu.h"
#include "state/SaveGame.h"
#include "support/Headless.h"
#include "support/Records.h"
#include "support/SaveFiles.h"

namespace korvalis {
namespace {

using test::WorkingDirectory;

using test::HeadlessTest;

// Sets or removes KORVALIS_SEED for one test and puts the old value back.
class SeedVariable {
public:
    explicit SeedVariable(const char* value) {
        if (const char* old = std::getenv("KORVALIS_SEED")) saved_ = old;
        if (value)
            setenv("KORVALIS_SEED", value, 1);
        else
            unsetenv("KORVALIS_SEED");
    }
    ~SeedVariable() {
        if (saved_)
            setenv("KORVALIS_SEED", saved_->c_str(), 1);
        else
            unsetenv("KORVALIS_SEED");
    }

private:
    std::optional<std::string> saved_;
};

class MainMenu : public HeadlessTest {
protected:
    void TearDown() override {
        installGameKeyHooks(w, GameKeyHooks{});
        HeadlessTest::TearDown();
    }
    // Which of the five items is highlighted, 0 if none.
    int highlightedItem() {
        int found = 0;
        for (int n = 1; n <= 5; ++n)
            if (backgroundAt(w, 10, 17 + n) == w.session.colourScheme[1] % 8) found = n;
        return found;
    }
    // The main menu is on screen when its five items stand at (10, 18..22)
    // over the about text (the farewell clears the about text away).
    bool menuShown() {
        return at(10, 18, 11) == "Neues spiel" && at(10, 22, 4) == "Ende" &&
               at(10, 6, 27) == "Ein kleines Strategie Spiel";
    }
};

TEST_F(MainMenu, ShowsItsFiveItemsOverTheAboutText) {
    SeedVariable seed("7");
    std::vector<std::string> menuScreen;
    std::vector<int> colours;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t n) {
        if (n != 1) return;  // key 0 closes the title banner
        for (int y = 1; y <= 25; ++y) menuScreen.push_back(row(y));
        colours = {colourAt(w, 10, 18), backgroundAt(w, 10, 18), colourAt(w, 10, 19), backgroundAt(w, 10, 19),
                   colourAt(w, 36, 25)};
    });
    type("x<Esc>y");
    mainMenu(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    ASSERT_EQ(menuScreen.size(), 25u);
    EXPECT_EQ(menuScreen[0].substr(4, 20), "- Korvalis 4 - Menü");
    const char* items[5] = {"Neues spiel", "spiel laden", "Missionen", "Speichern / Laden", "Ende"};
    for (int n = 0; n < 5; ++n) EXPECT_EQ(menuScreen[17 + n].substr(9), items[n]) << screen();
    EXPECT_EQ(menuScreen[24], std::string(34, ' ') + " Neues spiel");
    EXPECT_EQ(menuScreen[5], "         Ein kleines Strategie Spiel");
    // Highlight inverse in slots 0 and 1, the rest in slot 1 on slot 0, the status line in slot 2.
    EXPECT_EQ(colours, (std::vector<int>{1, 2, 2, 1, 4}));
}

TEST_F(MainMenu, EndAndEscapeBothLeaveThroughTheFarewell) {
    struct Case {
        const char* keys;
    };
    const Case cases[] = {{"x<Esc>y"}, {"x<Up><Enter>y"}, {"x<Down><Down><Down><Down><Enter>y"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        SeedVariable seed("7");
        clearScreen(w);
        type(c.keys);
        mainMenu(w);
        EXPECT_EQ(keys.keysLeft(), 0u);
        EXPECT_EQ(at(31, 6, 18), "Das war Korvalis 4") << screen();
        EXPECT_EQ(at(38, 15, 4), "Ende") << screen();
    }
}

TEST_F(MainMenu, PreviousChoiceIsHighlightedWhenTheMenuShowsAgain) {
    SeedVariable seed("7");
    test::ScratchDir empty("highlight");
    std::vector<int> highlights;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        if (menuShown()) highlights.push_back(highlightedItem());
    });
    // "spiel laden" with slot 0 finds nothing here (the message's key), then
    // "Speichern / Laden" left with "0".
    type("x<Down><Enter>0<Enter>y<Down><Down><Enter>0<Enter><Esc>y");
    {
        WorkingDirectory here(empty.path());
        mainMenu(w);
    }
    EXPECT_EQ(keys.keysLeft(), 0u);
    // Menu waits: on 1, after Down on 2, back on 2, Down 3, Down 4, back on 4.
    EXPECT_EQ(highlights, (std::vector<int>{1, 2, 2, 3, 4, 4}));
}

TEST_F(MainMenu, ColoursChosenInTheMainMenuGiveWayToTheDefaults) {
    SeedVariable seed("7");
    std::vector<int> itemColours;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        if (menuShown()) itemColours.push_back(colourAt(w, 10, 19));
    });
    type("x<F5>0<Enter>");
    for (int slot = 1; slot <= 9; ++slot) type("14<Enter>");
    type("<Esc>y");
    mainMenu(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    // Before and after F5 the unselected items are green: the menu resets the scheme.
    EXPECT_EQ(itemColours, (std::vector<int>{2, 2}));
}

TEST_F(MainMenu, CheatPagesAndSettingsAreReachedFromTheMenu) {
    SeedVariable seed("7");
    std::vector<std::string> titles;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) { titles.push_back(at(20, 1, 17)); });
    type("x<F1><F2><F3><Esc><Enter><Esc><Esc>y");
    mainMenu(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    // Banner, menu x3 (F1, F2, F3), pages, menu (Enter), settings (Esc), menu (Esc), farewell.
    ASSERT_EQ(titles.size(), 9u);
    EXPECT_EQ(titles[3], "Menü             ");
    EXPECT_EQ(titles[4], "Cheats (Seite 1) ");
    EXPECT_EQ(titles[5], "Menü             ");
    EXPECT_EQ(titles[6], "Voreinstellungen ");
    EXPECT_EQ(titles[7], "Menü             ");
}

TEST_F(MainMenu, StartUpSetsFrameStyleSavePathsAndSeed) {
    SeedVariable seed("1");
    w.game.frameStyle = 0;
    w.game.resumeState = Loaded;
    type("x<Esc>y");
    mainMenu(w);
    EXPECT_EQ(w.game.frameStyle, 2);
    EXPECT_EQ(w.game.resumeState, Fresh);
    // Seeded with 1: the generator has discarded 346, so 130 and 10982 follow.
    EXPECT_EQ(randomNumber(w.random), 130);
    EXPECT_EQ(randomNumber(w.random), 10982);
    const std::string dir = std::filesystem::current_path().string();
    const char* names[4] = {"KV1.dat", "KV2.dat", "KV1m.dat", "KV2m.dat"};
    for (int i = 0; i < 4; ++i) {
        if (dir.size() + 1 + std::string(names[i]).size() <= 79) {
            EXPECT_EQ(std::string(w.session.savePath[i]), dir + "/" + names[i]);
        } else {
            EXPECT_EQ(std::string(w.session.savePath[i]), names[i]);
        }
    }
}

TEST_F(MainMenu, SavePathsInAVeryLongDirectoryKeepTheBareFileName) {
    SeedVariable seed("1");
    const auto oldDir = std::filesystem::current_path();
    const auto longDir =
        std::filesystem::temp_directory_path() / ("korvalis-" + std::to_string(getpid()) + "-" + std::string(70, 'v'));
    std::filesystem::create_directories(longDir);
    std::filesystem::current_path(longDir);
    type("x<Esc>y");
    mainMenu(w);
    std::filesystem::current_path(oldDir);
    std::filesystem::remove(longDir);
    EXPECT_STREQ(w.session.savePath[0], "KV1.dat");
    EXPECT_STREQ(w.session.savePath[1], "KV2.dat");
    EXPECT_STREQ(w.session.savePath[2], "KV1m.dat");
    EXPECT_STREQ(w.session.savePath[3], "KV2m.dat");
}

// ---- "spiel laden" ---------------------------------------------------------------

// A free game saved in the turn of Berta, the second of two humans, in 2210;
// a computer plays third.
GameState bertasGame(World& w) {
    GameState g = w.game;
    g.humanCount = 2;
    g.cpuCount = 1;
    g.aggressiveness = 10;
    for (int p = 0; p < 3; ++p) {
        g.control[p] = p < 2 ? Human : Computer;
        g.buildingLevel[p][MainHouse] = 1;
        g.planetCount[p] = 1;
    }
    copyText(g.playerName[0], "Anna");
    copyText(g.playerName[1], "Berta");
    copyText(g.planetName[1], "Mars");
    copyText(g.playerName[2], "Cora");
    g.resources[1][Stone] = 1234;
    g.currentPlayer = 1;
    g.year = 2210;
    test::placeInRowOrder(g);
    return g;
}

class MainMenuLoad : public MainMenu {
protected:
    test::ScratchDir dir{"mainmenu"};
    void SetUp() override {
        MainMenu::SetUp();
        dir.holdSaveSlots(w);
    }
};

TEST_F(MainMenuLoad, TheSlotQuestionIsAskedAgainUntilTheAnswerIsZeroOrOne) {
    const GameState before = w.game;
    std::vector<std::string> questions;
    std::vector<int> colours;
    std::string message;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        if (row(12).find("fehlgeschlagen") != std::string::npos) message = row(12);
        if (row(10) != "         Was laden (0=Spiel,1=Mission):") return;
        questions.push_back(row(10));
        colours.push_back(colourAt(w, 10, 10));
    });
    // 2, x and an empty answer are asked again; 0 finds no save files.
    type("2<Enter>x<Enter><Enter>0<Enter>y");
    loadFromMainMenu(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    // Four fresh questions: the first one, and one after each refused answer.
    EXPECT_EQ(questions.size(), 4u);
    for (int c : colours) EXPECT_EQ(c, w.session.colourScheme[3]);
    EXPECT_NE(message.find("> laden fehlgeschlagen <"), std::string::npos) << message;
    EXPECT_TRUE(test::sameRecord(w.game, before)) << "a failed load changes nothing";
}

TEST_F(MainMenuLoad, EachAnswerReadsItsOwnSlot) {
    // Only the other slot holds a save, so each answer fails.
    struct Case {
        const char* answer;
        int savedSlot;
    };
    for (const Case& c : {Case{"0", MissionSlot}, Case{"1", FreeGameSlot}}) {
        SCOPED_TRACE(c.answer);
        for (const char* name : {"KV1.dat", "KV2.dat", "KV1m.dat", "KV2m.dat"}) std::filesystem::remove(dir.file(name));
        GameState saved = bertasGame(w);
        if (c.savedSlot == MissionSlot) saved.gameType = Mission, saved.missionNumber = 2;
        ASSERT_TRUE(
            writeSaveFiles(saved, w.session.savePath[2 * c.savedSlot], w.session.savePath[2 * c.savedSlot + 1]));
        const GameState before = w.game;
        std::string message;
        keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
            if (row(12).find("fehlgeschlagen") != std::string::npos) message = row(12);
        });
        type(std::string(c.answer) + "<Enter>y");
        loadFromMainMenu(w);
        EXPECT_EQ(keys.keysLeft(), 0u);
        EXPECT_NE(message.find("> laden fehlgeschlagen <"), std::string::npos);
        EXPECT_TRUE(test::sameRecord(w.game, before));
    }
}

TEST_F(MainMenuLoad, ALoadedGameResumesAtTheSavedParticipantWithoutASecondProduction) {
    SeedVariable seed("7");
    ASSERT_TRUE(writeSaveFiles(bertasGame(w), dir.file("KV1.dat").c_str(), dir.file("KV2.dat").c_str()));
    std::vector<std::string> firstStatus;
    bool report = false;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        if (screenAsUtf8(w).find("2209 / 2210") != std::string::npos) report = true;
        if (w.session.menuMode != MenuOrders || !firstStatus.empty()) return;
        firstStatus = {at(4, 4, 13), at(55, 4, 9), at(5, 8, 16)};
    });
    // The menu's "spiel laden", slot 0; in Berta's turn Esc and "Ja"; then
    // Esc in the menu and the farewell's key.
    type("x<Down><Enter>0<Enter><Esc><Enter><Esc>y");
    {
        WorkingDirectory here(dir.path());
        mainMenu(w);
    }
    EXPECT_EQ(keys.keysLeft(), 0u);
    // Berta's status screen first, in 2210, with her stone untouched by a
    // year's production: the saved turn goes on where it was.
    EXPECT_EQ(firstStatus, (std::vector<std::string>{"Spieler Berta", "Jahr 2210", "Stein:     1234 "}));
    EXPECT_FALSE(report) << "no year report before the resumed turn";
}

TEST(StartupSeed, TakesOnlyAnUnsigned32BitNumberFromTheEnvironment) {
    struct Case {
        const char* value;  // nullptr: not set
        long long seed;     // -1: the clock
    };
    const Case cases[] = {
        {"12345", 12345},   {"0", 0},   {"0042", 42}, {"4294967295", 4294967295LL},
        {"4294967296", -1}, {"-1", -1}, {"+7", -1},   {"12a", -1},
        {"", -1},           {" 7", -1}, {"7 ", -1},   {"99999999999999999999999", -1},
        {nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(not set)");
        SeedVariable seed(c.value);
        const auto before = static_cast<uint32_t>(std::time(nullptr));
        const uint32_t got = startupSeed();
        const auto after = static_cast<uint32_t>(std::time(nullptr));
        if (c.seed >= 0) {
            EXPECT_EQ(got, static_cast<uint32_t>(c.seed));
        } else {
            EXPECT_GE(got, before);
            EXPECT_LE(got, after);
        }
    }
}

}  // namespace
}  // namespace korvalis
