/*
 * Tests the name cheats at three levels: the matching rule of cheatNameMatches, the effect and
 * label of every row of the cheat table through applyNameCheats, and the whole naming step of
 * runGame. The NameCheats fixture gives each participant distinct values, and its hook records the
 * text and colour at column 25, row 12 whenever the script waits for a key. Each queued key
 * therefore stands for one label, and keysLeft tells whether exactly that many were shown. The
 * random state is set before each effect, so colour draws can be replayed with test::drawAfter and
 * compared slot by slot.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "console/Console.h"
#include "flow/GameCycle.h"
#include "flow/NameCheats.h"
#include "flow/Settings.h"
#include "state/Cp850.h"
#include "state/GameState.h"
#include "state/Random.h"
#include "support/Generator.h"
#include "support/Headless.h"

namespace korvalis {
namespace {

// Ten colour slots the session is reset to before each row; the expected scheme starts as a copy,
// so a cheat that touches no colours must leave all ten unchanged.
constexpr int32_t DefaultScheme[10] = {1, 2, 4, 15, 0, 9, 5, 14, 3, 6};
// A background none of the cheats sets, so a changed background shows.
constexpr int OddBackground = 5;

// ---------------------------------------------------------------- rules ----

TEST(NameCheatRules, WholeNamesMatchWithAToZInEitherCaseOnly) {
    struct Case {
        const char* typed;
        const char* cheat;
        bool match;
    };
    // Covers stray and doubled spaces, a missing space, a cut-off name and an empty field. Only
    // A..Z fold, so an umlaut must keep its own case: "ÖDLANDHAIN" matches "Ödlandhain", while
    // "ödlandhain" does not.
    const Case cases[] = {
        {"BFalk", "BFalk", true},
        {"BFALK", "BFalk", true},
        {"bfalk", "BFalk", true},
        {"BFalk ", "BFalk", false},
        {" BFalk", "BFalk", false},
        {"BFal", "BFalk", false},
        {"", "BFalk", false},
        {"lord grimma", "Lord Grimma", true},
        {"Lord  Grimma", "Lord Grimma", false},
        {"LordGrimma", "Lord Grimma", false},
        {"BORST 17", "Borst 17", true},
        {"Borst17", "Borst 17", false},
        {"RÜBENKOPFER"_cp, "Rübenkopfer"_cp, false},  // Ü is not ü: only A..Z fold
        {"RüBENKOPFER"_cp, "Rübenkopfer"_cp, true},
        {"Rubenkopfer", "Rübenkopfer"_cp, false},
        {"MÖP"_cp, "Möp"_cp, false},
        {"möp"_cp, "Möp"_cp, true},
        {"ödlandhain"_cp, "Ödlandhain"_cp, false},
        {"ÖDLANDHAIN"_cp, "Ödlandhain"_cp, true},
        {"hinterÖdlandhain"_cp, "Hinterödlandhain"_cp, false},
        {"HINTERöDLANDHAIN"_cp, "Hinterödlandhain"_cp, true},
    };
    for (const Case& c : cases) {
        // A zeroed 50-byte field always ends in a terminator; the whole buffer size is passed as
        // the limit.
        char field[50] = {};
        copyText(field, c.typed);
        EXPECT_EQ(cheatNameMatches(field, sizeof field, c.cheat), c.match) << toUtf8(c.typed);
    }
}

// No terminator here, so the size alone bounds the read. With 4 the field is exactly "Pilk", with
// 3 only "Pil", and with 5 it is "Pilkx"; neither of the last two matches.
TEST(NameCheatRules, AFieldWithoutItsEndIsReadNoFurtherThanItsSize) {
    const char full[5] = {'P', 'i', 'l', 'k', 'x'};
    EXPECT_TRUE(cheatNameMatches(full, 4, "Pilk"));
    EXPECT_FALSE(cheatNameMatches(full, 3, "Pilk"));
    EXPECT_FALSE(cheatNameMatches(full, 5, "Pilk"));
}

// ------------------------------------------------------------- fixture ----

class NameCheats : public test::HeadlessTest {
protected:
    // Seats one human and two computers, then fills every table a cheat can touch with values that
    // differ per participant.
    void SetUp() override {
        HeadlessTest::SetUp();
        seatParticipants(1, 2, 0);
        // A distinct value in every field a cheat could touch, so a value that
        // is added instead of set, or set for the wrong participant, shows.
        const int32_t start[3][ResourceCount] = {
            {1000, 500, 600, 700, 80}, {1100, 510, 610, 710, 90}, {1200, 520, 620, 720, 95}};
        for (int p = 0; p < 3; ++p) {
            for (int r = 0; r < ResourceCount; ++r) w.game.resources[p][r] = start[p][r];
            // Participant 0 gets levels 1..BuildingCount, one per building, so a cheat that sets
            // the wrong building shows; the others get 7.
            for (int b = 0; b < BuildingCount; ++b) w.game.buildingLevel[p][b] = p == 0 ? b + 1 : 7;
            for (int k = 0; k < UnitKindCount; ++k) {
                w.game.unitCount[p][k] = 2;
                w.game.unitDevLevel[p][k] = 4;
                w.game.unitDevLevelWork[p][k] = 6;
            }
            for (int t = 0; t < TopicCount; ++t) w.game.researchLevel[p][t] = 2;
        }
        // Computer names that match no cheat, so any change to their seats can only come from a
        // cheat aimed at them.
        copyText(w.game.playerName[1], "Rechner");
        copyText(w.game.planetName[1], "Blech");
        copyText(w.game.playerName[2], "Kiste");
        copyText(w.game.planetName[2], "Draht");
        useBackground(w, 0);
    }

    // Sets both typed fields of participant p, which defaults to the human at seat 0.
    void name(const char* player, const char* planet, int p = 0) {
        copyText(w.game.playerName[p], player);
        copyText(w.game.planetName[p], planet);
    }

    // Every label shown while a key was awaited, with its colour.
    struct Label {
        std::string text;
        int colour;
    };
    std::vector<Label> labels;
    // Installs a hook that runs on each key wait. It reads length characters at column 25, row 12,
    // drops trailing spaces and records the colour there. The default of 16 fits the longest
    // label, "Rohstoff++ Cheat".
    void recordLabels(std::size_t length = 16) {
        keys.onKeyAwaited([this, length](const ScreenModel&, std::size_t) {
            std::string t = at(25, 12, static_cast<int>(length));
            while (!t.empty() && t.back() == ' ') t.pop_back();
            labels.push_back({t, colourAt(w, 25, 12)});
        });
    }
};

// Each per-participant table that differs, named, for a readable failure.
std::string differences(const GameState& want, const GameState& got) {
    // Returns an empty string when the records are equal, otherwise one line per differing element
    // of the per-participant tables.
    std::ostringstream out;
    auto table = [&](const char* what, const auto& w, const auto& g) {
        for (std::size_t p = 0; p < std::size(w); ++p)
            for (std::size_t i = 0; i < std::size(w[p]); ++i)
                if (w[p][i] != g[p][i])
                    out << what << "[" << p << "][" << i << "]: want " << w[p][i] << ", got " << g[p][i] << "\n";
    };
    table("resources", want.resources, got.resources);
    table("buildingLevel", want.buildingLevel, got.buildingLevel);
    table("unitCount", want.unitCount, got.unitCount);
    table("unitDevLevel", want.unitDevLevel, got.unitDevLevel);
    table("unitDevLevelWork", want.unitDevLevelWork, got.unitDevLevelWork);
    table("researchLevel", want.researchLevel, got.researchLevel);
    // Falls back to comparing the whole record bytewise, so a change outside the six tables is
    // still reported, though without a name.
    if (out.str().empty() && std::memcmp(&want, &got, sizeof want) != 0) out << "another field of the record\n";
    return out.str();
}

// ---------------------------------------------------- the sixteen rows ----

// The generator state the table runs from: "Bunti" draws the background and
// nine slots from it, none of them equal to the background.
uint32_t quietColourState() {
    // Found once and kept. This is a state where the background draw (mod 8) differs from each of
    // the next nine slot draws (mod 16), so "Bunti" needs no raise and its result is plain to
    // predict.
    static const uint32_t s = test::stateWhere([](test::Lcg& g) {
        const int background = g.next() % 8;
        for (int i = 1; i <= 9; ++i)
            if (g.next() % 16 == background) return false;
        return true;
    });
    return s;
}

// Replays the draws from the quiet state: slot 0 gets the first draw mod 8 and slots 1..9 the next
// nine mod 16. The record itself is left as it was.
void expectQuietColours(GameState&, int32_t* scheme) {
    uint32_t s = quietColourState();
    scheme[0] = test::drawAfter(s) % 8;
    for (int i = 1; i <= 9; ++i) scheme[i] = test::drawAfter(s) % 16;
}

// One table row: the names that trigger it, the label it must show, how it changes the wanted
// record and scheme, the background it must leave and whether it uses the generator.
struct RowCase {
    const char* player;
    const char* planet;
    const char* label;
    void (*change)(GameState& want, int32_t* scheme);
    // Unchanged keeps OddBackground, Black expects 0, SchemeBackground expects whatever slot 0 of
    // the expected scheme holds.
    enum { Unchanged, Black, SchemeBackground } background;
    bool draws;
};

const RowCase rowCases[] = {
    {"Wolkenschnitzerin"_cp, "Erde"_cp, "Wolken-Cheat",
     [](GameState& w, int32_t*) {
         // Twice the fixture's amounts, so a value that was set outright or added to shows; the
         // cap is checked by DoublingStopsAtTheLargestAmount.
         w.resources[0][Stone] = 1000;
         w.resources[0][Wood] = 1200;
         w.resources[0][Metal] = 1400;
     },
     RowCase::Unchanged, false},
    {"Rübenkopfer"_cp, "Erde"_cp, "Rüben-Cheat", [](GameState& w, int32_t*) { w.buildingLevel[0][MainHouse] = 40; },
     RowCase::Unchanged, false},
    {"Möp"_cp, "Erde"_cp, "Spezial-Cheat",
     [](GameState& w, int32_t*) {
         for (int b = 0; b < BuildingCount; ++b) w.buildingLevel[0][b] = 16;
     },
     RowCase::Unchanged, false},
    {"BFalk"_cp, "Erde"_cp, "Spezial++ Cheat",
     [](GameState& w, int32_t*) {
         // MainHouse .. ColonyStation in index order
         const int32_t levels[BuildingCount] = {40, 100, 100, 100, 100, 40, 20, 40, 16, 100, 40, 100, 20};
         for (int b = 0; b < BuildingCount; ++b) w.buildingLevel[0][b] = levels[b];
     },
     RowCase::Unchanged, false},
    {"Runde Backe"_cp, "Erde"_cp, "Minus-Cheat",
     [](GameState& w, int32_t*) {
         w.resources[0][Stone] = 0;
         w.resources[0][Wood] = 0;
         w.resources[0][Metal] = 0;
     },
     RowCase::Unchanged, false},
    {"Vernichter"_cp, "Erde"_cp, "Kampf-Cheat",
     [](GameState& w, int32_t*) {
         // The research topics go to 1, below the fixture's 2, so the row checks that they are set
         // and not raised.
         for (int k = 0; k < UnitKindCount; ++k) {
             w.unitCount[0][k] = 5;
             w.unitDevLevel[0][k] = 10;
             w.unitDevLevelWork[0][k] = 10;
         }
         w.researchLevel[0][GeneralLife] = 1;
         w.researchLevel[0][GeneralAttack] = 1;
         w.researchLevel[0][GeneralDefence] = 1;
         w.buildingLevel[0][Spaceport] = 40;
         w.buildingLevel[0][TrainingCamp] = 40;
     },
     RowCase::Unchanged, false},
    {"Lord Grimma"_cp, "Erde"_cp, "Star Wars-Cheat",
     [](GameState& w, int32_t*) {
         w.unitCount[0][DeathStar] = 1;
         w.unitDevLevel[0][DeathStar] = 20;
         w.unitDevLevelWork[0][DeathStar] = 20;
         w.researchLevel[0][GeneralLife] = 1;
         w.researchLevel[0][GeneralAttack] = 1;
         w.researchLevel[0][GeneralDefence] = 1;
     },
     RowCase::Unchanged, false},
    {"Unheilbar"_cp, "Erde"_cp, "Kolo-Cheat", [](GameState& w, int32_t*) { w.buildingLevel[0][ColonyStation] = 20; },
     RowCase::Unchanged, false},
    {"Pilk"_cp, "Erde"_cp, "Pilk-Cheat",
     [](GameState& w, int32_t*) {
         // Only the two computer seats lose their resources; the human at seat 0 keeps its own.
         for (int c : {1, 2}) {
             w.resources[c][Stone] = 0;
             w.resources[c][Wood] = 0;
             w.resources[c][Metal] = 0;
         }
     },
     RowCase::Unchanged, false},
    {"Raster"_cp, "Erde"_cp, "Raster-Cheat",
     [](GameState& w, int32_t* scheme) {
         // Slot 0 becomes 0 and slots 1..9 become 2, which is why the label is expected in colour
         // 2 on a black background.
         for (int k = 0; k < UnitKindCount; ++k) w.unitCount[0][k] = 5;
         scheme[0] = 0;
         for (int i = 1; i <= 9; ++i) scheme[i] = 2;
     },
     RowCase::Black, false},
    {"Bunti"_cp, "Erde"_cp, "Farben-Cheat", expectQuietColours, RowCase::SchemeBackground, true},
    {"Anna"_cp, "Ödlandhain"_cp, "Mienen-Cheat",
     [](GameState& w, int32_t*) {
         // The "Anna" rows share the player name, and only the planet chooses among them. Their
         // scheme stays at DefaultScheme, so the background is redrawn from its slot 0.
         for (int b : {StonePit, Sawmill, MetalWorks, DefenceShield}) w.buildingLevel[0][b] = 30;
     },
     RowCase::SchemeBackground, false},
    {"Anna"_cp, "Quendolin"_cp, "Rohstoff-Cheat",
     [](GameState& w, int32_t*) {
         w.resources[0][Population] = 5000;
         w.resources[0][Titan] = 50000;
     },
     RowCase::SchemeBackground, false},
    {"Anna"_cp, "Borst 17"_cp, "Rohstoff++ Cheat",
     [](GameState& w, int32_t*) {
         // Ten times the amounts of the "Quendolin" row.
         w.resources[0][Population] = 50000;
         w.resources[0][Titan] = 500000;
     },
     RowCase::SchemeBackground, false},
    {"Anna"_cp, "Hinterödlandhain"_cp, "Mienen++ Cheat",
     [](GameState& w, int32_t*) {
         for (int b : {StonePit, Sawmill, MetalWorks, DefenceShield}) w.buildingLevel[0][b] = 100;
     },
     RowCase::SchemeBackground, false},
    {"Anna"_cp, "Kobaltin"_cp, "Rohstoff++ Cheat",
     [](GameState& w, int32_t*) {
         // This row shows the same label as "Borst 17" but changes two buildings instead of
         // resources.
         w.buildingLevel[0][CloneLab] = 100;
         w.buildingLevel[0][TitanFactory] = 100;
     },
     RowCase::SchemeBackground, false},
};

TEST_F(NameCheats, EachCheatChangesExactlyItsFieldsAndShowsItsLabel) {
    static GameState base;
    static GameState want;
    base = w.game;
    for (const RowCase& c : rowCases) {
        SCOPED_TRACE(toUtf8(c.player) + " / " + toUtf8(c.planet));
        // Every row starts from the same record, menu mode and colour scheme, so one row cannot
        // leak into the next.
        w.game = base;
        w.session.menuMode = 0;
        std::memcpy(w.session.colourScheme, DefaultScheme, sizeof DefaultScheme);
        name(c.player, c.planet);
        want = w.game;
        int32_t scheme[10];
        std::memcpy(scheme, DefaultScheme, sizeof scheme);
        c.change(want, scheme);

        labels.clear();
        recordLabels();
        // The odd background reveals whether the row redraws it. The quiet state makes "Bunti"
        // predictable and makes any draw by another row show.
        clearScreen(w);
        setBackground(w, OddBackground);
        w.random.state = quietColourState();
        // One key for the one label. keysLeft of 0 afterwards shows that exactly one key was
        // awaited.
        type("x");
        applyNameCheats(w, 0);

        EXPECT_EQ(differences(want, w.game), "");
        for (int i = 0; i < 10; ++i) EXPECT_EQ(w.session.colourScheme[i], scheme[i]) << "slot " << i;
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0].text, c.label);
        // The label colour is read after the effect, so "Raster" shows 2 and "Bunti" shows its
        // drawn slot 2.
        EXPECT_EQ(labels[0].colour, scheme[2]) << "the label is written in slot 2 as it stands after the effect";
        EXPECT_EQ(keys.keysLeft(), 0u);
        const int background =
            c.background == RowCase::Unchanged ? OddBackground : (c.background == RowCase::Black ? 0 : scheme[0]);
        EXPECT_EQ(backgroundColour(w), background);
        if (!c.draws) {
            EXPECT_EQ(w.random.state, quietColourState()) << "no draw";
        }
    }
}

TEST_F(NameCheats, NamesInCapitalsTriggerTheSameCheat) {
    // Both fields in capitals; "ERDE" triggers no planet row, so only the "BFalk" label appears,
    // with that row's levels.
    name("BFALK", "ERDE");
    recordLabels();
    type("x");
    applyNameCheats(w, 0);
    const int32_t levels[BuildingCount] = {40, 100, 100, 100, 100, 40, 20, 40, 16, 100, 40, 100, 20};
    for (int b = 0; b < BuildingCount; ++b) EXPECT_EQ(w.game.buildingLevel[0][b], levels[b]) << "building " << b;
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "Spezial++ Cheat");
}

TEST_F(NameCheats, NearMissesChangeNothingAndWaitForNoKey) {
    static GameState before;
    // Each pair misses by one space, an umlaut's case, or by a planet cheat typed into the player
    // field and the reverse.
    const std::array<std::array<const char*, 2>, 6> nearMisses = {{
        {"Pilk ", "Erde"},
        {"Lord  Grimma", "Erde"},
        {"RÜBENKOPFER"_cp, "Erde"},  // a capital umlaut is another letter
        {"Anna", "Borst  17"},
        {"Anna", "ödlandhain"_cp},
        {"Kobaltin", "Raster"},  // each name is compared with its own field only
    }};
    for (const auto& n : nearMisses) {
        SCOPED_TRACE(toUtf8(n[0]) + " / " + toUtf8(n[1]));
        name(n[0], n[1]);
        before = w.game;
        const uint32_t state = w.random.state;
        applyNameCheats(w, 0);  // no key queued: a label would throw
        EXPECT_EQ(differences(before, w.game), "");
        // Nothing resets the scheme in this test, so it must still be DefaultScheme from setup.
        for (int i = 0; i < 10; ++i) EXPECT_EQ(w.session.colourScheme[i], DefaultScheme[i]);
        EXPECT_EQ(w.random.state, state);
    }
}

TEST_F(NameCheats, UmlautsMustBeTypedAsTheyAre) {
    // The player name matches the "Rübenkopfer" row. The planet fails because "ö" must be typed as
    // "Ö", so StonePit keeps the fixture's level 2.
    name("RüBENKOPFER"_cp, "öDLANDHAIN"_cp);
    recordLabels();
    type("x");
    applyNameCheats(w, 0);
    EXPECT_EQ(w.game.buildingLevel[0][MainHouse], 40);
    EXPECT_EQ(w.game.buildingLevel[0][StonePit], 2) << "ö is not Ö";
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "Rüben-Cheat");
}

TEST_F(NameCheats, PilkWithoutComputersOnlyShowsItsLabel) {
    static GameState before;
    // Two humans and no computers; "Pilk" still shows its label but has no seat to empty.
    seatParticipants(2, 0, 0);
    name("pilk", "Erde");
    before = w.game;
    recordLabels();
    type("x");
    applyNameCheats(w, 0);
    EXPECT_EQ(differences(before, w.game), "");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "Pilk-Cheat");
    EXPECT_EQ(w.game.resources[1][Stone], 510) << "the second human is no computer";
}

TEST_F(NameCheats, PilkEmptiesOnlySeatsInsideTheTable) {
    // a damaged record claiming computers beyond the last row of the table
    w.game.humanCount = 98;
    w.game.cpuCount = 5;
    for (int p = 95; p < MaxParticipants; ++p) w.game.resources[p][Wood] = 300;
    name("Pilk", "Erde");
    type("x");
    applyNameCheats(w, 0);
    EXPECT_EQ(w.game.resources[97][Wood], 300) << "a human";
    EXPECT_EQ(w.game.resources[98][Wood], 0);
    EXPECT_EQ(w.game.resources[99][Wood], 0);
}

TEST_F(NameCheats, BorstSeventeenGivesHalfAMillionTitan) {
    name("Anna", "borst 17");
    type("x");
    applyNameCheats(w, 0);
    EXPECT_EQ(w.game.resources[0][Titan], 500000);
    EXPECT_EQ(w.game.resources[0][Population], 50000);
}

// A player and a planet cheat both fire, and each label needs its own key, hence "xy".
TEST_F(NameCheats, ANameAndAPlanetCheatBothFireInTableOrder) {
    name("Lord Grimma", "Quendolin");
    recordLabels();
    type("xy");
    applyNameCheats(w, 0);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, "Star Wars-Cheat");
    // written over the first label, which is one letter longer
    EXPECT_EQ(labels[1].text.substr(0, 14), "Rohstoff-Cheat");
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(w.game.unitCount[0][DeathStar], 1);
    EXPECT_EQ(w.game.resources[0][Titan], 50000);
}

TEST_F(NameCheats, DoublingStopsAtTheLargestAmount) {
    // Doubling 1500000000 gives 3000000000, which does not fit, so Stone is capped at INT32_MAX.
    // Zero doubles to zero, and INT32_MAX stays put.
    w.game.resources[0][Stone] = 1500000000;
    w.game.resources[0][Wood] = 0;
    w.game.resources[0][Metal] = INT32_MAX;
    name("Wolkenschnitzerin", "Erde");
    type("x");
    applyNameCheats(w, 0);
    EXPECT_EQ(w.game.resources[0][Stone], INT32_MAX);
    EXPECT_EQ(w.game.resources[0][Wood], 0);
    EXPECT_EQ(w.game.resources[0][Metal], INT32_MAX);
}

TEST_F(NameCheats, BuntiRaisesASlotThatCameOutAsTheBackground) {
    // background 5; slot 1 draws 5 and is raised by 6 + 1; slot 2 draws 5 and
    // is raised by 0 + 1; slots 3..9 draw something else
    const uint32_t start = test::stateWhere([](test::Lcg& g) {
        if (g.next() % 8 != 5) return false;
        if (g.next() % 16 != 5 || g.next() % 7 != 6) return false;
        if (g.next() % 16 != 5 || g.next() % 7 != 0) return false;
        for (int i = 3; i <= 9; ++i)
            if (g.next() % 16 == 5) return false;
        return true;
    });
    uint32_t s = start;
    // Skips the five draws for the background, the two slots and their raises, then records what
    // slots 3..9 draw.
    for (int i = 0; i < 5; ++i) test::drawAfter(s);
    int32_t rest[10] = {};
    for (int i = 3; i <= 9; ++i) rest[i] = test::drawAfter(s) % 16;

    w.random.state = start;
    name("BUNTI", "Erde");
    recordLabels();
    type("x");
    applyNameCheats(w, 0);
    EXPECT_EQ(w.session.colourScheme[0], 5);
    EXPECT_EQ(w.session.colourScheme[1], 12);
    EXPECT_EQ(w.session.colourScheme[2], 6);
    for (int i = 3; i <= 9; ++i) EXPECT_EQ(w.session.colourScheme[i], rest[i]) << "slot " << i;
    EXPECT_EQ(w.random.state, s) << "one draw for the background, one per slot, one per raise";
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].colour, 6);
    EXPECT_EQ(backgroundColour(w), 5);
}

TEST_F(NameCheats, BuntiNeverLeavesASlotOnTheBackground) {
    // findNameCheats fills rows with the matching table rows and returns their count. The row's
    // effect is then applied alone, so no label and no key are involved.
    std::array<int, NameCheatCount> rows{};
    name("Bunti", "Erde");
    ASSERT_EQ(findNameCheats(w.game, 0, rows), 1);
    // 2858 states spread by a multiplier, each checked for ranges 0..7 and 0..15 and for no slot
    // equal to the background.
    for (uint32_t state = 0; state < 20000; state += 7) {
        w.random.state = state * 2654435761u;
        applyNameCheatEffect(w, rows[0], w.game, w.session, 0);
        const int32_t background = w.session.colourScheme[0];
        ASSERT_GE(background, 0);
        ASSERT_LE(background, 7);
        for (int i = 1; i <= 9; ++i) {
            ASSERT_GE(w.session.colourScheme[i], 0);
            ASSERT_LE(w.session.colourScheme[i], 15);
            ASSERT_NE(w.session.colourScheme[i], background) << "slot " << i << " from state " << state;
        }
    }
}

// ------------------------------------------------ through the naming ----

class NameCheatsInAGame : public test::HeadlessTest {
protected:
    // One snapshot of the screen per key wait; shownSomewhere searches all of them for a text.
    std::vector<std::string> screens;
    void record(World& w) {
        keys.onKeyAwaited([this, &w](const ScreenModel&, std::size_t) { screens.push_back(screenAsUtf8(w)); });
    }
    bool shownSomewhere(const std::string& text) const {
        for (const auto& s : screens)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(NameCheatsInAGame, RasterColoursLastForTheScreensThatFollow) {
    w.game.humanCount = 1;
    w.game.cpuCount = 1;
    setupParticipants(w);
    int reportColour = -1;
    int reportBackground = -1;
    int labelColour = -1;
    // At the label's wait one key, "x", is still queued. At the year report's wait none is left,
    // and that is where the report colour and background are read.
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        if (keys.keysLeft() == 1) labelColour = colourAt(w, 25, 12);
        if (keys.keysLeft() == 0) {
            reportColour = colourAt(w, 5, 2);  // "Jahresbericht von Spieler ", slot 1
            reportBackground = backgroundAt(w, 80, 25);
        }
    });
    type("Raster<Enter>Erde<Enter>x");
    // the label's key, then the year report's; the script ends there
    EXPECT_THROW(runGame(w), ScriptExhausted);
    EXPECT_EQ(labelColour, 2);
    EXPECT_EQ(reportColour, 2);
    EXPECT_EQ(reportBackground, 0);
    EXPECT_EQ(w.game.year, 2200);
    for (int k = 0; k < UnitKindCount; ++k) {
        EXPECT_EQ(w.game.unitCount[0][k], 5);
        EXPECT_EQ(w.game.unitCount[1][k], 0) << "the units go to the one who typed the name";
    }
    // Resetting the defaults restores the whole scheme, so Raster's colours last only until then.
    resetDefaults(w);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(w.session.colourScheme[i], DefaultScheme[i]);
}

TEST_F(NameCheatsInAGame, OnlyTheHumansOfANewGameCheat) {
    w.game.humanCount = 1;
    w.game.cpuCount = 2;
    setupParticipants(w);
    // The computer seats still carry names from an earlier game.
    copyText(w.game.playerName[1], "Lord Grimma");
    copyText(w.game.planetName[2], "Borst 17");
    record(w);
    // The human types a player and a planet cheat, and each label takes one of the two keys.
    type("Vernichter<Enter>Kobaltin<Enter>xy");
    EXPECT_THROW(runGame(w), ScriptExhausted);
    EXPECT_TRUE(shownSomewhere("Kampf-Cheat"));
    EXPECT_TRUE(shownSomewhere("Rohstoff++ Cheat"));
    EXPECT_FALSE(shownSomewhere("Star Wars-Cheat"));
    EXPECT_EQ(w.game.unitDevLevel[0][Rocket], 10);
    EXPECT_EQ(w.game.buildingLevel[0][CloneLab], 100);
    // The computers' leftover names trigger nothing; their seats keep the values setup gave them.
    for (int c : {1, 2}) {
        EXPECT_EQ(w.game.unitCount[c][DeathStar], 0);
        EXPECT_EQ(w.game.resources[c][Titan], 0);
        EXPECT_EQ(w.game.resources[c][Population], 1000);
        EXPECT_EQ(w.game.buildingLevel[c][CloneLab], 0);
    }
}

TEST_F(NameCheatsInAGame, AComputerSeatNeverCheatsEvenWhenAsked) {
    seatParticipants(1, 1, 0);
    copyText(w.game.playerName[1], "Lord Grimma");
    copyText(w.game.planetName[1], "Borst 17");
    // Seat 1 is a computer, and -1 and MaxParticipants are outside the table; none of the three
    // may change anything.
    applyNameCheats(w, 1);  // no key queued: a label would throw
    applyNameCheats(w, -1);
    applyNameCheats(w, MaxParticipants);
    EXPECT_EQ(w.game.unitCount[1][DeathStar], 0);
    EXPECT_EQ(w.game.resources[1][Titan], 0);
}

TEST_F(NameCheatsInAGame, ALoadedGameAsksNoNamesAndAppliesNothing) {
    seatNamedParticipants(1, 1, 0);
    copyText(w.game.playerName[0], "Lord Grimma");
    copyText(w.game.planetName[0], "Borst 17");
    w.game.resources[0][Titan] = 77;
    w.game.resources[0][Population] = 3000;
    w.game.year = 2205;
    w.game.resumeState = Loaded;
    int32_t deathStars = -1;
    int32_t titan = -1;
    int32_t population = -1;
    // Only the wait reported with 0 is captured: screen, death stars, titan and population at that
    // moment.
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t n) {
        if (n != 0) return;
        screens.push_back(screenAsUtf8(w));
        deathStars = w.game.unitCount[0][DeathStar];
        titan = w.game.resources[0][Titan];
        population = w.game.resources[0][Population];
    });
    EXPECT_THROW(runGame(w), ScriptExhausted);
    ASSERT_EQ(screens.size(), 1u);
    // A loaded game must skip the naming screen and every cheat label, leaving the loaded amounts
    // and the year as they were.
    EXPECT_FALSE(shownSomewhere("Benennungen")) << screens[0];
    EXPECT_FALSE(shownSomewhere("Cheat")) << screens[0];
    EXPECT_EQ(deathStars, 0);
    EXPECT_EQ(titan, 77);
    EXPECT_EQ(population, 3000);
    EXPECT_EQ(w.game.year, 2205);
}

}  // namespace
}  // namespace korvalis
