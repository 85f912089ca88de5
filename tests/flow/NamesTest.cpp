/*
 * Checks the tables of opponent names, planets and alliance names, and the two routines that hand
 * them out: nameComputerParticipants for computer rows and pickAllianceName for the next alliance.
 * Each test starts from a fresh GameState with defaults reset. Several tests predict the routines'
 * choices by replaying the generator's draws from a seeded state. They then rewind the generator
 * to that state, call the routine, and compare the final generator state, which also proves how
 * many draws were made.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/Console.h"
#include "flow/Names.h"
#include "state/Cp850.h"
#include "state/GameState.h"
#include "state/Random.h"
#include "support/Records.h"

namespace korvalis {
namespace {

// Each test gets a world of its own, and SetUp clears the game and resets the defaults, so no
// names or generator state carry over between tests.
class Names : public ::testing::Test {
protected:
    test::OwnWorld own;
    World& w = own.w;
    void SetUp() override {
        w.game = GameState{};
        resetDefaults(w);
    }
};

// Small letters of the code page for A..Z and the three umlauts; enough to
// compare the pool's names the way a player reads them.
std::string lowered(const char* cp850) {
    std::string out;
    for (const char* c = cp850; *c; ++c) {
        auto b = static_cast<unsigned char>(*c);
        // Only ASCII capitals and the three umlaut capitals change; every other byte, ß and '-'
        // included, passes as it is, so "Öko-Fritzen" becomes "öko-fritzen".
        if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
        if (b == 0x8E) b = 0x84;  // Ä
        if (b == 0x99) b = 0x94;  // Ö
        if (b == 0x9A) b = 0x81;  // Ü
        out += static_cast<char>(b);
    }
    return out;
}

// The same name as a human might type it in capitals (ß has no capital).
std::string shouted(const char* cp850) {
    std::string out;
    for (const char* c = cp850; *c; ++c) {
        auto b = static_cast<unsigned char>(*c);
        // The inverse of lowered on the same letters, used to type pool names in capitals.
        if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 'a' + 'A');
        if (b == 0x84) b = 0x8E;
        if (b == 0x94) b = 0x99;
        if (b == 0x81) b = 0x9A;
        out += static_cast<char>(b);
    }
    return out;
}

TEST_F(Names, OpponentTableHoldsHundredDistinctNamesThatFitTheirFields) {
    std::set<std::string> names;
    std::map<std::string, int> planets;
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        const OpponentName& e = opponentNameTable[i];
        ASSERT_NE(e.name, nullptr);
        ASSERT_NE(e.planet, nullptr);
        EXPECT_GE(std::strlen(e.name), 1u);
        // The limits of 16 bytes for a name and 17 for a planet are the sizes the table's entries
        // must fit.
        EXPECT_LE(std::strlen(e.name), 16u) << toUtf8(e.name);
        EXPECT_GE(std::strlen(e.planet), 1u);
        EXPECT_LE(std::strlen(e.planet), 17u) << toUtf8(e.planet);
        names.insert(e.name);
        ++planets[e.planet];
    }
    EXPECT_EQ(names.size(), 100u) << "participant names are pairwise different";
    int shared = 0;
    for (const auto& [planet, count] : planets) {
        EXPECT_LE(count, 2) << toUtf8(planet);
        if (count == 2) ++shared;
    }
    // 96 distinct planets with four of them counted twice account for 92 + 4 × 2 = 100 entries.
    EXPECT_EQ(shared, 4) << "four planets are home to two participants";
    EXPECT_EQ(planets.size(), 96u);
}

TEST_F(Names, AlliancePoolHoldsTheGivenNamesAndTwoOfOurOwn) {
    // The nullptr slots at 10 and 16 are checked only for length and distinctness, not for their
    // text.
    const char* given[20] = {"alpha Centauri"_cp,
                             "Höllen Hunde"_cp,
                             "die Helden"_cp,
                             "Planet Hunters"_cp,
                             "Schlaffe Nudel"_cp,
                             "Computer Freaks"_cp,
                             "top ten"_cp,
                             "Zeugen Morandos"_cp,
                             "anonühme Marsianer"_cp,
                             "Vernichter Gang"_cp,
                             nullptr,
                             "Milchstraße"_cp,
                             "Krieger"_cp,
                             "Rebellen"_cp,
                             "Öko-Fritzen"_cp,
                             "Hiphoper"_cp,
                             nullptr,
                             "Champions"_cp,
                             "Swinger Club"_cp,
                             "Terror Gruppe"_cp};
    std::set<std::string> distinct;
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(allianceNamePool[i], nullptr);
        if (given[i])
            EXPECT_STREQ(allianceNamePool[i], given[i]);
        else
            EXPECT_GE(std::strlen(allianceNamePool[i]), 1u);
        EXPECT_LE(std::strlen(allianceNamePool[i]), 29u) << "fits an alliance name field";
        // Comparing the lowered forms makes two names that differ only in letter case count as
        // one, so the set stays below 20.
        distinct.insert(lowered(allianceNamePool[i]));
    }
    EXPECT_EQ(distinct.size(), 20u) << "no two pool names equal each other, whatever the letter case";
}

TEST_F(Names, NinetyNineComputersBesideOneHumanGetDifferentNames) {
    w.game.humanCount = 1;
    w.game.cpuCount = 99;
    copyText(w.game.playerName[0], "Mensch");
    copyText(w.game.planetName[0], "Erde");
    seedRandom(w.random, 3);
    nameComputerParticipants(w);
    // Row 0 belongs to the human, and its name and planet must come through untouched.
    EXPECT_STREQ(w.game.playerName[0], "Mensch");
    EXPECT_STREQ(w.game.planetName[0], "Erde");
    std::set<std::string> seen;
    for (int p = 1; p < 100; ++p) {
        SCOPED_TRACE(p);
        int entry = -1;
        // Table names are distinct, so at most one entry matches and entry ends as that index or
        // -1.
        for (int i = 0; i < 100; ++i)
            if (std::strcmp(w.game.playerName[p], opponentNameTable[i].name) == 0) entry = i;
        ASSERT_GE(entry, 0) << "a name of the table";
        EXPECT_STREQ(w.game.planetName[p], opponentNameTable[entry].planet) << "with its own planet";
        seen.insert(w.game.playerName[p]);
    }
    EXPECT_EQ(seen.size(), 99u);
}

TEST_F(Names, HundredComputersUseEveryEntryOnceInEveryGame) {
    w.game.humanCount = 0;
    w.game.cpuCount = 100;
    for (uint32_t seed : {1u, 2u, 4242u}) {
        SCOPED_TRACE(seed);
        seedRandom(w.random, seed);
        nameComputerParticipants(w);  // nothing is remembered from the game before
        std::vector<int> uses(100, 0);
        // A row counts for an entry only when both its name and its planet match, so a name paired
        // with another entry's planet counts for none.
        for (int p = 0; p < 100; ++p)
            for (int i = 0; i < 100; ++i)
                if (std::strcmp(w.game.playerName[p], opponentNameTable[i].name) == 0 &&
                    std::strcmp(w.game.planetName[p], opponentNameTable[i].planet) == 0)
                    ++uses[i];
        for (int i = 0; i < 100; ++i) EXPECT_EQ(uses[i], 1) << toUtf8(opponentNameTable[i].name);
    }
}

TEST_F(Names, ComputerNamesFollowTheDrawsAndLeaveOtherRowsAlone) {
    w.game.humanCount = 2;
    w.game.cpuCount = 30;
    for (int p = 0; p < 100; ++p) copyText(w.game.playerName[p], "frei");
    for (uint32_t seed : {1u, 17u, 900u}) {
        SCOPED_TRACE(seed);
        seedRandom(w.random, seed);
        const uint32_t before = w.random.state;
        bool taken[100] = {};
        int expected[100];
        // Replays the expected drawing: each try takes one draw modulo 100 and draws again while
        // the entry is taken; computer rows run from 2 to 31 because two humans come first and 30
        // computers follow.
        for (int p = 2; p < 32; ++p) {
            int r = randomNumber(w.random) % 100;
            while (taken[r]) r = randomNumber(w.random) % 100;
            taken[r] = true;
            expected[p] = r;
        }
        const uint32_t after = w.random.state;
        // The generator is rewound so the routine sees the same draws; an equal final state shows
        // it made exactly as many draws as the replay.
        w.random.state = before;
        nameComputerParticipants(w);
        EXPECT_EQ(w.random.state, after);
        for (int p = 2; p < 32; ++p) EXPECT_STREQ(w.game.playerName[p], opponentNameTable[expected[p]].name) << p;
        for (int p : {0, 1, 32, 99}) EXPECT_STREQ(w.game.playerName[p], "frei") << p;
    }
}

TEST_F(Names, AllianceNameSkipsNamesInUseWhateverTheirLetterCase) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        w.game = GameState{};
        resetDefaults(w);
        // The first eight different names the generator will offer are already
        // taken, typed by humans in other letter cases; the ninth must be chosen.
        seedRandom(w.random, seed);
        const uint32_t before = w.random.state;
        std::vector<int> order;
        // Collects the first nine distinct pool indices in the order they are drawn, modulo 20; a
        // repeated index still uses up a draw.
        while (order.size() < 9) {
            int r = randomNumber(w.random) % 20;
            bool again = false;
            for (int o : order) again = again || o == r;
            if (!again) order.push_back(r);
        }
        const uint32_t after = w.random.state;
        for (int a = 0; a < 8; ++a) {
            const char* pool = allianceNamePool[order[a]];
            // Even slots get the name in capitals and odd slots in small letters, so the routine
            // must compare names regardless of letter case to skip them.
            std::string typed = a % 2 == 0 ? shouted(pool) : lowered(pool);
            copyText(w.game.allianceName[a], typed.c_str());
        }
        w.game.allianceCount = 8;
        w.random.state = before;
        pickAllianceName(w);
        // The new name goes into slot 8, the first after the eight in use, and must be the ninth
        // distinct draw.
        EXPECT_STREQ(w.game.allianceName[8], allianceNamePool[order[8]]);
        EXPECT_EQ(w.random.state, after) << "one draw for each name tried";
    }
}

TEST_F(Names, AllianceNameWithoutAFreeSlotWritesNothing) {
    // A count below zero or from ten on leaves no free slot among the ten names, and every name
    // must stay as written.
    for (int count : {-1, 10, 11, 1000}) {
        SCOPED_TRACE(count);
        for (int a = 0; a < 10; ++a) copyText(w.game.allianceName[a], "unberührt");
        w.game.allianceCount = count;
        seedRandom(w.random, 8);
        pickAllianceName(w);
        for (int a = 0; a < 10; ++a) EXPECT_STREQ(w.game.allianceName[a], "unberührt") << a;
        EXPECT_STREQ(w.game.missionNameScratch, "") << "nothing written behind the last alliance";
        EXPECT_EQ(w.game.frameStyle, 0);
    }
}

}  // namespace
}  // namespace korvalis
