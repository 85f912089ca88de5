/*
 * Finds the game's XDG directory, creates it with its parents, and reads and writes the kept
 * colour scheme as a small text file. The file is a fixed first line, then ten numbers separated
 * by single spaces and ended by a newline.
 */
#include "state/DataDirs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvalis {

namespace {

constexpr char ColourFirstLine[] = "korvalis colours 1";

bool absolute(const char* path) { return path && path[0] == '/'; }

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string xdgDirectory(const char* xdgValue, const char* home, const char* homeFallback) {
    if (absolute(xdgValue)) return std::string(xdgValue) + "/korvalis";
    if (absolute(home)) {
        std::string base = home;
        // Trims one trailing slash and maps a home of "/" to "". Home "/home/u/" with fallback "x"
        // gives "/home/u/x/korvalis", and home "/" gives "/x/korvalis", not "//x/korvalis".
        if (base.size() > 1 && base.back() == '/') base.pop_back();
        if (base == "/") base.clear();
        return base + "/" + homeFallback + "/korvalis";
    }
    return "";
}

bool makeDirectories(const std::string& path) {
    if (path.empty()) return false;
    if (isDirectory(path)) return true;
    // Each parent from the top down; one that is there already is fine.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        // Searching from index 1 skips a leading slash, so "/a/b/c" makes "/a" and "/a/b" here and
        // "/a/b/c" below.
        const std::string parent = path.substr(0, slash);
        if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // EEXIST also comes back for a plain file of that name, so the result is checked again.
    return isDirectory(path);
}

bool readColourFile(const std::string& path, int32_t scheme[10]) {
    // O_NONBLOCK keeps the open of a FIFO from blocking; the fstat below then refuses anything but
    // a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    char buffer[256];
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    // There is one read of at most 255 bytes. A read that fills it may have left more behind, so
    // it is refused, as is an empty file.
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer - 1)) return false;
    buffer[n] = '\0';
    const std::size_t head = std::strlen(ColourFirstLine);
    if (std::strncmp(buffer, ColourFirstLine, head) != 0 || buffer[head] != '\n') return false;
    int32_t read[10];
    const char* c = buffer + head + 1;
    for (int i = 0; i < 10; ++i) {
        if (*c < '0' || *c > '9') return false;
        int v = 0;
        // At most two digits are taken, so "07" reads as 7 and "100" is refused.
        for (int digits = 0; *c >= '0' && *c <= '9'; ++c)
            if (++digits > 2) return false;
            else v = v * 10 + (*c - '0');
        if (v > (i == 0 ? 7 : 15)) return false;
        read[i] = v;
        // The tenth number ends with the newline, e.g. "1 2 4 15 0 9 5 14 3 6\n".
        if (*c != (i == 9 ? '\n' : ' ')) return false;
        ++c;
    }
    if (*c != '\0') return false;
    // Copied only after every check, so a refused file leaves scheme as it was.
    std::memcpy(scheme, read, sizeof read);
    return true;
}

bool writeColourFile(const std::string& path, const int32_t scheme[10]) {
    std::string text = std::string(ColourFirstLine) + "\n";
    for (int i = 0; i < 10; ++i) {
        if (scheme[i] < 0 || scheme[i] > (i == 0 ? 7 : 15)) return false;
        text += std::to_string(scheme[i]) + (i == 9 ? "\n" : " ");
    }
    const std::string fresh = path + ".new";
    ::unlink(fresh.c_str());
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The text reaches the disk before the rename, so the path holds either the old file or the
    // whole new one.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(fresh.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(fresh.c_str());
    return ok;
}

}  // namespace korvalis
