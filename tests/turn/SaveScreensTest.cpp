// The confirmation of "Spiel speichern": both files named on their rows,
// however deep the folder they lie in.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/Console.h"
#include "state/Catalog.h"
#include "state/GameState.h"
#include "state/SaveGame.h"
#include "support/Headless.h"
#include "support/SaveFiles.h"
#include "turn/SaveScreens.h"

namespace korvalis {
namespace {

class SaveMessage : public test::HeadlessTest {
protected:
    test::ScratchDir dir{"message"};
    void SetUp() override {
        HeadlessTest::SetUp();
        seatParticipants(1, 1, 0);
        w.game.year = 2200;
        copyText(w.game.playerName[0], "Anna");
    }
    // The free game's two files in a folder of the scratch directory whose
    // name makes each path exactly `length` characters long.
    std::vector<std::string> pathsOfLength(std::size_t length) {
        const std::size_t fixed = dir.path().string().size() + 2 + std::string("KV1.dat").size();
        EXPECT_GT(length, fixed) << "the scratch directory is too deep for this case";
        const std::string folder = dir.file(std::string(length - fixed, 'v'));
        std::filesystem::create_directories(folder);
        return {folder + "/KV1.dat", folder + "/KV2.dat"};
    }
};

TEST_F(SaveMessage, ALongPathGivesUpItsStartAndTheMessageKeepsToItsRow) {
    // The message starts at column 15, so 66 columns are left; the quotes and
    // " erfolgreich gespeichert!" take 27 of them, the quotes and " saved
    // successfully!" 22: a path has 39 (German) or 44 (English) characters.
    struct Case {
        std::size_t length;  // 0: the bare names in the working directory
        bool english;
        std::size_t room;
        bool shortened;
    };
    const Case cases[] = {
        {0, false, 39, false},   // short
        {39, false, 39, false},  // exactly fitting
        {40, false, 39, true},   // one too long
        {79, false, 39, true},   // the longest path there is
        {44, true, 44, false},  {45, true, 44, true}, {79, true, 44, true},
    };
    const auto english = Catalog::fromFile(std::string(KORVALIS_CATALOG_DIR) + "/en/LC_MESSAGES/korvalis.mo");
    ASSERT_TRUE(english);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + (c.english ? " en" : " de"));
        std::optional<test::WorkingDirectory> inDir;
        std::vector<std::string> paths = {"KV1.dat", "KV2.dat"};
        if (c.length == 0)
            inDir.emplace(dir.path());
        else
            paths = pathsOfLength(c.length);
        for (int i = 0; i < 2; ++i) copyText(w.session.savePath[i], paths[i].c_str());
        w.texts = c.english ? english.get() : nullptr;
        clearScreen(w);
        std::vector<std::string> rows;
        keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
            for (int y : {12, 13, 14, 15}) rows.push_back(row(y));
        });
        type("x");
        saveGame(w);
        w.texts = nullptr;
        EXPECT_EQ(keys.keysLeft(), 0u);

        std::vector<std::string> expected;
        for (const std::string& path : paths) {
            const std::string shown = c.shortened ? "..." + path.substr(path.size() - (c.room - 3)) : path;
            expected.push_back(std::string(14, ' ') + "\"" + shown + "\"" +
                               (c.english ? " saved successfully!" : " erfolgreich gespeichert!"));
        }
        EXPECT_EQ(rows, (std::vector<std::string>{expected[0], "", expected[1], ""})) << screen();
        if (c.shortened || c.length == c.room) {
            EXPECT_EQ(expected[0].size(), 80u);  // up to the last column, and no further
        }
        // What was written is where the record says, under the whole path.
        EXPECT_EQ(std::string(w.session.savePath[0]), paths[0]);
        EXPECT_EQ(std::string(w.session.savePath[1]), paths[1]);
        EXPECT_EQ(std::filesystem::file_size(paths[0]), BlockBSize);
        EXPECT_EQ(std::filesystem::file_size(paths[1]), BlockASize);
    }
}

}  // namespace
}  // namespace korvalis
