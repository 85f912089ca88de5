// The catalog of another language as the game reads it: a translation whose
// printf fields differ from its German text is left out, and a catalog file
// that is there but damaged is named with what is wrong with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "state/Catalog.h"
#include "support/SaveFiles.h"

namespace korvalis {
namespace {

// A compiled catalog as msgfmt writes it: the header, then the two tables
// of (length, offset) pairs, then the texts, each closed by a zero. No hash
// table; the entries sorted by their German text.
std::string moFile(std::vector<std::pair<std::string, std::string>> entries) {
    entries.emplace_back("", "Content-Type: text/plain; charset=UTF-8\n");
    std::sort(entries.begin(), entries.end());
    const auto n = static_cast<uint32_t>(entries.size());
    const uint32_t originals = 28, translations = originals + 8 * n;
    std::string out(translations + 8 * n, '\0');
    auto put = [&out](std::size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
    put(0, 0x950412deu);
    put(8, n);
    put(12, originals);
    put(16, translations);
    for (int side = 0; side < 2; ++side) {
        for (uint32_t i = 0; i < n; ++i) {
            const std::string& s = side == 0 ? entries[i].first : entries[i].second;
            const uint32_t table = side == 0 ? originals : translations;
            put(table + 8 * i, static_cast<uint32_t>(s.size()));
            put(table + 8 * i + 4, static_cast<uint32_t>(out.size()));
            out += s;
            out += '\0';
        }
    }
    return out;
}

// A locale folder with one catalog, LANG/LC_MESSAGES/korvalis.mo, in it.
class LocaleFolder {
public:
    explicit LocaleFolder(const std::string& name) : dir_(name) {}
    std::string folder() const { return dir_.path().string(); }
    std::string catalogPath() const { return folder() + "/en/LC_MESSAGES/korvalis.mo"; }
    void write(const std::string& bytes) const {
        std::filesystem::create_directories(dir_.path() / "en/LC_MESSAGES");
        std::ofstream(catalogPath(), std::ios::binary) << bytes;
    }

private:
    test::ScratchDir dir_;
};

TEST(Catalog, TranslationIsTakenOnlyWithTheFieldsOfItsGerman) {
    struct Case {
        const char* german;
        const char* translated;
        bool same;
    };
    const std::vector<Case> cases = {
        // The same fields, whatever the words, widths and flags around them.
        {"Jahr beenden", "End year", true},
        {"Spieler Anzahl %d", "Players        %d", true},
        {"%s hat %lu Einheiten und %li Stein", "%s has %lu units and %li stone", true},
        {"Menge %5d von %-3d", "Amount %d of %03d", true},
        {"%c) %s", "%c) %.20s", true},
        {"%i", "%d", true},    // two letters for one conversion
        {"%x", "%u", true},    // both an unsigned int
        {"%lf", "%f", true},   // l changes no double
        {"%*d", "%*d", true},  // the width taken from an argument on both sides
        {"%2$s %1$d", "%2$s %1$d", true},
        // A percent sign takes no argument.
        {"Ereignisse     %d%%", "Events         %d%%", true},
        {"Ereignisse(0%-100%): ", "Events (0%-100%): ", true},
        {"zu 100%", "at 100", true},                 // a lone one at the end
        {"99,9% der Bewohner", "99.9% dead", true},  // printf reads "% d" on both sides
        // Another type, a field missing or too many, another order.
        {"Jahr %d", "Year %s", false},
        {"%s greift %s an", "%s attacks", false},
        {"Gold", "Gold %d", false},
        {"%s: %d", "%d: %s", false},
        {"Stein %ld", "Stone %d", false},
        {"Stein %li", "Stone %lu", false},
        {"%hd", "%d", false},
        {"%c", "%d", false},
        {"%s", "%S", false},
        {"%f", "%Lf", false},
        {"%.*s", "%s", false},  // a precision from an argument is an argument
        {"%s %s", "%2$s %1$s", false},
        {"%d%%", "%d%d", false},
        {"%%d", "%d", false},  // the German writes "%d" as it stands
        {"%y", "y", false},    // unknown to printf: matches only itself
        {"%y", "%y", true},
        {"Stein %l", "Stone %l", true},  // unfinished alike
        {"Stein %l", "Stone", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.german + "\" -> \"" + c.translated + "\"");
        EXPECT_EQ(sameFormatFields(c.german, c.translated), c.same);
        EXPECT_EQ(sameFormatFields(c.translated, c.german), c.same);
    }
}

TEST(Catalog, EntryWithOtherFieldsGivesTheGermanAndIsCounted) {
    const auto catalog = Catalog::fromMo(moFile({
        {"Jahr beenden", "End year"},
        {"Spieler Anzahl %d", "Players        %d"},
        {"Cpu Anzahl     %d", "Computers      %s"},
        {"B\xC3\xBCndnis %s", "Alliance %s"},
        {"Rohstoffe      %d", ""},  // not translated
    }));
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->size(), 3u);
    EXPECT_EQ(catalog->leftOut(), 1u);
    EXPECT_STREQ(text(catalog.get(), "Jahr beenden"), "End year");
    EXPECT_STREQ(text(catalog.get(), "B\x81ndnis %s"), "Alliance %s");  // code page 850
    EXPECT_STREQ(text(catalog.get(), "Rohstoffe      %d"), "Rohstoffe      %d");
    ASSERT_STREQ(text(catalog.get(), "Cpu Anzahl     %d"), "Cpu Anzahl     %d");
    // As the settings screen hands them to snprintf.
    char item[48];
    std::snprintf(item, sizeof item, text(catalog.get(), "Spieler Anzahl %d"), 7);
    EXPECT_STREQ(item, "Players        7");
    std::snprintf(item, sizeof item, text(catalog.get(), "Cpu Anzahl     %d"), 7);
    EXPECT_STREQ(item, "Cpu Anzahl     7");
}

TEST(Catalog, ProgramSaysHowManyEntriesWereLeftOut) {
    const std::vector<std::pair<std::vector<std::pair<std::string, std::string>>, std::string>> cases = {
        {{{"Jahr %d", "Year %d"}}, ""},
        {{{"Jahr %d", "Year %s"}, {"Gold", "Gold"}},
         "the en texts: 1 entry left out, its %-fields differ from the German"},
        {{{"Jahr %d", "Year %s"}, {"%s: %d", "%d: %s"}, {"Stein %ld", "Stone %d"}, {"Holz", "Wood"}},
         "the en texts: 3 entries left out, their %-fields differ from the German"},
    };
    for (const auto& [entries, notice] : cases) {
        SCOPED_TRACE(notice);
        const LocaleFolder locale("catalog-fields");
        locale.write(moFile(entries));
        const LanguageChoice choice = chooseLanguage("en", {locale.folder()});
        EXPECT_EQ(choice.error, "");
        ASSERT_TRUE(choice.catalog);
        EXPECT_EQ(choice.language, Language::English);
        EXPECT_EQ(choice.notice, notice);
        EXPECT_STREQ(text(choice.catalog.get(), "Jahr %d"), notice.empty() ? "Year %d" : "Jahr %d");
    }
}

// Sets one variable of the environment for a test, and takes it back.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvironmentVariable() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Catalog, DamagedCatalogIsNamedWithItsReason) {
    const std::string good = moFile({{"Jahr beenden", "End year"}});
    auto withWord = [&good](std::size_t at, uint32_t v) {
        std::string bytes = good;
        std::memcpy(&bytes[at], &v, 4);
        return bytes;
    };
    struct Case {
        std::string bytes;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {std::string(64, 'x'), "the file is damaged (not a message catalog)"},
        {good.substr(0, 20), "the file is damaged (too short for a message catalog)"},
        {good.substr(0, good.size() / 2), "the file is damaged (a message catalog cut short)"},
        {withWord(12, 0xFFFFFF00u), "the file is damaged (a message catalog cut short)"},      // the table
        {withWord(28 + 4, 0x7FFFFFF0u), "the file is damaged (a message catalog cut short)"},  // a text
        {withWord(4, 0x00010000u), "the file is damaged (a message catalog of an unknown revision)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Found first, it is named even where a good catalog follows.
        const LocaleFolder damaged("catalog-damaged"), installed("catalog-installed");
        damaged.write(c.bytes);
        installed.write(good);
        const LanguageChoice asked = chooseLanguage("en", {damaged.folder(), installed.folder()});
        EXPECT_EQ(asked.error, "cannot use the en texts " + damaged.catalogPath() + ": " + c.reason);
        EXPECT_FALSE(asked.usage);
        EXPECT_EQ(asked.catalog, nullptr);
        EXPECT_EQ(asked.language, Language::German);
        // Chosen by the locale, the game says so and plays in German.
        const EnvironmentVariable lcAll("LC_ALL", "en_GB.UTF-8"), language("LANGUAGE", nullptr);
        const LanguageChoice byLocale = chooseLanguage(nullptr, {damaged.folder(), installed.folder()});
        EXPECT_EQ(byLocale.error, "");
        EXPECT_EQ(byLocale.notice, asked.error);
        EXPECT_EQ(byLocale.catalog, nullptr);
        EXPECT_EQ(byLocale.language, Language::German);
    }
}

TEST(Catalog, SearchGoesOnOnlyPastAMissingCatalog) {
    const std::string good = moFile({{"Jahr beenden", "End year"}});
    const LocaleFolder nothing("catalog-nothing"), installed("catalog-installed");
    // Missing beside the program, the installed one is read.
    installed.write(good);
    const LanguageChoice found = chooseLanguage("en", {nothing.folder(), installed.folder()});
    EXPECT_EQ(found.error, "");
    ASSERT_TRUE(found.catalog);
    EXPECT_STREQ(text(found.catalog.get(), "Jahr beenden"), "End year");
    // Missing everywhere: bad usage with --lang, named as the last place looked at.
    const LocaleFolder alsoNothing("catalog-also-nothing");
    const LanguageChoice missing = chooseLanguage("en", {nothing.folder(), alsoNothing.folder()});
    EXPECT_EQ(missing.error, "no en texts: cannot read " + alsoNothing.catalogPath());
    EXPECT_TRUE(missing.usage);
    EXPECT_EQ(missing.language, Language::German);
    {
        // Quietly German when the locale asked for it.
        const EnvironmentVariable lcAll("LC_ALL", "en_GB.UTF-8"), language("LANGUAGE", nullptr);
        const LanguageChoice quiet = chooseLanguage(nullptr, {nothing.folder(), alsoNothing.folder()});
        EXPECT_EQ(quiet.error, "");
        EXPECT_EQ(quiet.notice, "");
        EXPECT_EQ(quiet.language, Language::German);
    }
    // A folder in the catalog's place is there but cannot be read.
    std::filesystem::create_directories(nothing.catalogPath());
    const LanguageChoice unreadable = chooseLanguage("en", {nothing.folder(), installed.folder()});
    EXPECT_EQ(unreadable.error, "cannot use the en texts " + nothing.catalogPath() + ": " + std::strerror(EISDIR));
    EXPECT_EQ(unreadable.catalog, nullptr);
}

}  // namespace
}  // namespace korvalis
