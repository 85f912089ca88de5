#include "state/Catalog.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "state/Cp850.h"

#ifndef KORVALIS_LOCALEDIR
#define KORVALIS_LOCALEDIR "/usr/share/locale"
#endif

namespace korvalis {

namespace {

// UTF-8 to code page 850; false on a broken sequence or a character the
// code page lacks.
bool toCp850(std::string_view utf8, std::string& out) {
    out.clear();
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const int32_t c = cp850detail::nextCodePoint(utf8.data(), utf8.size(), i);
        const int byte = c < 0 ? -1 : unicodeToCp850(static_cast<char32_t>(c));
        if (byte < 0) return false;
        out.push_back(static_cast<char>(byte));
    }
    return true;
}

uint32_t word(std::string_view bytes, std::size_t at, bool swapped) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return swapped ? __builtin_bswap32(v) : v;
}

}  // namespace

std::unique_ptr<const Catalog> Catalog::fromMo(std::string_view bytes, std::string* error) {
    auto fail = [&](const char* why) -> std::unique_ptr<const Catalog> {
        if (error) *error = why;
        return nullptr;
    };
    if (bytes.size() < 28) return fail("too short for a message catalog");
    uint32_t magic = 0;
    std::memcpy(&magic, bytes.data(), 4);
    bool swapped = false;
    if (magic == 0xde120495u)
        swapped = true;
    else if (magic != 0x950412deu)
        return fail("not a message catalog");
    if ((word(bytes, 4, swapped) >> 16) != 0) return fail("a message catalog of an unknown revision");
    const uint32_t count = word(bytes, 8, swapped);
    const uint32_t originals = word(bytes, 12, swapped);
    const uint32_t translations = word(bytes, 16, swapped);
    auto tableFits = [&](uint32_t at) { return at <= bytes.size() && (bytes.size() - at) / 8 >= count; };
    if (!tableFits(originals) || !tableFits(translations)) return fail("a message catalog cut short");
    auto stringAt = [&](uint32_t table, uint32_t i, std::string_view& out) {
        const uint32_t length = word(bytes, table + 8 * i, swapped);
        const uint32_t at = word(bytes, table + 8 * i + 4, swapped);
        if (at > bytes.size() || length >= bytes.size() - at) return false;  // and its closing zero
        out = bytes.substr(at, length);
        return true;
    };

    auto catalog = std::unique_ptr<Catalog>(new Catalog);
    catalog->map_.reserve(count);
    std::string german, translated;
    for (uint32_t i = 0; i < count; ++i) {
        std::string_view id, str;
        if (!stringAt(originals, i, id) || !stringAt(translations, i, str)) return fail("a message catalog cut short");
        if (id.empty()) continue;  // the header
        // Plural forms are not used: the first form stands for the text.
        id = id.substr(0, id.find('\0'));
        str = str.substr(0, str.find('\0'));
        if (str.empty()) continue;  // not translated: the German text shows
        if (!toCp850(id, german) || !toCp850(str, translated))
            return fail("a text with a character that code page 850 lacks");
        catalog->storage_.push_back(german);
        const std::string& key = catalog->storage_.back();
        catalog->storage_.push_back(translated);
        catalog->map_.emplace(std::string_view(key), catalog->storage_.back().c_str());
    }
    return catalog;
}

std::unique_ptr<const Catalog> Catalog::fromFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return nullptr;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return fromMo(bytes.str(), error);
}

const char* Catalog::find(std::string_view german) const {
    const auto it = map_.find(german);
    return it == map_.end() ? nullptr : it->second;
}

std::vector<std::pair<std::string_view, std::string_view>> Catalog::entries() const {
    std::vector<std::pair<std::string_view, std::string_view>> out;
    out.reserve(map_.size());
    for (const auto& [german, translated] : map_) out.emplace_back(german, translated);
    return out;
}

bool parseLanguage(std::string_view name, Language& out) {
    // The language part of a locale name: before '_', '.' or '@'.
    const std::string_view code = name.substr(0, name.find_first_of("_.@"));
    if (code == "de") {
        out = Language::German;
        return true;
    }
    if (code == "en") {
        out = Language::English;
        return true;
    }
    return false;
}

const char* languageCode(Language language) { return language == Language::English ? "en" : "de"; }

Language languageFromEnvironment(const char* (*getenv)(const char*)) {
    // gettext's order: LC_ALL, else LC_MESSAGES, else LANG names the locale;
    // a locale of C or POSIX speaks the code's own language. LANGUAGE, a
    // list of languages, goes before them all unless the locale is C.
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = getenv(name);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    const std::string_view loc = locale ? locale : "";
    if (loc.empty() || loc == "C" || loc == "POSIX" || loc.rfind("C.", 0) == 0) return Language::German;
    if (const char* list = getenv("LANGUAGE"); list && *list) {
        std::string_view rest = list;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            Language l;
            if (parseLanguage(rest.substr(0, colon), l)) return l;
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    Language l;
    return parseLanguage(loc, l) ? l : Language::German;
}

std::unique_ptr<const Catalog> loadCatalog(Language language, std::string* error) {
    if (language == Language::German) return nullptr;
    const std::string tail = std::string("/") + languageCode(language) + "/LC_MESSAGES/korvalis.mo";
    std::string why;
    // A build tree keeps its catalogs beside the programs.
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string dir(self, static_cast<std::size_t>(n));
        const std::size_t slash = dir.rfind('/');
        dir.erase(slash == std::string::npos ? 0 : slash);
        if (auto c = Catalog::fromFile(dir + "/locale" + tail, &why)) return c;
    }
    if (auto c = Catalog::fromFile(std::string(KORVALIS_LOCALEDIR) + tail, &why)) return c;
    if (error) *error = why;
    return nullptr;
}

LanguageChoice chooseLanguage(const char* option) {
    LanguageChoice choice;
    if (option) {
        const std::string_view name = option;
        if ((name != "de" && name != "en") || !parseLanguage(name, choice.language)) {
            choice.error = "--lang takes de or en, not '" + std::string(name) + "'";
            return choice;
        }
    } else {
        choice.language = languageFromEnvironment([](const char* n) -> const char* { return std::getenv(n); });
    }
    std::string why;
    choice.catalog = loadCatalog(choice.language, &why);
    if (choice.language != Language::German && !choice.catalog) {
        if (option) choice.error = std::string("no ") + languageCode(choice.language) + " texts: " + why;
        choice.language = Language::German;
    }
    return choice;
}

}  // namespace korvalis
