// Preloaded into a process to make one of its file system calls fail, or to
// kill the process right before it. Nothing happens until the process arms
// it through kfault_arm(); then the calls below are counted, and the one with
// the chosen number is the fault.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace {

enum Mode { Fail = 0, Kill = 1 };

bool armed = false;
long target = 0;  // the number of the call that is the fault, from 1
long counted = 0;
int mode = Fail;
bool noHardLinks = false;  // link() fails every time, as on a file system without them
char hitName[32] = "";

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// True when this call is the one to fail; a kill does not come back.
bool faultHere(const char* name) {
    if (!armed) return false;
    if (++counted != target) return false;
    std::snprintf(hitName, sizeof hitName, "%s", name);
    if (mode == Kill) ::kill(::getpid(), SIGKILL);
    errno = EIO;
    return true;
}

bool linkRefused(const char* name) {
    if (faultHere(name)) return true;
    if (armed && noHardLinks) {
        errno = EPERM;
        return true;
    }
    return false;
}

mode_t modeArgument(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

// Counts calls from now on; call number `call` (from 1) fails with EIO, or
// kills the process first when `kill` is set.
__attribute__((visibility("default"))) void kfault_arm(long call, int kill, int withoutHardLinks) {
    target = call;
    mode = kill ? Kill : Fail;
    noHardLinks = withoutHardLinks != 0;
    counted = 0;
    hitName[0] = 0;
    armed = true;
}

// Stops counting; returns the calls counted, and the call that failed (empty
// when the chosen number was never reached).
__attribute__((visibility("default"))) long kfault_disarm(const char** failedCall) {
    armed = false;
    if (failedCall) *failedCall = hitName;
    return counted;
}

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t m = modeArgument(flags, args);
    va_end(args);
    if (faultHere("open")) return -1;
    return real<int (*)(const char*, int, ...)>("open")(path, flags, m);
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t m = modeArgument(flags, args);
    va_end(args);
    if (faultHere("open64")) return -1;
    return real<int (*)(const char*, int, ...)>("open64")(path, flags, m);
}

__attribute__((visibility("default"))) int openat(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t m = modeArgument(flags, args);
    va_end(args);
    if (faultHere("openat")) return -1;
    return real<int (*)(int, const char*, int, ...)>("openat")(dir, path, flags, m);
}

__attribute__((visibility("default"))) int openat64(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t m = modeArgument(flags, args);
    va_end(args);
    if (faultHere("openat64")) return -1;
    return real<int (*)(int, const char*, int, ...)>("openat64")(dir, path, flags, m);
}

__attribute__((visibility("default"))) ssize_t write(int fd, const void* data, size_t size) {
    if (faultHere("write")) return -1;
    return real<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, size);
}

__attribute__((visibility("default"))) int fsync(int fd) {
    if (faultHere("fsync")) return -1;
    return real<int (*)(int)>("fsync")(fd);
}

__attribute__((visibility("default"))) int fdatasync(int fd) {
    if (faultHere("fdatasync")) return -1;
    return real<int (*)(int)>("fdatasync")(fd);
}

// A failing close still closes, as on Linux.
__attribute__((visibility("default"))) int close(int fd) {
    const bool fails = faultHere("close");
    const int result = real<int (*)(int)>("close")(fd);
    if (fails) {
        errno = EIO;
        return -1;
    }
    return result;
}

__attribute__((visibility("default"))) int rename(const char* from, const char* to) {
    if (faultHere("rename")) return -1;
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}

__attribute__((visibility("default"))) int renameat(int fromDir, const char* from, int toDir, const char* to) {
    if (faultHere("renameat")) return -1;
    return real<int (*)(int, const char*, int, const char*)>("renameat")(fromDir, from, toDir, to);
}

__attribute__((visibility("default"))) int renameat2(int fromDir, const char* from, int toDir, const char* to,
                                                     unsigned flags) {
    if (faultHere("renameat2")) return -1;
    return real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(fromDir, from, toDir, to, flags);
}

__attribute__((visibility("default"))) int link(const char* from, const char* to) {
    if (linkRefused("link")) return -1;
    return real<int (*)(const char*, const char*)>("link")(from, to);
}

__attribute__((visibility("default"))) int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    if (linkRefused("linkat")) return -1;
    return real<int (*)(int, const char*, int, const char*, int)>("linkat")(fromDir, from, toDir, to, flags);
}

__attribute__((visibility("default"))) int unlink(const char* path) {
    if (faultHere("unlink")) return -1;
    return real<int (*)(const char*)>("unlink")(path);
}

__attribute__((visibility("default"))) int unlinkat(int dir, const char* path, int flags) {
    if (faultHere("unlinkat")) return -1;
    return real<int (*)(int, const char*, int)>("unlinkat")(dir, path, flags);
}

}  // extern "C"
