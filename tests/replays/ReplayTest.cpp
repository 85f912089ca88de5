// The recorded games of tests/replays, played again: every screen that waited
// for a key, the record at the start of every year and the record after the
// last turn must be as frozen, and the numbers worked out by hand for them
// (replays.manifest) must be on their screens. A change of the rules' outcome
// fails here and names the first screen that differs.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/Console.h"
#include "platform/HeadlessBackend.h"
#include "replays/Replay.h"
#include "state/Cp850.h"
#include "state/GameState.h"

#ifndef KORVALIS_REPLAY_DIR
#error "KORVALIS_REPLAY_DIR names the folder of the recorded games"
#endif

namespace korvalis {
namespace {

const std::string replayDir = KORVALIS_REPLAY_DIR;

struct Check {
    std::size_t screen = 0;
    int row = 0;
    std::string text;
    int line = 0;  // in the manifest
};

struct Entry {
    std::string name;
    uint32_t seed = 0;
    uint64_t record = 0;
    std::vector<Check> checks;
};

// The manifest's entries in its order; a line it cannot read fails loudly.
std::vector<Entry> readManifest() {
    std::vector<Entry> entries;
    std::istringstream in(replay::readFile(replayDir + "/replays.manifest"));
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string kind, name;
        words >> kind >> name;
        const std::string where = "replays.manifest line " + std::to_string(number);
        if (kind == "replay") {
            Entry e;
            std::string record;
            words >> e.seed >> record;
            if (!words || record.size() != 16) throw std::runtime_error(where + ": expected 'replay NAME SEED RECORD'");
            e.name = name;
            e.record = std::stoull(record, nullptr, 16);
            entries.push_back(e);
        } else if (kind == "check") {
            Check c;
            words >> c.screen >> c.row;
            words.get();  // the blank before the text
            std::getline(words, c.text);
            c.line = number;
            if (c.text.empty() || c.screen == 0 || c.row < 1 || c.row > 25)
                throw std::runtime_error(where + ": expected 'check NAME SCREEN ROW TEXT'");
            if (entries.empty() || entries.back().name != name)
                throw std::runtime_error(where + ": a check for '" + name + "' away from its replay line");
            entries.back().checks.push_back(c);
        } else {
            throw std::runtime_error(where + ": unknown line '" + line + "'");
        }
    }
    return entries;
}

const std::vector<Entry>& manifest() {
    static const std::vector<Entry> entries = readManifest();
    return entries;
}

const Entry& entryNamed(const std::string& name) {
    for (const Entry& e : manifest())
        if (e.name == name) return e;
    throw std::runtime_error("no replay '" + name + "' in replays.manifest");
}

std::vector<std::string> frozenTrace(const std::string& name) {
    return replay::traceLines(replay::readFile(replayDir + "/" + name + ".trace"));
}

replay::Result play(const Entry& e, const std::vector<std::string>& expected) {
    const std::string script = replay::readFile(replayDir + "/" + e.name + ".keys");
    replay::Options options;
    options.expected = &expected;
    for (const Check& c : e.checks) options.keep.push_back(c.screen);
    return replay::play(script, e.seed, options);
}

// The screen's row as korvalis-headless prints it (1-based, UTF-8).
std::string rowOf(const std::string& screen, int row) {
    std::istringstream in(screen);
    std::string line;
    for (int y = 1; std::getline(in, line); ++y)
        if (y == row) return line;
    return {};
}

// The names are read while the tests are being registered: a manifest that
// cannot be read becomes one failing test instead of a crash of them all.
std::string manifestError;
constexpr const char* Unreadable = "unreadable-manifest";

std::vector<std::string> replayNames() {
    std::vector<std::string> names;
    try {
        for (const Entry& e : manifest()) names.push_back(e.name);
    } catch (const std::exception& e) {
        manifestError = e.what();
        names = {Unreadable};
    }
    return names;
}

// What the record holds after the last turn of each game, worked out from
// the screens the manifest checks.

std::string nameOf(const char* field) { return toUtf8(field); }

void longWarRecord(const GameState& g) {
    EXPECT_EQ(g.year, 2400);
    EXPECT_EQ(g.currentPlayer, GameOverPlayer) << "Anna quit in her turn";
    const int t = 14;
    EXPECT_EQ(nameOf(g.playerName[t]), "Bodo Bohrer");
    // Nobody produced after the plunder (the game ended in Anna's turn):
    // population as spied (5085), stone 33 and wood 34161 as worked out, and
    // metal and titan the same as the halves Anna took (473 and 924, screen
    // 226): both halves of a stock are equal.
    const int32_t stock[ResourceCount] = {5085, 33, 34161, 473, 924};
    for (int k = 0; k < ResourceCount; ++k) EXPECT_EQ(g.resources[t][k], stock[k]) << "resource " << k;
    for (int k = 0; k < UnitKindCount; ++k) EXPECT_EQ(g.unitCount[t][k], 0) << "a beaten defender keeps no units";
    EXPECT_EQ(g.attackOutcome[t], AttackedLost);
    EXPECT_EQ(g.lastAttacker[t], 0);
    EXPECT_EQ(g.victories[0], 80);
    EXPECT_EQ(g.alliance[0], 7);
    EXPECT_EQ(g.allianceMembers[7], 10);
    EXPECT_EQ(g.alliancePlanets[7], 10);
}

void cpuVictoryRecord(const GameState& g) {
    EXPECT_EQ(g.year, 2710);
    EXPECT_EQ(g.currentPlayer, GameOverPlayer);
    const int winner = g.ruler[0];
    ASSERT_GE(winner, 0);
    ASSERT_LT(winner, 5);
    EXPECT_EQ(nameOf(g.playerName[winner]), "Bauer Balduin");
    for (int p = 0; p < 5; ++p) EXPECT_EQ(g.ruler[p], winner) << "planet " << p;
    // Dissolved: counting starts again at 0, and "top ten" (screen 29) and
    // "Planet Hunters" (screen 31) are founded in that order.
    EXPECT_EQ(g.allianceCount, 2);
    EXPECT_EQ(nameOf(g.allianceName[0]), "top ten");
    EXPECT_EQ(nameOf(g.allianceName[1]), "Planet Hunters");
}

void humanOrdersRecord(const GameState& g) {
    EXPECT_EQ(g.year, 2202);
    // MainHouse 10, StonePit 10 blown up to 0, Sawmill 5, MetalWorks 10,
    // Spaceport 4, TechCenter 4, nothing else.
    const int32_t levels[BuildingCount] = {10, 0, 5, 10, 0, 4, 4, 0, 0, 0, 0, 0, 0};
    for (int b = 0; b < BuildingCount; ++b) EXPECT_EQ(g.buildingLevel[0][b], levels[b]) << "building " << b;
    EXPECT_EQ(g.researchLevel[0][Speed], 1);
    EXPECT_EQ(g.unitCount[0][SmallShuttle], 200);
    EXPECT_EQ(g.victories[0], 2);
    EXPECT_EQ(g.defeats[1], 1);
    EXPECT_EQ(g.defeats[2], 1);
    // Wiped out: no name, and a computer from then on.
    EXPECT_EQ(nameOf(g.playerName[2]), "");
    EXPECT_EQ(g.control[2], Computer);
}

using RecordCheck = void (*)(const GameState&);
const std::map<std::string, RecordCheck> recordChecks = {
    {"long-war", &longWarRecord},
    {"cpu-victory", &cpuVictoryRecord},
    {"human-orders", &humanOrdersRecord},
};

class Replay : public ::testing::TestWithParam<std::string> {};

// One test per game, since the long game takes seconds in the sanitizer build.
TEST_P(Replay, IsTheFrozenGameAndShowsTheNumbersWorkedOutByHand) {
    ASSERT_NE(GetParam(), Unreadable) << manifestError;
    const Entry& e = entryNamed(GetParam());
    uint32_t scriptSeed = 0;
    ASSERT_TRUE(korvalis::scriptSeed(replay::readFile(replayDir + "/" + e.name + ".keys"), scriptSeed))
        << e.name << ".keys has no seed line";
    EXPECT_EQ(scriptSeed, e.seed) << "the seed line of " << e.name << ".keys and the manifest disagree";
    const std::vector<std::string> expected = frozenTrace(e.name);
    ASSERT_FALSE(expected.empty()) << e.name << ".trace is empty";
    ASSERT_FALSE(e.checks.empty()) << "every replay has numbers checked by hand";

    const replay::Result r = play(e, expected);
    EXPECT_TRUE(r.ending == replay::Ending::Finished)
        << (r.ending == replay::Ending::KeysRanOut ? "the keys ran out before the program ended" : r.error);
    EXPECT_EQ(r.keysLeft, 0u) << "the program ended with keys left";
    ASSERT_NE(r.lastRecord, nullptr) << "no turn was played";
    EXPECT_EQ(replay::hex64(r.record), replay::hex64(e.record))
        << "the record after the last turn of " << e.name << " is not the frozen one";
    // A game that went another way fails here, with its first differing
    // screen; the numbers below belong to the frozen game only.
    ASSERT_TRUE(r.firstDifference == replay::None && r.differingScreen == replay::None)
        << e.name << " played differently from its frozen trace:\n"
        << replay::describeDifference(r, expected);

    for (const Check& c : e.checks) {
        SCOPED_TRACE("replays.manifest line " + std::to_string(c.line));
        const auto kept = r.kept.find(c.screen);
        ASSERT_NE(kept, r.kept.end()) << "the game never showed screen " << c.screen;
        EXPECT_NE(rowOf(kept->second, c.row).find(c.text), std::string::npos)
            << "screen " << c.screen << " row " << c.row << " lacks '" << c.text << "':\n"
            << kept->second;
    }
    const auto check = recordChecks.find(e.name);
    if (check != recordChecks.end()) {
        SCOPED_TRACE("the record after the last turn of " + e.name);
        check->second(*r.lastRecord);
    }
}

INSTANTIATE_TEST_SUITE_P(Recorded, Replay, ::testing::ValuesIn(replayNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (char c : info.param) name += c == '-' ? '_' : c;
                             return name;
                         });

}  // namespace
}  // namespace korvalis
