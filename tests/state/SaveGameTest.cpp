/*
 * Tests how the game record is saved to and loaded from a pair of files. It covers the
 * field-by-field validity check, the byte layout of the two blocks, refusal of files that have the
 * wrong size or are missing, odd or damaged, and the pair left whole when a save fails or stops
 * partway. It also covers saves written through symbolic links, the news and chronicle files kept
 * beside the pair, and the round trip of a long played game. Refused loads are always checked
 * against runningGame, so a load that refuses but still changes its target shows up in sameRecord.
 * SaveFilePair writes a valid pair before each test. SaveCutShort adds the old and new bytes of
 * each file, so the states a dead save can leave are laid out by hand. The SavedLog and
 * SaveRoundTrip tests drive the real menus with queued key strokes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console/Draw.h"
#include "flow/GameCycle.h"
#include "flow/MainMenu.h"
#include "flow/Settings.h"
#include "state/CostTable.h"
#include "state/GameState.h"
#include "state/SaveGame.h"
#include "support/GameLogs.h"
#include "support/Headless.h"
#include "support/Records.h"
#include "support/SaveFiles.h"
#include "turn/SaveScreens.h"

namespace korvalis {
namespace {

using test::Bytes;
using test::readBytes;
using test::sameRecord;
using test::ScratchDir;
using test::writeBytes;

using test::placeInRowOrder;
using test::startedGame;

// File 1 holds the raw in-memory bytes of block B, BlockBSize long. The tests use it as the
// expected content of a saved file 1 and as hand-made input to decodeRecord.
Bytes fileOne(const GameState& g) { return Bytes(blockB(g), blockB(g) + BlockBSize); }
Bytes fileTwo(const GameState& g) { return Bytes(blockA(g), blockA(g) + BlockASize); }

// Another valid game the loads must leave alone when they refuse.
GameState runningGame() {
    GameState g = startedGame();
    // A year and a stock set apart from the record being loaded. A refused load that copied even
    // one of these fields into its target would then fail sameRecord.
    g.year = 2345;
    g.resources[0][Stone] = 777;
    return g;
}

// Fills the whole field with 'x' and leaves no zero byte anywhere in it, which the record check
// must see as a string without its end.
void fillField(char* field, std::size_t size) { std::memset(field, 'x', size); }

// Every row of the table takes part: `humans` humans, then computers.
void seatEveryRow(GameState& g, int humans, int computers) {
    g.humanCount = humans;
    g.cpuCount = computers;
    // Rows below `humans` become Human and every later row becomes Computer, through all
    // MaxParticipants rows. With (0, 100) no row is human.
    for (int p = 0; p < MaxParticipants; ++p) g.control[p] = p < humans ? Human : Computer;
    placeInRowOrder(g);
}

// Pairs a label for SCOPED_TRACE with a plain function pointer that changes a record in place.
// Lambdas without captures convert to this pointer, which lets the case tables be const arrays of
// aggregates.
struct Damage {
    const char* what;
    void (*apply)(GameState&);
};

// One damaged field per row; the started game has six participants.
const Damage damages[] = {
    {"humanCount below 0", [](GameState& g) { g.humanCount = -1; }},
    {"cpuCount below 0", [](GameState& g) { g.cpuCount = -1; }},
    {"humanCount 101", [](GameState& g) { g.humanCount = 101, g.cpuCount = 0; }},
    {"humanCount + cpuCount 150", [](GameState& g) { g.humanCount = 50, g.cpuCount = 100; }},
    {"humanCount + cpuCount 101", [](GameState& g) { g.humanCount = 1, g.cpuCount = 100; }},
    {"nobody in the game", [](GameState& g) { g.humanCount = 0, g.cpuCount = 0; }},
    {"counts that wrap", [](GameState& g) { g.humanCount = INT32_MAX, g.cpuCount = INT32_MIN + 6; }},
    {"currentPlayer -1", [](GameState& g) { g.currentPlayer = -1; }},
    {"currentPlayer past the last participant", [](GameState& g) { g.currentPlayer = 6; }},
    {"currentPlayer 100, the game's end", [](GameState& g) { g.currentPlayer = GameOverPlayer; }},
    {"currentPlayer 250", [](GameState& g) { g.currentPlayer = 250; }},
    {"ruler below 0", [](GameState& g) { g.ruler[3] = -1; }},
    {"ruler outside the game", [](GameState& g) { g.ruler[3] = 6; }},
    {"ruler outside the table in an unused row", [](GameState& g) { g.ruler[50] = 100; }},
    {"control Absent in the game", [](GameState& g) { g.control[2] = Absent; }},
    {"control 2", [](GameState& g) { g.control[2] = 2; }},
    {"control -2 in an unused row", [](GameState& g) { g.control[70] = -2; }},
    {"alliance 12", [](GameState& g) { g.alliance[1] = 12; }},
    {"alliance 10", [](GameState& g) { g.alliance[1] = 10; }},
    {"alliance -2", [](GameState& g) { g.alliance[1] = -2; }},
    {"alliance 10 in an unused row", [](GameState& g) { g.alliance[99] = 10; }},
    {"allianceCount 11", [](GameState& g) { g.allianceCount = 11; }},
    {"allianceCount -1", [](GameState& g) { g.allianceCount = -1; }},
    {"lastAttacker 100", [](GameState& g) { g.lastAttacker[0] = 100; }},
    {"lastAttacker -1", [](GameState& g) { g.lastAttacker[0] = -1; }},
    {"attackOutcome 3", [](GameState& g) { g.attackOutcome[0] = 3; }},
    {"attackedThisTurn 2", [](GameState& g) { g.attackedThisTurn[4] = 2; }},
    {"gameType 4", [](GameState& g) { g.gameType = 4; }},
    {"gameType -1", [](GameState& g) { g.gameType = -1; }},
    {"resumeState 3", [](GameState& g) { g.resumeState = 3; }},
    {"resumeState -1", [](GameState& g) { g.resumeState = -1; }},
    {"mission number 17", [](GameState& g) { g.gameType = Mission, g.missionNumber = 17; }},
    {"mission without a number", [](GameState& g) { g.gameType = Mission, g.missionNumber = 0; }},
    {"mission number in a free game", [](GameState& g) { g.missionNumber = 1; }},
    {"frameStyle 3", [](GameState& g) { g.frameStyle = 3; }},
    {"frameStyle -1", [](GameState& g) { g.frameStyle = -1; }},
    {"difficulty 0", [](GameState& g) { g.difficulty = 0; }},
    {"difficulty 101", [](GameState& g) { g.difficulty = 101; }},
    {"aggressiveness 0", [](GameState& g) { g.aggressiveness = 0; }},
    {"aggressiveness 101", [](GameState& g) { g.aggressiveness = 101; }},
    {"eventChance -1", [](GameState& g) { g.eventChance = -1; }},
    {"eventChance 101", [](GameState& g) { g.eventChance = 101; }},
    {"simulateYears -1", [](GameState& g) { g.simulateYears = -1; }},
    {"simulateYears 10001", [](GameState& g) { g.simulateYears = 10001; }},
    {"attackLockYear -1", [](GameState& g) { g.attackLockYear = -1; }},
    {"attackLockYear 4001", [](GameState& g) { g.attackLockYear = 4001; }},
    {"startResources 49", [](GameState& g) { g.startResources = 49; }},
    {"startResources 500001", [](GameState& g) { g.startResources = 500001; }},
    {"year 2199, before any turn", [](GameState& g) { g.year = 2199; }},
    {"wasAttacked 2", [](GameState& g) { g.wasAttacked = 2; }},
    // The game writes no save between the main menu and the first turn, so
    // a save never holds "loaded" or "mission set up".
    {"a loaded game's resume state", [](GameState& g) { g.resumeState = Loaded; }},
    {"a mission set-up's resume state", [](GameState& g) { g.resumeState = MissionStart; }},
    {"an attack counter at the lowest", [](GameState& g) { g.attacksThisTurn = INT32_MIN; }},
    {"a spy counter at the lowest", [](GameState& g) { g.spiesThisTurn = INT32_MIN; }},
    {"a spy counter below the events' start", [](GameState& g) { g.spiesThisTurn = -1001; }},
    {"a place given twice", [](GameState& g) { g.rankPlace[3] = g.rankPlace[0]; }},
    {"a place past the last", [](GameState& g) { g.rankPlace[5] = 7; }},
    {"more alliance members than participants", [](GameState& g) { g.allianceMembers[2] = 7; }},
    {"building level -1", [](GameState& g) { g.buildingLevel[5][ColonyStation] = -1; }},
    {"building level -1 in an unused row", [](GameState& g) { g.buildingLevel[99][MainHouse] = -1; }},
    {"research level -1", [](GameState& g) { g.researchLevel[0][Speed] = -1; }},
    {"unit count -1", [](GameState& g) { g.unitCount[2][DeathStar] = -1; }},
    {"development level -1", [](GameState& g) { g.unitDevLevel[1][Ufo] = INT32_MIN; }},
    {"working development level -1", [](GameState& g) { g.unitDevLevelWork[0][Rocket] = -1; }},
    {"cheaper units level -1", [](GameState& g) { g.cheaperUnitsLevel[3] = -1; }},
    {"a stock below zero", [](GameState& g) { g.resources[0][Population] = -5; }},
    {"the lowest stock in an unused row", [](GameState& g) { g.resources[99][Titan] = INT32_MIN; }},
    {"victories -1", [](GameState& g) { g.victories[2] = -1; }},
    {"defeats -1", [](GameState& g) { g.defeats[0] = -1; }},
    {"an alliance never founded", [](GameState& g) { g.allianceCount = 2, g.alliance[1] = 2; }},
    {"player name without its end", [](GameState& g) { fillField(g.playerName[3], 20); }},
    {"planet name without its end", [](GameState& g) { fillField(g.planetName[99], 50); }},
    {"alliance name without its end", [](GameState& g) { fillField(g.allianceName[9], 30); }},
    {"building text without its end", [](GameState& g) { fillField(g.buildingInfo[12], 80); }},
    {"research text without its end", [](GameState& g) { fillField(g.researchInfo[0], 80); }},
    {"mission base name without its end", [](GameState& g) { fillField(g.missionBaseName, 20); }},
    {"mission scratch name without its end", [](GameState& g) { fillField(g.missionNameScratch, 20); }},
};

TEST(SaveRecordCheck, RefusesEveryDamagedFieldAndKeepsTheRunningGame) {
    const GameState base = startedGame();
    // The base must pass first. Otherwise every EXPECT_FALSE below would pass whether or not the
    // damaged field is what the check refuses.
    ASSERT_TRUE(isValidRecord(base)) << "the started game itself must pass";
    const GameState running = runningGame();
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // Each case starts from a fresh copy of the valid base, so exactly one change is tested at
        // a time.
        GameState damaged = base;
        d.apply(damaged);
        // The record check on the in-memory record must refuse the change.
        EXPECT_FALSE(isValidRecord(damaged));
        GameState target = running;
        // The same damaged record also goes through the byte-level reader as its two raw blocks.
        // decodeRecord must refuse everything isValidRecord refuses.
        const Bytes one = fileOne(damaged), two = fileTwo(damaged);
        EXPECT_FALSE(decodeRecord(one.data(), one.size(), two.data(), two.size(), target));
        // Refusal is all or nothing: target held the running game before the call and must still
        // equal it. No field may be written into target before the whole record has passed.
        EXPECT_TRUE(sameRecord(target, running)) << "a refused record changed the game";
    }
}

// Values a game of the program can hold: each must load.
const Damage accepted[] = {
    {"an alliance a mission seated without counting it",
     [](GameState& g) { g.gameType = Mission, g.missionNumber = 3, g.alliance[2] = 9; }},
    {"a member of the last alliance founded", [](GameState& g) { g.allianceCount = 4, g.alliance[2] = 3; }},
    {"ten alliances", [](GameState& g) { g.allianceCount = 10; }},
    {"the last participant's turn", [](GameState& g) { g.currentPlayer = 5; }},
    {"a hundred computers", [](GameState& g) { seatEveryRow(g, 0, 100), g.currentPlayer = 99; }},
    {"a hundred humans", [](GameState& g) { seatEveryRow(g, 100, 0); }},
    {"a planet ruled by the last participant", [](GameState& g) { g.ruler[0] = 5; }},
    {"a computer row kept Absent outside the game", [](GameState& g) { g.control[6] = Absent; }},
    {"the attacker of an earlier game of the run", [](GameState& g) { g.lastAttacker[1] = 99; }},
    {"a year a million years on", [](GameState& g) { g.year = 1002200; }},
    {"the last year a game can reach", [](GameState& g) { g.year = INT32_MAX; }},
    {"a planet count below zero", [](GameState& g) { g.planetCount[4] = -1; }},
    {"the last mission", [](GameState& g) { g.gameType = Mission, g.missionNumber = 16; }},
    {"a mission's start stock", [](GameState& g) { g.startResources = 500000; }},
    {"unlimited attacks and forbidden spying", [](GameState& g) { g.attacksThisTurn = -1000, g.spiesThisTurn = 1000; }},
    {"huge levels", [](GameState& g) { g.buildingLevel[0][MainHouse] = INT32_MAX, g.unitCount[1][Ufo] = INT32_MAX; }},
    {"the largest settings",
     [](GameState& g) {
         // Each value here is one below a value the damage table refuses. Difficulty,
         // aggressiveness and eventChance are refused at 101 and taken at 100, simulateYears at
         // 10001 and 10000, attackLockYear at 4001 and 4000.
         g.difficulty = 100, g.aggressiveness = 100, g.eventChance = 100, g.simulateYears = 10000;
         g.attackLockYear = 4000, g.frameStyle = FrameNone;
     }},
    {"a full name and bytes behind its end",
     [](GameState& g) {
         // Nineteen 'N' and a zero in the twentieth byte make a name that fills its 20-byte field
         // and still ends. The damage case fills all 20 bytes and is refused.
         std::memset(g.playerName[0], 'N', 19);
         g.playerName[0][19] = 0;
         // Planet name 1 becomes the empty string, with a zero in its first byte.
         std::memset(g.planetName[1], 0, 50);
         // The 49 bytes behind that zero are set to a non-zero value. The check must ignore bytes
         // after the end of a string, and the load must still bring them back as saved, or
         // sameRecord below fails.
         std::memset(g.planetName[1] + 1, 0xB7, 49);
     }},
    {"the reserved bytes", [](GameState& g) { std::memset(g.reservedB1, 0xFF, sizeof g.reservedB1); }},
};

TEST(SaveRecordCheck, AcceptsWhatTheGameItselfCanHold) {
    const GameState base = startedGame();
    for (const Damage& d : accepted) {
        SCOPED_TRACE(d.what);
        GameState record = base;
        d.apply(record);
        // Every accepted case must pass the in-memory check.
        EXPECT_TRUE(isValidRecord(record));
        // The decode target holds a different valid game, so a field the reader skipped would keep
        // the running game's value and fail sameRecord.
        GameState target = runningGame();
        const Bytes one = fileOne(record), two = fileTwo(record);
        // The two blocks of the accepted record must decode without refusal.
        EXPECT_TRUE(decodeRecord(one.data(), one.size(), two.data(), two.size(), target));
        // The decoded record must equal the saved one in every field.
        EXPECT_TRUE(sameRecord(target, record)) << "the loaded record is not the saved one";
    }
}

TEST(SaveFiles, FileOneHoldsBlockBAndFileTwoBlockA) {
    ScratchDir dir("layout");
    GameState g = startedGame();
    // startedGame's own year is replaced with 2211 so its position in file 1 can be looked up
    // below.
    g.year = 2211;                  // block B, offset 0x4390
    g.startResources = 0x01020304;  // block A, offset 0x07D0 (invalid, but written as it stands)
    // The writer does not check the record, so an out-of-range startResources is still written and
    // its bytes can be found in file 2.
    ASSERT_TRUE(writeSaveFiles(g, dir.file("KV1.dat").c_str(), dir.file("KV2.dat").c_str()));
    const Bytes one = readBytes(dir.file("KV1.dat")), two = readBytes(dir.file("KV2.dat"));
    // Exact sizes: file 1 is 20132 bytes and file 2 is 19384. The round-trip test checks the same
    // sizes against BlockBSize and BlockASize.
    ASSERT_EQ(one.size(), 20132u);
    ASSERT_EQ(two.size(), 19384u);
    // The year is stored low byte first: 2211 is 0x08A3, so the bytes read 0xA3, 0x08, 0, 0.
    EXPECT_EQ((Bytes{one.begin() + 0x4390, one.begin() + 0x4394}), (Bytes{0xA3, 0x08, 0, 0}));  // 2211
    // 0x01020304 comes out as 4, 3, 2, 1, which confirms the little-endian order in block A as
    // well.
    EXPECT_EQ((Bytes{two.begin() + 0x07D0, two.begin() + 0x07D4}), (Bytes{4, 3, 2, 1}));
    // The 10 compared bytes include the terminating zero of "Spieler 0". The first player name of
    // the started game sits at offset 0x0D84 of file 1.
    EXPECT_EQ(std::memcmp(one.data() + 0x0D84, "Spieler 0", 10), 0) << "the first name";
    // Whatever the writer creates on its way, only the two named files may remain in the folder
    // afterwards.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"KV1.dat", "KV2.dat"})) << "no temporary file is left";
}

TEST(SaveFiles, TheFieldListWritesAndReadsTheRecordsOwnBytes) {
    // Field by field, the writer gives exactly the record's two blocks, and
    // the reader gives back the very record, reserved bytes included.
    GameState g = startedGame();
    // Different patterns in the two reserved areas mean that an encoder that zeroed, skipped or
    // swapped them would no longer match the raw blocks.
    std::memset(g.reservedB1, 0xC3, sizeof g.reservedB1);
    std::memset(g.reservedB2, 0x3C, sizeof g.reservedB2);
    // A unit stat and a negative planet count give the field list non-default values, including a
    // signed one that the record check accepts.
    g.unitStats[Ufo][Attack] = 4711;
    g.planetCount[7] = -1;
    // The buffers have the exact block sizes. encodeRecord fills block B into the first buffer and
    // block A into the second, as the files are laid out.
    Bytes one(BlockBSize), two(BlockASize);
    encodeRecord(g, one.data(), two.data());
    // Comparing with the raw memory of the record shows that the field list reproduces the
    // in-memory layout byte for byte, padding and reserved areas included.
    EXPECT_EQ(one, fileOne(g));
    EXPECT_EQ(two, fileTwo(g));
    GameState back = runningGame();
    // Decoding over runningGame rather than a blank record shows that every field, reserved ones
    // too, is overwritten.
    ASSERT_TRUE(decodeRecord(one.data(), one.size(), two.data(), two.size(), back));
    EXPECT_TRUE(sameRecord(back, g));
}

class SaveFilePair : public ::testing::Test {
protected:
    // Each test gets its own scratch folder. It is declared before one and two because their
    // initializers call dir.file. Members initialize in declaration order, so moving it below them
    // would use dir before it exists.
    ScratchDir dir{"pair"};
    std::string one = dir.file("KV1.dat"), two = dir.file("KV2.dat");
    // The saved record is copied from startedGame at construction. SetUp then sets its year to
    // 2210 before it is written.
    GameState saved = startedGame();
    void SetUp() override {
        saved.year = 2210;
        // A failed write here ends SetUp with a fatal failure, and Google Test then skips the test
        // body.
        ASSERT_TRUE(writeSaveFiles(saved, one.c_str(), two.c_str()));
    }
    // A load that must be refused and leave the running game as it was.
    void expectRefused(const char* what) {
        SCOPED_TRACE(what);
        // Each refusal is checked against a fresh copy of the running game.
        const GameState running = runningGame();
        GameState target = running;
        // Refusal is reported as false, and the target must be left exactly as it was.
        EXPECT_FALSE(readSaveFiles(one.c_str(), two.c_str(), target));
        EXPECT_TRUE(sameRecord(target, running));
    }
};

TEST_F(SaveFilePair, LoadsOnlyFilesOfTheExactSizes) {
    GameState target = runningGame();
    // The untouched pair loads first, so each later refusal comes from the change made just before
    // it.
    ASSERT_TRUE(readSaveFiles(one.c_str(), two.c_str(), target));
    EXPECT_TRUE(sameRecord(target, saved));

    // The good bytes are kept so each case can restore the pair and change only one file.
    const Bytes goodOne = readBytes(one), goodTwo = readBytes(two);
    writeBytes(two, Bytes(goodTwo.begin(), goodTwo.end() - 1));
    expectRefused("KV2.dat one byte short");
    writeBytes(two, Bytes(goodTwo.begin(), goodTwo.begin() + 100));
    expectRefused("KV2.dat cut to 100 bytes");
    // File 2 is put back before file 1 is damaged, so exactly one file is wrong in each case.
    writeBytes(two, goodTwo);
    Bytes longer = goodOne;
    longer.push_back(0);
    writeBytes(one, longer);
    expectRefused("KV1.dat one byte too long");
    // An empty file 1 has the wrong size.
    writeBytes(one, Bytes{});
    expectRefused("KV1.dat empty");
    // Swapped, each file has the size of the other: 19384 under file 1's name and 20132 under file
    // 2's. The size check alone is enough to refuse them.
    writeBytes(one, goodTwo);
    writeBytes(two, goodOne);
    expectRefused("the two files swapped");

    // The fixed seed makes the noise the same in every run. Since both sizes are right, only
    // checks on the content can refuse these files.
    std::mt19937 noise(12345);
    Bytes randomOne(BlockBSize), randomTwo(BlockASize);
    for (auto& b : randomOne) b = static_cast<unsigned char>(noise());
    for (auto& b : randomTwo) b = static_cast<unsigned char>(noise());
    writeBytes(one, randomOne);
    writeBytes(two, randomTwo);
    expectRefused("random bytes of the right sizes");
}

TEST_F(SaveFilePair, MissingOrStrangeFilesAreRefused) {
    // With file 2 deleted, only file 1 of the pair is left.
    ASSERT_EQ(::unlink(two.c_str()), 0);
    expectRefused("KV2.dat missing");
    // A directory now holds file 2's name, which is not a regular file to read.
    ASSERT_EQ(::mkdir(two.c_str(), 0755), 0);
    expectRefused("a directory named KV2.dat");
    // The directory is removed to make room for the pipe under the same name.
    ASSERT_EQ(::rmdir(two.c_str()), 0);
    // A pipe would block a reader that waits for its writer; the load must
    // neither wait nor take it.
    ASSERT_EQ(::mkfifo(two.c_str(), 0644), 0);
    // Opening a pipe for reading without O_NONBLOCK blocks until a writer opens it. A hang here
    // shows that the reader opened the name as a plain file.
    expectRefused("a pipe named KV2.dat");
}

TEST_F(SaveFilePair, ThreeDamagedRecordsOnDiskAreRefused) {
    // Three cases from the damage table, this time written to disk through writeSaveFiles instead
    // of handed to decodeRecord.
    const Damage cases[] = {
        {"humanCount + cpuCount 150", [](GameState& g) { g.humanCount = 50, g.cpuCount = 100; }},
        {"currentPlayer 250", [](GameState& g) { g.currentPlayer = 250; }},
        {"alliance 12", [](GameState& g) { g.alliance[0] = 12; }},
    };
    for (const Damage& d : cases) {
        GameState damaged = saved;
        d.apply(damaged);
        // The writer takes the damaged record as it stands, so the refusal must come from the
        // load.
        ASSERT_TRUE(writeSaveFiles(damaged, one.c_str(), two.c_str()));
        expectRefused(d.what);
    }
}

// Lowers the file size limit for the life of the object, with SIGXFSZ
// ignored as the game's programs ignore it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The current limits are saved so the destructor can put them back.
        getrlimit(RLIMIT_FSIZE, &old_);
        // By default SIGXFSZ ends the process when a write goes past the limit. With the signal
        // ignored, the write fails with EFBIG instead, which writeSaveFiles must report.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = old_;
        // Only the soft limit is lowered. Keeping the hard limit lets the destructor raise the
        // soft limit back without privilege.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        // The limit and the handler are restored when the object leaves its scope, before any
        // later save in the same test.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    // The limits in force before the constructor ran.
    rlimit old_{};
    // The SIGXFSZ handler in force before the constructor ran.
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(SaveFilePair, AFailedSaveLeavesThePreviousPairAsItWas) {
    // The bytes of the pair before any failed save, to compare against after each one.
    const Bytes oldOne = readBytes(one), oldTwo = readBytes(two);
    GameState newer = saved;
    newer.year = 2299;
    newer.resources[0][Metal] = 4242;

    // The limit catches file 1 after 8 KiB.
    {
        // The braces lift the limit again before the next saves, which would fail at 8 KiB as
        // well. File 1 is 20132 bytes, so its write fails partway.
        FileSizeLimit limit(8 * 1024);
        EXPECT_FALSE(writeSaveFiles(newer, one.c_str(), two.c_str()));
    }
    // The old pair is kept byte for byte.
    EXPECT_EQ(readBytes(one), oldOne);
    EXPECT_EQ(readBytes(two), oldTwo);
    // No partial or temporary file is left in the folder.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"KV1.dat", "KV2.dat"}));

    // File 1 is written, file 2 cannot be: the first is not left behind.
    EXPECT_FALSE(writeSaveFiles(newer, one.c_str(), dir.file("nowhere/KV2.dat").c_str()));
    // The new file 1 was written, but because file 2 failed, the old KV1.dat must still be what is
    // on disk.
    EXPECT_EQ(readBytes(one), oldOne);
    EXPECT_EQ(readBytes(two), oldTwo);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"KV1.dat", "KV2.dat"}));

    // A folder that does not exist.
    const std::string nowhere = dir.file("nowhere/KV1.dat");
    // Both paths lie in a folder that does not exist. The save fails, and nothing is created in
    // the slot folder.
    EXPECT_FALSE(writeSaveFiles(newer, nowhere.c_str(), dir.file("nowhere/KV2.dat").c_str()));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"KV1.dat", "KV2.dat"}));

    // File 2 cannot be replaced (a directory holds its name): file 1, already
    // renamed into place, is put back.
    const std::string blocked = dir.file("B2.dat");
    // A directory under file 2's name cannot be the target of a rename of a regular file. Its
    // content under "inside" also keeps it from being removed with rmdir.
    ASSERT_EQ(::mkdir(blocked.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((blocked + "/inside").c_str(), 0755), 0);
    const std::string other = dir.file("B1.dat");
    // B1.dat gets the old file 1 bytes. When the save fails on B2.dat, they must be put back.
    writeBytes(other, oldOne);
    EXPECT_FALSE(writeSaveFiles(newer, other.c_str(), blocked.c_str()));
    // File 1 was already renamed into place and has been restored to its old content.
    EXPECT_EQ(readBytes(other), oldOne);
    // Besides the earlier pair, only B1.dat and the blocking directory remain.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"B1.dat", "B2.dat", "KV1.dat", "KV2.dat"}));
    // Without an earlier file 1 none is left behind either.
    ASSERT_EQ(::unlink(other.c_str()), 0);
    // With no earlier file 1 there is nothing to put back, so the new file 1 must be removed
    // rather than left on its own.
    EXPECT_FALSE(writeSaveFiles(newer, other.c_str(), blocked.c_str()));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"B2.dat", "KV1.dat", "KV2.dat"}));

    // And with room again the newer game replaces the pair.
    ASSERT_TRUE(writeSaveFiles(newer, one.c_str(), two.c_str()));
    GameState target = runningGame();
    ASSERT_TRUE(readSaveFiles(one.c_str(), two.c_str(), target));
    // The loaded year and stock are the ones of the newer record, not of the pair saved in SetUp.
    EXPECT_EQ(target.year, 2299);
    EXPECT_EQ(target.resources[0][Metal], 4242);
}

// ---- a save cut short ------------------------------------------------------

// The files a save of the pair can leave when its process dies at some point,
// and the pair the next load must find: the old one until the commit marker
// stands, the new one from then on. Names: "<file>.new" the new file before
// its rename, "<file>.old" the old file's second name, "KV1.dat.commit" the
// marker; "<file>.<pid>.tmp" and "KV1.dat.<pid>.old" are what saves of an
// earlier version of the game left.
struct CutShort {
    // Label of the moment the save died, used in SCOPED_TRACE.
    const char* when;
    // Files besides the pair: name and whose bytes it holds ('A' old file 1,
    // 'a' old file 2, 'B' new file 1, 'b' new file 2, 'M' the marker, 'm' half
    // a marker, '0' empty).
    std::vector<std::pair<std::string, char>> files;
    bool newPair;  // which pair the load finds
};

class SaveCutShort : public SaveFilePair {
protected:
    // Copied from saved when the fixture is built, before SetUp sets saved.year to 2210. The year
    // 2211 and titan 777 set below are what make it differ from saved.
    GameState newer = saved;
    Bytes A, a, B, b;
    void SetUp() override {
        SaveFilePair::SetUp();
        newer.year = 2211;
        newer.resources[0][Titan] = 777;
        // A and a are the files SaveFilePair::SetUp wrote, read back from disk.
        A = readBytes(one), a = readBytes(two);
        // B and b are encoded from memory and never written here. They are the bytes a save of
        // newer would produce.
        B = fileOne(newer), b = fileTwo(newer);
    }
    Bytes bytesOf(char which) const {
        // The text a finished marker file holds.
        const std::string marker = "korvalis: save pair committed\n";
        switch (which) {
            case 'A': return A;
            case 'a': return a;
            case 'B': return B;
            case 'b': return b;
            // The whole marker.
            case 'M': return Bytes(marker.begin(), marker.end());
            // Only its first 9 bytes: a marker whose write was cut short, which must not count as
            // a commit.
            case 'm': return Bytes(marker.begin(), marker.begin() + 9);
            // '0' and any unknown letter give an empty file.
            default: return {};
        }
    }
};

TEST_F(SaveCutShort, TheNextLoadFindsTheWholeOldOrTheWholeNewPairAndNothingLeft) {
    const CutShort cases[] = {
        {"while writing the new file 1", {{"KV1.dat", 'A'}, {"KV2.dat", 'a'}, {"KV1.dat.new", '0'}}, false},
        {"with both new files written",
         {{"KV1.dat", 'A'}, {"KV2.dat", 'a'}, {"KV1.dat.new", 'B'}, {"KV2.dat.new", 'b'}},
         false},
        {"with the old files kept",
         {{"KV1.dat", 'A'},
          {"KV2.dat", 'a'},
          {"KV1.dat.new", 'B'},
          {"KV2.dat.new", 'b'},
          {"KV1.dat.old", 'A'},
          {"KV2.dat.old", 'a'}},
         false},
        {"while writing the marker",
         {{"KV1.dat", 'A'},
          {"KV2.dat", 'a'},
          {"KV1.dat.new", 'B'},
          {"KV2.dat.new", 'b'},
          {"KV1.dat.old", 'A'},
          {"KV2.dat.old", 'a'},
          {"KV1.dat.commit.new", 'm'}},
         false},
        {"with a half copy of an old file",
         {{"KV1.dat", 'A'}, {"KV2.dat", 'a'}, {"KV1.dat.new", 'B'}, {"KV1.dat.old.part", 'm'}},
         false},
        {"right after the commit",
         {{"KV1.dat", 'A'},
          {"KV2.dat", 'a'},
          {"KV1.dat.new", 'B'},
          {"KV2.dat.new", 'b'},
          {"KV1.dat.old", 'A'},
          {"KV2.dat.old", 'a'},
          {"KV1.dat.commit", 'M'}},
         true},
        {"between the two renames",
         {{"KV1.dat", 'B'},
          {"KV2.dat", 'a'},
          {"KV2.dat.new", 'b'},
          {"KV1.dat.old", 'A'},
          {"KV2.dat.old", 'a'},
          {"KV1.dat.commit", 'M'}},
         true},
        {"after both renames",
         {{"KV1.dat", 'B'}, {"KV2.dat", 'b'}, {"KV1.dat.old", 'A'}, {"KV2.dat.old", 'a'}, {"KV1.dat.commit", 'M'}},
         true},
        {"before the marker is gone", {{"KV1.dat", 'B'}, {"KV2.dat", 'b'}, {"KV1.dat.commit", 'M'}}, true},
        {"while a failed rename is undone",
         {{"KV1.dat", 'B'}, {"KV2.dat", 'a'}, {"KV2.dat.new", 'b'}, {"KV1.dat.old", 'A'}, {"KV2.dat.old", 'a'}},
         false},
        {"a first save between its renames",
         {{"KV1.dat", 'B'}, {"KV2.dat.new", 'b'}, {"KV1.dat.old", '0'}, {"KV2.dat.old", '0'}, {"KV1.dat.commit", 'M'}},
         true},
        {"an earlier version between its renames",
         {{"KV1.dat", 'B'}, {"KV2.dat", 'a'}, {"KV1.dat.4242.old", 'A'}, {"KV2.dat.4242.tmp", 'b'}},
         true},
        {"an earlier version before its renames",
         {{"KV1.dat", 'A'},
          {"KV2.dat", 'a'},
          {"KV1.dat.4242.tmp", 'B'},
          {"KV2.dat.4242.tmp", 'b'},
          {"KV1.dat.4242.old", 'A'}},
         false},
        {"an earlier version after its renames", {{"KV1.dat", 'B'}, {"KV2.dat", 'b'}, {"KV1.dat.4242.old", 'A'}}, true},
    };
    for (const CutShort& c : cases) {
        SCOPED_TRACE(c.when);
        // Every file left by the previous case, and by its save after the load, is removed so each
        // case starts from exactly its own list.
        for (const std::string& name : dir.entries()) std::filesystem::remove(dir.file(name));
        for (const auto& [name, which] : c.files) writeBytes(dir.file(name), bytesOf(which));
        GameState target = runningGame();
        // Every case must load one of the two complete records. A save cut short never makes the
        // slot unreadable.
        ASSERT_TRUE(readSaveFiles(one.c_str(), two.c_str(), target));
        // The year printed on failure tells which record loaded: 2210 is the old pair, 2211 the
        // new one.
        EXPECT_TRUE(sameRecord(target, c.newPair ? newer : saved)) << "year " << target.year;
        // The load also clears the slot: no .new, .old, marker, part or earlier-version file
        // remains beside the pair.
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"KV1.dat", "KV2.dat"}));
        // And the slot saves again.
        newer.year = 2212;
        ASSERT_TRUE(writeSaveFiles(newer, one.c_str(), two.c_str()));
        ASSERT_TRUE(readSaveFiles(one.c_str(), two.c_str(), target));
        EXPECT_EQ(target.year, 2212);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"KV1.dat", "KV2.dat"}));
        // The year is set back to 2211 because the next case's expected record and the bytes B and
        // b were made with 2211.
        newer.year = 2211;
    }
}

TEST_F(SaveFilePair, SymbolicLinksAreWrittenThroughAndStay) {
    // The slot's files point into another folder, as into a synced one: the
    // files there are replaced, the links stay links. KV2 points on through a
    // second link, relative, to a file not yet made.
    ScratchDir elsewhere("synced");
    // A three-byte file stands at the first link's target. The save must replace it.
    writeBytes(elsewhere.file("one.dat"), Bytes{1, 2, 3});
    ASSERT_EQ(::unlink(one.c_str()), 0);
    ASSERT_EQ(::unlink(two.c_str()), 0);
    // An absolute link for file 1.
    ASSERT_EQ(::symlink(elsewhere.file("one.dat").c_str(), one.c_str()), 0);
    // A relative link for file 2. "hop" resolves against the folder holding the link, which is the
    // slot folder.
    ASSERT_EQ(::symlink("hop", two.c_str()), 0);
    // The second link points to two.dat, which does not exist yet. The save must create the final
    // target rather than the link.
    ASSERT_EQ(::symlink((elsewhere.path() / "two.dat").c_str(), dir.file("hop").c_str()), 0);

    GameState newer = saved;
    newer.year = 2250;
    // The save must follow every link to its final target.
    ASSERT_TRUE(writeSaveFiles(newer, one.c_str(), two.c_str()));
    struct stat st {};
    for (const std::string& link : {one, two, dir.file("hop")}) {
        // lstat does not follow the link, so S_ISLNK shows that each name is still a link and was
        // not replaced by a regular file renamed over it.
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link << " is no longer a link";
    }
    // The contents arrive at the link targets.
    EXPECT_EQ(readBytes(elsewhere.file("one.dat")), fileOne(newer));
    EXPECT_EQ(readBytes(elsewhere.file("two.dat")), fileTwo(newer));
    // The save leaves nothing else in the target folder, temporary files included.
    EXPECT_EQ(elsewhere.entries(), (std::vector<std::string>{"one.dat", "two.dat"}));
    GameState target = runningGame();
    ASSERT_TRUE(readSaveFiles(one.c_str(), two.c_str(), target));
    // The load follows the same links and finds the new record.
    EXPECT_TRUE(sameRecord(target, newer));
}

// ---- the log beside the pair ---------------------------------------------------

// The news and the chronicle go beside the pair, replaced with it as one set,
// and come back with it. A log file that is missing, damaged, of another
// record or no file at all leaves that part of the log empty and never
// stops the load.
TEST_F(SaveFilePair, TheLogLiesBesideThePairAndLoadsOnlyWithItsOwnRecord) {
    // With file 1 named KV1.dat, the news and chronicle files are KV1.news and KV1.chronicle in
    // the same folder.
    const std::string news = dir.file("KV1.news"), chronicle = dir.file("KV1.chronicle");
    const GameLog log = test::sampleLog(saved, 5);
    // With a log given, writeSaveFiles writes all four files.
    ASSERT_TRUE(writeSaveFiles(saved, log, one.c_str(), two.c_str()));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"KV1.chronicle", "KV1.dat", "KV1.news", "KV2.dat"}));
    // The pair holds only the record's bytes, with or without a log beside it.
    EXPECT_EQ(readBytes(one), fileOne(saved)) << "the pair's bytes are the record's, log or not";
    EXPECT_EQ(readBytes(two), fileTwo(saved));
    // The log files as saved, used to restore both before each case.
    const Bytes savedNews = readBytes(news), savedChronicle = readBytes(chronicle);

    // The save before: its news names another record.
    GameState earlier = saved;
    // A save of the year before writes news tied to a different record. Its bytes are kept, and
    // then the 2210 pair and log are written again.
    earlier.year = 2209;
    ASSERT_TRUE(writeSaveFiles(earlier, test::sampleLog(earlier, 5), one.c_str(), two.c_str()));
    const Bytes earlierNews = readBytes(news);
    ASSERT_TRUE(writeSaveFiles(saved, log, one.c_str(), two.c_str()));

    // `change` alters the log files after they are restored. The two flags say which part of the
    // log must still load.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool newsKept, chronicleKept;
    };
    const std::vector<Case> cases = {
        {"as saved", [] {}, true, true},
        {"the news missing", [&] { std::filesystem::remove(news); }, false, true},
        {"both missing, as beside a save of an earlier version",
         [&] {
             std::filesystem::remove(news);
             std::filesystem::remove(chronicle);
         },
         false, false},
        {"the news of the save before", [&] { writeBytes(news, earlierNews); }, false, true},
        {"the chronicle one byte short",
         [&] { writeBytes(chronicle, Bytes(savedChronicle.begin(), savedChronicle.end() - 1)); }, true, false},
        {"a byte of the news changed",
         [&] {
             Bytes changed = savedNews;
             // Flipping one bit in the middle byte keeps the size unchanged, so only a check on
             // the content can refuse the news.
             changed[changed.size() / 2] ^= 0x40;
             writeBytes(news, changed);
         },
         false, true},
        {"a pipe for the news, which a reader must not wait on",
         [&] {
             std::filesystem::remove(news);
             // ASSERT_EQ may be used here because the lambda returns void.
             ASSERT_EQ(::mkfifo(news.c_str(), 0600), 0);
         },
         false, true},
        {"a folder for the chronicle",
         [&] {
             std::filesystem::remove(chronicle);
             ASSERT_EQ(::mkdir(chronicle.c_str(), 0700), 0);
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all also clears the pipe or folder a previous case left under these names.
        std::filesystem::remove_all(news);
        std::filesystem::remove_all(chronicle);
        writeBytes(news, savedNews);
        writeBytes(chronicle, savedChronicle);
        c.change();
        GameState target = runningGame();
        // The log starts filled with other data, so a part that is not loaded must be emptied by
        // the load and not left as it was.
        GameLog read = test::sampleLog(target, 2);
        // The load succeeds in every case. A bad log file only empties that part of the log.
        ASSERT_TRUE(readSaveFiles(one.c_str(), two.c_str(), target, &read));
        EXPECT_TRUE(sameRecord(target, saved));
        EXPECT_EQ(read.news.empty(), !c.newsKept);
        EXPECT_EQ(read.chronicle.empty(), !c.chronicleKept);
        // The expected log takes the saved part where it is kept and an empty part where it is
        // not.
        const GameLog expected{c.newsKept ? log.news : News{}, c.chronicleKept ? log.chronicle : Chronicle{}};
        EXPECT_EQ(test::logBytes(read), test::logBytes(expected));
    }
    // The folder the last case made under the chronicle's name is removed.
    std::filesystem::remove_all(chronicle);

    // A save of the pair alone leaves the log files as they were: they name
    // the record before, and a load takes none of them.
    writeBytes(chronicle, savedChronicle);
    GameState newer = saved;
    newer.year = 2222;
    // The three-argument save writes only the pair, so the log files stay tied to the record
    // before.
    ASSERT_TRUE(writeSaveFiles(newer, one.c_str(), two.c_str()));
    GameState target = runningGame();
    // The log starts full, so the check below shows that the load emptied both parts.
    GameLog read = log;
    ASSERT_TRUE(readSaveFiles(one.c_str(), two.c_str(), target, &read));
    EXPECT_EQ(target.year, 2222);
    // Neither log file is taken because neither belongs to the 2222 record.
    EXPECT_TRUE(read.news.empty() && read.chronicle.empty());
}

// A save of all four files cut short is finished or undone as one: the log
// the next load finds is the one of the record it finds.
TEST_F(SaveCutShort, TheLogFilesGoWithThePairTheNextLoadFinds) {
    // Logs of different lengths, 3 and 8, so a log loaded from the wrong set compares unequal.
    const GameLog oldLog = test::sampleLog(saved, 3), newLog = test::sampleLog(newer, 8);
    // The slot starts with the old record and its own log.
    ASSERT_TRUE(writeSaveFiles(saved, oldLog, one.c_str(), two.c_str()));
    // A log file's bytes are its part encoded with the digest of its record, which ties each log
    // file to one record.
    const auto encoded = [](const GameLog& log, const GameState& g) {
        const std::vector<unsigned char> n = log.news.encode(recordDigest(g)),
                                         c = log.chronicle.encode(recordDigest(g));
        return std::make_pair(Bytes(n.begin(), n.end()), Bytes(c.begin(), c.end()));
    };
    // N and C are the old log files, matching saved.
    const auto [N, C] = encoded(oldLog, saved);  // old log files
    // n and c are the new log files, matching newer.
    const auto [n, c] = encoded(newLog, newer);  // new log files
    struct Case {
        const char* when;
        std::vector<std::pair<std::string, Bytes>> files;
        // Whether the load must find newer and its log rather than saved and its log.
        bool newSet;
    };
    // The full marker, as a finished commit writes it.
    const Bytes marker = bytesOf('M');
    const std::vector<Case> cases = {
        {"with the new log files written",
         {{"KV1.dat", A},
          {"KV2.dat", a},
          {"KV1.news", N},
          {"KV1.chronicle", C},
          {"KV1.dat.new", B},
          {"KV2.dat.new", b},
          {"KV1.news.new", n},
          {"KV1.chronicle.new", c}},
         false},
        {"committed, the pair renamed, the log not",
         {{"KV1.dat", B},
          {"KV2.dat", b},
          {"KV1.news", N},
          {"KV1.chronicle", C},
          {"KV1.news.new", n},
          {"KV1.chronicle.new", c},
          {"KV1.dat.old", A},
          {"KV2.dat.old", a},
          {"KV1.news.old", N},
          {"KV1.chronicle.old", C},
          {"KV1.dat.commit", marker}},
         true},
        {"the news renamed, the chronicle's rename undone, no marker",
         {{"KV1.dat", A},
          {"KV2.dat", a},
          {"KV1.news", n},
          {"KV1.chronicle", C},
          {"KV1.dat.new", B},
          {"KV2.dat.new", b},
          {"KV1.dat.old", A},
          {"KV2.dat.old", a},
          {"KV1.news.old", N},
          {"KV1.chronicle.old", C}},
         false},
        {"a first save with a log, committed, over a pair without one",
         {{"KV1.dat", A},
          {"KV2.dat", a},
          {"KV1.dat.new", B},
          {"KV2.dat.new", b},
          {"KV1.news.new", n},
          {"KV1.chronicle.new", c},
          {"KV1.dat.old", A},
          {"KV2.dat.old", a},
          {"KV1.news.old", {}},
          {"KV1.chronicle.old", {}},
          {"KV1.dat.commit", marker}},
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.when);
        // Every file from the previous case is removed before this case's files are laid out.
        for (const std::string& name : dir.entries()) std::filesystem::remove(dir.file(name));
        for (const auto& [name, bytes] : k.files) writeBytes(dir.file(name), bytes);
        GameState target = runningGame();
        // An empty log, so a log that is not loaded shows as empty parts.
        GameLog read;
        ASSERT_TRUE(readSaveFiles(one.c_str(), two.c_str(), target, &read));
        EXPECT_TRUE(sameRecord(target, k.newSet ? newer : saved)) << "year " << target.year;
        // The log that loads belongs to the same set as the record that loads.
        EXPECT_EQ(test::logBytes(read), test::logBytes(k.newSet ? newLog : oldLog));
        // After the load only the four files of one set remain.
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"KV1.chronicle", "KV1.dat", "KV1.news", "KV2.dat"}));
    }
}

// "Spiel speichern" keeps the news and the chronicle with the game: "Spiel
// laden" in a turn brings back the saved game's own and never keeps the
// running one's, a load after the program is started again finds them too,
// and the game goes on with them and saves them grown.
class SavedLog : public test::HeadlessTest {
protected:
    ScratchDir dir{"saved-log"};
};

TEST_F(SavedLog, ASaveLoadAndContinueKeepTheNewsAndTheChronicle) {
    // Places a started game into the world w.
    test::startedGame(w);
    // The entries check below shows that the save then lands in this test's folder.
    dir.holdSaveSlots(w);
    // Fresh is used because a save never holds Loaded or MissionStart, which the record check
    // refuses.
    w.game.resumeState = Fresh;
    const GameState saved = w.game;
    const GameLog log = test::sampleLog(saved, 5);
    w.log = log;
    // The key is queued before saveGame, which waits for it on its message.
    type("x");  // "erfolgreich gespeichert!"
    saveGame(w);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"KV1.chronicle", "KV1.dat", "KV1.news", "KV2.dat"}));

    // Played on: another year, other news. "Spiel laden" puts the saved
    // game's back.
    w.game.year = FirstYear + 3;
    w.log = test::sampleLog(w.game, 2);
    // The load from the orders menu must replace the record and the log with the saved ones.
    ASSERT_TRUE(loadFromOrdersMenu(w));
    EXPECT_TRUE(sameRecord(w.game, saved));
    EXPECT_EQ(test::logBytes(w.log), test::logBytes(log));

    // The program started again: nothing of the game in the world.
    test::newProgramState(w, 5);
    w.log.clear();
    dir.holdSaveSlots(w);
    // Loads the slot for free games, the slot slotOf gives to the started game's type.
    ASSERT_TRUE(loadGame(w, FreeGameSlot));
    EXPECT_EQ(test::logBytes(w.log), test::logBytes(log));

    // And on it goes, to the next year's orders, where it is saved again
    // and ended.
    int ordersMenus = 0;
    GameLog grown;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        // The callback runs each time a key is awaited and acts only once every queued key has
        // been used.
        if (keys.keysLeft() > 0) return;
        // Any screen other than the orders menu is passed with Enter.
        if (w.session.menuMode != MenuOrders) {
            type("<Enter>");
        } else if (++ordersMenus == 1) {
            // First orders menu: the year is ended.
            type("<Down><Down><Enter>");  // "Jahr beenden"
        } else if (ordersMenus == 2) {
            // Second orders menu, a year on: the log is captured just before it is saved.
            grown = w.log;
            type("<Down><Down><Down><Down><Down><Enter>x");  // "Spiel speichern", its message
        } else {
            // Third orders menu, after the save message: the game is ended.
            type("<Esc><Enter>");  // "Ende", "Ja"
        }
    });
    // The world now holds a loaded game, which is the resume state runGame receives here.
    w.game.resumeState = Loaded;
    runGame(w);
    // The callback captures locals by reference, so it is removed before they go out of scope.
    keys.onKeyAwaited(nullptr);
    // Exactly three orders menus: end the year, save, quit.
    ASSERT_EQ(ordersMenus, 3);
    // Playing on may only add news, never lose it.
    EXPECT_GE(grown.news.total(0), log.news.total(0));
    std::vector<int32_t> kept;
    // newest(0, k) counts back from the newest entry. Inserting each match at the front puts the
    // 500s entries oldest first, as 501 to 505.
    for (int k = 0; k < grown.news.count(0); ++k)
        if (grown.news.newest(0, k).value[0] / 100 == 5) kept.insert(kept.begin(), grown.news.newest(0, k).value[0]);
    EXPECT_EQ(kept, (std::vector<int32_t>{501, 502, 503, 504, 505})) << "the saved news are still there";
    ASSERT_EQ(grown.chronicle.rows(), 2) << "the year before and the year played, its row written at its end";
    // The row before the first year and the row of the year played.
    EXPECT_EQ(grown.chronicle.year(0), FirstYear - 1);
    EXPECT_EQ(grown.chronicle.year(1), FirstYear);
    // The earlier chronicle row keeps the points it had in the saved log.
    EXPECT_EQ(grown.chronicle.cell(0, 0).points, log.chronicle.cell(0, 0).points);

    // The second save holds the log as it had grown.
    test::newProgramState(w, 5);
    w.log.clear();
    dir.holdSaveSlots(w);
    ASSERT_TRUE(loadGame(w, FreeGameSlot));
    // The second save was made a year after the first, in year FirstYear + 1.
    EXPECT_EQ(w.game.year, FirstYear + 1);
    // That save holds the log exactly as it had grown.
    EXPECT_EQ(test::logBytes(w.log), test::logBytes(grown));
}

// ---- a long game --------------------------------------------------------------

// Plays a new game of one human and twenty computers at war, in alliances, for
// twenty simulated years, and returns the record as it stands in the human's
// first orders menu.
GameState recordAfterTwentyYears(World& w) {
    test::newProgramState(w, 4711);
    // Screens and keys go through this backend, which is local and is detached before the function
    // returns.
    HeadlessBackend backend;
    setBackend(w, &backend);
    // A pause unit of 0 lets the simulated years run without waiting.
    setPauseUnitMs(w, 0);
    // humans 1, computers 20, type Allianzen, aggressiveness 100 %, 20 years
    // simulated, attacks from 2201; then start and the human's names.
    backend.addKeys("<Enter>1<Enter><Down><Enter>20<Enter><Down><Down><Down><Down><Enter>2<Enter>");
    backend.addKeys("<Down><Right><Enter>100<Enter><Down><Enter>20<Enter><Down><Down><Enter>2200<Enter>");
    backend.addKeys("<Down><Enter>Anna<Enter>Erde<Enter>");
    GameState captured{};
    // Makes sure that only the first main menu of the human's turn is captured, and that Esc is
    // sent only once.
    bool quitting = false;
    backend.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        // The callback acts only when the queued set-up keys are used up.
        if (backend.keysLeft() > 0) return;
        const std::string screen = screenAsUtf8(w);
        // The quit question is confirmed with Enter.
        if (screen.find("Wirklich beenen?") != std::string::npos) {
            backend.addKeys("<Enter>");
        } else if (screen.find("Hat gewonnen!") != std::string::npos) {
            // The win screen is answered with "0" and Enter.
            backend.addKeys("0<Enter>");
        } else if (!quitting && isHumanTurn(w.game) && screen.find("Hauptmenü") != std::string::npos) {
            // The record as it stands at the human's first menu, which the test saves. Esc then
            // starts leaving the game.
            captured = w.game;
            quitting = true;
            backend.addKeys("<Esc>");
        } else {
            // Any other screen is passed with Enter.
            backend.addKeys("<Enter>");
        }
    });
    // Runs the whole set-up and game until the keys above end it.
    newGameSettings(w);
    setBackend(w, nullptr);
    return captured;
}

TEST(SaveRoundTrip, TwentyYearsOfOneHumanAndTwentyComputersSaveLoadAndSaveAgainUnchanged) {
    test::OwnWorld own;
    World& w = own.w;
    const GameState played = recordAfterTwentyYears(w);
    // One human and twenty computers, as entered in the settings.
    ASSERT_EQ(played.humanCount + played.cpuCount, 21);
    ASSERT_EQ(played.year, 2220) << "the human's first own year";
    ASSERT_EQ(played.currentPlayer, 0);
    int fights = 0;
    // Victories of all 21 participants are added up to show that the war left real data in the
    // record.
    for (int p = 0; p < 21; ++p) fights += played.victories[p];
    EXPECT_GT(fights, 0) << "twenty years of war left no victory";

    ScratchDir dir("roundtrip");
    const std::string a1 = dir.file("A1.dat"), a2 = dir.file("A2.dat");
    const std::string b1 = dir.file("B1.dat"), b2 = dir.file("B2.dat");
    ASSERT_TRUE(writeSaveFiles(played, a1.c_str(), a2.c_str()));
    // Loading over a different started game shows that every field comes from the files.
    GameState loaded = startedGame();
    ASSERT_TRUE(readSaveFiles(a1.c_str(), a2.c_str(), loaded));
    EXPECT_TRUE(sameRecord(loaded, played));
    // The loaded record is saved again under other names.
    ASSERT_TRUE(writeSaveFiles(loaded, b1.c_str(), b2.c_str()));
    // Byte-identical files show that a save-load-save round trip changes nothing, reserved and
    // unused rows included.
    EXPECT_EQ(readBytes(a1), readBytes(b1));
    EXPECT_EQ(readBytes(a2), readBytes(b2));
    // The second pair also has the exact block sizes.
    EXPECT_EQ(readBytes(b1).size(), BlockBSize);
    EXPECT_EQ(readBytes(b2).size(), BlockASize);
}

TEST(SaveSlots, MissionsHaveASlotOfTheirOwn) {
    GameState g = startedGame();
    // The started game is a free game.
    EXPECT_EQ(slotOf(g), FreeGameSlot);
    // CpuVsHuman and Alliances games also use the free game slot.
    for (int32_t type : {CpuVsHuman, Alliances}) {
        g.gameType = type;
        EXPECT_EQ(slotOf(g), FreeGameSlot);
    }
    g.gameType = Mission;
    // Only Mission uses the mission slot.
    EXPECT_EQ(slotOf(g), MissionSlot);
}

}  // namespace
}  // namespace korvalis
