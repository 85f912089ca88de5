#include "state/Catalog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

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

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The type of the argument a conversion takes, with its length modifier
// (already made one of "", "hh", "h", "l", "ll", "j", "z", "t", "L"); "" for
// one that takes none. What printf does not know is named as it stands, so
// it matches only itself.
std::string argumentType(const std::string& length, char conversion) {
    const std::string unknown = "unknown %" + length + conversion;
    switch (conversion) {
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X': {
            const bool isSigned = conversion == 'd' || conversion == 'i';
            if (length == "L") return unknown;
            return length + (isSigned ? " signed" : " unsigned");
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (length.empty() || length == "l") return "double";  // %lf is %f
            if (length == "L") return "long double";
            return unknown;
        case 'c':
            if (length.empty()) return "char";
            return length == "l" ? "wide char" : unknown;
        case 'C': return length.empty() ? "wide char" : unknown;
        case 's':
            if (length.empty()) return "string";
            return length == "l" ? "wide string" : unknown;
        case 'S': return length.empty() ? "wide string" : unknown;
        case 'p': return length.empty() ? "pointer" : unknown;
        case 'n': return length == "L" ? unknown : length + " count";
        case 'm': return "";  // the C library's own: the text of errno, no argument
        default: return unknown;
    }
}

// The arguments a printf format takes, in order, each named by its type
// (and its position, when the format numbers them).
std::vector<std::string> formatArguments(std::string_view f) {
    std::vector<std::string> out;
    std::size_t i = 0;
    // "N$" at i: the position, and i past it; "" and i as it was otherwise.
    auto position = [&]() {
        std::size_t end = i;
        while (end < f.size() && isDigit(f[end])) ++end;
        if (end == i || end >= f.size() || f[end] != '$') return std::string();
        std::string p(f.substr(i, end + 1 - i));
        i = end + 1;
        return p;
    };
    // A width or precision: digits, or a '*' that takes an int of its own.
    auto amount = [&]() {
        if (i < f.size() && f[i] == '*') {
            ++i;
            out.push_back(position() + " signed");
            return;
        }
        while (i < f.size() && isDigit(f[i])) ++i;
    };
    while (i < f.size()) {
        if (f[i++] != '%') continue;
        if (i >= f.size()) break;  // a lone '%' at the end stands for itself
        const std::string at = position();
        while (i < f.size() && f[i] != '\0' && std::strchr("-+ #0'I", f[i])) ++i;
        amount();
        if (i < f.size() && f[i] == '.') {
            ++i;
            amount();
        }
        std::string length;
        for (const char* modifier : {"hh", "h", "ll", "l", "q", "L", "j", "z", "Z", "t"}) {
            if (f.substr(i).starts_with(modifier)) {
                length = modifier;
                i += length.size();
                break;
            }
        }
        if (length == "q") length = "ll";  // two spellings of one modifier each
        if (length == "Z") length = "z";
        if (i >= f.size()) {
            out.push_back("unfinished %" + at + length);
            break;
        }
        const char conversion = f[i++];
        if (conversion == '%') continue;  // a percent sign, whatever stands between
        std::string type = argumentType(length, conversion);
        if (!type.empty()) out.push_back(at + type);
    }
    return out;
}

}  // namespace

bool sameFormatFields(std::string_view german, std::string_view translated) {
    return formatArguments(german) == formatArguments(translated);
}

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
        // The German text may be handed to printf with its arguments; a
        // translation with other fields would read them as what they are not.
        if (!sameFormatFields(id, str)) {
            ++catalog->leftOut_;
            continue;
        }
        catalog->storage_.push_back(german);
        const std::string& key = catalog->storage_.back();
        catalog->storage_.push_back(translated);
        catalog->map_.emplace(std::string_view(key), catalog->storage_.back().c_str());
    }
    return catalog;
}

std::unique_ptr<const Catalog> Catalog::fromFile(const std::string& path, std::string* error, FileProblem* problem) {
    auto fail = [&](FileProblem p, const std::string& why) -> std::unique_ptr<const Catalog> {
        if (problem) *problem = p;
        if (error) *error = why;
        return nullptr;
    };
    if (problem) *problem = FileProblem::None;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return fail(FileProblem::Missing, "cannot read " + path);
        return fail(FileProblem::Unreadable, path + ": " + std::strerror(errno));
    }
    std::string bytes;
    char block[65536];
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int why = errno;
            close(fd);
            return fail(FileProblem::Unreadable, path + ": " + std::strerror(why));
        }
        if (n == 0) break;
        bytes.append(block, static_cast<std::size_t>(n));
    }
    close(fd);
    std::string why;
    auto catalog = fromMo(bytes, &why);
    if (!catalog) return fail(FileProblem::Damaged, path + ": the file is damaged (" + why + ")");
    return catalog;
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

std::vector<std::string> catalogFolders() {
    std::vector<std::string> folders;
    // A build tree keeps its catalogs beside the programs.
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string dir(self, static_cast<std::size_t>(n));
        const std::size_t slash = dir.rfind('/');
        dir.erase(slash == std::string::npos ? 0 : slash);
        folders.push_back(dir + "/locale");
    }
    folders.push_back(KORVALIS_LOCALEDIR);
    return folders;
}

CatalogSearch loadCatalog(Language language, const std::vector<std::string>& folders) {
    CatalogSearch found;
    if (language == Language::German) return found;
    const std::string tail = std::string("/") + languageCode(language) + "/LC_MESSAGES/korvalis.mo";
    found.problem = Catalog::FileProblem::Missing;
    for (const std::string& folder : folders) {
        found.catalog = Catalog::fromFile(folder + tail, &found.error, &found.problem);
        // Only a file that is not there at all sends the search on: one
        // that is there and of no use is told, not hidden behind another.
        if (found.problem != Catalog::FileProblem::Missing) break;
    }
    return found;
}

LanguageChoice chooseLanguage(const char* option, const std::vector<std::string>& folders) {
    LanguageChoice choice;
    if (option) {
        const std::string_view name = option;
        if ((name != "de" && name != "en") || !parseLanguage(name, choice.language)) {
            choice.error = "--lang takes de or en, not '" + std::string(name) + "'";
            choice.usage = true;
            return choice;
        }
    } else {
        choice.language = languageFromEnvironment([](const char* n) -> const char* { return std::getenv(n); });
    }
    if (choice.language == Language::German) return choice;
    const std::string code = languageCode(choice.language);
    CatalogSearch found = loadCatalog(choice.language, folders);
    if (found.catalog) {
        choice.catalog = std::move(found.catalog);
        if (const std::size_t n = choice.catalog->leftOut(); n > 0) {
            choice.notice = "the " + code + " texts: " + std::to_string(n) +
                            (n == 1 ? " entry left out, its" : " entries left out, their") +
                            " %-fields differ from the German";
        }
        return choice;
    }
    choice.language = Language::German;
    if (found.problem == Catalog::FileProblem::Missing) {
        if (option) {
            choice.error = "no " + code + " texts: " + found.error;
            choice.usage = true;
        }
    } else {
        (option ? choice.error : choice.notice) = "cannot use the " + code + " texts " + found.error;
    }
    return choice;
}

}  // namespace korvalis
