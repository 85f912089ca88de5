#include "state/SaveGame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "state/Changes.h"
#include "state/Invariants.h"
#include "state/SavePair.h"

namespace korvalis {

// The files hold the record exactly as it lies in memory; the numbers in them
// are little-endian.
static_assert(std::endian::native == std::endian::little, "save files are the little-endian record");

namespace {

// Reads a regular file of at most `limit` + 1 bytes; `bytes` gets what it
// holds (one byte more than the limit tells the file is too long).
bool readUpTo(const char* path, std::size_t limit, std::vector<unsigned char>& bytes) {
    // Read-only, so a save on read-only media loads; non-blocking, so a pipe
    // put where a save should be cannot stop the game.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    bytes.assign(limit + 1, 0);
    std::size_t got = 0;
    while (ok && got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            got += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    bytes.resize(got);
    return ok;
}

// A log file longer than this is none the game wrote: a chronicle of half a
// million years, or news of more participants than a game has.
constexpr std::size_t MaxLogFile = std::size_t{64} << 20;

// A whole regular file of at most `limit` bytes, without waiting on a pipe
// and without taking the whole limit in memory before it is needed.
bool readWhole(const std::string& path, std::size_t limit, std::vector<unsigned char>& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              static_cast<std::size_t>(st.st_size) <= limit;
    // One byte more than the file says it holds: a file that grew meanwhile
    // is refused.
    if (ok) bytes.assign(static_cast<std::size_t>(st.st_size) + 1, 0);
    std::size_t got = 0;
    while (ok && got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!ok || got != static_cast<std::size_t>(st.st_size)) return false;
    bytes.resize(got);
    return true;
}

// The log files kept beside a slot whose first file is `file1`.
struct LogPaths {
    std::string news, chronicle;
    explicit LogPaths(const char* file1) : news(newsFileOf(file1)), chronicle(chronicleFileOf(file1)) {}
};

// A slot's four files as a recovery names them: the pair at its sizes, the
// log files at any.
bool recoverSlot(const char* file1, const char* file2) {
    const LogPaths logs(file1);
    const PairPart parts[4] = {{file1, nullptr, BlockBSize},
                               {file2, nullptr, BlockASize},
                               {logs.news.c_str(), nullptr, AnySize},
                               {logs.chronicle.c_str(), nullptr, AnySize}};
    return recoverFiles(parts, 4);
}

// The log beside a slot, for the record `g` read from it: each file that is
// whole and of this record, the rest empty.
GameLog readLogFiles(const char* file1, const GameState& g) {
    const LogPaths logs(file1);
    const uint64_t record = recordDigest(g);
    GameLog log;
    std::vector<unsigned char> bytes;
    if (readWhole(logs.news, MaxLogFile, bytes)) log.news.decode(bytes.data(), bytes.size(), record);
    if (readWhole(logs.chronicle, MaxLogFile, bytes)) log.chronicle.decode(bytes.data(), bytes.size(), record);
    return log;
}

}  // namespace

SaveSlot slotOf(const GameState& g) { return g.gameType == Mission ? MissionSlot : FreeGameSlot; }

bool isValidRecord(const GameState& g) { return firstViolation(g, RecordMoment::Saved).empty(); }

const unsigned char* blockB(const GameState& g) { return reinterpret_cast<const unsigned char*>(&g) + BlockBStart; }
const unsigned char* blockA(const GameState& g) { return reinterpret_cast<const unsigned char*>(&g); }

namespace {

// Where a field's bytes lie in the save files: block A is file 2, block B
// file 1, each field wholly inside one block.
unsigned char* fileBytesOf(const SaveField& f, unsigned char* file1, unsigned char* file2) {
    return f.offset < BlockBStart ? file2 + f.offset : file1 + (f.offset - BlockBStart);
}

}  // namespace

void encodeRecord(const GameState& g, unsigned char* file1, unsigned char* file2) {
    const auto* record = reinterpret_cast<const unsigned char*>(&g);
    for (const SaveField& f : saveFields())
        if (f.kind != FieldKind::Derived) std::memcpy(fileBytesOf(f, file1, file2), record + f.offset, fieldBytes(f));
}

bool decodeRecord(const unsigned char* file1, std::size_t size1, const unsigned char* file2, std::size_t size2,
                  GameState& out) {
    if (!file1 || !file2 || size1 != BlockBSize || size2 != BlockASize) return false;
    GameState scratch;
    auto* record = reinterpret_cast<unsigned char*>(&scratch);
    for (const SaveField& f : saveFields()) {
        if (f.kind == FieldKind::Derived) continue;
        const unsigned char* from =
            fileBytesOf(f, const_cast<unsigned char*>(file1), const_cast<unsigned char*>(file2));
        std::memcpy(record + f.offset, from, fieldBytes(f));
    }
    if (!isValidRecord(scratch)) return false;
    std::memcpy(&out, &scratch, sizeof scratch);
    return true;
}

bool writeSaveFiles(const GameState& g, const char* file1, const char* file2) {
    std::vector<unsigned char> one(BlockBSize), two(BlockASize);
    encodeRecord(g, one.data(), two.data());
    // The log files beside the pair are not written, only settled with it.
    const LogPaths logs(file1);
    const PairPart parts[4] = {{file1, one.data(), BlockBSize},
                               {file2, two.data(), BlockASize},
                               {logs.news.c_str(), nullptr, AnySize},
                               {logs.chronicle.c_str(), nullptr, AnySize}};
    return replaceFiles(parts, 4);
}

bool writeSaveFiles(const GameState& g, const GameLog& log, const char* file1, const char* file2) {
    std::vector<unsigned char> one(BlockBSize), two(BlockASize);
    encodeRecord(g, one.data(), two.data());
    const uint64_t record = recordDigest(g);
    const std::vector<unsigned char> news = log.news.encode(record), chronicle = log.chronicle.encode(record);
    const LogPaths logs(file1);
    const PairPart parts[4] = {{file1, one.data(), BlockBSize},
                               {file2, two.data(), BlockASize},
                               {logs.news.c_str(), news.data(), news.size()},
                               {logs.chronicle.c_str(), chronicle.data(), chronicle.size()}};
    return replaceFiles(parts, 4);
}

bool readSaveFiles(const char* file1, const char* file2, GameState& out, GameLog* log) {
    // A save that was interrupted is finished or undone first, so what is
    // read is a whole set.
    if (!recoverSlot(file1, file2)) return false;
    std::vector<unsigned char> bytes1, bytes2;
    if (!readUpTo(file1, BlockBSize, bytes1) || !readUpTo(file2, BlockASize, bytes2)) return false;
    if (!log) return decodeRecord(bytes1.data(), bytes1.size(), bytes2.data(), bytes2.size(), out);
    const auto scratch = std::make_unique<GameState>();
    if (!decodeRecord(bytes1.data(), bytes1.size(), bytes2.data(), bytes2.size(), *scratch)) return false;
    *log = readLogFiles(file1, *scratch);
    std::memcpy(&out, scratch.get(), sizeof out);
    return true;
}

void settleSlots(World& w) {
    for (int slot : {FreeGameSlot, MissionSlot})
        recoverSlot(w.session.savePath[2 * slot], w.session.savePath[2 * slot + 1]);
}

bool writeGameToSlot(World& w, SaveSlot slot) {
    if (slot != FreeGameSlot && slot != MissionSlot) return false;
    if (w.hooks.saveSlot) return w.hooks.saveSlot(w, slot);
    return writeSaveFiles(w.game, w.log, w.session.savePath[2 * slot], w.session.savePath[2 * slot + 1]);
}

bool readSlot(World& w, int slot, GameState& out) {
    if (slot != FreeGameSlot && slot != MissionSlot) return false;
    if (w.hooks.readSlot) return w.hooks.readSlot(w, slot, out, nullptr, nullptr);
    return readSaveFiles(w.session.savePath[2 * slot], w.session.savePath[2 * slot + 1], out);
}

bool loadGame(World& w, int slot) {
    if (slot != FreeGameSlot && slot != MissionSlot) return false;
    GameLog log;
    if (w.hooks.readSlot) {
        // The store's generator comes along: a game loaded again draws as it
        // did when it was saved.
        if (!w.hooks.readSlot(w, slot, w.game, &w.random, &log)) return false;
    } else if (!readSaveFiles(w.session.savePath[2 * slot], w.session.savePath[2 * slot + 1], w.game, &log)) {
        return false;
    }
    // The loaded game's news and chronicle, never the running game's.
    w.log = std::move(log);
    recordChanged(w);
    return true;
}

}  // namespace korvalis
