#include "state/ClubNotify.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "state/Club.h"
#include "state/WriteAll.h"

namespace korvalis::club {

namespace {

constexpr const char* NotifyFile = "notify";
constexpr const char* NotifyLog = "notify.log";

// A name as the log may show it: control characters and bytes past ASCII
// become '?', and it is cut at 40 characters.
std::string printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (out.size() == 40) break;
        out += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) ? '?' : c;
    }
    return out;
}

// What a line of the log is about: the command's arguments as it would get
// them (or as far as they can be shown).
std::string aboutWhom(const std::string& login, const std::string& game, int32_t year) {
    return "notify " + printable(login) + " " + printable(game) + " " + std::to_string(year) + ": ";
}

// One line at the end of DIR/notify.log, with the time it is written; the
// log is made (0600) when missing, and a link or anything but a regular
// file of the club's account there is never written to.
void logLine(int club, const std::string& line) {
    const time_t now = ::time(nullptr);
    struct tm local {};
    char stamp[32] = "?";
    if (::localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
    const int fd =
        ::openat(club, NotifyLog, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return;
    struct stat st {};
    // One write: lines of two watchers never mix.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        (void)writeAll(fd, std::string(stamp) + line);
    ::close(fd);
}

bool isYear(int32_t year) { return year >= 0; }

// Why DIR/notify, open as `fd`, may not be run; nullptr when it may.
const char* refusalOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return "cannot be read";
    if (!S_ISREG(st.st_mode)) return "no regular file";
    if (st.st_uid != ::geteuid()) return "not the club account's own";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "writable by others than the club account";
    if ((st.st_mode & S_IXUSR) == 0) return "not executable";
    return nullptr;
}

// Closes every descriptor from `first` to `last`.
void closeRange(unsigned first, unsigned last) {
    if (first > last) return;
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, first, last, 0) == 0) return;
#endif
    long most = ::sysconf(_SC_OPEN_MAX);
    if (most < 0 || most > 65536) most = 65536;
    for (unsigned long fd = first; fd <= last && fd < static_cast<unsigned long>(most); ++fd)
        ::close(static_cast<int>(fd));
}

// Leaves standard input, output and error on /dev/null, the two
// descriptors given, and nothing else: no lock or file of the game stays
// held by the processes that outlive the game's own.
void keepOnly(int a, int b) {
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
        if (null > 2) ::close(null);
    }
    const unsigned lo = static_cast<unsigned>(a < b ? a : b), hi = static_cast<unsigned>(a < b ? b : a);
    closeRange(3, lo - 1);
    closeRange(lo + 1, hi - 1);
    closeRange(hi + 1, UINT_MAX);
}

void defaultSignals() {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &sa, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

long long millisecondsNow() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// What the command gets: its arguments and environment, made before any
// fork.
struct Call {
    std::string args[4];
    std::string env[5];
    const char* argv[5] = {};
    const char* envp[6] = {};
};

// The process that watches the command: starts it in a process group of
// its own, kills the group after NotifySeconds, and logs how it went
// unless it went well. Never returns.
[[noreturn]] void watch(int club, int script, const Call& call, const std::string& head) {
    defaultSignals();
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        logLine(club, head + "cannot be started: " + std::strerror(errno) + "\n");
        ::_exit(0);
    }
    const pid_t command = ::fork();
    if (command < 0) {
        logLine(club, head + "cannot be started: " + std::strerror(errno) + "\n");
        ::_exit(0);
    }
    if (command == 0) {
        ::setpgid(0, 0);
        ::close(report[0]);
        // What it makes in the club folder is the club account's alone, as
        // everything there.
        ::umask(077);
        // A script is read by its interpreter through /dev/fd: the
        // descriptor must stay open across the exec.
        const int flags = ::fcntl(script, F_GETFD);
        if (flags >= 0) ::fcntl(script, F_SETFD, flags & ~FD_CLOEXEC);
        if (::fchdir(club) == 0)
            ::fexecve(script, const_cast<char* const*>(call.argv), const_cast<char* const*>(call.envp));
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::setpgid(command, command);
    ::close(report[1]);
    int error = 0;
    ssize_t got;
    do got = ::read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);

    int status = 0;
    bool done = false, killed = false;
    const long long deadline = millisecondsNow() + NotifySeconds * 1000LL;
    while (!done) {
        const pid_t ended = ::waitpid(command, &status, WNOHANG);
        if (ended == command || (ended < 0 && errno != EINTR)) {
            done = true;
        } else if (millisecondsNow() >= deadline) {
            ::kill(-command, SIGKILL);
            ::kill(command, SIGKILL);
            while (::waitpid(command, &status, 0) < 0 && errno == EINTR) {
            }
            done = killed = true;
        } else {
            const timespec pause{0, 20 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
    }
    if (got == static_cast<ssize_t>(sizeof error))
        logLine(club, head + "cannot be run: " + std::strerror(error) + "\n");
    else if (killed)
        logLine(club, head + "killed after " + std::to_string(NotifySeconds) + " s\n");
    else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        logLine(club, head + "exit status " + std::to_string(WEXITSTATUS(status)) + "\n");
    else if (WIFSIGNALED(status))
        logLine(club, head + "ended by signal " + std::to_string(WTERMSIG(status)) + "\n");
    ::_exit(0);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

NotifyStart notifyTurn(const std::string& clubDir, const std::string& login, const std::string& game, int32_t year) {
    const Fd club(openClubFolder(clubDir));
    if (club.get() < 0) return NotifyStart::NoCommand;
    struct stat st {};
    if (::fstatat(club.get(), NotifyFile, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        return NotifyStart::NoCommand;
    const std::string head = aboutWhom(login, game, year);
    // Only names the club's rules allow reach the command line: never a
    // character a shell or the command could take for more than a name.
    const char* badArgument = !isLogin(login)     ? "refused: no member's name"
                              : !isGameName(game) ? "refused: no game's name"
                              : !isYear(year)     ? "refused: no year"
                                                  : nullptr;
    if (badArgument) {
        logLine(club.get(), head + badArgument + "\n");
        return NotifyStart::Refused;
    }
    const Fd script(::openat(club.get(), NotifyFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (script.get() < 0) {
        logLine(club.get(), head + "refused: " + (errno == ELOOP ? "a link" : std::strerror(errno)) + "\n");
        return NotifyStart::Refused;
    }
    if (const char* why = refusalOf(script.get())) {
        logLine(club.get(), head + "refused: " + why + "\n");
        return NotifyStart::Refused;
    }

    Call call;
    call.args[0] = NotifyFile;
    call.args[1] = login;
    call.args[2] = game;
    call.args[3] = std::to_string(year);
    const passwd* pw = ::getpwuid(::geteuid());
    const std::string home = pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : "/";
    const std::string account = currentLogin();
    call.env[0] = "PATH=/usr/local/bin:/usr/bin:/bin";
    call.env[1] = "HOME=" + home;
    call.env[2] = "USER=" + account;
    call.env[3] = "LOGNAME=" + account;
    call.env[4] = "LANG=C.UTF-8";
    for (int i = 0; i < 4; ++i) call.argv[i] = call.args[i].c_str();
    for (int i = 0; i < 5; ++i) call.envp[i] = call.env[i].c_str();

    // Two forks and a session of its own: the watcher belongs to no
    // terminal of the player's and is nobody's child in the game.
    const pid_t first = ::fork();
    if (first < 0) {
        logLine(club.get(), head + "cannot be started: " + std::strerror(errno) + "\n");
        return NotifyStart::Refused;
    }
    if (first == 0) {
        ::setsid();
        keepOnly(club.get(), script.get());
        const pid_t watcher = ::fork();
        if (watcher < 0) logLine(club.get(), head + "cannot be started: " + std::strerror(errno) + "\n");
        if (watcher == 0) watch(club.get(), script.get(), call, head);
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
    return NotifyStart::Started;
}

}  // namespace korvalis::club
