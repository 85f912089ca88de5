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

#include "state/SaveGame.h"

namespace korvalis::club {

namespace {

constexpr const char* SaveFile1 = "KV1.dat";
constexpr const char* SaveFile2 = "KV2.dat";
constexpr const char* SeatsFile = "seats";
constexpr const char* LockFile = "lock";
constexpr std::size_t MaxNameLength = 32;
// A seat file or holder record longer than this is no file the club wrote.
constexpr std::size_t MaxSmallFile = 8192;

bool isWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// What the club makes is the group's to read and write, and nobody else's:
// the process's umask is 007 while this lives.
class ClubUmask {
public:
    ClubUmask() : old_(::umask(007)) {}
    ~ClubUmask() { ::umask(old_); }
    ClubUmask(const ClubUmask&) = delete;
    ClubUmask& operator=(const ClubUmask&) = delete;

private:
    mode_t old_;
};

// A folder of the club: made if missing, with the club's mode either way
// when it is ours to change.
bool makeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), FolderMode) != 0) {
        if (errno != EEXIST) return false;
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    // mkdir leaves out what the umask takes and may drop setgid: set it.
    return ::chmod(path.c_str(), FolderMode) == 0 || errno == EPERM;
}

// Writes a small file whole, with the club's file mode, flushed.
bool writeSmallFile(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, FileMode);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, FileMode) == 0;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// Reads up to `limit` bytes of a regular file (no link followed, nothing
// waited for). False when it is missing, no regular file, or longer.
bool readSmallFile(int fd, std::string& out, std::size_t limit) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > limit) return false;
    out.assign(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return true;
}

bool readSmallFile(const std::string& path, std::string& out, std::size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    const bool ok = readSmallFile(fd, out, limit);
    ::close(fd);
    return ok;
}

// A folder and everything in it (one level: a game folder has no folders).
void removeFolder(const std::string& path) {
    if (DIR* d = ::opendir(path.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            ::unlink((path + "/" + e->d_name).c_str());
        }
        ::closedir(d);
    }
    ::rmdir(path.c_str());
}

bool parseHolder(const std::string& text, Holder& out) {
    // "LOGIN PID SINCE\n"
    const std::size_t a = text.find(' ');
    if (a == std::string::npos) return false;
    const std::size_t b = text.find(' ', a + 1);
    if (b == std::string::npos) return false;
    const std::string login = text.substr(0, a);
    if (!isLogin(login)) return false;
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(text.c_str() + a + 1, &end, 10);
    if (errno || end != text.c_str() + b || pid <= 0) return false;
    const long long since = std::strtoll(text.c_str() + b + 1, &end, 10);
    if (errno || (*end != '\n' && *end != '\0') || since < 0) return false;
    out.login = login;
    out.pid = pid;
    out.since = since;
    return true;
}

// A holder record as read from the lock file: an empty one when the holder
// has not written it yet (or wrote something the club does not know).
Holder holderIn(int fd) {
    Holder h;
    std::string text;
    if (readSmallFile(fd, text, 256)) parseHolder(text, h);
    return h;
}

// The holder record of a game, read from the club's playing/ folder.
Holder holderOf(const std::string& clubDir, const std::string& name) {
    const int fd = ::open((playingFolder(clubDir) + "/" + name).c_str(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {};
    const Holder h = holderIn(fd);
    ::close(fd);
    return h;
}

// A name as a list may print it: control characters and bytes past ASCII
// become '?', and it is cut at 40 characters.
std::string printable(const char* name) {
    std::string out;
    for (const char* c = name; *c && out.size() < 40; ++c)
        out += (static_cast<unsigned char>(*c) < 0x20 || static_cast<unsigned char>(*c) >= 0x7F) ? '?' : *c;
    return out;
}

}  // namespace

bool isGameName(std::string_view name) {
    if (name.empty() || name.size() > MaxNameLength || name.front() == '-') return false;
    return std::all_of(name.begin(), name.end(), isWordChar);
}

bool isLogin(std::string_view login) {
    if (login.empty() || login.size() > MaxNameLength || login.front() == '-' || login.front() == '.') return false;
    return std::all_of(login.begin(), login.end(), [](char c) { return isWordChar(c) || c == '.'; });
}

std::string currentLogin() {
    const passwd* pw = ::getpwuid(::geteuid());
    if (!pw || !pw->pw_name || !isLogin(pw->pw_name)) return {};
    return pw->pw_name;
}

bool loginExists(const std::string& login) { return isLogin(login) && ::getpwnam(login.c_str()) != nullptr; }

std::string formatSeats(const std::vector<Seat>& seats) {
    std::string text;
    for (const Seat& s : seats) text += std::to_string(s.participant) + ' ' + s.login + '\n';
    return text;
}

bool parseSeats(std::string_view text, std::vector<Seat>& out) {
    std::vector<Seat> seats;
    bool taken[MaxParticipants] = {};
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) return false;  // every line ends with its newline
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos || space == 0 || space > 2) return false;
        int participant = 0;
        for (std::size_t i = 0; i < space; ++i) {
            if (line[i] < '0' || line[i] > '9') return false;
            participant = participant * 10 + (line[i] - '0');
        }
        if (space == 2 && line[0] == '0') return false;  // one way to write each number
        if (taken[participant]) return false;
        taken[participant] = true;
        const std::string_view login = line.substr(space + 1);
        if (!isLogin(login)) return false;
        seats.push_back({participant, std::string(login)});
    }
    if (seats.empty()) return false;
    out = std::move(seats);
    return true;
}

std::string gamesFolder(const std::string& clubDir) { return clubDir + "/games"; }

std::string playingFolder(const std::string& clubDir) { return clubDir + "/playing"; }

std::string gameFolder(const std::string& clubDir, const std::string& name) {
    return gamesFolder(clubDir) + "/" + name;
}

bool gameExists(const std::string& clubDir, const std::string& name) {
    struct stat st {};
    return isGameName(name) && ::lstat(gameFolder(clubDir, name).c_str(), &st) == 0;
}

CreateResult createGame(const std::string& clubDir, const std::string& name, const GameState& game,
                        const std::vector<Seat>& seats) {
    if (!isGameName(name)) return CreateResult::BadName;
    if (seats.empty()) return CreateResult::NoSeats;
    std::vector<Seat> checked;
    if (!parseSeats(formatSeats(seats), checked)) return CreateResult::NoSeats;
    ClubUmask umask;
    if (!makeFolder(clubDir) || !makeFolder(gamesFolder(clubDir))) return CreateResult::Failed;
    const std::string folder = gameFolder(clubDir, name);
    if (gameExists(clubDir, name)) return CreateResult::NameInUse;
    // Built under a hidden name of this process, then moved into place.
    const std::string building = gamesFolder(clubDir) + "/.new-" + name + "-" + std::to_string(::getpid());
    removeFolder(building);
    if (::mkdir(building.c_str(), FolderMode) != 0) return CreateResult::Failed;
    bool ok = ::chmod(building.c_str(), FolderMode) == 0 || errno == EPERM;
    ok = ok && writeSmallFile(building + "/" + SeatsFile, formatSeats(seats));
    ok = ok && writeSmallFile(building + "/" + LockFile, "");
    ok = ok && writeSaveFiles(game, (building + "/" + SaveFile1).c_str(), (building + "/" + SaveFile2).c_str());
    if (!ok) {
        removeFolder(building);
        return CreateResult::Failed;
    }
    // renameat2 with RENAME_NOREPLACE: never over a game of the same name.
    // Where the file system cannot, a plain rename still never replaces a
    // game: a game's folder is never empty.
    int moved = ::renameat2(AT_FDCWD, building.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) moved = ::rename(building.c_str(), folder.c_str());
    if (moved != 0) {
        const int error = errno;
        removeFolder(building);
        return error == EEXIST || error == ENOTEMPTY ? CreateResult::NameInUse : CreateResult::Failed;
    }
    return CreateResult::Created;
}

bool readSeats(const std::string& clubDir, const std::string& name, std::vector<Seat>& out) {
    if (!isGameName(name)) return false;
    std::string text;
    return readSmallFile(gameFolder(clubDir, name) + "/" + SeatsFile, text, MaxSmallFile) && parseSeats(text, out);
}

bool loadGame(const std::string& clubDir, const std::string& name, GameState& out) {
    if (!isGameName(name)) return false;
    const std::string folder = gameFolder(clubDir, name);
    // Settling a save cut short may write: with the club's permissions.
    ClubUmask umask;
    return readSaveFiles((folder + "/" + SaveFile1).c_str(), (folder + "/" + SaveFile2).c_str(), out);
}

bool saveGame(const std::string& clubDir, const std::string& name, const GameState& game) {
    if (!isGameName(name)) return false;
    const std::string folder = gameFolder(clubDir, name);
    ClubUmask umask;
    return writeSaveFiles(game, (folder + "/" + SaveFile1).c_str(), (folder + "/" + SaveFile2).c_str());
}

bool readTurn(const std::string& clubDir, const std::string& name, Turn& out) {
    if (!isGameName(name)) return false;
    std::vector<Seat> seats;
    if (!readSeats(clubDir, name, seats)) return false;
    // File 1 is block B, where the year and the turn are kept.
    const int fd = ::open((gameFolder(clubDir, name) + "/" + SaveFile1).c_str(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    int32_t year = 0, current = 0;
    int32_t control[MaxParticipants] = {};
    const auto field = [](std::size_t offset) { return static_cast<off_t>(offset - BlockASize); };
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) == BlockBSize &&
                    ::pread(fd, &year, sizeof year, field(offsetof(GameState, year))) == sizeof year &&
                    ::pread(fd, &current, sizeof current, field(offsetof(GameState, currentPlayer))) ==
                        sizeof current &&
                    ::pread(fd, control, sizeof control, field(offsetof(GameState, control))) == sizeof control;
    ::close(fd);
    if (!ok || year < FirstYear - 1 || year > 99999) return false;
    Turn turn;
    turn.year = year;
    turn.participant = current;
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
    lock.release();
    if (!isGameName(name) || !isLogin(login)) return LockFailed;
    const int fd = ::open((gameFolder(clubDir, name) + "/" + LockFile).c_str(),
                          O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return LockFailed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return LockFailed;
    }
    // A reader holds the lock shared for a moment only: a few tries get past it.
    for (int attempt = 0;; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);
            return LockFailed;
        }
        if (attempt == 10) {
            if (holder) *holder = holderOf(clubDir, name);
            ::close(fd);
            return LockBusy;
        }
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    const std::string record =
        login + " " + std::to_string(::getpid()) + " " + std::to_string(static_cast<long long>(::time(nullptr))) + "\n";
    int recordFd = -1;
    {
        ClubUmask umask;
        if (makeFolder(playingFolder(clubDir)))
            recordFd = ::open((playingFolder(clubDir) + "/" + name).c_str(),
                              O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, FileMode);
    }
    if (recordFd < 0 || ::ftruncate(recordFd, 0) != 0 ||
        ::pwrite(recordFd, record.data(), record.size(), 0) != static_cast<ssize_t>(record.size())) {
        if (recordFd >= 0) ::close(recordFd);
        ::flock(fd, LOCK_UN);
        ::close(fd);
        return LockFailed;
    }
    lock.fd_ = fd;
    lock.recordFd_ = recordFd;
    return LockTaken;
}

std::optional<Holder> whoPlays(const std::string& clubDir, const std::string& name) {
    if (!isGameName(name)) return std::nullopt;
    const int fd = ::open((gameFolder(clubDir, name) + "/" + LockFile).c_str(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::optional<Holder> result;
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
    } else if (errno == EWOULDBLOCK) {
        result = holderOf(clubDir, name);
    }
    ::close(fd);
    return result;
}

// ---- the list --------------------------------------------------------------

std::vector<GameEntry> listGames(const std::string& clubDir) {
    std::vector<GameEntry> games;
    DIR* d = ::opendir(gamesFolder(clubDir).c_str());
    if (!d) return games;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;  // ".", "..", and games being built
        GameEntry entry;
        entry.name = printable(e->d_name);
        const std::string name = e->d_name;
        struct stat st {};
        if (!isGameName(name)) {
            entry.damaged = true;
            entry.problem = "no game name";
        } else if (::lstat(gameFolder(clubDir, name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            entry.damaged = true;
            entry.problem = "no game folder";
        } else if (std::vector<Seat> seats; !readSeats(clubDir, name, seats)) {
            entry.damaged = true;
            entry.problem = "seat list missing or damaged";
        } else if (!readTurn(clubDir, name, entry.turn)) {
            entry.damaged = true;
            entry.problem = "save missing or damaged";
        } else {
            entry.playing = whoPlays(clubDir, name);
        }
        games.push_back(std::move(entry));
    }
    ::closedir(d);
    std::sort(games.begin(), games.end(), [](const GameEntry& a, const GameEntry& b) { return a.name < b.name; });
    return games;
}

}  // namespace korvalis::club
