/*
 * Runs the club's add, remove and members commands over the members file and the account's
 * ~/.ssh/authorized_keys. add and remove first check their arguments. add also parses the key and
 * has ssh-keygen accept it. Both then open the Door, which locks ~/.ssh and reads authorized_keys.
 * Under that lock they read the members file, change the list, and writeBoth writes the members
 * file before rewriting the club's lines from it. The lock is held by the Door's Fd until the
 * command returns. members takes no lock; it only reads the file and fingerprints each key with
 * ssh-keygen.
 */
#include "ClubMembersCommands.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GameSetup.h"
#include "Program.h"
#include "state/Club.h"
#include "state/ClubMembers.h"
#include "state/WriteAll.h"

namespace korvalis {

namespace {

using club::MemberKey;

// A public key file is one line; a few lines of comments around it at most.
constexpr std::size_t MaxKeyFile = 64 * 1024;

// Bad arguments or a refused key end with ExitUsage. failed() below is for things the program
// could not do, and ends with ExitError. Both print one line prefixed with the program's name.
int refused(const std::string& message) {
    std::fprintf(stderr, "korvalis-club: %s\n", message.c_str());
    return ExitUsage;
}

int failed(const std::string& message) {
    std::fprintf(stderr, "korvalis-club: %s\n", message.c_str());
    return ExitError;
}

// Owns at most one descriptor (-1 for none) and closes it when destroyed or replaced. Copying is
// deleted so that no descriptor is closed twice.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // The old descriptor is closed before the new one is taken. reset(-1) closes early, which is
    // how a Door's lock or a pipe's read end is let go.
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Reads from fd to its end, at most `limit` bytes (false beyond them).
bool readAll(int fd, std::string& out, std::size_t limit) {
    // Reads in 4096-byte chunks, retrying a read that a signal interrupted. The limit is checked
    // after each append, so exactly `limit` bytes still succeeds. With limit 4096, a 4097-byte
    // input returns false.
    out.clear();
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buffer, static_cast<std::size_t>(n));
        if (out.size() > limit) return false;
    }
}

std::string nameRule(const std::string& name) {
    return "the member name " + quoted(name) +
           " is not 1..32 letters, digits, '.', '_' or '-' (not starting with '-' or '.')";
}

// ---- ssh-keygen ------------------------------------------------------------

struct Fingerprint {
    std::string hash;  // "SHA256:..."
    std::string kind;  // "(ED25519)", as ssh-keygen shows it
};

// Taken: ssh-keygen exited 0 with a line that could be read. Refused: it ran but exited nonzero or
// printed no such line. Missing: exec found no ssh-keygen (ENOENT). Failed: anything else went
// wrong.
enum class Keygen { Taken, Refused, Missing, Failed };

// TMPDIR counts only when it starts with '/'. An empty or relative value falls back to /tmp.
std::string tempFolder() {
    const char* dir = std::getenv("TMPDIR");
    return dir && dir[0] == '/' ? dir : "/tmp";
}

// `ssh-keygen -l -f FILE` on a private file holding only the key: whether
// OpenSSH itself takes the key, and its fingerprint as OpenSSH shows it.
Keygen fingerprintOf(const MemberKey& key, Fingerprint& out, std::string& problem) {
    std::string path = tempFolder() + "/korvalis-key.XXXXXX";
    // mkostemp rewrites the XXXXXX in `path` in place, so `path` names the real file from here on.
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);  // 0600, made with O_EXCL
    if (fd < 0) {
        problem = "cannot make a temporary file in " + quoted(tempFolder()) + ": " + std::strerror(errno);
        return Keygen::Failed;
    }
    // Unlinks the temporary file on every return after it was made. It holds a reference to
    // `path`, which is declared earlier and so is destroyed later.
    struct RemoveAfter {
        const std::string& path;
        ~RemoveAfter() { ::unlink(path.c_str()); }
    } removeAfter{path};
    const bool written = writeAll(fd, key.type + " " + key.blob + "\n");
    // The close is checked as well as the write, so a file that may be incomplete is never handed
    // to ssh-keygen.
    if (::close(fd) != 0 || !written) {
        problem = "cannot write the temporary file " + quoted(path);
        return Keygen::Failed;
    }
    // `output` carries ssh-keygen's standard output. `execFailure` carries errno from a failed
    // exec. Both are O_CLOEXEC, so a successful exec closes the child's write end and the parent's
    // read sees end of file.
    int output[2], execFailure[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        problem = std::string("cannot run ssh-keygen: ") + std::strerror(errno);
        return Keygen::Failed;
    }
    if (::pipe2(execFailure, O_CLOEXEC) != 0) {
        problem = std::string("cannot run ssh-keygen: ") + std::strerror(errno);
        ::close(output[0]);
        ::close(output[1]);
        return Keygen::Failed;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        char program[] = "ssh-keygen", list[] = "-l", file[] = "-f";
        char* args[] = {program, list, file, path.data(), nullptr};
        ::execvp(program, args);
        // Reached only when execvp failed. The errno goes up the pipe, and _exit skips the exit
        // handlers and stdio buffers copied from the parent.
        const int error = errno;
        (void)!::write(execFailure[1], &error, sizeof error);
        ::_exit(127);
    }
    // Saved before the closes below can overwrite errno.
    const int forkError = errno;
    ::close(output[1]);
    ::close(execFailure[1]);
    Fd outputFd(output[0]), failureFd(execFailure[0]);
    if (child < 0) {
        problem = std::string("cannot run ssh-keygen: ") + std::strerror(forkError);
        return Keygen::Failed;
    }
    // The failure pipe closes when ssh-keygen starts; before, it brings why not.
    int execError = 0;
    ssize_t got;
    // Blocks until exec succeeds (0 bytes read) or fails (a whole int arrives).
    do got = ::read(failureFd.get(), &execError, sizeof execError);
    while (got < 0 && errno == EINTR);
    std::string text;
    // Output is read only when exec went through. More than 4096 bytes counts as no answer.
    const bool read = got == 0 && readAll(outputFd.get(), text, 4096);
    // Closing the read end before waitpid keeps the wait from hanging. This matters when output
    // was left unread or was too long and the child is blocked writing to the pipe.
    outputFd.reset(-1);
    int status = 0;
    // The child is reaped on every path below, retrying when a signal interrupts the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof execError)) {
        if (execError == ENOENT) {
            problem = "ssh-keygen was not found: the club checks and shows keys with it (install openssh-client)";
            return Keygen::Missing;
        }
        problem = std::string("cannot run ssh-keygen: ") + std::strerror(execError);
        return Keygen::Failed;
    }
    // Also covers a child killed by a signal, which leaves no exit status.
    if (!read || !WIFEXITED(status)) {
        problem = "ssh-keygen ended without an answer";
        return Keygen::Failed;
    }
    // "BITS HASH COMMENT... (KIND)"
    std::vector<std::string> words;
    std::size_t at = 0;
    // Only the first line is parsed.
    const std::string line = text.substr(0, text.find('\n'));
    // Splits on single spaces and skips the empty words that runs of spaces leave. For example,
    // "256 H c (ED25519)" gives four words: hash "H" and kind "(ED25519)".
    while (at < line.size()) {
        const std::size_t space = std::min(line.find(' ', at), line.size());
        if (space > at) words.push_back(line.substr(at, space - at));
        at = space + 1;
    }
    // A nonzero exit, fewer than three words, or a last word not wrapped in parentheses means
    // ssh-keygen did not accept the key.
    if (WEXITSTATUS(status) != 0 || words.size() < 3 || words.back().size() < 3 || words.back().front() != '(' ||
        words.back().back() != ')') {
        problem = "ssh-keygen does not take it as a public key";
        return Keygen::Refused;
    }
    out.hash = words[1];
    out.kind = words.back();
    return Keygen::Taken;
}

// ---- the account's door ----------------------------------------------------

// The account's home: $HOME when it is an absolute path, else the account
// database's.
std::string homeFolder() {
    // $HOME is used only when absolute, otherwise the password entry of the effective user. The
    // result is "" when neither gives an absolute path.
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    const passwd* pw = ::getpwuid(::geteuid());
    return pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : "";
}

// The game the keys start: `korvalis` in this program's own folder.
bool korvalisBeside(std::string& path, std::string& problem) {
    char self[PATH_MAX];
    // readlink adds no terminator, so the length comes from n, and one byte is kept spare.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        problem = "cannot tell where korvalis-club is (/proc/self/exe)";
        return false;
    }
    const std::string program(self, static_cast<std::size_t>(n));
    // For a program at the root, `folder` is "", and the message shows "/" instead.
    const std::string folder = program.substr(0, program.rfind('/'));
    path = folder + "/korvalis";
    struct stat st {};
    // Must be a regular file this account may execute.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0) {
        problem = "there is no program korvalis beside korvalis-club in " + quoted(folder.empty() ? "/" : folder) +
                  ": the club's keys start it";
        return false;
    }
    return true;
}

// What add and remove need before they change anything: the start of this
// club's lines in authorized_keys, and the account's ~/.ssh, locked while
// the members file and authorized_keys are read and written, so two of them
// at once (for this club or another of the account) lose nothing.
struct Door {
    std::string prefix;
    std::string keysPath;  // for messages
    Fd ssh;
    std::string authorizedKeys;  // its text as read under the lock
};

// ExitDone when the door is open and locked; otherwise the exit status,
// after its one line.
int openDoor(const std::string& clubPath, Door& door) {
    std::string korvalis, problem, korvalisWord, clubWord;
    if (!korvalisBeside(korvalis, problem)) return failed(problem);
    // Both paths must become shell words, because they are written into each key's command. The
    // club path comes from the user and is refused; korvalis's own path is a failure.
    if (!club::shellWord(korvalis, korvalisWord))
        return failed("the path of korvalis " + quoted(korvalis) +
                      " holds a quote, a backslash or a control character, which no key's command may carry");
    if (!club::shellWord(clubPath, clubWord))
        return refused("the club folder " + quoted(clubPath) +
                       " holds a quote, a backslash or a control character, which no key's command may carry");
    // The prefix marks which lines of authorized_keys belong to this club and its korvalis.
    door.prefix = club::seatLinePrefix(korvalisWord, clubWord);
    const std::string home = homeFolder();
    if (home.empty()) return failed("this account has no home folder for its ~/.ssh/authorized_keys");
    door.keysPath = home + "/.ssh/authorized_keys";
    door.ssh.reset(club::openSshFolder(home, problem));
    if (door.ssh.get() < 0) return failed(problem);
    int locked;
    // The exclusive lock on ~/.ssh is retried when interrupted. It lasts until door.ssh is closed,
    // and so covers the reads and both writes that follow.
    do locked = ::flock(door.ssh.get(), LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) return failed("cannot lock " + quoted(home + "/.ssh") + ": " + std::strerror(errno));
    // authorized_keys is read only after locking, so the lines rewritten later are the ones no
    // other locker is changing.
    if (!club::readAuthorizedKeys(door.ssh.get(), door.authorizedKeys, problem))
        return failed(quoted(door.keysPath) + ": " + problem);
    return ExitDone;
}

int damagedMembers(const std::string& clubPath) {
    return failed("the members file " + quoted(clubPath + "/members") +
                  " is damaged or no regular file; nothing was changed");
}

// The members file first, then authorized_keys from it: when the second
// write fails, the next add or remove writes authorized_keys again whole.
int writeBoth(int clubFd, const std::string& clubPath, Door& door, const std::vector<MemberKey>& members) {
    // If the members write fails, authorized_keys is untouched and nothing changed.
    if (!club::writeMembers(clubFd, members))
        return failed("cannot write the members file " + quoted(clubPath + "/members") + ": " + std::strerror(errno) +
                      "; nothing was changed");
    std::string problem;
    // All of the club's lines are rebuilt from the whole member list and the text read under the
    // lock. Lines that do not start with the prefix are kept as they were.
    if (!club::replaceAuthorizedKeys(door.ssh.get(), club::withSeatLines(door.authorizedKeys, door.prefix, members),
                                     problem))
        return failed("the members file is written, but not " + quoted(door.keysPath) + " (" + problem +
                      "); the next add or remove writes it again");
    return ExitDone;
}

}  // namespace

int addMemberCommand(int clubFd, const std::string& clubPath, int argc, char** argv, int i) {
    // Exactly two arguments must remain after position i.
    if (argc - i != 2) return refused("add takes NAME KEYFILE (KEYFILE '-' for standard input)");
    const std::string name = argv[i];
    const std::string keyFile = argv[i + 1];
    if (!club::isLogin(name)) return refused(nameRule(name));
    const std::string source = keyFile == "-" ? "the key on standard input" : "the key file " + quoted(keyFile);

    std::string text;
    {
        // For "-", no file is opened: Fd(-1) owns nothing, and standard input is never closed
        // here.
        Fd opened(keyFile == "-" ? -1 : ::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
        const int fd = keyFile == "-" ? STDIN_FILENO : opened.get();
        struct stat st {};
        if (fd < 0) return refused("cannot read " + source + ": " + std::strerror(errno));
        // A failing fstat is not an error here; the read below decides.
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return refused(source + " is a folder");
        if (!readAll(fd, text, MaxKeyFile)) return refused("cannot read " + source + ", or it is too long for a key");
    }
    MemberKey key;
    key.name = name;
    std::string problem;
    if (!club::parsePublicKey(text, key, problem)) return refused(source + " is refused: " + problem);
    Fingerprint fingerprint;
    // The key is checked by ssh-keygen before ~/.ssh is locked, so a slow or refused check holds
    // nothing.
    switch (fingerprintOf(key, fingerprint, problem)) {
        case Keygen::Taken: break;
        case Keygen::Refused: return refused(source + " is refused: " + problem);
        case Keygen::Missing:
        case Keygen::Failed: return failed(problem);
    }

    Door door;
    if (const int status = openDoor(clubPath, door); status != ExitDone) return status;
    std::vector<MemberKey> members;
    // The members file is read under the lock, so two adds at once cannot drop each other's key.
    if (!club::readMembers(clubFd, members)) return damagedMembers(clubPath);
    // The same type and blob under any member is refused, even the same name. A different key for
    // an existing name is allowed.
    for (const MemberKey& k : members)
        if (k.type == key.type && k.blob == key.blob)
            return refused("this key is already a key of the member " + quoted(k.name));
    // A nonzero result is the 1-based line of a line outside this club that already holds the key.
    if (const int line = club::otherLineWithKey(door.authorizedKeys, door.prefix, key))
        return refused("this key already opens the account on line " + std::to_string(line) + " of " +
                       quoted(door.keysPath) + ", a line this club did not write; take it out there first");
    // Appending keeps insertion order, which the members command's stable sort preserves within a
    // name.
    members.push_back(key);
    if (const int status = writeBoth(clubFd, clubPath, door, members); status != ExitDone) return status;
    // Printed only after both files were written.
    std::printf("%s: key %s %s added\n", name.c_str(), fingerprint.hash.c_str(), fingerprint.kind.c_str());
    return ExitDone;
}

int removeMemberCommand(int clubFd, const std::string& clubPath, int argc, char** argv, int i) {
    if (argc - i != 1) return refused("remove takes NAME");
    const std::string name = argv[i];
    if (!club::isLogin(name)) return refused(nameRule(name));
    Door door;
    if (const int status = openDoor(clubPath, door); status != ExitDone) return status;
    std::vector<MemberKey> members;
    if (!club::readMembers(clubFd, members)) return damagedMembers(clubPath);
    const std::size_t before = members.size();
    // Every key of the name goes. For example, 5 entries before and 3 after means 2 keys removed.
    std::erase_if(members, [&](const MemberKey& k) { return k.name == name; });
    const std::size_t keys = before - members.size();
    // An unknown name is ExitError, not a usage error.
    if (keys == 0) return failed("there is no member " + quoted(name) + " in the club");
    if (const int status = writeBoth(clubFd, clubPath, door, members); status != ExitDone) return status;
    std::printf("%s: removed with %zu key%s\n", name.c_str(), keys, keys == 1 ? "" : "s");
    return ExitDone;
}

int listMembersCommand(int clubFd, const std::string& clubPath, int argc, char** argv, int i) {
    if (argc > i) return refused("members takes no arguments, got " + quoted(argv[i]));
    std::vector<MemberKey> members;
    // Read-only, so no Door and no lock.
    if (!club::readMembers(clubFd, members))
        return failed("the members file " + quoted(clubPath + "/members") + " is damaged or no regular file");
    // Stable, so one member's keys stay in the order they were added.
    std::stable_sort(members.begin(), members.end(),
                     [](const MemberKey& a, const MemberKey& b) { return a.name < b.name; });
    int status = ExitDone;
    for (const MemberKey& k : members) {
        Fingerprint fingerprint;
        std::string problem;
        switch (fingerprintOf(k, fingerprint, problem)) {
            case Keygen::Taken:
                std::printf("%s %s %s\n", k.name.c_str(), fingerprint.hash.c_str(), fingerprint.kind.c_str());
                break;
            case Keygen::Refused:
                // Standard output is flushed first so the error line appears after the lines
                // already listed. Listing goes on, and the command ends with ExitError.
                std::fflush(stdout);
                std::fprintf(stderr, "korvalis-club: a %s key of %s: %s\n", k.type.c_str(), k.name.c_str(),
                             problem.c_str());
                status = ExitError;
                break;
            case Keygen::Missing:
            // Without a working ssh-keygen no further key can be shown, so the listing stops.
            case Keygen::Failed: return failed(problem);
        }
    }
    return status;
}

}  // namespace korvalis
