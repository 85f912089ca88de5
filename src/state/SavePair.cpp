#include "state/SavePair.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace korvalis {

namespace {

// What the commit marker holds. Only a marker with exactly these bytes
// commits a save; anything else of that name is not ours and left alone.
constexpr char MarkerText[] = "korvalis: save pair committed\n";
constexpr std::size_t MarkerSize = sizeof MarkerText - 1;

// Links followed at most, as the system does before it says ELOOP.
constexpr int MaxLinkHops = 40;

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool removed(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

// The file a slot path stands for: symbolic links followed to the file they
// point to, which need not exist yet.
std::string resolveLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
        if (n <= 0) return current;
        std::string next(target, static_cast<std::size_t>(n));
        if (next[0] != '/') next = directoryOf(current) + "/" + next;
        current = std::move(next);
    }
    return current;
}

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// A new file with these bytes, flushed to disk. On failure nothing of it is
// left behind.
bool writeFile(const std::string& path, const unsigned char* data, std::size_t size) {
    removed(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = writeAll(fd, data, size) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok) ::unlink(path.c_str());
    return ok;
}

// Copies a file to a new one, flushed, for folders without hard links.
bool copyFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (in < 0) return false;
    removed(to);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    unsigned char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!writeAll(out, buffer, static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    if (ok && ::fsync(out) != 0) ok = false;
    if (::close(out) != 0) ok = false;
    if (!ok) ::unlink(to.c_str());
    return ok;
}

// Makes the renames in a directory last. A file system that cannot flush a
// directory says so with EINVAL; there the renames are as safe as it gets.
bool syncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    if (::close(fd) != 0) ok = false;
    return ok;
}

bool readsAsMarker(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    char bytes[MarkerSize + 1];
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    return n == static_cast<ssize_t>(MarkerSize) && std::memcmp(bytes, MarkerText, MarkerSize) == 0;
}

// One file of the pair and the names its save uses beside it.
struct Part {
    std::string target;  // the file itself, links followed
    std::string fresh;   // the new file until it is renamed into place
    std::string kept;    // a second name of the old file (empty: there was none)
    std::string keptCopy;
    std::size_t size = 0;
    const unsigned char* data = nullptr;
};

Part partFor(const char* path, std::size_t size, const unsigned char* data) {
    Part p;
    p.target = resolveLinks(path);
    p.fresh = p.target + ".new";
    p.kept = p.target + ".old";
    p.keptCopy = p.kept + ".part";
    p.size = size;
    p.data = data;
    return p;
}

struct Slot {
    Part parts[2];
    std::string marker;
    std::string markerNew;
};

Slot slotFor(const PairPart& first, const PairPart& second) {
    Slot s{{partFor(first.path, first.size, first.data), partFor(second.path, second.size, second.data)}, {}, {}};
    s.marker = std::string(first.path) + ".commit";
    s.markerNew = s.marker + ".new";
    return s;
}

bool syncTargetDirectories(const Slot& s) {
    const std::string one = directoryOf(s.parts[0].target);
    const std::string two = directoryOf(s.parts[1].target);
    bool ok = syncDirectory(one);
    if (two != one && !syncDirectory(two)) ok = false;
    return ok;
}

// Gives the old file a second name that survives the rename of the new one
// over it. Where there was no old file an empty one says so. A folder
// without hard links gets a copy, made under another name first so that a
// half copy is never taken for the old file.
bool keepOld(const Part& p) {
    struct stat st {};
    if (::lstat(p.target.c_str(), &st) != 0) {
        if (errno != ENOENT) return false;
        return writeFile(p.kept, nullptr, 0);
    }
    removed(p.kept);
    if (::link(p.target.c_str(), p.kept.c_str()) == 0) return true;
    return copyFile(p.target, p.keptCopy) && ::rename(p.keptCopy.c_str(), p.kept.c_str()) == 0;
}

// No commit: the old pair is the pair. Puts the kept old files back where
// the new ones may already stand, and drops everything the save made.
bool rollBack(const Slot& s) {
    bool ok = true;
    for (const Part& p : s.parts) {
        struct stat st {};
        if (::lstat(p.kept.c_str(), &st) == 0) {
            if (st.st_size == 0) {
                if (!removed(p.target)) ok = false;
            } else if (::rename(p.kept.c_str(), p.target.c_str()) != 0) {
                ok = false;
            }
            // A second name of the very file the target still is stays after
            // the rename: there is nothing to restore from it.
            if (!removed(p.kept)) ok = false;
        }
        if (!removed(p.fresh) || !removed(p.keptCopy)) ok = false;
    }
    if (ok && !syncTargetDirectories(s)) ok = false;
    return ok;
}

// Committed: the new pair is the pair. Renames what is not yet in place,
// drops the old files' second names, and last the marker.
bool rollForward(const Slot& s) {
    bool ok = true;
    for (const Part& p : s.parts) {
        struct stat st {};
        if (::lstat(p.fresh.c_str(), &st) == 0) {
            // Written and flushed whole before the commit; a file of another
            // size is not one of ours.
            if (!S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) != p.size ||
                ::rename(p.fresh.c_str(), p.target.c_str()) != 0)
                ok = false;
        }
    }
    if (!ok || !syncTargetDirectories(s)) return false;
    for (const Part& p : s.parts)
        if (!removed(p.kept) || !removed(p.keptCopy)) ok = false;
    // The marker goes only once no old file is left that a roll-back would
    // put back over the new pair.
    if (!ok || !syncTargetDirectories(s)) return false;
    if (!removed(s.marker)) return false;
    syncDirectory(directoryOf(s.marker));
    return true;
}

bool anythingLeft(const Slot& s) {
    if (exists(s.markerNew)) return true;
    for (const Part& p : s.parts)
        if (exists(p.fresh) || exists(p.kept) || exists(p.keptCopy)) return true;
    return false;
}

// "<base>.<digits><suffix>": the names an earlier version of the game gave
// its temporary files; the digits were its process number.
bool isOldStyleLeftover(const char* name, const std::string& base, const char* suffix, std::string& number) {
    const std::size_t length = std::strlen(name), suffixLength = std::strlen(suffix);
    if (length <= base.size() + 1 + suffixLength) return false;
    if (std::strncmp(name, base.c_str(), base.size()) != 0 || name[base.size()] != '.') return false;
    if (std::strcmp(name + length - suffixLength, suffix) != 0) return false;
    number.assign(name + base.size() + 1, length - suffixLength - base.size() - 1);
    for (char c : number)
        if (c < '0' || c > '9') return false;
    return true;
}

// Leftovers of a save by an earlier version, which renamed the pair's files
// one after the other and kept the old first file under "<file1>.<pid>.old"
// until the second was in place. Where that second name and the new second
// file of the same save remain but its new first file does not, the process
// died between the renames: the new second file, written and flushed whole,
// is put in place. Everything else it left is dropped.
void cleanOldStyleLeftovers(const std::string& path1, const std::string& path2) {
    const std::string directory1 = directoryOf(path1), directory2 = directoryOf(path2);
    const std::string base1 = baseOf(path1), base2 = baseOf(path2);
    // Each folder is read twice: the new second files are put in place
    // before any temporary file is removed.
    for (int pass = 0; pass < 4; ++pass) {
        const bool firstFolder = pass % 2 == 0;
        const bool finishing = pass < 2;
        if (!firstFolder && directory2 == directory1) continue;
        const std::string& directory = firstFolder ? directory1 : directory2;
        DIR* d = ::opendir(directory.c_str());
        if (!d) continue;
        std::string number;
        while (const dirent* e = ::readdir(d)) {
            const std::string name = directory + "/" + e->d_name;
            const bool inFirst = directory == directory1, inSecond = directory == directory2;
            if (inFirst && isOldStyleLeftover(e->d_name, base1, ".old", number)) {
                if (!finishing) continue;
                // Its new first file already renamed, its new second file not.
                const std::string first = directory1 + "/" + base1 + "." + number + ".tmp";
                const std::string second = directory2 + "/" + base2 + "." + number + ".tmp";
                if (!exists(first) && exists(second) && ::rename(second.c_str(), path2.c_str()) == 0)
                    syncDirectory(directory2);
                ::unlink(name.c_str());
            } else if (!finishing && ((inFirst && isOldStyleLeftover(e->d_name, base1, ".tmp", number)) ||
                                      (inSecond && isOldStyleLeftover(e->d_name, base2, ".tmp", number)))) {
                ::unlink(name.c_str());
            }
        }
        ::closedir(d);
    }
}

// Brings a slot back to a plain pair: finishes a committed save, undoes an
// uncommitted one.
bool settle(const Slot& s, const char* path1, const char* path2) {
    cleanOldStyleLeftovers(path1, path2);
    if (exists(s.marker) && readsAsMarker(s.marker)) return removed(s.markerNew) && rollForward(s);
    if (!anythingLeft(s)) return true;
    return removed(s.markerNew) && rollBack(s);
}

}  // namespace

bool recoverPair(const char* path1, std::size_t size1, const char* path2, std::size_t size2) {
    const Slot s = slotFor({path1, nullptr, size1}, {path2, nullptr, size2});
    return settle(s, path1, path2);
}

bool replacePair(const PairPart& first, const PairPart& second) {
    const Slot s = slotFor(first, second);
    if (!settle(s, first.path, second.path)) return false;
    // Two names of one file cannot hold two different halves.
    if (s.parts[0].target == s.parts[1].target) return false;

    const bool prepared = writeFile(s.parts[0].fresh, first.data, first.size) &&
                          writeFile(s.parts[1].fresh, second.data, second.size) && keepOld(s.parts[0]) &&
                          keepOld(s.parts[1]) && syncTargetDirectories(s);
    if (!prepared) {
        rollBack(s);
        return false;
    }

    // The commit. Until the marker stands under its name the old pair is the
    // pair; from then on the new one.
    const unsigned char* marker = reinterpret_cast<const unsigned char*>(MarkerText);
    if (!writeFile(s.markerNew, marker, MarkerSize) || ::rename(s.markerNew.c_str(), s.marker.c_str()) != 0) {
        removed(s.markerNew);
        rollBack(s);
        return false;
    }
    // Taking the commit back is possible until the first rename: only a
    // marker that is gone again lets the old pair stand.
    const auto uncommit = [&s] {
        if (!removed(s.marker)) return false;
        syncDirectory(directoryOf(s.marker));
        rollBack(s);
        return true;
    };
    if (!syncDirectory(directoryOf(s.marker)) && uncommit()) return false;

    const bool placed = ::rename(s.parts[0].fresh.c_str(), s.parts[0].target.c_str()) == 0 &&
                        ::rename(s.parts[1].fresh.c_str(), s.parts[1].target.c_str()) == 0;
    if (!placed && uncommit()) return false;
    // Placed, or committed with a marker that cannot be taken back: either
    // way the new pair is the one the next read of the slot finds. What is
    // left here to tidy up, that read tidies up.
    rollForward(s);
    return true;
}

}  // namespace korvalis
