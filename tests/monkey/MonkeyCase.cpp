/*
 * Builds, prints and parses monkey-test cases and applies their file steps to a save directory. A
 * case is a seed plus a list of steps: a run of a game seed with a key script, a generation of
 * fresh save files, or damage to one named save file. caseText and parseCase convert between a
 * case and a line-based text form, with scriptText and splitScript handling the key list.
 * damageStep draws a random damage step from dice, writeGeneratedSaves fills both slots with
 * generated records, and applyDamage rewrites, removes or replaces one file in place.
 */
#include "monkey/MonkeyCase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "state/GameState.h"
#include "state/SaveGame.h"
#include "state/World.h"
#include "support/RecordGenerator.h"

namespace korvalis::monkey {

// Entries 2*slot and 2*slot+1 form a slot's pair, so slot 0 uses the first two names and slot 1
// the last two; OtherBlock relies on partners differing only in their '1' or '2'.
const std::array<const char*, 4> saveFiles = {"KV1.dat", "KV2.dat", "KV1m.dat", "KV2m.dat"};

Step damageStep(Dice& dice) {
    Step s;
    s.kind = Step::Hurt;
    // FlipBytes and ExtremeNumber are listed more than once, which gives them more entries to be
    // picked from.
    static const std::array<Damage, 12> kinds = {Damage::Truncate,      Damage::FlipBytes,  Damage::FlipBytes,
                                                 Damage::SwapHalves,    Damage::Foreign,    Damage::OtherBlock,
                                                 Damage::ExtremeNumber, Damage::ExtremeNumber, Damage::ExtremeNumber,
                                                 Damage::Extend,        Damage::Remove,     Damage::Directory};
    s.damage = dice.pick(kinds);
    s.file = dice.pick(saveFiles);
    // Position and value are raw draws; applyDamage reduces them modulo the file size or a table
    // length, so any number is usable.
    s.position = static_cast<uint32_t>(dice.next());
    s.value = static_cast<uint32_t>(dice.next());
    return s;
}

namespace {

// Regular files only: a save file may have been turned into a directory.
bool readFile(const std::string& path, std::string& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The file is replaced whole, so a shorter result also shortens the file on disk.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

const char* damageName(Damage d) {
    switch (d) {
        case Damage::Truncate: return "truncate";
        case Damage::FlipBytes: return "flip";
        case Damage::SwapHalves: return "swap-halves";
        case Damage::Foreign: return "foreign";
        case Damage::OtherBlock: return "other-block";
        case Damage::ExtremeNumber: return "extreme-number";
        case Damage::Extend: return "extend";
        case Damage::Remove: return "remove";
        case Damage::Directory: return "directory";
    }
    // Reached only for a value that is none of the listed enumerators.
    return "?";
}

std::string scriptText(const Keys& keys) {
    std::string s;
    for (const auto& k : keys) s += k;
    return s;
}

// A "<...>" group becomes one key, line breaks are dropped, and any other key is one UTF-8
// character sized by its lead byte; "a<Up>é" gives "a", "<Up>", "é" (lead 0xC3 means two bytes).
// An unclosed '<' ends parsing and drops the rest.
Keys splitScript(const std::string& text) {
    Keys keys;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '<') {
            const std::size_t end = text.find('>', i);
            if (end == std::string::npos) break;
            keys.push_back(text.substr(i, end - i + 1));
            i = end + 1;
            continue;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        std::size_t length = u < 0x80 ? 1 : u < 0xE0 ? 2 : u < 0xF0 ? 3 : 4;
        // A sequence cut off at the end of the text is kept as a shorter key.
        if (i + length > text.size()) length = text.size() - i;
        keys.push_back(text.substr(i, length));
        i += length;
    }
    return keys;
}

std::string caseText(const Case& c) {
    std::ostringstream out;
    out << "seed " << c.seed << "\n";
    for (const auto& s : c.steps) {
        // Run keys are written back to back, so parseCase recovers them only through splitScript's
        // rules.
        if (s.kind == Step::Run)
            out << "run " << s.gameSeed << " " << scriptText(s.keys) << "\n";
        else if (s.kind == Step::Generate)
            out << "generate " << s.value << "\n";
        else
            out << "damage " << damageName(s.damage) << " " << s.file << " " << s.position << " " << s.value << "\n";
    }
    return out.str();
}

// Blank and '#' lines are skipped. An unknown keyword, a generate line without a number, an
// unknown damage name, or an empty file name or one containing '/' returns false and leaves out
// unchanged.
bool parseCase(const std::string& text, Case& out) {
    std::istringstream in(text);
    std::string line;
    Case c;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "seed") {
            words >> c.seed;
        } else if (kind == "run") {
            Step s;
            words >> s.gameSeed;
            // Discards the single separator after the game seed so the script starts at its first
            // key.
            words.get();
            std::string rest;
            std::getline(words, rest);
            s.keys = splitScript(rest);
            c.steps.push_back(std::move(s));
        } else if (kind == "generate") {
            Step s;
            s.kind = Step::Generate;
            if (!(words >> s.value)) return false;
            c.steps.push_back(std::move(s));
        } else if (kind == "damage") {
            Step s;
            s.kind = Step::Hurt;
            std::string name;
            words >> name >> s.file >> s.position >> s.value;
            bool known = false;
            // Tries each enumerator from 0 up to Directory by name, so a kind placed after
            // Directory could not be parsed.
            for (int d = 0; d <= static_cast<int>(Damage::Directory); ++d)
                if (name == damageName(static_cast<Damage>(d))) {
                    s.damage = static_cast<Damage>(d);
                    known = true;
                }
            // Rejecting '/' keeps the damaged file inside the case directory.
            if (!known || s.file.empty() || s.file.find('/') != std::string::npos) return false;
            c.steps.push_back(std::move(s));
        } else {
            return false;
        }
    }
    out = std::move(c);
    return true;
}

void writeGeneratedSaves(uint32_t seed, const std::string& directory) {
    const auto world = std::make_unique<World>();
    resetDefaults(*world);
    const GameState base = world->game;
    bool written[2] = {false, false};
    // A record's game type picks its slot; draw on until both have one.
    for (uint32_t k = 0; k < 64 && !(written[0] && written[1]); ++k) {
        const GameState g = test::generateRecord(seed + k, base, test::Purpose::PlayOn);
        const int slot = slotOf(g);
        if (written[slot]) continue;
        const std::string one = directory + "/" + saveFiles[2 * slot], two = directory + "/" + saveFiles[2 * slot + 1];
        written[slot] = writeSaveFiles(g, one.c_str(), two.c_str());
    }
}

void applyDamage(const Step& step, const std::string& directory) {
    const std::string path = directory + "/" + step.file;
    struct stat st {};
    // lstat, so a missing path does nothing and a link is judged as itself.
    if (::lstat(path.c_str(), &st) != 0) return;
    if (step.damage == Damage::Remove) {
        ::unlink(path.c_str());
        return;
    }
    if (step.damage == Damage::Directory) {
        // Only a regular file is swapped for an empty directory of the same name.
        if (S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) ::mkdir(path.c_str(), 0755);
        return;
    }
    if (!S_ISREG(st.st_mode)) return;
    std::string bytes;
    if (!readFile(path, bytes)) return;
    const std::size_t size = bytes.size();
    switch (step.damage) {
        case Damage::Truncate:
            // The remainder is below size, so the file always shrinks; size 100 and position 250
            // keep 50 bytes.
            bytes.resize(size == 0 ? 0 : step.position % size);
            break;
        case Damage::FlipBytes:
            if (size == 0) break;
            // Changes 1 to 8 positions; each mask lies between 1 and 255, so a single hit always
            // alters its byte.
            for (uint32_t i = 0, n = 1 + step.value % 8; i < n; ++i) {
                const std::size_t at = (step.position + i * 2654435761u) % size;
                bytes[at] = static_cast<char>(bytes[at] ^ static_cast<char>(1 + (step.value >> (i % 24)) % 255));
            }
            break;
        case Damage::SwapHalves:
            // For size 5 the last three bytes move ahead of the first two.
            bytes = bytes.substr(size / 2) + bytes.substr(0, size / 2);
            break;
        case Damage::Foreign: {
            // Bytes of the right size that were never a record.
            uint32_t x = step.value | 1;
            for (auto& b : bytes) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                // position % 3 chooses all 0xFF, all zero, or xorshift bytes, keeping the original
                // length.
                b = static_cast<char>(step.position % 3 == 0 ? 0xFF : step.position % 3 == 1 ? 0 : x & 0xFF);
            }
            break;
        }
        case Damage::OtherBlock: {
            // The other file of the pair in this one's place.
            std::string other = step.file;
            // KV1m.dat becomes KV2m.dat; if the partner cannot be read the bytes stay as they
            // were.
            const std::size_t digit = other.find_first_of("12");
            if (digit == std::string::npos) break;
            other[digit] = other[digit] == '1' ? '2' : '1';
            std::string otherBytes;
            if (readFile(directory + "/" + other, otherBytes)) bytes = otherBytes;
            break;
        }
        case Damage::ExtremeNumber: {
            // One aligned number set to a value at or past some bound.
            if (size < 4) break;
            static const std::array<int32_t, 10> extremes = {INT32_MIN, -1, -2, 0, 1, 100, 101, 2199, INT32_MAX, 10};
            const int32_t v = extremes[step.value % extremes.size()];
            // Offsets are multiples of 4, and bytes after the last full word are never chosen;
            // size 10 and position 5 write at offset 4.
            const std::size_t at = (step.position % (size / 4)) * 4;
            std::memcpy(&bytes[at], &v, 4);
            break;
        }
        case Damage::Extend:
            // Appends 1 to 64 copies of the low byte of position.
            bytes.append(1 + step.value % 64, static_cast<char>(step.position & 0xFF));
            break;
        default: break;
    }
    // Written back even when nothing changed, such as OtherBlock without a readable partner.
    writeFile(path, bytes);
}

}  // namespace korvalis::monkey
