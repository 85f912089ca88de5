#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/Console.h"
#include "flow/SavePaths.h"
#include "support/Headless.h"

namespace korvalis {
namespace {

class SavePaths : public test::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        const char* paths[4] = {"/spiele/KV1.dat", "/spiele/KV2.dat", "/spiele/KV1m.dat", "/spiele/KV2m.dat"};
        for (int i = 0; i < 4; ++i) copyText(w.session.savePath[i], paths[i]);
    }
    std::vector<std::string> paths() const {
        return {w.session.savePath[0], w.session.savePath[1], w.session.savePath[2], w.session.savePath[3]};
    }
    const std::vector<std::string> unchanged = {"/spiele/KV1.dat", "/spiele/KV2.dat", "/spiele/KV1m.dat",
                                                "/spiele/KV2m.dat"};
};

TEST_F(SavePaths, ShowsThePathsAndAsksForBothPrefixes) {
    std::vector<std::string> rows;
    std::vector<int> colours;
    std::string missionPrompt;
    keys.onKeyAwaited([&, first = true](const ScreenModel&, std::size_t) mutable {
        if (first) {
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
    EXPECT_EQ(colours, (std::vector<int>{scheme[1], scheme[1], scheme[2], scheme[2], scheme[4]}));
    EXPECT_EQ(missionPrompt, "         Pfad für Mission(ohne .dat): /neu/M");
    EXPECT_EQ(paths(), (std::vector<std::string>{"/neu/G1.dat", "/neu/G2.dat", "/neu/M1.dat", "/neu/M2.dat"}));
}

TEST_F(SavePaths, ZeroForEitherPrefixChangesNoPath) {
    struct Case {
        const char* keys;
        bool missionAsked;
    };
    const Case cases[] = {{"0<Enter>", false}, {"/neu/G<Enter>0<Enter>", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        bool asked = false;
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
    const Case cases[] = {
        {tooLong, "", true, false},
        {"/neu/G", tooLong, true, true},
        {longest, longest, false, true},
        {std::string(200, 'c'), "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game.size());
        for (int i = 0; i < 4; ++i) copyText(w.session.savePath[i], unchanged[i].c_str());
        std::string message;
        bool asked = false;
        keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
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

TEST(SavePrefix, FitsWhenThePathKeepsItsEnd) {
    EXPECT_TRUE(fitsSavePrefix(""));
    EXPECT_TRUE(fitsSavePrefix(std::string(74, 'x')));
    EXPECT_FALSE(fitsSavePrefix(std::string(75, 'x')));
}

}  // namespace
}  // namespace korvalis
