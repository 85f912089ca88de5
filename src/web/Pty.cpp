#include "web/Pty.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvalis::web {

namespace {

// Every descriptor from 3 up. Only what is safe between fork and exec.
void closeFrom3() {
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) == 0) return;
#endif
    const long most = ::sysconf(_SC_OPEN_MAX);
    for (long fd = 3; fd < (most > 0 ? most : 1024); ++fd) ::close(static_cast<int>(fd));
}

}  // namespace

bool startOnTerminal(const std::vector<std::string>& argv, const std::vector<std::string>& env, TerminalChild& child,
                     std::string& error) {
    if (argv.empty()) {
        error = "no program to start";
        return false;
    }
    // Everything the child needs is made before the fork: between fork and
    // exec a process with other threads may only make system calls.
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    winsize size{};
    size.ws_row = TerminalRows;
    size.ws_col = TerminalColumns;

    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        error = std::string("no pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // forkpty made this child the leader of a new session with the
        // terminal as its controlling one, on descriptors 0, 1 and 2.
        closeFrom3();
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
        ::execve(args[0], args.data(), envp.data());
        static const char message[] = "korvalis-web: the game could not be started\r\n";
        [[maybe_unused]] const ssize_t n = ::write(2, message, sizeof message - 1);
        ::_exit(127);
    }
    const int flags = ::fcntl(master, F_GETFL);
    if (flags < 0 || ::fcntl(master, F_SETFL, flags | O_NONBLOCK) < 0 || ::fcntl(master, F_SETFD, FD_CLOEXEC) < 0) {
        error = std::string("the pseudo-terminal: ") + std::strerror(errno);
        ::kill(-pid, SIGKILL);
        ::close(master);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return false;
    }
    child.pid = pid;
    child.master = master;
    return true;
}

}  // namespace korvalis::web
