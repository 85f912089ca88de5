/*
 * Keeps a club's games on disk. Each game is a folder under games/ holding a two-file save, the
 * generator state, seats, a due line, a played list, news, a chronicle and a lock file. Each
 * folder below the club is opened from its parent's descriptor without following links, and files
 * are read only after they are seen to be regular. Saves go through replaceInFolder, and
 * interrupted saves are settled by recoverInFolder, both given the same set of file names. A flock
 * on the lock file decides who plays, and the holder's login is kept in playing/. A new game is
 * built in a hidden, locked folder and then renamed into place.
 */
#include "state/Club.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>

#include "state/ClubMembers.h"
#include "state/Lines.h"
#include "state/SaveGame.h"
#include "state/SavePair.h"
#include "state/WriteAll.h"

namespace korvalis::club {

namespace {

// Names inside a game folder, used relative to its descriptor. File 1 holds block B of the record
// and file 2 holds block A (see setParts).
constexpr const char* SaveFile1 = "KV1.dat";
constexpr const char* SaveFile2 = "KV2.dat";
constexpr const char* RandomFile = "random";
constexpr const char* DueFile = "due";
constexpr const char* PlayedFile = "played";
constexpr const char* NewsFile = "news";
constexpr const char* ChronicleFile = "chronicle";
constexpr const char* SeatsFile = "seats";
constexpr const char* LockFile = "lock";
constexpr const char* SettingsFile = "settings";
// games/ holds one folder per game, and playing/ holds one holder record per game. Both sit
// directly in the club folder.
constexpr const char* GamesFolder = "games";
constexpr const char* PlayingFolder = "playing";
// Prefix of a game folder still being built. Its leading dot keeps it out of the list.
constexpr const char* BuildingPrefix = ".new-";
// Longest game name or login accepted.
constexpr std::size_t MaxNameLength = 32;
// A seat file, a due file or a holder record longer than this is no file
// the club wrote.
constexpr std::size_t MaxSmallFile = 65536;
// A log file longer than this is none the game wrote (see SaveGame.cpp).
constexpr std::size_t MaxLogFile = std::size_t{64} << 20;

// ASCII letters, digits, underscore and hyphen only. A dot or slash never passes, so a checked
// game name cannot leave games/.
bool isWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// A descriptor closed when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    // Closes the descriptor held first, so none is lost.
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    // Hands the descriptor over without closing it and leaves this Fd empty.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// A folder inside a club folder: never a link, and ours.
Fd openFolderAt(int dir, const char* name) {
    // O_NOFOLLOW makes a link standing in for the folder fail to open.
    Fd fd(::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    // errno is set so the caller sees a refusal: openOrMakeFolderAt relies on errno to tell a
    // missing folder from a refused one.
    if (fd.ok() && (::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid())) {
        errno = EPERM;
        fd.reset();
    }
    return fd;
}

Fd openOrMakeFolderAt(int dir, const char* name) {
    Fd fd = openFolderAt(dir, name);
    // Only a missing folder is made. A refused or unreadable one is returned as it failed.
    if (fd.ok() || errno != ENOENT) return fd;
    // EEXIST covers another process making the folder meanwhile. The folder is opened again either
    // way, so its owner is still checked.
    if (::mkdirat(dir, name, FolderMode) != 0 && errno != EEXIST) return fd;
    return openFolderAt(dir, name);
}

// A regular file inside a club folder, opened without following a link and
// without waiting: anything else there is refused before it is opened, and
// again after, should it have been swapped in between.
Fd openRegularAt(int dir, const char* name, int flags) {
    struct stat before {};
    // A pipe or device is refused before any open, and O_NONBLOCK keeps the open from waiting.
    if (::fstatat(dir, name, &before, AT_SYMLINK_NOFOLLOW) != 0) return Fd();
    if (!S_ISREG(before.st_mode)) {
        errno = EINVAL;
        return Fd();
    }
    Fd fd(::openat(dir, name, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    // Matching inode and device prove the descriptor is the very file checked before the open.
    if (fd.ok() && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != before.st_ino ||
                    st.st_dev != before.st_dev)) {
        errno = EINVAL;
        fd.reset();
    }
    return fd;
}

bool readAll(int fd, std::string& out, std::size_t limit) {
    struct stat st {};
    // The size is checked before anything is read. An oversized file returns false without setting
    // errno.
    if (::fstat(fd, &st) != 0 || static_cast<std::size_t>(st.st_size) > limit) return false;
    out.assign(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
        // An interrupted read is retried. End of file or another error stops the loop early.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // A file that shrank while being read keeps only the bytes read, and still counts as success.
    out.resize(done);
    return true;
}

// Up to `limit` bytes of a regular file of the folder. False when it is
// missing (errno ENOENT), no regular file, or longer.
bool readSmallAt(int dir, const char* name, std::string& out, std::size_t limit) {
    const Fd fd = openRegularAt(dir, name, O_RDONLY);
    return fd.ok() && readAll(fd.get(), out, limit);
}

// A new file of the folder with these bytes, flushed; never an old one
// opened, never a link followed.
bool writeNewAt(int dir, const char* name, const void* data, std::size_t size) {
    // O_EXCL fails on any name that already exists, so an old file or a link there is never
    // written through.
    const int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, FileMode);
    if (fd < 0) return false;
    // fchmod sets the mode whatever the umask. Any failing step, close included, removes the
    // half-written file.
    bool ok = ::fchmod(fd, FileMode) == 0 && writeAll(fd, data, size) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok) ::unlinkat(dir, name, 0);
    return ok;
}

// Replaces a small file of the folder in one step.
bool replaceSmallAt(int dir, const char* name, const std::string& text) {
    // The process id in the temporary name keeps two processes from sharing a copy. A leftover of
    // the same name is removed first, because writeNewAt refuses existing names.
    const std::string temp = std::string(name) + ".new-" + std::to_string(::getpid());
    ::unlinkat(dir, temp.c_str(), 0);
    if (!writeNewAt(dir, temp.c_str(), text.data(), text.size())) return false;
    // The rename puts the new copy over the old name in one step.
    if (::renameat(dir, temp.c_str(), dir, name) != 0) {
        ::unlinkat(dir, temp.c_str(), 0);
        return false;
    }
    // The folder is flushed so the rename is kept on disk. EINVAL, a folder that cannot be
    // flushed, is not a failure.
    return ::fsync(dir) == 0 || errno == EINVAL;
}

// The folders from the club down to one game.
struct GameDir {
    // Kept together, so the parent descriptors stay open while the game's is in use. All three
    // close when the GameDir goes.
    Fd club, games, game;
};

bool openGameDir(const std::string& clubDir, const std::string& name, GameDir& out) {
    if (!isGameName(name)) return false;
    out.club = Fd(openClubFolder(clubDir));
    if (!out.club.ok()) return false;
    out.games = openFolderAt(out.club.get(), GamesFolder);
    if (!out.games.ok()) return false;
    out.game = openFolderAt(out.games.get(), name.c_str());
    return out.game.ok();
}

// The files of a game folder. A link, a pipe or a folder where one of them
// belongs makes the game damaged. The names a save uses for a moment beside
// them are the save's own: whatever else stands there is removed by the next
// save or recovery without being followed, and only a folder, which cannot
// be, makes the game damaged.
constexpr const char* SetFiles[] = {SaveFile1, SaveFile2, RandomFile, DueFile, PlayedFile, NewsFile, ChronicleFile};
// Seven set files. setParts and recoverAt size their arrays by this count.
constexpr std::size_t SetSize = sizeof SetFiles / sizeof SetFiles[0];
// Every name filesSoundAt checks. Only the ones in RequiredFiles must exist.
constexpr const char* GameFiles[] = {SaveFile1, SaveFile2,     RandomFile, DueFile, PlayedFile,
                                     NewsFile,  ChronicleFile, SeatsFile,  LockFile};
constexpr const char* RequiredFiles[] = {SaveFile1, SaveFile2, SeatsFile, LockFile};

// The names a save of the set passes through: each file's new copy and the
// second names of the old one, and the commit marker.
constexpr const char* PassingNames[] = {
    "KV1.dat.commit", "KV1.dat.commit.new", "KV1.dat.new",   "KV1.dat.old",   "KV1.dat.old.part",  "KV2.dat.new",
    "KV2.dat.old",    "KV2.dat.old.part",   "random.new",    "random.old",    "random.old.part",   "due.new",
    "due.old",        "due.old.part",       "played.new",    "played.old",    "played.old.part",   "news.new",
    "news.old",       "news.old.part",      "chronicle.new", "chronicle.old", "chronicle.old.part"};
// Two commit names, plus .new, .old and .old.part for each set file: 2 + 3 × 7 = 23.
static_assert(sizeof PassingNames / sizeof PassingNames[0] == 2 + 3 * SetSize, "three passing names a set file");

bool filesSoundAt(int game, std::string* problem) {
    for (const char* name : GameFiles) {
        struct stat st {};
        // A missing optional file is fine. Any other stat failure counts as unreadable, even for
        // an optional file.
        if (::fstatat(game, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const bool required = std::any_of(std::begin(RequiredFiles), std::end(RequiredFiles),
                                              [&](const char* r) { return std::strcmp(name, r) == 0; });
            if (errno == ENOENT && !required) continue;
            if (problem) *problem = std::string(name) + (errno == ENOENT ? " missing" : " unreadable");
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            if (problem) *problem = std::string(name) + " is no regular file";
            return false;
        }
    }
    // Passing names are checked only for being folders. Any other kind of file there is left for
    // the next save or recovery.
    for (const char* name : PassingNames) {
        struct stat st {};
        if (::fstatat(game, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            if (problem) *problem = std::string(name) + " is a folder";
            return false;
        }
    }
    return true;
}

// The files of the saved set as a recovery names them.
void setParts(PairPart (&parts)[SetSize]) {
    // The two save files must match their blocks' sizes. The other set files may be any size.
    const std::size_t sizes[SetSize] = {BlockBSize, BlockASize, AnySize, AnySize, AnySize, AnySize, AnySize};
    for (std::size_t i = 0; i < SetSize; ++i) parts[i] = {SetFiles[i], nullptr, sizes[i]};
}

// Gives recoverInFolder all the set's files, whichever of them a given save wrote.
bool recoverAt(int game) {
    PairPart parts[SetSize];
    setParts(parts);
    return recoverInFolder(game, parts, SetSize);
}

// ---- the generator's file ----------------------------------------------------

std::string randomText(const Random& r) {
    // Decimal state, a space, the decimal draw count and a newline: the form parseRandom accepts.
    return std::to_string(r.state) + " " + std::to_string(static_cast<unsigned long long>(r.draws)) + "\n";
}

bool parseRandom(const std::string& text, Random& out) {
    // "STATE DRAWS\n", both decimal.
    const std::size_t space = text.find(' ');
    // Needs a space with something before it and a final newline. A second space later fails the
    // digit check.
    if (space == std::string::npos || space == 0 || text.empty() || text.back() != '\n') return false;
    uint64_t values[2] = {0, 0};
    std::size_t at = 0;
    for (int i = 0; i < 2; ++i) {
        const std::size_t end = i == 0 ? space : text.size() - 1;
        // Each number must have 1 to 20 digits.
        if (end <= at || end - at > 20) return false;
        for (std::size_t k = at; k < end; ++k) {
            if (text[k] < '0' || text[k] > '9') return false;
            const uint64_t digit = static_cast<uint64_t>(text[k] - '0');
            // Checks before each multiply-and-add that the value stays within 64 bits.
            if (values[i] > (UINT64_MAX - digit) / 10) return false;
            values[i] = values[i] * 10 + digit;
        }
        at = end + 1;
    }
    // The state is 32 bits, so a larger first number is refused rather than cut down.
    if (values[0] > UINT32_MAX) return false;
    out.state = static_cast<uint32_t>(values[0]);
    out.draws = values[1];
    return true;
}

// A game of an earlier version kept no generator: its state is worked out
// from the pair's bytes, so that every sitting of it draws the same.
Random randomOfPair(const std::string& one, const std::string& two) {
    // Runs a 64-bit multiply-and-xor hash over every byte of file 1 and then file 2, so the same
    // pair always gives the same state.
    uint64_t h = 1469598103934665603ull;
    for (const std::string* bytes : {&one, &two})
        for (const char c : *bytes) {
            h ^= static_cast<unsigned char>(c);
            h *= 1099511628211ull;
        }
    Random r;
    // Folds the hash's high half into its low half to make the 32-bit state.
    r.state = static_cast<uint32_t>(h ^ (h >> 32));
    return r;
}

// ---- the game's log -------------------------------------------------------------

// The news and chronicle beside the pair whose record is `g`: each file that
// is whole and belongs to it; a missing or damaged one stays empty.
GameLog readLogAt(int game, const GameState& g) {
    // Each decode is given this record digest to match its file against, so a log from another
    // pair is not taken.
    const uint64_t record = recordDigest(g);
    GameLog log;
    std::string bytes;
    // The buffer is reused. A failed read leaves that part of the log empty.
    if (readSmallAt(game, NewsFile, bytes, MaxLogFile))
        log.news.decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), record);
    if (readSmallAt(game, ChronicleFile, bytes, MaxLogFile))
        log.chronicle.decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), record);
    return log;
}

// ---- the report still due -----------------------------------------------------

std::string digestText(const unsigned char* bytes, std::size_t size) {
    // The same hash as randomOfPair, printed as 16 lowercase hex digits. The 17 bytes with the
    // terminator fit the 20-byte buffer.
    uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// Year, current participant and the hashes of both save files, separated by spaces and ended by a
// newline. reportDue compares whole lines of this form.
std::string pairLine(const GameState& g, const unsigned char* one, std::size_t oneSize, const unsigned char* two,
                     std::size_t twoSize) {
    return std::to_string(g.year) + " " + std::to_string(g.currentPlayer) + " " + digestText(one, oneSize) + " " +
           digestText(two, twoSize) + "\n";
}

// ---- names -------------------------------------------------------------------

std::vector<std::string> parseNames(const std::string& text) {
    // Lines that are not logins are dropped, so a damaged played file loses only its bad lines.
    // Duplicates are kept as written.
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string name = text.substr(at, end - at);
        if (isLogin(name)) names.push_back(name);
        at = end + 1;
    }
    return names;
}

bool parseHolder(const std::string& text, Holder& out) {
    // "NAME PID SINCE\n"
    const std::size_t a = text.find(' ');
    if (a == std::string::npos) return false;
    const std::size_t b = text.find(' ', a + 1);
    if (b == std::string::npos) return false;
    const std::string login = text.substr(0, a);
    if (!isLogin(login)) return false;
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(text.c_str() + a + 1, &end, 10);
    // The pid must end exactly at the second space and be positive.
    if (errno || end != text.c_str() + b || pid <= 0) return false;
    const long long since = std::strtoll(text.c_str() + b + 1, &end, 10);
    // Only the character after the start time is checked: it must be a newline or the end of the
    // text.
    if (errno || (*end != '\n' && *end != '\0') || since < 0) return false;
    out.login = login;
    out.pid = pid;
    out.since = since;
    return true;
}

// The holder record of a game, read from the club's playing/ folder: an
// empty one when the holder has not written it yet (or wrote something the
// club does not know).
Holder holderOf(int club, const std::string& name) {
    Holder h;
    const Fd playing = openFolderAt(club, PlayingFolder);
    std::string text;
    // playing/ is looked up but never made here. A missing, oversized or unknown record leaves h
    // empty. 256 bytes bounds a login of at most 32 characters plus two numbers.
    if (playing.ok() && readSmallAt(playing.get(), name.c_str(), text, 256)) parseHolder(text, h);
    return h;
}

// A name as a list may print it: control characters and bytes past ASCII
// become '?', and it is cut at 40 characters.
std::string printable(const char* name) {
    std::string out;
    // Output stops after 40 characters.
    for (const char* c = name; *c && out.size() < 40; ++c)
        out += (static_cast<unsigned char>(*c) < 0x20 || static_cast<unsigned char>(*c) >= 0x7F) ? '?' : *c;
    return out;
}

// A listing of a folder open as `dir`. Its descriptor is shared with `dir`,
// position and all: the listing starts from the top whatever read it before.
DIR* listingOf(int dir) {
    // fdopendir takes ownership of the duplicate, so closedir never closes the caller's
    // descriptor.
    const int fd = ::dup(dir);
    if (fd < 0) return nullptr;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return nullptr;
    }
    ::rewinddir(d);
    return d;
}

// Empties a hidden folder a `new` was building and removes it, when its
// maker no longer holds it. Only files are removed: a folder that holds
// anything else stays.
void removeBuilding(int games, const char* name) {
    Fd folder = openFolderAt(games, name);
    // LOCK_NB leaves a folder alone while its maker still holds the lock. The lock taken here goes
    // when `folder` closes.
    if (!folder.ok() || ::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) return;
    if (DIR* d = listingOf(folder.get())) {
        while (const dirent* e = ::readdir(d)) {
            // Removes every entry except . and ..; a subfolder cannot be unlinked this way, and
            // then the final rmdir fails.
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            ::unlinkat(folder.get(), e->d_name, 0);
        }
        ::closedir(d);
    }
    ::unlinkat(games, name, AT_REMOVEDIR);
}

// The hidden folders of games being made whose makers are gone.
void removeLeftBuildings(int games) {
    // Names are gathered first and removed after the listing closes, so removals do not disturb
    // the readdir walk.
    std::vector<std::string> left;
    if (DIR* d = listingOf(games)) {
        while (const dirent* e = ::readdir(d))
            if (std::strncmp(e->d_name, BuildingPrefix, std::strlen(BuildingPrefix)) == 0) left.push_back(e->d_name);
        ::closedir(d);
    }
    for (const std::string& name : left) removeBuilding(games, name.c_str());
}

// Everything the club makes is the club account's only, whatever the umask.
class ClubUmask {
public:
    // 077 keeps group and others out of everything made while this object lives. The old mask
    // comes back on destruction.
    ClubUmask() : old_(::umask(077)) {}
    ~ClubUmask() { ::umask(old_); }
    ClubUmask(const ClubUmask&) = delete;
    ClubUmask& operator=(const ClubUmask&) = delete;

private:
    mode_t old_;
};

std::string quotedPath(const std::string& path) { return "'" + path + "'"; }

}  // namespace

bool isGameName(std::string_view name) {
    if (name.empty() || name.size() > MaxNameLength || name.front() == '-') return false;
    return std::all_of(name.begin(), name.end(), isWordChar);
}

bool isLogin(std::string_view login) {
    // Unlike game names, logins may contain dots, but may not start with one or with a hyphen.
    if (login.empty() || login.size() > MaxNameLength || login.front() == '-' || login.front() == '.') return false;
    return std::all_of(login.begin(), login.end(), [](char c) { return isWordChar(c) || c == '.'; });
}

std::string currentLogin() {
    // The effective user's name, or an empty string when there is none or it fails isLogin.
    const passwd* pw = ::getpwuid(::geteuid());
    if (!pw || !pw->pw_name || !isLogin(pw->pw_name)) return {};
    return pw->pw_name;
}

bool loginExists(const std::string& login) { return isLogin(login) && ::getpwnam(login.c_str()) != nullptr; }

// ---- the club folder ---------------------------------------------------------

int openClubFolder(const std::string& dir) { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// Opens the folder, optionally makes it, then checks owner and then mode. The first problem found
// goes into `problem`.
bool checkClubFolder(const std::string& dir, std::string& problem, bool create) {
    Fd fd(openClubFolder(dir));
    // Only a missing folder is made, and only when `create` is set. The umask guard keeps group
    // and others out whatever the caller's mask.
    if (!fd.ok() && errno == ENOENT && create) {
        ClubUmask umask;
        if (::mkdir(dir.c_str(), FolderMode) != 0 && errno != EEXIST) {
            problem = "cannot make the club folder " + quotedPath(dir) + ": " + std::strerror(errno);
            return false;
        }
        fd = Fd(openClubFolder(dir));
    }
    if (!fd.ok()) {
        // errno is saved before the message is built, since string work may change it.
        const int error = errno;
        problem = "cannot open the club folder " + quotedPath(dir) + ": " + std::strerror(error);
        if (error == EACCES) problem += " (only the club's account may open it)";
        return false;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        problem = "cannot read the club folder " + quotedPath(dir) + ": " + std::strerror(errno);
        return false;
    }
    // A folder of another account is refused, naming the owner, or its number when there is no
    // passwd entry.
    if (st.st_uid != ::geteuid()) {
        const passwd* pw = ::getpwuid(st.st_uid);
        const std::string owner = pw && pw->pw_name ? pw->pw_name : std::to_string(st.st_uid);
        problem =
            "the club folder " + quotedPath(dir) + " belongs to the account " + owner + ": run this as that account";
        return false;
    }
    // Any group or other bit fails the check. For example, 0750 is reported as mode 0750.
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        problem = "the club folder " + quotedPath(dir) + " is open to other accounts (mode " + mode + "): chmod 700 " +
                  quotedPath(dir);
        return false;
    }
    return true;
}

// The club's own account is always a player. Anyone else must be on the member list.
bool isPlayer(const std::string& dir, const std::string& name) {
    if (!isLogin(name)) return false;
    if (name == currentLogin()) return true;
    const Fd club(openClubFolder(dir));
    return club.ok() && isMember(club.get(), name);
}

int inviteLimit(const std::string& dir) {
    const Fd club(openClubFolder(dir));
    std::string text;
    if (!club.ok() || !readSmallAt(club.get(), SettingsFile, text, 4096)) return DefaultInviteLimit;
    // "invite-limit N\n"
    const std::string key = "invite-limit ";
    // Only a file starting with the key counts. Anything else, or no file, gives the default.
    if (text.compare(0, key.size(), key) != 0) return DefaultInviteLimit;
    int limit = 0;
    std::size_t at = key.size();
    // Takes digits until a non-digit, and stops once the value reaches 100000: 1234567 is read as
    // 123456.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && limit < 100000; ++at)
        limit = limit * 10 + (text[at] - '0');
    // With no digit after the key the default is used, so "invite-limit x" is not read as 0.
    return at > key.size() ? limit : DefaultInviteLimit;
}

bool setInviteLimit(const std::string& dir, int limit) {
    if (limit < 0) return false;
    const Fd club(openClubFolder(dir));
    return club.ok() && replaceSmallAt(club.get(), SettingsFile, "invite-limit " + std::to_string(limit) + "\n");
}

// Counts undamaged, unfinished games where `name` has a seat and is not yet on the played list.
// readPlayed opens each game again by path.
int gamesNotPlayed(const std::string& dir, const std::string& name) {
    int count = 0;
    for (const GameEntry& g : listGames(dir)) {
        if (g.damaged || g.turn.over) continue;
        const bool seated = std::any_of(g.seats.begin(), g.seats.end(), [&](const Seat& s) { return s.login == name; });
        if (!seated) continue;
        const std::vector<std::string> played = readPlayed(dir, g.name);
        if (std::find(played.begin(), played.end(), name) == played.end()) ++count;
    }
    return count;
}

// ---- seats ---------------------------------------------------------------------

std::string formatSeats(const std::vector<Seat>& seats) {
    std::string text;
    for (const Seat& s : seats) text += std::to_string(s.participant) + ' ' + s.login + '\n';
    return text;
}

bool parseSeats(std::string_view text, std::vector<Seat>& out) {
    std::vector<Seat> seats;
    bool taken[MaxParticipants] = {};
    std::vector<std::string_view> lines;
    if (!wholeLines(text, lines)) return false;
    for (const std::string_view line : lines) {
        const std::size_t space = line.find(' ');
        // The participant number is one or two digits before the first space.
        if (space == std::string_view::npos || space == 0 || space > 2) return false;
        int participant = 0;
        for (std::size_t i = 0; i < space; ++i) {
            if (line[i] < '0' || line[i] > '9') return false;
            participant = participant * 10 + (line[i] - '0');
        }
        // Two digits may not start with 0, so 07 is refused while a lone 0 is accepted.
        if (space == 2 && line[0] == '0') return false;  // one way to write each number
        // A participant may be seated only once.
        if (taken[participant]) return false;
        taken[participant] = true;
        const std::string_view login = line.substr(space + 1);
        // Everything after the first space must be a login, so a second space fails.
        if (!isLogin(login)) return false;
        seats.push_back({participant, std::string(login)});
    }
    if (seats.empty()) return false;
    // `out` changes only when the whole list parses.
    out = std::move(seats);
    return true;
}

// ---- games ---------------------------------------------------------------------

std::string gamesFolder(const std::string& clubDir) { return clubDir + "/" + GamesFolder; }

std::string gameFolder(const std::string& clubDir, const std::string& name) {
    return gamesFolder(clubDir) + "/" + name;
}

// Any entry of that name counts, whatever its kind; it is checked without following links.
bool gameExists(const std::string& clubDir, const std::string& name) {
    if (!isGameName(name)) return false;
    const Fd club(openClubFolder(clubDir));
    if (!club.ok()) return false;
    const Fd games = openFolderAt(club.get(), GamesFolder);
    struct stat st {};
    return games.ok() && ::fstatat(games.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

CreateResult createGame(const std::string& clubDir, const std::string& name, const GameState& game,
                        const Random& random, const std::vector<Seat>& seats, const GameLog* log) {
    if (!isGameName(name)) return CreateResult::BadName;
    if (seats.empty()) return CreateResult::NoSeats;
    std::vector<Seat> checked;
    // A round trip through the text form checks the seats as readSeats will later. Duplicates, bad
    // numbers or bad logins give NoSeats.
    if (!parseSeats(formatSeats(seats), checked)) return CreateResult::NoSeats;
    ClubUmask umask;
    const Fd club(openClubFolder(clubDir));
    if (!club.ok()) return CreateResult::Failed;
    const Fd games = openOrMakeFolderAt(club.get(), GamesFolder);
    if (!games.ok()) return CreateResult::Failed;
    // Leftovers of killed builds are cleared before the name is checked.
    removeLeftBuildings(games.get());
    // A game made under this name after this check still fails at the rename below.
    if (gameExists(clubDir, name)) return CreateResult::NameInUse;
    // Built under a hidden name, held by this process until it is moved into
    // place: a `new` killed on the way leaves a folder nobody holds, which the
    // next `new` or list removes.
    const std::string building = BuildingPrefix + name + "-" + std::to_string(::getpid());
    // A folder left with this same name by an earlier process is cleared, if nobody holds it.
    removeBuilding(games.get(), building.c_str());
    if (::mkdirat(games.get(), building.c_str(), FolderMode) != 0) return CreateResult::Failed;
    const Fd folder = openFolderAt(games.get(), building.c_str());
    // The lock marks the folder as in use, so removeLeftBuildings in other processes skips it.
    if (!folder.ok() || ::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
        ::unlinkat(games.get(), building.c_str(), AT_REMOVEDIR);
        return CreateResult::Failed;
    }
    std::vector<unsigned char> one(BlockBSize), two(BlockASize);
    encodeRecord(game, one.data(), two.data());
    const std::string seatText = formatSeats(seats), randomLine = randomText(random);
    std::vector<unsigned char> news, chronicle;
    if (log) {
        const uint64_t record = recordDigest(game);
        news = log->news.encode(record);
        chronicle = log->chronicle.encode(record);
    }
    // Writes seats and lock first, then the pair and the generator, then news and chronicle only
    // when a log is given. The chain stops at the first failure.
    const bool ok = writeNewAt(folder.get(), SeatsFile, seatText.data(), seatText.size()) &&
                    writeNewAt(folder.get(), LockFile, "", 0) &&
                    writeNewAt(folder.get(), SaveFile1, one.data(), one.size()) &&
                    writeNewAt(folder.get(), SaveFile2, two.data(), two.size()) &&
                    writeNewAt(folder.get(), RandomFile, randomLine.data(), randomLine.size()) &&
                    (!log || (writeNewAt(folder.get(), NewsFile, news.data(), news.size()) &&
                              writeNewAt(folder.get(), ChronicleFile, chronicle.data(), chronicle.size()))) &&
                    (::fsync(folder.get()) == 0 || errno == EINVAL);
    if (!ok) {
        removeBuilding(games.get(), building.c_str());
        ::unlinkat(games.get(), building.c_str(), AT_REMOVEDIR);
        return CreateResult::Failed;
    }
    // renameat2 with RENAME_NOREPLACE: never over a game of the same name.
    // Where the file system cannot, a plain rename still never replaces a
    // game: a game's folder is never empty.
    int moved = ::renameat2(games.get(), building.c_str(), games.get(), name.c_str(), RENAME_NOREPLACE);
    // EINVAL or ENOSYS means renameat2 or its flag is not supported. Only then is a plain rename
    // tried.
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS))
        moved = ::renameat(games.get(), building.c_str(), games.get(), name.c_str());
    if (moved != 0) {
        const int error = errno;
        // Still held by this process: removeBuilding would find it busy.
        if (DIR* d = listingOf(folder.get())) {
            while (const dirent* e = ::readdir(d))
                if (e->d_name[0] != '.') ::unlinkat(folder.get(), e->d_name, 0);
            ::closedir(d);
        }
        ::unlinkat(games.get(), building.c_str(), AT_REMOVEDIR);
        // EEXIST or ENOTEMPTY means a game folder of this name appeared meanwhile.
        return error == EEXIST || error == ENOTEMPTY ? CreateResult::NameInUse : CreateResult::Failed;
    }
    // The games folder is flushed so the new name is kept on disk. EINVAL is not a failure.
    if (::fsync(games.get()) != 0 && errno != EINVAL) return CreateResult::Failed;
    return CreateResult::Created;
}

// `out` changes only when every step succeeds.
bool readSeats(const std::string& clubDir, const std::string& name, std::vector<Seat>& out) {
    GameDir d;
    std::string text;
    return openGameDir(clubDir, name, d) && readSmallAt(d.game.get(), SeatsFile, text, MaxSmallFile) &&
           parseSeats(text, out);
}

bool filesSound(const std::string& clubDir, const std::string& name, std::string* problem) {
    GameDir d;
    if (!openGameDir(clubDir, name, d)) {
        if (problem) *problem = "no game folder";
        return false;
    }
    return filesSoundAt(d.game.get(), problem);
}

namespace {

// The game of a folder whose files are sound, an interrupted save settled
// first: see loadGame.
bool loadAt(int game, GameState& out, Random* random, GameLog* log) {
    // Recovery may write files, so it runs under the club umask.
    ClubUmask umask;
    if (!recoverAt(game)) return false;
    std::string one, two, randomLine;
    // Each save file is read up to its block's size; decodeRecord judges what was read.
    if (!readSmallAt(game, SaveFile1, one, BlockBSize) || !readSmallAt(game, SaveFile2, two, BlockASize)) return false;
    Random r;
    // A missing generator file means a game from before it was kept, so its state is derived from
    // the pair. A generator file that exists but cannot be read or parsed fails the load.
    if (readSmallAt(game, RandomFile, randomLine, 64)) {
        if (!parseRandom(randomLine, r)) return false;
    } else if (errno == ENOENT) {
        r = randomOfPair(one, two);
    } else {
        return false;
    }
    // Decoded into a scratch state on the heap, so `out` and `random` are written only after
    // decoding succeeds.
    const auto scratch = std::make_unique<GameState>();
    if (!decodeRecord(reinterpret_cast<const unsigned char*>(one.data()), one.size(),
                      reinterpret_cast<const unsigned char*>(two.data()), two.size(), *scratch))
        return false;
    if (log) *log = readLogAt(game, *scratch);
    std::memcpy(&out, scratch.get(), sizeof out);
    if (random) *random = r;
    return true;
}

}  // namespace

// Checks the folder's files before loadAt. Unlike lookAtGame, it takes no lock itself.
bool loadGame(const std::string& clubDir, const std::string& name, GameState& out, Random* random, GameLog* log) {
    GameDir d;
    return openGameDir(clubDir, name, d) && filesSoundAt(d.game.get(), nullptr) &&
           loadAt(d.game.get(), out, random, log);
}

LookResult lookAtGame(const std::string& clubDir, const std::string& name, GameState& out, GameLog& log,
                      Holder* holder) {
    GameDir d;
    if (!openGameDir(clubDir, name, d) || !filesSoundAt(d.game.get(), nullptr)) return LookResult::Damaged;
    const Fd lock = openRegularAt(d.game.get(), LockFile, O_RDWR);
    if (!lock.ok()) return LookResult::Damaged;
    // Taken for a moment only, as the list does: a member taking the game
    // up meanwhile waits that moment (takeLock).
    for (int attempt = 0;; ++attempt) {
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) break;
        // EINTR counts as one more try. Any other flock error means the game is damaged.
        if (errno != EWOULDBLOCK && errno != EINTR) return LookResult::Damaged;
        // After the eleventh failed try, with ten pauses of 10 ms behind it, the game is busy and
        // its holder is read for the caller.
        if (attempt == 10) {
            if (holder) *holder = holderOf(d.club.get(), name);
            return LookResult::Busy;
        }
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    // The generator is not wanted here, only the state and the log.
    const bool read = loadAt(d.game.get(), out, nullptr, &log);
    ::flock(lock.get(), LOCK_UN);
    return read ? LookResult::Read : LookResult::Damaged;
}

bool saveGame(const std::string& clubDir, const std::string& name, const SaveSet& set) {
    if (!set.game) return false;
    GameDir d;
    if (!openGameDir(clubDir, name, d) || !filesSoundAt(d.game.get(), nullptr)) return false;
    ClubUmask umask;
    // Whatever an earlier save of this folder left is settled first, with all
    // the set's names, not only the ones this save writes: the players it
    // names are the ones this save goes on from.
    if (!recoverAt(d.game.get())) return false;
    std::vector<unsigned char> one(BlockBSize), two(BlockASize);
    encodeRecord(*set.game, one.data(), two.data());
    const std::string randomLine = randomText(set.random);
    // The log names the record it belongs to, and goes with every pair.
    const GameLog none;
    // Without a log, empty news and chronicle are written, so an old log never stays beside a new
    // pair.
    const GameLog& log = set.log ? *set.log : none;
    const uint64_t record = recordDigest(*set.game);
    const std::vector<unsigned char> news = log.news.encode(record), chronicle = log.chronicle.encode(record);
    std::string played;
    if (set.player) {
        // The players so far, read in the folder already open: a file that
        // cannot be read fails the save rather than losing them.
        std::string text;
        // Cleared first, so an oversized file, which sets no errno, fails the save instead of
        // passing as missing.
        errno = 0;
        if (!readSmallAt(d.game.get(), PlayedFile, text, MaxSmallFile)) {
            if (errno != ENOENT) return false;
            text.clear();
        }
        std::vector<std::string> names = parseNames(text);
        // The player is added only once, after the names already there.
        if (std::find(names.begin(), names.end(), *set.player) == names.end()) names.push_back(*set.player);
        for (const std::string& n : names) played += n + "\n";
    }
    PairPart parts[SetSize];
    // Parts go in a fixed order. The due file is part of this save only with non-empty due text,
    // and the played file only with a player.
    std::size_t count = 0;
    parts[count++] = {SaveFile1, one.data(), one.size()};
    parts[count++] = {SaveFile2, two.data(), two.size()};
    parts[count++] = {RandomFile, reinterpret_cast<const unsigned char*>(randomLine.data()), randomLine.size()};
    if (set.due && !set.due->empty())
        parts[count++] = {DueFile, reinterpret_cast<const unsigned char*>(set.due->data()), set.due->size()};
    if (set.player) parts[count++] = {PlayedFile, reinterpret_cast<const unsigned char*>(played.data()), played.size()};
    parts[count++] = {NewsFile, news.data(), news.size()};
    parts[count++] = {ChronicleFile, chronicle.data(), chronicle.size()};
    return replaceInFolder(d.game.get(), parts, count);
}

// Empty when the folder or its due file cannot be read.
std::string readDue(const std::string& clubDir, const std::string& name) {
    GameDir d;
    std::string text;
    if (!openGameDir(clubDir, name, d) || !readSmallAt(d.game.get(), DueFile, text, MaxSmallFile)) return {};
    return text;
}

// Forms the line from the bytes a save of g would write.
std::string dueLine(const GameState& g) {
    std::vector<unsigned char> one(BlockBSize), two(BlockASize);
    encodeRecord(g, one.data(), two.data());
    return pairLine(g, one.data(), one.size(), two.data(), two.size());
}

// True when the line for g and the pair on disk is one of the due file's lines.
bool reportDue(const std::string& clubDir, const std::string& name, const GameState& g) {
    GameDir d;
    std::string due, one, two;
    if (!openGameDir(clubDir, name, d) || !readSmallAt(d.game.get(), DueFile, due, MaxSmallFile) ||
        !readSmallAt(d.game.get(), SaveFile1, one, BlockBSize) ||
        !readSmallAt(d.game.get(), SaveFile2, two, BlockASize))
        return false;
    const std::string line = pairLine(g, reinterpret_cast<const unsigned char*>(one.data()), one.size(),
                                      reinterpret_cast<const unsigned char*>(two.data()), two.size());
    // Only lines ending in a newline are compared, so a last line without one never matches.
    for (std::size_t at = 0; at < due.size();) {
        const std::size_t end = due.find('\n', at);
        if (end == std::string::npos) break;
        // Compares the whole line, newline included.
        if (due.compare(at, end + 1 - at, line) == 0) return true;
        at = end + 1;
    }
    return false;
}

std::vector<std::string> readPlayed(const std::string& clubDir, const std::string& name) {
    GameDir d;
    std::string text;
    if (!openGameDir(clubDir, name, d) || !readSmallAt(d.game.get(), PlayedFile, text, MaxSmallFile)) return {};
    return parseNames(text);
}

namespace {

// A game folder whose files are sound, settled unless it is being played.
void settleAt(int game) {
    const Fd lock = openRegularAt(game, LockFile, O_RDWR);
    // A lock held elsewhere means the game is being played, and the folder is left as it is.
    if (!lock.ok() || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return;
    {
        ClubUmask umask;
        // A failed recovery is not reported; the turn is read afterwards regardless.
        recoverAt(game);
    }
    ::flock(lock.get(), LOCK_UN);
}

bool readTurnAt(int game, const std::vector<Seat>& seats, Turn& out) {
    // File 1 is block B, where the year and the turn are kept.
    const Fd fd = openRegularAt(game, SaveFile1, O_RDONLY);
    if (!fd.ok()) return false;
    struct stat st {};
    int32_t year = 0, current = 0;
    int32_t control[MaxParticipants] = {};
    // File 1 holds block B, which starts at BlockASize within GameState, so a field's place in the
    // file is its struct offset less BlockASize.
    const auto field = [](std::size_t offset) { return static_cast<off_t>(offset - BlockASize); };
    // The file must be exactly one block long before fields are read straight from it.
    const bool ok =
        ::fstat(fd.get(), &st) == 0 && static_cast<std::size_t>(st.st_size) == BlockBSize &&
        ::pread(fd.get(), &year, sizeof year, field(offsetof(GameState, year))) == sizeof year &&
        ::pread(fd.get(), &current, sizeof current, field(offsetof(GameState, currentPlayer))) == sizeof current &&
        ::pread(fd.get(), control, sizeof control, field(offsetof(GameState, control))) == sizeof control;
    // A year below FirstYear - 1 or above 99999 is taken as damage.
    if (!ok || year < FirstYear - 1 || year > 99999) return false;
    Turn turn;
    turn.year = year;
    turn.participant = current;
    // A participant outside the table is valid only as the game-over marker.
    if (current < 0 || current >= MaxParticipants) {
        if (current != GameOverPlayer) return false;
        turn.over = true;
    } else if (control[current] == Human) {
        turn.human = true;
        const auto seat =
            std::find_if(seats.begin(), seats.end(), [&](const Seat& s) { return s.participant == current; });
        if (seat == seats.end()) return false;
        turn.login = seat->login;
    } else if (control[current] != Computer) {
        return false;
    }
    out = turn;
    return true;
}

std::optional<Holder> whoPlaysAt(int club, int game, const std::string& name) {
    const Fd fd = openRegularAt(game, LockFile, O_RDONLY);
    if (!fd.ok()) return std::nullopt;
    std::optional<Holder> result;
    // A shared lock that succeeds shows nobody holds the lock exclusively, and it is dropped at
    // once.
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd.get(), LOCK_UN);
    } else if (errno == EWOULDBLOCK) {
        result = holderOf(club, name);
    }
    return result;
}

}  // namespace

void settleGame(const std::string& clubDir, const std::string& name) {
    GameDir d;
    if (openGameDir(clubDir, name, d) && filesSoundAt(d.game.get(), nullptr)) settleAt(d.game.get());
}

// Needs the seat list to name a human turn's login. Unlike listGames, it does not settle the
// folder first.
bool readTurn(const std::string& clubDir, const std::string& name, Turn& out) {
    GameDir d;
    if (!openGameDir(clubDir, name, d)) return false;
    std::vector<Seat> seats;
    std::string seatText;
    if (!readSmallAt(d.game.get(), SeatsFile, seatText, MaxSmallFile) || !parseSeats(seatText, seats)) return false;
    return readTurnAt(d.game.get(), seats, out);
}

// ---- the lock --------------------------------------------------------------

GameLock::~GameLock() { release(); }

GameLock::GameLock(GameLock&& other) noexcept : fd_(other.fd_), recordFd_(other.recordFd_) {
    other.fd_ = -1;
    other.recordFd_ = -1;
}

GameLock& GameLock::operator=(GameLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        recordFd_ = other.recordFd_;
        other.fd_ = -1;
        other.recordFd_ = -1;
    }
    return *this;
}

void GameLock::release() {
    // An empty lock does nothing, so release may be called more than once.
    if (fd_ < 0) return;
    // The record goes first, so nobody sees a holder of a free lock.
    if (recordFd_ >= 0) {
        if (::ftruncate(recordFd_, 0) != 0) {
            // A record left behind is ignored: only a held lock shows its holder.
        }
        ::close(recordFd_);
        recordFd_ = -1;
    }
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

LockResult takeLock(const std::string& clubDir, const std::string& name, const std::string& login, GameLock& lock,
                    Holder* holder) {
    // Anything this object held is released first, so a failure leaves it empty.
    lock.release();
    if (!isLogin(login)) return LockFailed;
    GameDir d;
    if (!openGameDir(clubDir, name, d)) return LockFailed;
    Fd fd = openRegularAt(d.game.get(), LockFile, O_RDWR);
    if (!fd.ok()) return LockFailed;
    // A reader holds the lock for a moment only: a few tries get past it.
    for (int attempt = 0;; ++attempt) {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) break;
        if (errno != EWOULDBLOCK && errno != EINTR) return LockFailed;
        // Eleven tries with 10 ms pauses between them, as in lookAtGame.
        if (attempt == 10) {
            if (holder) *holder = holderOf(d.club.get(), name);
            return LockBusy;
        }
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    // Login, pid and seconds since the epoch: the form parseHolder reads.
    const std::string record =
        login + " " + std::to_string(::getpid()) + " " + std::to_string(static_cast<long long>(::time(nullptr))) + "\n";
    Fd recordFd;
    {
        ClubUmask umask;
        const Fd playing = openOrMakeFolderAt(d.club.get(), PlayingFolder);
        if (playing.ok()) {
            // An existing record is reused only when it is a regular file. A missing one is made
            // with O_EXCL, so a link put there meanwhile is not followed.
            recordFd = openRegularAt(playing.get(), name.c_str(), O_RDWR);
            if (!recordFd.ok() && errno == ENOENT)
                recordFd = Fd(::openat(playing.get(), name.c_str(),
                                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, FileMode));
        }
    }
    // Truncating first drops a longer old record. If the record cannot be written, the lock is
    // given back and nothing is held.
    if (!recordFd.ok() || ::ftruncate(recordFd.get(), 0) != 0 ||
        ::pwrite(recordFd.get(), record.data(), record.size(), 0) != static_cast<ssize_t>(record.size())) {
        ::flock(fd.get(), LOCK_UN);
        return LockFailed;
    }
    // Only now does the GameLock own both descriptors; until here the Fds would close them on
    // return.
    lock.fd_ = fd.release();
    lock.recordFd_ = recordFd.release();
    return LockTaken;
}

std::optional<Holder> whoPlays(const std::string& clubDir, const std::string& name) {
    GameDir d;
    if (!openGameDir(clubDir, name, d)) return std::nullopt;
    return whoPlaysAt(d.club.get(), d.game.get(), name);
}

// ---- the list --------------------------------------------------------------

std::vector<GameEntry> listGames(const std::string& clubDir) {
    std::vector<GameEntry> games;
    const Fd club(openClubFolder(clubDir));
    if (!club.ok()) return games;
    const Fd gamesFd = openFolderAt(club.get(), GamesFolder);
    if (!gamesFd.ok()) return games;
    removeLeftBuildings(gamesFd.get());
    std::vector<std::string> names;
    if (DIR* d = listingOf(gamesFd.get())) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);  // ".", "..", and games being built
        ::closedir(d);
    }
    for (const std::string& name : names) {
        GameEntry entry;
        entry.name = printable(name.c_str());
        // A folder is opened only for a valid name.
        const Fd game = isGameName(name) ? openFolderAt(gamesFd.get(), name.c_str()) : Fd();
        if (!isGameName(name)) {
            entry.damaged = true;
            entry.problem = "no game name";
        } else if (!game.ok()) {
            entry.damaged = true;
            entry.problem = "no game folder";
        } else {
            std::string seatText;
            // Seats are read before the soundness check, so they are known even for a game found
            // damaged.
            entry.seatsKnown =
                readSmallAt(game.get(), SeatsFile, seatText, MaxSmallFile) && parseSeats(seatText, entry.seats);
            if (!filesSoundAt(game.get(), &entry.problem)) {
                entry.damaged = true;
            } else if (!entry.seatsKnown) {
                entry.damaged = true;
                entry.problem = "seat list missing or damaged";
            } else {
                // Interrupted saves of games nobody is playing are settled before their turn is
                // read.
                settleAt(game.get());
                if (!readTurnAt(game.get(), entry.seats, entry.turn)) {
                    entry.damaged = true;
                    entry.problem = "save missing or damaged";
                } else {
                    entry.playing = whoPlaysAt(club.get(), game.get(), name);
                }
            }
        }
        games.push_back(std::move(entry));
    }
    // Sorted by printable name, so the order does not depend on the folder's listing.
    std::sort(games.begin(), games.end(), [](const GameEntry& a, const GameEntry& b) { return a.name < b.name; });
    return games;
}

}  // namespace korvalis::club
