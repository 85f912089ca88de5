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
    // catalog, or when a text has a character the code page lacks.
    static std::unique_ptr<const Catalog> fromMo(std::string_view bytes, std::string* error = nullptr);
    static std::unique_ptr<const Catalog> fromFile(const std::string& path, std::string* error = nullptr);

    // The translation of a German text (code page 850), or nullptr.
    const char* find(std::string_view german) const;
    std::size_t size() const { return map_.size(); }
    // Every entry, German first, both in code page 850.
    std::vector<std::pair<std::string_view, std::string_view>> entries() const;

private:
    std::deque<std::string> storage_;  // stays put as it grows: the map points into it
    std::unordered_map<std::string_view, const char*> map_;
};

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

// The catalog of a language, from the folder next to the program
// (PROGRAM_DIR/locale, a build tree) or the installed locale folder.
// nullptr for German; for another language, nullptr with `error` set when
// no catalog can be read.
std::unique_ptr<const Catalog> loadCatalog(Language language, std::string* error);

// What a program speaks: `option` is the value of --lang, or nullptr to
// ask the environment. A --lang that names no language of the game, or
// whose catalog cannot be read, gives an error for the program to report;
// a language of the environment without a catalog quietly gives German.
struct LanguageChoice {
    Language language = Language::German;
    std::unique_ptr<const Catalog> catalog;  // nullptr: German
    std::string error;
};
LanguageChoice chooseLanguage(const char* option);

}  // namespace korvalis
