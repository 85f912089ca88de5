// The texts of the game in another language. German is the game's own
// language: every text is written in German in the code, and a catalog (a
// GNU gettext message catalog, compiled from po/LANG.po by msgfmt) gives the
// other language's text for it. Every text the player sees passes through
// text() on its way to the screen; names, typed input and the record's
// strings are data and never do.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "state/World.h"

namespace korvalis {

class Catalog {
public:
    // Reads a compiled catalog (.mo). Its texts are UTF-8; they are held in
    // code page 850, as every text of the game. Empty when the bytes are no
    // catalog, or when a text has a character the code page lacks; `error`
    // then says what is wrong with them.
    //
    // A text of the game may be a printf format, so a translation is taken
    // only when its %-fields are those of its German text (sameFormatFields);
    // for any other the German text stands, and leftOut() counts them.
    static std::unique_ptr<const Catalog> fromMo(std::string_view bytes, std::string* error = nullptr);
    // The file's problem, when there is one: not there at all, there but not
    // to be read, or read but no catalog.
    enum class FileProblem { None, Missing, Unreadable, Damaged };
    static std::unique_ptr<const Catalog> fromFile(const std::string& path, std::string* error = nullptr,
                                                   FileProblem* problem = nullptr);

    // The translation of a German text (code page 850), or nullptr.
    const char* find(std::string_view german) const;
    std::size_t size() const { return map_.size(); }
    // The translations not taken because their %-fields differ from the German.
    std::size_t leftOut() const { return leftOut_; }
    // Every entry, German first, both in code page 850.
    std::vector<std::pair<std::string_view, std::string_view>> entries() const;

private:
    std::deque<std::string> storage_;  // stays put as it grows: the map points into it
    std::unordered_map<std::string_view, const char*> map_;
    std::size_t leftOut_ = 0;
};

// Whether `translated` may stand where `german` is given to printf: the same
// arguments, of the same types, in the same order. Flags, widths and
// precisions may differ, unless one is a '*' (it takes an argument); "%%" and
// a lone '%' at the end take none. A length modifier counts where it changes
// the type (%ld is not %d; %lf is %f), %i is %d, and %x, %o and %u are all
// an unsigned int. A conversion printf does not know matches only itself.
bool sameFormatFields(std::string_view german, std::string_view translated);

// The door every text goes through: the text in the language of `texts`
// (none: German)...
inline const char* text(const Catalog* texts, const char* german) {
    if (!texts) return german;
    const char* t = texts->find(german);
    return t ? t : german;
}
// ...and in the world's language.
inline const char* text(const World& w, const char* german) { return text(w.texts, german); }

// The languages the game speaks. German needs no catalog.
enum class Language { German, English };

// The language asked for by --lang (de, en), or, without the option, by
// the environment in gettext's order: LANGUAGE (a list; the first language
// the game speaks counts), LC_ALL, LC_MESSAGES, LANG. "C", "POSIX" and every
// language without a catalog give German. `getenv` is passed in, so tests
// can give an environment of their own.
Language languageFromEnvironment(const char* (*getenv)(const char*));
// "de" / "en" and the locale forms "en_GB.UTF-8", "de_AT@euro"; false for others.
bool parseLanguage(std::string_view name, Language& out);
const char* languageCode(Language language);

// The folders a catalog is looked for in, in this order: the one next to
// the program (PROGRAM_DIR/locale, a build tree), then the installed locale
// folder. A catalog is LOCALE_FOLDER/LANG/LC_MESSAGES/korvalis.mo.
std::vector<std::string> catalogFolders();

// The catalog of a language, from the first of `folders` that has one.
// The first file found is the one: a damaged one is not passed over for
// the next, it is named with what is wrong with it.
struct CatalogSearch {
    std::unique_ptr<const Catalog> catalog;  // nullptr: German, or none to be had
    Catalog::FileProblem problem = Catalog::FileProblem::None;
    std::string error;  // Missing: the last place looked at; otherwise the file found and why it is no use
};
CatalogSearch loadCatalog(Language language, const std::vector<std::string>& folders);

// What a program speaks: `option` is the value of --lang, or nullptr to
// ask the environment.
struct LanguageChoice {
    Language language = Language::German;
    std::unique_ptr<const Catalog> catalog;  // nullptr: German
    // The program stops with this line: a --lang that names no language of
    // the game, or whose catalog is missing (both bad usage), or whose
    // catalog is there but of no use.
    std::string error;
    bool usage = false;  // the error is bad usage
    // A line the program says once and plays on: the catalog of the
    // environment's language is there but of no use (the game speaks
    // German), or the catalog left entries out. A language of the
    // environment without a catalog quietly gives German.
    std::string notice;
};
LanguageChoice chooseLanguage(const char* option, const std::vector<std::string>& folders);
inline LanguageChoice chooseLanguage(const char* option) { return chooseLanguage(option, catalogFolders()); }

}  // namespace korvalis
