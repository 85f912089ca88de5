#include "Passwords.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "Sodium.h"
#include "state/Club.h"
#include "state/WriteAll.h"

namespace korvalis::web {

namespace {

// DIR/passwords: "NAME HASH\n" for each member with a password, HASH as
// crypto_pwhash_str writes it ("$argon2id$v=19$m=...,t=...,p=...$salt$hash").
constexpr const char* PasswordsFile = "passwords";
constexpr std::string_view HashPrefix = "$argon2id$";
// Far more than a club's members take: a longer file is none the club wrote.
constexpr std::size_t MaxFileBytes = std::size_t{1} << 20;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

struct Line {
    std::string name;
    std::string hash;
};

bool isHashText(std::string_view hash) {
    return hash.size() > HashPrefix.size() && hash.size() < crypto_pwhash_STRBYTES &&
           hash.substr(0, HashPrefix.size()) == HashPrefix &&
           std::all_of(hash.begin(), hash.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

// The club folder, opened as the club's account must have it: its own, and
// nobody else's to enter. Not ok, with `error` saying why, otherwise.
Fd openFolder(const std::string& dir, std::string& error) {
    Fd fd(club::openClubFolder(dir));
    if (!fd.ok()) {
        error = "cannot open the club folder " + dir + ": " + std::strerror(errno);
        return fd;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        error = "the club folder " + dir + " is not this account's alone (chmod 700, as its owner)";
        return Fd();
    }
    return fd;
}

// Reads DIR/passwords. A missing file is true with no lines. False for a
// link, anything but a regular file of this account that only it may write,
// or a file too long to be ours. Lines that are not "NAME HASH" with a name
// a member may have and a hash as crypto_pwhash_str writes it are left out,
// and so are names given twice.
bool readLines(int club, std::vector<Line>& out, std::string& error) {
    out.clear();
    Fd fd(::openat(club, PasswordsFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.ok()) {
        if (errno == ENOENT) return true;
        error = std::string("cannot open the password file: ") + std::strerror(errno) +
                (errno == ELOOP ? " (a link where the file belongs)" : "");
        return false;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0 ||
        static_cast<std::size_t>(st.st_size) > MaxFileBytes) {
        error = "the password file is no file of this account's alone: remove it and set the passwords again";
        return false;
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::string("cannot read the password file: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    text.resize(done);

    std::vector<Line> lines;
    std::vector<std::string> twice;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // A last line without its newline was cut short: not counted.
        if (end == std::string::npos) break;
        const std::string_view line(text.data() + at, end - at);
        at = end + 1;
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, space), hash = line.substr(space + 1);
        if (!club::isLogin(name) || !isHashText(hash)) continue;
        const auto same = std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return l.name == name; });
        if (same != lines.end())
            twice.emplace_back(name);
        else
            lines.push_back({std::string(name), std::string(hash)});
    }
    for (const std::string& name : twice) std::erase_if(lines, [&](const Line& l) { return l.name == name; });
    out = std::move(lines);
    return true;
}

// Replaces DIR/passwords in one step: a new file under a name of this
// process's own, made with O_EXCL, flushed, then renamed over the old one.
bool writeLines(int club, const std::vector<Line>& lines, std::string& error) {
    std::string text;
    for (const Line& l : lines) text += l.name + " " + l.hash + "\n";
    const std::string temp = std::string(".") + PasswordsFile + ".new-" + std::to_string(::getpid());
    ::unlinkat(club, temp.c_str(), 0);
    const int fd = ::openat(club, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::string("cannot write the password file: ") + std::strerror(errno);
        return false;
    }
    // 0600 whatever the umask let through.
    int failure = 0;
    if (::fchmod(fd, club::FileMode) != 0 || !writeAll(fd, text) || ::fsync(fd) != 0) failure = errno ? errno : EIO;
    if (::close(fd) != 0 && !failure) failure = errno;
    if (!failure && ::renameat(club, temp.c_str(), club, PasswordsFile) != 0) failure = errno;
    if (failure) {
        error = std::string("cannot write the password file: ") + std::strerror(failure);
        ::unlinkat(club, temp.c_str(), 0);
        return false;
    }
    ::fsync(club);
    return true;
}

// A hash of a password nobody knows, checked for a name without a password
// so that such a name costs the same time as a wrong password.
const std::string& stranger() {
    static const std::string hash = [] {
        unsigned char secret[32];
        randombytes_buf(secret, sizeof secret);
        char out[crypto_pwhash_STRBYTES];
        std::string made;
        if (crypto_pwhash_str(out, reinterpret_cast<const char*>(secret), sizeof secret,
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) == 0)
            made = out;
        sodium_memzero(secret, sizeof secret);
        return made;
    }();
    return hash;
}

}  // namespace

bool isPasswordText(std::string_view password) {
    return !password.empty() && password.size() <= MaxPasswordBytes && password.find('\0') == std::string_view::npos;
}

bool setPassword(const std::string& clubDir, const std::string& member, std::string_view password, std::string& error) {
    initSodium();
    if (!isPasswordText(password)) {
        error = "a password is 1.." + std::to_string(MaxPasswordBytes) + " bytes";
        return false;
    }
    if (!club::isLogin(member) || !club::isPlayer(clubDir, member)) {
        error = "no member " + member + " in the club";
        return false;
    }
    const Fd club = openFolder(clubDir, error);
    if (!club.ok()) return false;

    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        error = "not enough memory to hash the password";
        return false;
    }

    // One change of the file at a time: a second korvalis-club passwd
    // waits, so neither loses the other's password.
    if (::flock(club.get(), LOCK_EX) != 0) {
        error = std::string("cannot lock the club folder: ") + std::strerror(errno);
        return false;
    }
    std::vector<Line> lines;
    bool ok = readLines(club.get(), lines, error);
    if (ok) {
        std::erase_if(lines, [&](const Line& l) { return l.name == member; });
        lines.push_back({member, hash});
        ok = writeLines(club.get(), lines, error);
    }
    ::flock(club.get(), LOCK_UN);
    return ok;
}

bool checkPassword(const std::string& clubDir, const std::string& member, std::string_view password) {
    initSodium();
    std::string hash;
    std::string error;
    std::vector<Line> lines;
    if (club::isLogin(member) && isPasswordText(password)) {
        const Fd club = openFolder(clubDir, error);
        if (!club.ok() || !readLines(club.get(), lines, error) || !club::isPlayer(clubDir, member)) lines.clear();
        for (const Line& l : lines)
            if (l.name == member) hash = l.hash;
    }
    if (hash.empty()) {
        // Nothing to check against: as long as a wrong password takes.
        const std::string& nobody = stranger();
        if (!nobody.empty()) {
            [[maybe_unused]] const int ignored =
                crypto_pwhash_str_verify(nobody.c_str(), password.data(), password.size());
        }
        return false;
    }
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace korvalis::web
