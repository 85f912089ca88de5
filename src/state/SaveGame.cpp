#include "state/SaveGame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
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
    return replacePair({file1, one.data(), BlockBSize}, {file2, two.data(), BlockASize});
}

bool readSaveFiles(const char* file1, const char* file2, GameState& out) {
    // A save that was interrupted is finished or undone first, so what is
    // read is a whole pair.
    if (!recoverPair(file1, BlockBSize, file2, BlockASize)) return false;
    std::vector<unsigned char> bytes1, bytes2;
    if (!readUpTo(file1, BlockBSize, bytes1) || !readUpTo(file2, BlockASize, bytes2)) return false;
    return decodeRecord(bytes1.data(), bytes1.size(), bytes2.data(), bytes2.size(), out);
}

void settleSlots(World& w) {
    for (int slot : {FreeGameSlot, MissionSlot})
        recoverPair(w.session.savePath[2 * slot], BlockBSize, w.session.savePath[2 * slot + 1], BlockASize);
}

bool writeGameToSlot(World& w, SaveSlot slot) {
    if (slot != FreeGameSlot && slot != MissionSlot) return false;
    if (w.hooks.saveSlot) return w.hooks.saveSlot(w, slot);
    return writeSaveFiles(w.game, w.session.savePath[2 * slot], w.session.savePath[2 * slot + 1]);
}

bool readSlot(World& w, int slot, GameState& out) {
    if (slot != FreeGameSlot && slot != MissionSlot) return false;
    if (w.hooks.readSlot) return w.hooks.readSlot(w, slot, out, nullptr);
    return readSaveFiles(w.session.savePath[2 * slot], w.session.savePath[2 * slot + 1], out);
}

bool loadGame(World& w, int slot) {
    if (slot != FreeGameSlot && slot != MissionSlot) return false;
    if (w.hooks.readSlot) {
        // The store's generator comes along: a game loaded again draws as it
        // did when it was saved.
        if (!w.hooks.readSlot(w, slot, w.game, &w.random)) return false;
    } else if (!readSaveFiles(w.session.savePath[2 * slot], w.session.savePath[2 * slot + 1], w.game)) {
        return false;
    }
    recordChanged(w);
    return true;
}

}  // namespace korvalis
