#include "state/SaveGame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace korvalis {

// The files hold the record exactly as it lies in memory; the numbers in them
// are little-endian.
static_assert(std::endian::native == std::endian::little, "save files are the little-endian record");

namespace {

// The game plays up to the last year a year counter holds, and a game saved
// then must load again; the year cycle ends it instead of counting on.
constexpr int32_t LatestYear = INT32_MAX;

// The settings screen asks for these ranges; the missions stay inside them,
// except for the start stock, which they set up to 500000.
constexpr int32_t MaxDifficulty = 100;
constexpr int32_t MaxPercent = 100;
constexpr int32_t MaxSimulatedYears = 10000;
constexpr int32_t MaxAttackLockYear = 4000;
constexpr int32_t MinStartResources = 50;

bool within(int64_t v, int64_t lowest, int64_t highest) { return v >= lowest && v <= highest; }

template <std::size_t N>
bool terminated(const char (&field)[N]) {
    return std::memchr(field, 0, N) != nullptr;
}

template <std::size_t Rows, std::size_t N>
bool allTerminated(const char (&fields)[Rows][N]) {
    for (const auto& f : fields)
        if (!terminated(f)) return false;
    return true;
}

// No level or count below zero in any row: levels pick table rows and count
// loops, and nothing in the game ever lowers one below zero.
template <std::size_t Rows, std::size_t Columns>
bool noneNegative(const int32_t (&table)[Rows][Columns]) {
    for (const auto& row : table)
        for (int32_t v : row)
            if (v < 0) return false;
    return true;
}

bool participantsValid(const GameState& g) {
    if (!within(g.humanCount, 0, MaxParticipants) || !within(g.cpuCount, 0, MaxParticipants)) return false;
    const int64_t n = int64_t{g.humanCount} + g.cpuCount;
    // Games are saved during somebody's turn, so somebody takes part.
    if (!within(n, 1, MaxParticipants)) return false;
    if (!within(g.currentPlayer, 0, n - 1)) return false;
    for (int p = 0; p < MaxParticipants; ++p) {
        const bool inGame = p < n;
        // A planet in the game is ruled by a participant of the game; rows
        // outside it keep the reset's "ruled by itself".
        if (!within(g.ruler[p], 0, inGame ? n - 1 : MaxParticipants - 1)) return false;
        if (!within(g.control[p], inGame ? Computer : Absent, Human)) return false;
        // Missions seat participants in alliances without counting them in
        // allianceCount, so there only the table bounds an alliance index;
        // elsewhere a participant's alliance is one that was founded. Rows
        // outside the game may keep an earlier game's.
        const int64_t lastAlliance =
            g.gameType == Mission || !inGame ? MaxAlliances - 1 : int64_t{g.allianceCount} - 1;
        if (!within(g.alliance[p], NoAlliance, lastAlliance)) return false;
        // Stocks and the tally of battles only ever grow from zero or are
        // paid from what is there.
        if (g.victories[p] < 0 || g.defeats[p] < 0) return false;
        // Kept from earlier games of the run, so any row of the table.
        if (!within(g.lastAttacker[p], 0, MaxParticipants - 1)) return false;
        if (!within(g.attackOutcome[p], NotAttacked, AttackedDefended)) return false;
        if (!within(g.attackedThisTurn[p], 0, 1)) return false;
        if (g.cheaperUnitsLevel[p] < 0) return false;
    }
    return within(g.allianceCount, 0, MaxAlliances);
}

bool settingsValid(const GameState& g) {
    if (!within(g.gameType, Normal, Mission)) return false;
    if (!within(g.resumeState, Fresh, MissionStart)) return false;
    // A mission names its number on the status screen and picks its texts by
    // it; outside the missions it is always 0.
    if (!within(g.missionNumber, g.gameType == Mission ? 1 : 0, g.gameType == Mission ? LastMission : 0)) return false;
    if (!within(g.frameStyle, FrameNone, FrameLines)) return false;
    if (!within(g.difficulty, 1, MaxDifficulty)) return false;
    // The divisor a started game keeps in place of the percentage: 100 / 1..100.
    if (!within(g.aggressiveness, 1, MaxPercent)) return false;
    if (!within(g.eventChance, 0, MaxPercent)) return false;
    if (!within(g.simulateYears, 0, MaxSimulatedYears)) return false;
    if (!within(g.attackLockYear, 0, MaxAttackLockYear)) return false;
    if (!within(g.startResources, MinStartResources, MaxMissionStartResources)) return false;
    // The year has begun before anybody's turn, so it is at least the first.
    if (!within(g.year, FirstYear, LatestYear)) return false;
    return within(g.wasAttacked, 0, 1);
}

bool levelsValid(const GameState& g) {
    return noneNegative(g.buildingLevel) && noneNegative(g.researchLevel) && noneNegative(g.unitCount) &&
           noneNegative(g.unitDevLevel) && noneNegative(g.unitDevLevelWork) && noneNegative(g.resources);
}

bool textsValid(const GameState& g) {
    return allTerminated(g.buildingInfo) && allTerminated(g.researchInfo) && terminated(g.missionBaseName) &&
           allTerminated(g.playerName) && allTerminated(g.planetName) && allTerminated(g.allianceName) &&
           terminated(g.missionNameScratch);
}

// ---- files ----------------------------------------------------------------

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

// A name beside `target` that only this process uses.
std::string besideName(const char* target, const char* kind) {
    return std::string(target) + "." + std::to_string(::getpid()) + kind;
}

// Writes one block to a new file beside `target` and flushes it to disk. On
// failure nothing of it is left behind.
bool writeTemporary(const char* target, const unsigned char* data, std::size_t size, std::string& temporary) {
    temporary = besideName(target, ".tmp");
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Left by an earlier run that had this process number and died.
        ::unlink(temporary.c_str());
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (fd < 0) return false;
    bool ok = writeAll(fd, data, size) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

std::string directoryOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (!slash) return ".";
    if (slash == path) return "/";
    return std::string(path, static_cast<std::size_t>(slash - path));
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

bool isValidRecord(const GameState& g) {
    return participantsValid(g) && settingsValid(g) && levelsValid(g) && textsValid(g);
}

const unsigned char* blockB(const GameState& g) { return reinterpret_cast<const unsigned char*>(&g) + BlockBStart; }
const unsigned char* blockA(const GameState& g) { return reinterpret_cast<const unsigned char*>(&g); }

bool decodeRecord(const unsigned char* file1, std::size_t size1, const unsigned char* file2, std::size_t size2,
                  GameState& out) {
    if (!file1 || !file2 || size1 != BlockBSize || size2 != BlockASize) return false;
    GameState scratch;
    auto* bytes = reinterpret_cast<unsigned char*>(&scratch);
    std::memcpy(bytes, file2, BlockASize);
    std::memcpy(bytes + BlockBStart, file1, BlockBSize);
    if (!isValidRecord(scratch)) return false;
    std::memcpy(&out, &scratch, sizeof scratch);
    return true;
}

bool writeSaveFiles(const GameState& g, const char* file1, const char* file2) {
    std::string temporary1, temporary2;
    if (!writeTemporary(file1, blockB(g), BlockBSize, temporary1)) return false;
    if (!writeTemporary(file2, blockA(g), BlockASize, temporary2)) {
        ::unlink(temporary1.c_str());
        return false;
    }

    // The old file 1 keeps a second name until file 2 is in place, so that a
    // failed second rename can put it back and no pair is ever half new.
    const std::string kept = besideName(file1, ".old");
    ::unlink(kept.c_str());
    struct stat st {};
    const bool hadFile1 = ::lstat(file1, &st) == 0;
    const bool keeping = hadFile1 && ::link(file1, kept.c_str()) == 0;

    if (::rename(temporary1.c_str(), file1) != 0) {
        ::unlink(temporary1.c_str());
        ::unlink(temporary2.c_str());
        if (keeping) ::unlink(kept.c_str());
        return false;
    }
    if (::rename(temporary2.c_str(), file2) != 0) {
        ::unlink(temporary2.c_str());
        // Renaming within the directory that just took a rename.
        if (keeping)
            ::rename(kept.c_str(), file1);
        else if (!hadFile1)
            ::unlink(file1);
        return false;
    }
    if (keeping) ::unlink(kept.c_str());

    // The new pair is complete now; a directory that cannot be flushed still
    // fails the save, since the pair might not survive a power cut.
    const std::string directory1 = directoryOf(file1);
    const std::string directory2 = directoryOf(file2);
    bool ok = syncDirectory(directory1);
    if (directory2 != directory1 && !syncDirectory(directory2)) ok = false;
    return ok;
}

bool readSaveFiles(const char* file1, const char* file2, GameState& out) {
    std::vector<unsigned char> bytes1, bytes2;
    if (!readUpTo(file1, BlockBSize, bytes1) || !readUpTo(file2, BlockASize, bytes2)) return false;
    return decodeRecord(bytes1.data(), bytes1.size(), bytes2.data(), bytes2.size(), out);
}

bool writeGameToSlot(SaveSlot slot) {
    if (slot != FreeGameSlot && slot != MissionSlot) return false;
    return writeSaveFiles(game, session.savePath[2 * slot], session.savePath[2 * slot + 1]);
}

bool loadGame(int slot) {
    if (slot != FreeGameSlot && slot != MissionSlot) return false;
    return readSaveFiles(session.savePath[2 * slot], session.savePath[2 * slot + 1], game);
}

}  // namespace korvalis
