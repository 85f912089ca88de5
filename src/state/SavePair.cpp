#include "state/SavePair.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "state/WriteAll.h"

namespace korvalis {

namespace {

// What the commit marker holds. Only a marker with exactly these bytes
// commits a save; anything else of that name is not ours and left alone.
constexpr char MarkerText[] = "korvalis: save pair committed\n";
constexpr std::size_t MarkerSize = sizeof MarkerText - 1;

// Links followed at most, as the system does before it says ELOOP.
constexpr int MaxLinkHops = 40;

// Where a save's files lie. The plain game names them by path from the
// working directory (`dir` is AT_FDCWD) and writes a slot given as a link
// where the link points. In a shared folder (`strict`) the names are file
// names inside the folder `dir`, no link is ever followed, nothing is waited
// for, and only regular files are taken for files.
struct Place {
    int dir = AT_FDCWD;
    bool strict = false;
};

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

// Flags every file of a shared folder is opened with.
int openFlags(const Place& at, int flags) { return at.strict ? flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY : flags; }

bool statOf(const Place& at, const std::string& name, struct stat& st) {
    return ::fstatat(at.dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool exists(const Place& at, const std::string& name) {
    struct stat st {};
    return statOf(at, name, st);
}

// Gone, or never there. In a shared folder only what is no folder is removed:
// a folder where a file of ours belongs stays, and the save fails.
bool removed(const Place& at, const std::string& name) {
    return ::unlinkat(at.dir, name.c_str(), 0) == 0 || errno == ENOENT;
}

// The file a slot path stands for: symbolic links followed to the file they
// point to, which need not exist yet. A shared folder's names stand for
// themselves.
std::string resolveLinks(const Place& at, const std::string& path) {
    if (at.strict) return path;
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

// A new file with these bytes, flushed to disk. On failure nothing of it is
// left behind.
bool writeFile(const Place& at, const std::string& name, const unsigned char* data, std::size_t size) {
    removed(at, name);
    const int fd = ::openat(at.dir, name.c_str(), openFlags(at, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC), 0666);
    if (fd < 0) return false;
    bool ok = writeAll(fd, data, size) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok) ::unlinkat(at.dir, name.c_str(), 0);
    return ok;
}

// Copies a file to a new one, flushed, for folders without hard links.
bool copyFile(const Place& at, const std::string& from, const std::string& to) {
    const int in = ::openat(at.dir, from.c_str(), openFlags(at, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (in < 0) return false;
    struct stat st {};
    if (at.strict && (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(in);
        return false;
    }
    removed(at, to);
    const int out = ::openat(at.dir, to.c_str(), openFlags(at, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC), 0666);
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
    if (!ok) ::unlinkat(at.dir, to.c_str(), 0);
    return ok;
}

// Makes the renames in a directory last. A file system that cannot flush a
// directory says so with EINVAL; there the renames are as safe as it gets.
bool syncDirectory(const Place& at, const std::string& name) {
    if (at.strict) return ::fsync(at.dir) == 0 || errno == EINVAL;
    const int fd = ::open(directoryOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    if (::close(fd) != 0) ok = false;
    return ok;
}

bool readsAsMarker(const Place& at, const std::string& name) {
    const int fd = ::openat(at.dir, name.c_str(), openFlags(at, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd < 0) return false;
    struct stat st {};
    char bytes[MarkerSize + 1];
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    return n == static_cast<ssize_t>(MarkerSize) && std::memcmp(bytes, MarkerText, MarkerSize) == 0;
}

// One file of the set and the names its save uses beside it.
struct Part {
    std::string target;  // the file itself, links followed
    std::string fresh;   // the new file until it is renamed into place
    std::string kept;    // a second name of the old file (empty: there was none)
    std::string keptCopy;
    std::size_t size = 0;  // AnySize: a file of any length
    const unsigned char* data = nullptr;
};

Part partFor(const Place& at, const char* path, std::size_t size, const unsigned char* data) {
    Part p;
    p.target = resolveLinks(at, path);
    p.fresh = p.target + ".new";
    p.kept = p.target + ".old";
    p.keptCopy = p.kept + ".part";
    p.size = size;
    p.data = data;
    return p;
}

// The files replaced as one; the first names the commit marker.
struct Slot {
    Place at;
    std::vector<Part> parts;
    std::string marker;
    std::string markerNew;
};

Slot slotFor(const Place& at, const PairPart* files, std::size_t count) {
    Slot s;
    s.at = at;
    for (std::size_t i = 0; i < count; ++i) s.parts.push_back(partFor(at, files[i].path, files[i].size, files[i].data));
    s.marker = std::string(files[0].path) + ".commit";
    s.markerNew = s.marker + ".new";
    return s;
}

bool syncTargetDirectories(const Slot& s) {
    if (s.at.strict) return syncDirectory(s.at, {});
    bool ok = true;
    for (std::size_t i = 0; i < s.parts.size(); ++i) {
        const std::string directory = directoryOf(s.parts[i].target);
        bool seen = false;
        for (std::size_t j = 0; j < i; ++j) seen = seen || directoryOf(s.parts[j].target) == directory;
        if (!seen && !syncDirectory(s.at, s.parts[i].target)) ok = false;
    }
    return ok;
}

// Gives the old file a second name that survives the rename of the new one
// over it. Where there was no old file an empty one says so. A folder
// without hard links gets a copy, made under another name first so that a
// half copy is never taken for the old file.
bool keepOld(const Slot& s, const Part& p) {
    struct stat st {};
    if (!statOf(s.at, p.target, st)) {
        if (errno != ENOENT) return false;
        return writeFile(s.at, p.kept, nullptr, 0);
    }
    // In a shared folder the old file is a file, or the save does not go on.
    if (s.at.strict && !S_ISREG(st.st_mode)) return false;
    removed(s.at, p.kept);
    if (::linkat(s.at.dir, p.target.c_str(), s.at.dir, p.kept.c_str(), 0) == 0) return true;
    return copyFile(s.at, p.target, p.keptCopy) &&
           ::renameat(s.at.dir, p.keptCopy.c_str(), s.at.dir, p.kept.c_str()) == 0;
}

// No commit: the old set is the set. Puts the kept old files back where
// the new ones may already stand, and drops everything the save made.
bool rollBack(const Slot& s) {
    bool ok = true;
    for (const Part& p : s.parts) {
        struct stat st {};
        if (statOf(s.at, p.kept, st)) {
            if (s.at.strict && !S_ISREG(st.st_mode)) {
                // Not a second name this save made: it goes, and what
                // stands under the target's name stays.
            } else if (st.st_size == 0) {
                if (!removed(s.at, p.target)) ok = false;
            } else if (::renameat(s.at.dir, p.kept.c_str(), s.at.dir, p.target.c_str()) != 0) {
                ok = false;
            }
            // A second name of the very file the target still is stays after
            // the rename: there is nothing to restore from it.
            if (!removed(s.at, p.kept)) ok = false;
        }
        if (!removed(s.at, p.fresh) || !removed(s.at, p.keptCopy)) ok = false;
    }
    if (ok && !syncTargetDirectories(s)) ok = false;
    return ok;
}

// Committed: the new set is the set. Renames what is not yet in place,
// drops the old files' second names, and last the marker.
bool rollForward(const Slot& s) {
    // Written and flushed whole before the commit; a file of another kind or
    // size is not one of ours, and then none is put in place: half a new set
    // beside half an old one would be worse than either.
    for (const Part& p : s.parts) {
        struct stat st {};
        if (statOf(s.at, p.fresh, st) &&
            (!S_ISREG(st.st_mode) || (p.size != AnySize && static_cast<std::size_t>(st.st_size) != p.size)))
            return false;
    }
    bool ok = true;
    for (const Part& p : s.parts) {
        struct stat st {};
        if (statOf(s.at, p.fresh, st) && ::renameat(s.at.dir, p.fresh.c_str(), s.at.dir, p.target.c_str()) != 0)
            ok = false;
    }
    if (!ok || !syncTargetDirectories(s)) return false;
    for (const Part& p : s.parts)
        if (!removed(s.at, p.kept) || !removed(s.at, p.keptCopy)) ok = false;
    // The marker goes only once no old file is left that a roll-back would
    // put back over the new set.
    if (!ok || !syncTargetDirectories(s)) return false;
    if (!removed(s.at, s.marker)) return false;
    syncDirectory(s.at, s.marker);
    return true;
}

bool anythingLeft(const Slot& s) {
    if (exists(s.at, s.markerNew)) return true;
    for (const Part& p : s.parts)
        if (exists(s.at, p.fresh) || exists(s.at, p.kept) || exists(s.at, p.keptCopy)) return true;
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

bool plainExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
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
    const Place plain;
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
                if (!plainExists(first) && plainExists(second) && ::rename(second.c_str(), path2.c_str()) == 0)
                    syncDirectory(plain, path2);
                ::unlink(name.c_str());
            } else if (!finishing && ((inFirst && isOldStyleLeftover(e->d_name, base1, ".tmp", number)) ||
                                      (inSecond && isOldStyleLeftover(e->d_name, base2, ".tmp", number)))) {
                ::unlink(name.c_str());
            }
        }
        ::closedir(d);
    }
}

// Brings a set back to whole files: finishes a committed save, undoes an
// uncommitted one. Only the plain game's pair, the first two files, can have
// been left by an earlier version.
bool settle(const Slot& s, const PairPart* files) {
    if (!s.at.strict && s.parts.size() >= 2) cleanOldStyleLeftovers(files[0].path, files[1].path);
    if (exists(s.at, s.marker) && readsAsMarker(s.at, s.marker)) return removed(s.at, s.markerNew) && rollForward(s);
    if (!anythingLeft(s)) return true;
    return removed(s.at, s.markerNew) && rollBack(s);
}

bool replaceSet(const Place& at, const PairPart* files, std::size_t count) {
    // The first file names the marker: it is always written.
    if (count == 0 || files[0].size == AnySize) return false;
    // Settled under every name, written under those the save has bytes for.
    const Slot all = slotFor(at, files, count);
    if (!settle(all, files)) return false;
    // Two names of one file cannot hold two different parts.
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (all.parts[i].target == all.parts[j].target) return false;
    Slot s = all;
    s.parts.clear();
    for (const Part& p : all.parts)
        if (p.size != AnySize) s.parts.push_back(p);

    bool prepared = true;
    for (const Part& p : s.parts) prepared = prepared && writeFile(s.at, p.fresh, p.data, p.size);
    for (const Part& p : s.parts) prepared = prepared && keepOld(s, p);
    prepared = prepared && syncTargetDirectories(s);
    if (!prepared) {
        rollBack(s);
        return false;
    }

    // The commit. Until the marker stands under its name the old set is the
    // set; from then on the new one.
    const unsigned char* marker = reinterpret_cast<const unsigned char*>(MarkerText);
    if (!writeFile(s.at, s.markerNew, marker, MarkerSize) ||
        ::renameat(s.at.dir, s.markerNew.c_str(), s.at.dir, s.marker.c_str()) != 0) {
        removed(s.at, s.markerNew);
        rollBack(s);
        return false;
    }
    // Taking the commit back is possible until the first rename: only a
    // marker that is gone again lets the old set stand.
    const auto uncommit = [&s] {
        if (!removed(s.at, s.marker)) return false;
        syncDirectory(s.at, s.marker);
        rollBack(s);
        return true;
    };
    if (!syncDirectory(s.at, s.marker) && uncommit()) return false;

    bool placed = true;
    for (const Part& p : s.parts)
        placed = placed && ::renameat(s.at.dir, p.fresh.c_str(), s.at.dir, p.target.c_str()) == 0;
    if (!placed && uncommit()) return false;
    // Placed, or committed with a marker that cannot be taken back: either
    // way the new set is the one the next read finds. What is left here to
    // tidy up, that read tidies up.
    rollForward(s);
    return true;
}

bool recoverSet(const Place& at, const PairPart* files, std::size_t count) {
    if (count == 0) return false;
    const Slot s = slotFor(at, files, count);
    return settle(s, files);
}

}  // namespace

bool recoverPair(const char* path1, std::size_t size1, const char* path2, std::size_t size2) {
    const PairPart files[2] = {{path1, nullptr, size1}, {path2, nullptr, size2}};
    return recoverSet(Place{}, files, 2);
}

bool replacePair(const PairPart& first, const PairPart& second) {
    const PairPart files[2] = {first, second};
    return replaceSet(Place{}, files, 2);
}

bool replaceFiles(const PairPart* files, std::size_t count) { return replaceSet(Place{}, files, count); }

bool recoverFiles(const PairPart* files, std::size_t count) { return recoverSet(Place{}, files, count); }

bool replaceInFolder(int folder, const PairPart* files, std::size_t count) {
    return replaceSet(Place{folder, true}, files, count);
}

bool recoverInFolder(int folder, const PairPart* files, std::size_t count) {
    return recoverSet(Place{folder, true}, files, count);
}

}  // namespace korvalis
