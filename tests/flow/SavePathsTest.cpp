/*
 * Tests the save-path screen. It shows the two game and two mission save paths, then asks for a
 * game prefix and after it a mission prefix. Each prefix replaces its pair of paths with the
 * prefix plus "1.dat" and "2.dat". Each test fills the paths, queues keys with type, reads the
 * screen through a key-awaited callback and calls savePathScreen or mainMenu, then checks that
 * every queued key was read. The cases cover a normal answer, leaving with "0", prefixes over the
 * 74-character limit, and paths inside the working directory that are shortened on screen while
 * the stored paths stay whole.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/Console.h"
#include "flow/MainMenu.h"
#include "flow/SavePaths.h"
#include "support/Headless.h"
#include "support/SaveFiles.h"

namespace korvalis {
namespace {

// Every test starts from four known paths, in the order savePath is indexed: game 1, game 2,
// mission 1, mission 2.
class SavePaths : public test::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        const char* paths[4] = {"/spiele/KV1.dat", "/spiele/KV2.dat", "/spiele/KV1m.dat", "/spiele/KV2m.dat"};
        for (int i = 0; i < 4; ++i) copyText(w.session.savePath[i], paths[i]);
    }
    // Reads the four paths back as strings, so a whole set compares in one EXPECT_EQ.
    std::vector<std::string> paths() const {
        return {w.session.savePath[0], w.session.savePath[1], w.session.savePath[2], w.session.savePath[3]};
    }
    // These are the SetUp paths; after a refused or cancelled answer the paths must still equal
    // them.
    const std::vector<std::string> unchanged = {"/spiele/KV1.dat", "/spiele/KV2.dat", "/spiele/KV1m.dat",
                                                "/spiele/KV2m.dat"};
};

TEST_F(SavePaths, ShowsThePathsAndAsksForBothPrefixes) {
    std::vector<std::string> rows;
    std::vector<int> colours;
    std::string missionPrompt;
    // The screen is captured only at the first wait, before any key is read. The mission prompt
    // row is taken again at every wait, so it ends as the row stood before the final Enter, with
    // the typed prefix echoed.
    keys.onKeyAwaited([&, first = true](const ScreenModel&, std::size_t) mutable {
        if (first) {
            // Row 19 is still empty at the first wait, because the mission prompt appears only
            // after the game prefix is entered.
            for (int y : {5, 7, 10, 11, 13, 14, 17, 19}) rows.push_back(row(y));
            colours = {colourAt(w, 10, 5), colourAt(w, 10, 7), colourAt(w, 15, 10), colourAt(w, 15, 14),
                       colourAt(w, 10, 17)};
            first = false;
        }
        missionPrompt = row(19);
    });
    type("/neu/G<Enter>/neu/M<Enter>");
    savePathScreen(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    const std::vector<std::string> expected = {
        "         Gib einen Laufwerbuchstaben ein, wo die Dateien direkt",
        "         hin gespeichert(geladen) werden (0=zurück).",
        "              Spiel:    /spiele/KV1.dat",
        "                        /spiele/KV2.dat",
        "              Misionen: /spiele/KV1m.dat",
        "                        /spiele/KV2m.dat",
        "         Pfad für Spiel(ohne .dat):",
        "",
    };
    EXPECT_EQ(rows, expected) << screen();
    const int* scheme = w.session.colourScheme;
    // The instruction rows use scheme colour 1, the path rows colour 2 and the game prompt colour
    // 4.
    EXPECT_EQ(colours, (std::vector<int>{scheme[1], scheme[1], scheme[2], scheme[2], scheme[4]}));
    EXPECT_EQ(missionPrompt, "         Pfad für Mission(ohne .dat): /neu/M");
    // Both prefixes are numbered the same way: "/neu/G" gives "/neu/G1.dat" and "/neu/G2.dat", and
    // "/neu/M" gives "/neu/M1.dat" and "/neu/M2.dat" with no extra letter.
    EXPECT_EQ(paths(), (std::vector<std::string>{"/neu/G1.dat", "/neu/G2.dat", "/neu/M1.dat", "/neu/M2.dat"}));
}

TEST_F(SavePaths, ZeroForEitherPrefixChangesNoPath) {
    struct Case {
        const char* keys;
        bool missionAsked;
    };
    // Either "0" cancels the whole screen: in the second case the game prefix has already been
    // typed, yet none of the four paths changes.
    const Case cases[] = {{"0<Enter>", false}, {"/neu/G<Enter>0<Enter>", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        bool asked = false;
        // Only the mission prompt's text on row 19 shows whether the second question was asked.
        keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
            if (row(19).find("Pfad für Mission") != std::string::npos) asked = true;
        });
        type(c.keys);
        savePathScreen(w);
        EXPECT_EQ(keys.keysLeft(), 0u);
        EXPECT_EQ(asked, c.missionAsked);
        EXPECT_EQ(paths(), unchanged);
    }
}

TEST_F(SavePaths, APrefixTooLongForItsFieldIsRefusedNotCut) {
    const std::string longest(74, 'a');  // with "1.dat" exactly the 79 characters of a path
    const std::string tooLong(75, 'b');
    struct Case {
        std::string game, mission;
        bool refused;
        bool missionAsked;
    };
    // A refused prefix ends the screen after the key that dismisses its message. So a refused game
    // prefix never reaches the mission question, and a refused mission prefix also discards the
    // game prefix typed before it. The 200-character case shows that a long answer is refused, not
    // cut to fit.
    const Case cases[] = {
        {tooLong, "", true, false},
        {"/neu/G", tooLong, true, true},
        {longest, longest, false, true},
        {std::string(200, 'c'), "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game.size());
        // The accepted case changes the paths, so each case first restores the SetUp ones.
        for (int i = 0; i < 4; ++i) copyText(w.session.savePath[i], unchanged[i].c_str());
        std::string message;
        bool asked = false;
        keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
            // Row 12 carries the message framed in "> ... <"; it stays empty when the prefix is
            // accepted.
            if (row(12).find("> ") != std::string::npos) message = row(12);
            if (row(19).find("Pfad für Mission") != std::string::npos) asked = true;
        });
        type(c.game + "<Enter>");
        if (c.missionAsked) type(c.mission + "<Enter>");
        if (c.refused) type("x");  // the message's key
        savePathScreen(w);
        EXPECT_EQ(keys.keysLeft(), 0u);
        EXPECT_EQ(asked, c.missionAsked);
        if (c.refused) {
            EXPECT_NE(message.find("> Pfad zu lang!(max 74 Zeichen) <"), std::string::npos) << message;
            EXPECT_EQ(paths(), unchanged);
        } else {
            EXPECT_EQ(message, "");
            EXPECT_EQ(paths(), (std::vector<std::string>{longest + "1.dat", longest + "2.dat", longest + "1.dat",
                                                         longest + "2.dat"}));
            EXPECT_EQ(paths()[0].size(), 79u);
        }
    }
}

TEST_F(SavePaths, PathsInTheDataDirectoryAreShownRelativeToItOthersWhole) {
    // The game plays in its data directory; "@" stands for it below.
    const test::ScratchDir data("data-directory");
    const test::WorkingDirectory inData(data.path());
    // This is read after the change of directory, so it is the data directory's full path. in()
    // splices it in only for a leading "@".
    const std::string dir = std::filesystem::current_path().string();
    const auto in = [&](const std::string& p) { return p[0] == '@' ? dir + p.substr(1) : p; };
    const std::string deep = "/" + std::string(65, 'x') + "/KV1.dat";     // 74 characters
    const std::string longest = "/" + std::string(70, 'y') + "/KV2.dat";  // 79 characters
    struct Case {
        std::vector<std::string> paths, shown;
    };
    // In the second case only "@/alt/G1.dat" lies inside the directory and loses that part.
    // "@-alt/G2.dat" starts with the same characters but names a sibling, so it is shown whole,
    // and the relative "M2.dat" is shown as stored. In the third case, paths too long for their 56
    // columns keep their last 53 characters behind "...", while the short "/M2.dat" is left as it
    // is.
    const std::vector<Case> cases = {
        {{"@/KV1.dat", "@/KV2.dat", "@/KV1m.dat", "@/KV2m.dat"}, {"KV1.dat", "KV2.dat", "KV1m.dat", "KV2m.dat"}},
        {{"@/alt/G1.dat", "@-alt/G2.dat", "/spiele/KV1m.dat", "M2.dat"},
         {"alt/G1.dat", "@-alt/G2.dat", "/spiele/KV1m.dat", "M2.dat"}},
        // 56 columns from column 25 to the end of the row.
        {{deep, longest, "@/M1.dat", "/M2.dat"},
         {"..." + deep.substr(deep.size() - 53), "..." + longest.substr(longest.size() - 53), "M1.dat", "/M2.dat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paths[0]);
        for (int i = 0; i < 4; ++i) copyText(w.session.savePath[i], in(c.paths[i]).c_str());
        std::vector<std::string> rows;
        // Rows 10 to 15 are taken at the first wait only; rows 12 and 15, between the two pairs,
        // must stay blank.
        keys.onKeyAwaited([&, first = true](const ScreenModel&, std::size_t) mutable {
            if (first)
                for (int y = 10; y <= 15; ++y) rows.push_back(row(y));
            first = false;
        });
        type("0<Enter>");
        savePathScreen(w);
        EXPECT_EQ(keys.keysLeft(), 0u);
        const std::string label = std::string(14, ' ') + "Spiel:    ", more = std::string(24, ' ');
        const std::vector<std::string> expected = {label + in(c.shown[0]),
                                                   more + in(c.shown[1]),
                                                   "",
                                                   std::string(14, ' ') + "Misionen: " + in(c.shown[2]),
                                                   more + in(c.shown[3]),
                                                   ""};
        EXPECT_EQ(rows, expected) << screen();
        // Only the screen is shorter: the game still writes the same files.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(std::string(w.session.savePath[i]), in(c.paths[i]));
    }
}

TEST_F(SavePaths, TheDefaultPathsOfTheDataDirectoryShowAsTheBareNames) {
    const test::ScratchDir data("default-paths");
    // The menu runs inside a scratch directory, so the default paths are built from a known
    // working directory.
    const test::WorkingDirectory inData(data.path());
    const std::string dir = std::filesystem::current_path().string();
    std::vector<std::string> rows;
    // The rows are taken once, at the first wait where row 17 shows the game prompt; that wait is
    // on the save-path screen, not the menu.
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        if (rows.empty() && row(17).find("Pfad für Spiel") != std::string::npos)
            for (int y : {10, 11, 13, 14}) rows.push_back(row(y));
    });
    // The banner's key, "Speichern / Laden", "0", then out of the menu.
    type("x<Down><Down><Down><Enter>0<Enter><Esc>y");
    mainMenu(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(rows, (std::vector<std::string>{
                        std::string(14, ' ') + "Spiel:    KV1.dat", std::string(24, ' ') + "KV2.dat",
                        std::string(14, ' ') + "Misionen: KV1m.dat", std::string(24, ' ') + "KV2m.dat"}));
    // The game itself keeps the whole paths of its files.
    EXPECT_EQ(paths(),
              (std::vector<std::string>{dir + "/KV1.dat", dir + "/KV2.dat", dir + "/KV1m.dat", dir + "/KV2m.dat"}));
}

// The limit applies to the prefix: 74 characters plus "1.dat" fill a 79-character path, and an
// empty prefix is within it.
TEST(SavePrefix, FitsWhenThePathKeepsItsEnd) {
    EXPECT_TRUE(fitsSavePrefix(""));
    EXPECT_TRUE(fitsSavePrefix(std::string(74, 'x')));
    EXPECT_FALSE(fitsSavePrefix(std::string(75, 'x')));
}

}  // namespace
}  // namespace korvalis
