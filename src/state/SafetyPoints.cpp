#include "state/SafetyPoints.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "state/SaveGame.h"
#include "state/WriteAll.h"

namespace korvalis {

namespace {

// Points of an earlier version name only year, player, time and reason.
constexpr char FirstLine[] = "korvalis safety point 1";
constexpr char FirstLinePlay[] = "korvalis safety point 2";
constexpr std::size_t NumberDigits = 8;
constexpr long LargestNumber = 99999999;

std::string numberText(long number) {
    char text[16];
    std::snprintf(text, sizeof text, "%08ld", number);
    return text;
}

std::string pathOf(const std::string& folder, long number, const char* end) {
    return folder + "/" + numberText(number) + end;
}

// "NNNNNNNN" followed by exactly `end`: its number, or -1.
long numberOfName(const char* name, const char* end) {
    const std::size_t length = std::strlen(name), endLength = std::strlen(end);
    if (length != NumberDigits + endLength || std::strcmp(name + NumberDigits, end) != 0) return -1;
    long number = 0;
    for (std::size_t i = 0; i < NumberDigits; ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

// Whether `end`, what follows the number of a name, is that of a point's
// file or of one its writing passes through: the text file and its second
// name, the pair and the log files and the names their writing gives beside
// them (see SavePair.cpp), and those an earlier writer gave,
// "<file>.<digits>.tmp" and ".old". A name like a point's with any other end
// is not ours.
bool isPointFileEnd(const char* end) {
    static const char* const ends[] = {".txt", ".txt.new", "-1.dat.commit", "-1.dat.commit.new"};
    for (const char* e : ends)
        if (std::strcmp(end, e) == 0) return true;
    // A file of the set, and the names it passes through.
    for (const char* file : {"-1.dat", "-2.dat", "-1.news", "-1.chronicle"}) {
        const std::size_t length = std::strlen(file);
        if (std::strncmp(end, file, length) != 0) continue;
        const char* rest = end + length;
        for (const char* passing : {"", ".new", ".old", ".old.part"})
            if (std::strcmp(rest, passing) == 0) return true;
    }
    for (const char* file : {"-1.dat.", "-2.dat."}) {
        const std::size_t length = std::strlen(file);
        if (std::strncmp(end, file, length) != 0) continue;
        const char* digits = end + length;
        const char* past = digits;
        while (*past >= '0' && *past <= '9') ++past;
        if (past > digits && (std::strcmp(past, ".tmp") == 0 || std::strcmp(past, ".old") == 0)) return true;
    }
    return false;
}

// The number of a point's file or of one on its way, or -1.
long numberOfPointFile(const char* name) {
    if (std::strlen(name) <= NumberDigits || !isPointFileEnd(name + NumberDigits)) return -1;
    char digits[NumberDigits + 1];
    std::memcpy(digits, name, NumberDigits);
    digits[NumberDigits] = '\0';
    return numberOfName(digits, "");
}

// The numbers in the folder that have a text file (`finished`) and those
// that have any file of a point at all.
void numbersIn(const std::string& folder, std::set<long>& finished, std::set<long>& any) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const long text = numberOfName(e->d_name, ".txt");
        if (text >= 0) finished.insert(text);
        const long n = numberOfPointFile(e->d_name);
        if (n >= 0) any.insert(n);
    }
    ::closedir(d);
}

bool makeFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0) return true;
    struct stat st {};
    return errno == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes `text` under a second name, flushes it and renames it into place.
bool replaceWhole(const std::string& path, const std::string& text) {
    const std::string fresh = path + ".new";
    ::unlink(fresh.c_str());
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(fresh.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(fresh.c_str());
    return ok;
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// A name as the text file keeps it: up to its end in the record, on one line.
std::string nameOf(const GameState& g) {
    const int p = g.currentPlayer;
    if (p < 0 || p >= MaxParticipants) return "";
    std::string name;
    for (char c : g.playerName[p]) {
        if (c == '\0') break;
        name += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    }
    return name;
}

// Removes every file of point `number`.
void dropPoint(const std::string& folder, long number) {
    // The text file first: from then on the point is not listed, whatever of
    // its pair is still left.
    const std::string text = pathOf(folder, number, ".txt");
    ::unlink(text.c_str());
    syncFolder(folder);
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d))
        if (numberOfPointFile(e->d_name) == number) names.push_back(folder + "/" + e->d_name);
    ::closedir(d);
    for (const std::string& name : names) ::unlink(name.c_str());
}

bool readSmallFile(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < 1024;
    char buffer[1024];
    ssize_t n = 0;
    if (ok) {
        do n = ::read(fd, buffer, sizeof buffer);
        while (n < 0 && errno == EINTR);
    }
    ::close(fd);
    if (!ok || n < 0) return false;
    text.assign(buffer, static_cast<std::size_t>(n));
    return true;
}

// A whole number in `text`, nothing else; false for anything more or less.
bool wholeNumber(const std::string& text, long long lowest, long long highest, long long& out) {
    if (text.empty() || text.size() > 19) return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    if (text[0] == '-') v = -v;
    if (v < lowest || v > highest) return false;
    out = v;
    return true;
}

bool isGameId(const std::string& id) {
    if (id.empty() || id.size() > 32) return false;
    return std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The text file of point `number`; false when it is not one of ours.
bool parsePoint(const std::string& text, SafetyPoint& p) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) return false;  // every line ends
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const bool play = !lines.empty() && lines[0] == FirstLinePlay;
    // A point of the version before --news has no line for it.
    if ((play ? lines.size() != 11u && lines.size() != 12u : lines.size() != 5u) || (!play && lines[0] != FirstLine))
        return false;
    const char* keys[11] = {"year ",   "player ", "time ", "reason ",   "game ", "phase ",
                            "random ", "kept ",   "lang ", "handover ", "news "};
    std::string values[11];
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
        const std::string& line = lines[1 + k];
        if (line.compare(0, std::strlen(keys[k]), keys[k]) != 0) return false;
        values[k] = line.substr(std::strlen(keys[k]));
    }
    long long year = 0, time = 0;
    if (!wholeNumber(values[0], INT32_MIN, INT32_MAX, year) || !wholeNumber(values[2], 0, INT64_MAX / 2, time))
        return false;
    if (values[1].size() >= sizeof(GameState::playerName[0]) || values[3].empty() || values[3].size() > 40)
        return false;
    PointPlay kept;
    if (play) {
        long long phase = 0, state = 0, draws = 0, research = 0, spy = 0, handover = 0, news = 0;
        const std::size_t r = values[6].find(' '), k = values[7].find(' ');
        if (!isGameId(values[4]) || !wholeNumber(values[5], ResumeTurn, ResumeOrders, phase) ||
            r == std::string::npos || !wholeNumber(values[6].substr(0, r), 0, UINT32_MAX, state) ||
            !wholeNumber(values[6].substr(r + 1), 0, INT64_MAX, draws) || k == std::string::npos ||
            !wholeNumber(values[7].substr(0, k), 0, 30, research) ||
            !wholeNumber(values[7].substr(k + 1), 0, 30, spy) ||
            (values[8] != "" && values[8] != "de" && values[8] != "en") || !wholeNumber(values[9], 0, 1, handover) ||
            (lines.size() == 12u && !wholeNumber(values[10], 0, 1, news)))
            return false;
        kept.exact = true;
        kept.game = values[4];
        kept.phase = static_cast<int32_t>(phase);
        kept.random.state = static_cast<uint32_t>(state);
        kept.random.draws = static_cast<uint64_t>(draws);
        kept.keptResearch = static_cast<int32_t>(research);
        kept.keptSpy = static_cast<int32_t>(spy);
        kept.lang = values[8];
        kept.handover = handover == 1;
        kept.news = news == 1;
    }
    p.year = static_cast<int32_t>(year);
    p.player = values[1];
    p.time = time;
    p.reason = values[3];
    p.play = kept;
    return true;
}

// The points of the folder that are ours and whole, newest first, as far as
// their text files tell (their pairs are not read).
std::vector<SafetyPoint> pointsIn(const std::string& folder, const std::set<long>& finished) {
    std::vector<SafetyPoint> points;
    for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
        SafetyPoint p;
        std::string text;
        if (!readSmallFile(pathOf(folder, *it, ".txt"), text) || !parsePoint(text, p)) continue;
        p.number = *it;
        p.file1 = pathOf(folder, *it, "-1.dat");
        p.file2 = pathOf(folder, *it, "-2.dat");
        points.push_back(std::move(p));
    }
    return points;
}

// Of points newest first: those kept, the newest MaxSafetyPoints of each of
// the MaxSafetyGames games with the newest points (the points of an earlier
// version count as one game).
std::vector<SafetyPoint> keptOf(const std::vector<SafetyPoint>& points) {
    std::vector<std::string> games;
    std::vector<int> counts;
    std::vector<SafetyPoint> kept;
    for (const SafetyPoint& p : points) {
        const auto at = std::find(games.begin(), games.end(), p.play.game);
        std::size_t g = static_cast<std::size_t>(at - games.begin());
        if (at == games.end()) {
            if (static_cast<int>(games.size()) == MaxSafetyGames) continue;
            games.push_back(p.play.game);
            counts.push_back(0);
        }
        if (counts[g] == MaxSafetyPoints) continue;
        ++counts[g];
        kept.push_back(p);
    }
    return kept;
}

}  // namespace

bool takeSafetyPoint(const std::string& folder, const GameState& g, const std::string& reason, long long time,
                     const PointPlay& play, const GameLog* log) {
    if (!makeFolder(folder)) return false;
    std::set<long> finished, any;
    numbersIn(folder, finished, any);
    const std::vector<SafetyPoint> before = pointsIn(folder, finished);
    // After the newest point of ours or the newest leftover of one; a file
    // that is no point of ours is passed over, whatever its number.
    long number = before.empty() ? 0 : before.front().number;
    for (long n : any)
        if (!finished.count(n)) number = std::max(number, n);
    do ++number;
    while (number <= LargestNumber && (finished.count(number) || any.count(number)));
    if (number > LargestNumber) return false;

    const std::string file1 = pathOf(folder, number, "-1.dat"), file2 = pathOf(folder, number, "-2.dat");
    if (!(log ? writeSaveFiles(g, *log, file1.c_str(), file2.c_str())
              : writeSaveFiles(g, file1.c_str(), file2.c_str()))) {
        dropPoint(folder, number);
        return false;
    }
    std::string text = std::string(play.exact ? FirstLinePlay : FirstLine) + "\nyear " + std::to_string(g.year) +
                       "\nplayer " + nameOf(g) + "\ntime " + std::to_string(time) + "\nreason " + reason + "\n";
    if (play.exact)
        text += "game " + play.game + "\nphase " + std::to_string(play.phase) + "\nrandom " +
                std::to_string(play.random.state) + " " + std::to_string(play.random.draws) + "\nkept " +
                std::to_string(play.keptResearch) + " " + std::to_string(play.keptSpy) + "\nlang " + play.lang +
                "\nhandover " + (play.handover ? "1" : "0") + "\nnews " + (play.news ? "1" : "0") + "\n";
    if (!replaceWhole(pathOf(folder, number, ".txt"), text)) {
        dropPoint(folder, number);
        return false;
    }
    syncFolder(folder);

    // What is beyond the points kept goes, and so do the leftovers of points
    // that were never finished.
    for (long n : any)
        if (!finished.count(n) && n != number) dropPoint(folder, n);
    SafetyPoint added;
    added.number = number;
    added.play = play;
    std::vector<SafetyPoint> all = {added};
    all.insert(all.end(), before.begin(), before.end());
    const std::vector<SafetyPoint> kept = keptOf(all);
    for (const SafetyPoint& p : all)
        if (std::none_of(kept.begin(), kept.end(), [&](const SafetyPoint& k) { return k.number == p.number; }))
            dropPoint(folder, p.number);
    return true;
}

std::vector<SafetyPoint> listSafetyPoints(const std::string& folder, bool grouped) {
    std::set<long> finished, any;
    numbersIn(folder, finished, any);
    std::vector<SafetyPoint> points;
    const auto scratch = std::make_unique<GameState>();
    // A program ended between finishing a point and dropping those beyond
    // leaves too many: the ones kept are the newest.
    for (SafetyPoint& p : keptOf(pointsIn(folder, finished)))
        if (readSaveFiles(p.file1.c_str(), p.file2.c_str(), *scratch)) points.push_back(std::move(p));
    if (grouped) {
        // Each game where its newest point stands, its points after it.
        std::vector<std::string> games;
        for (const SafetyPoint& p : points)
            if (std::find(games.begin(), games.end(), p.play.game) == games.end()) games.push_back(p.play.game);
        const auto rank = [&](const SafetyPoint& p) { return std::find(games.begin(), games.end(), p.play.game); };
        std::stable_sort(points.begin(), points.end(),
                         [&](const SafetyPoint& a, const SafetyPoint& b) { return rank(a) < rank(b); });
    }
    return points;
}

bool readSafetyPoint(const SafetyPoint& point, GameState& out, GameLog* log) {
    return readSaveFiles(point.file1.c_str(), point.file2.c_str(), out, log);
}

}  // namespace korvalis
