// The game in English: the catalog, the language a program picks, and that
// the language changes what the player reads and nothing of the game.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/Console.h"
#include "flow/MainMenu.h"
#include "platform/HeadlessBackend.h"
#include "replays/Replay.h"
#include "state/Catalog.h"
#include "state/World.h"
#include "support/RecordedGame.h"

namespace korvalis {
namespace {

std::unique_ptr<const Catalog> english() {
    std::string error;
    auto c = Catalog::fromFile(std::string(KORVALIS_CATALOG_DIR) + "/en/LC_MESSAGES/korvalis.mo", &error);
    EXPECT_TRUE(c) << error;
    return c;
}

TEST(Language, EnvironmentChoosesInGettextOrder) {
    struct Case {
        std::map<std::string, std::string> env;
        Language expected;
    };
    const std::vector<Case> cases = {
        {{}, Language::German},
        {{{"LANG", "en_GB.UTF-8"}}, Language::English},
        {{{"LANG", "de_DE.UTF-8"}}, Language::German},
        {{{"LANG", "fr_FR.UTF-8"}}, Language::German},  // no catalog: the game's own language
        {{{"LANG", "C.UTF-8"}}, Language::German},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, Language::English},
        {{{"LC_MESSAGES", "en_US.UTF-8"}, {"LC_ALL", "de_AT@euro"}}, Language::German},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr:en:de"}}, Language::English},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "de"}}, Language::German},
        // A C locale reads no LANGUAGE list.
        {{{"LC_ALL", "C"}, {"LANGUAGE", "en"}}, Language::German},
        {{{"LANGUAGE", "en"}}, Language::German},
    };
    static const std::map<std::string, std::string>* env = nullptr;
    for (const Case& c : cases) {
        env = &c.env;
        std::string shown;
        for (const auto& [k, v] : c.env) shown += k + "=" + v + " ";
        SCOPED_TRACE(shown);
        EXPECT_EQ(languageFromEnvironment([](const char* name) -> const char* {
                      const auto it = env->find(name);
                      return it == env->end() ? nullptr : it->second.c_str();
                  }),
                  c.expected);
    }
}

TEST(Language, LangOptionTakesDeOrEnOnly) {
    EXPECT_TRUE(chooseLanguage("de").error.empty());
    EXPECT_EQ(chooseLanguage("de").catalog, nullptr);
    const LanguageChoice en = chooseLanguage("en");
    EXPECT_TRUE(en.error.empty()) << en.error;
    EXPECT_EQ(en.notice, "");  // no entry of the game's catalog left out
    ASSERT_NE(en.catalog, nullptr);
    EXPECT_EQ(en.language, Language::English);
    for (const char* bad : {"fr", "", "english", "en_GB", "EN"}) EXPECT_FALSE(chooseLanguage(bad).error.empty()) << bad;
}

TEST(Language, DamagedCatalogIsRefusedNotRead) {
    const std::string whole = replay::readFile(std::string(KORVALIS_CATALOG_DIR) + "/en/LC_MESSAGES/korvalis.mo");
    ASSERT_GT(whole.size(), 1000u);
    std::string error;
    EXPECT_EQ(Catalog::fromMo("", &error), nullptr);
    EXPECT_EQ(Catalog::fromMo(std::string(64, 'x'), &error), nullptr);
    EXPECT_EQ(error, "not a message catalog");
    // Cut anywhere, the tables or the texts they point at run past the end.
    for (std::size_t cut : {std::size_t{28}, whole.size() / 3, whole.size() - 1}) {
        error.clear();
        EXPECT_EQ(Catalog::fromMo(whole.substr(0, cut), &error), nullptr) << cut;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_NE(Catalog::fromMo(whole), nullptr);
}

// Every English text fits the field of its German original: never longer,
// the same fields in the same order, a field the German lines up in a
// column at the same column, and the same indent.
TEST(Language, EveryEnglishTextFitsItsGermanField) {
    const auto catalog = english();
    ASSERT_TRUE(catalog);
    ASSERT_GT(catalog->size(), 700u);
    EXPECT_EQ(catalog->leftOut(), 0u);
    auto fields = [](std::string_view s) {
        std::vector<std::pair<std::string, std::size_t>> out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '%') continue;
            if (i + 1 < s.size() && s[i + 1] == '%') {
                ++i;
                continue;
            }
            for (const char* conv : {"lu", "li", "s", "d", "c"}) {
                if (s.substr(i + 1, std::strlen(conv)) == conv) {
                    out.emplace_back(conv, i);
                    i += std::strlen(conv);
                    break;
                }
            }
        }
        return out;
    };
    for (const auto& [german, english] : catalog->entries()) {
        SCOPED_TRACE("\"" + toUtf8(std::string(german)) + "\" -> \"" + toUtf8(std::string(english)) + "\"");
        EXPECT_LE(english.size(), german.size());  // code page 850: one byte a character
        const auto g = fields(german), e = fields(english);
        ASSERT_EQ(g.size(), e.size());
        for (std::size_t i = 0; i < g.size(); ++i) {
            EXPECT_EQ(g[i].first, e[i].first);
            const std::size_t at = g[i].second;
            const std::string_view before = german.substr(at >= 2 ? at - 2 : 0, at >= 2 ? 2 : 0);
            if (before == "  " || before == ".." || before == ". " || before == " .") {
                EXPECT_EQ(e[i].second, at);
            }
        }
        EXPECT_EQ(german.find_first_not_of(' '), english.find_first_not_of(' '));
        EXPECT_EQ(german.ends_with('\n'), english.ends_with('\n'));
    }
}

TEST(Language, TextsPassTheDoorNamesDoNot) {
    const auto catalog = english();
    ASSERT_TRUE(catalog);
    World w;
    EXPECT_STREQ(text(w, "Jahr beenden"), "Jahr beenden");
    w.texts = catalog.get();
    EXPECT_STREQ(text(w, "Jahr beenden"), "End year");
    EXPECT_STREQ(text(w, "Planeten Rangliste"), "Planet ranking");
    // A name is not in the catalog and passes as it is, the very pointer.
    const char* name = "Kpt. Rostbart";
    EXPECT_EQ(text(w, name), name);
}

// The same keys in English and in German play the same game: the record
// the game saves is byte for byte the same; only the screens differ.
TEST(Language, SameKeysInBothLanguagesLeaveTheSameRecord) {
    const auto catalog = english();
    ASSERT_TRUE(catalog);
    for (const char* name : {"human-orders", "cpu-victory", "long-war"}) {
        SCOPED_TRACE(name);
        test::RecordedGame german(name), inEnglish(name, catalog.get());
        german.play();
        inEnglish.play();
        EXPECT_EQ(std::memcmp(&german.world->game, &inEnglish.world->game, sizeof(GameState)), 0);
        EXPECT_EQ(german.world->random.state, inEnglish.world->random.state);
    }
}

}  // namespace
}  // namespace korvalis
