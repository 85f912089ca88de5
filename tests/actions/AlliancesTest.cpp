/*
 * Tests the alliance rules and screens. The rules (when an alliance is full, the next slot, when a
 * computer may found one, joining, leaving, founding) run on a private scratch record, so any
 * change they make can only come from the record handed to them. The screen tests play the game's
 * screens through HeadlessTest: keys are queued with type(), and a key-awaited hook reads the
 * screen at each wait. A computer's choices are checked through the generator: stateWhere finds a
 * start state whose draws give a wanted sequence, and stateAfter says where the state must end,
 * which fixes how many draws a call made. TearDown removes every hook a test installs, so a
 * callback that captured a test's locals cannot fire after that test ends.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "actions/Alliances.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "console/SelectionMenu.h"
#include "flow/MainMenu.h"
#include "state/CostTable.h"
#include "state/GameState.h"
#include "state/Random.h"
#include "support/Generator.h"
#include "support/Headless.h"

namespace korvalis {
namespace {

using test::Lcg;
using test::stateWhere;

// A record of its own, so the rules are seen to work on the record handed to
// them and not on the running game.
GameState scratch;

// Every case calls this again, so nothing a previous case wrote can leak into it. Each participant
// becomes its own ruler outside any alliance. It returns the same global each time, so an older
// reference sees the reset too.
GameState& freshRecord() {
    scratch = GameState{};
    for (int p = 0; p < MaxParticipants; ++p) {
        scratch.ruler[p] = p;
        scratch.alliance[p] = NoAlliance;
    }
    return scratch;
}

// The generator state after `draws` draws from `start`.
uint32_t stateAfter(uint32_t start, int draws) {
    // Replaying the generator lets a test compare w.random.state with this value, which checks how
    // many draws a call made and not only what it returned.
    Lcg g{start};
    for (int i = 0; i < draws; ++i) g.next();
    return g.state;
}

// ---------------------------------------------------------------- rules ----

TEST(AllianceRules, AnAllianceIsFullFromTenRulers) {
    struct Case {
        int32_t members;
        bool full;
    };
    // The boundary lies between 9 and 10 members: 9 is still open and 10 is full. Counts far above
    // 10 stay full.
    const Case cases[] = {{0, false}, {1, false}, {9, false}, {10, true}, {11, true}, {100, true}};
    GameState& g = freshRecord();
    for (const Case& c : cases) {
        g.allianceMembers[4] = c.members;
        EXPECT_EQ(isAllianceFull(g, 4), c.full) << c.members << " members";
    }
    // No index outside the ten alliances can ever be joined.
    EXPECT_TRUE(isAllianceFull(g, -1));
    EXPECT_TRUE(isAllianceFull(g, 10));
}

TEST(AllianceRules, TheNextAllianceIsFoundedInSlotAllianceCountUntilTenExist) {
    struct Case {
        int32_t allianceCount;
        int slot;
    };
    // While the count is 0..9, the new slot equals the count. A count of 10 or more, a negative
    // count or INT32_MAX all give -1, so a damaged count never turns into an index.
    const Case cases[] = {{0, 0}, {1, 1}, {5, 5}, {9, 9}, {10, -1}, {11, -1}, {-1, -1}, {INT32_MAX, -1}};
    GameState& g = freshRecord();
    for (const Case& c : cases) {
        g.allianceCount = c.allianceCount;
        EXPECT_EQ(nextAllianceSlot(g), c.slot) << c.allianceCount;
    }
}

TEST(AllianceRules, ComputersFoundOnlyOutsideAlliancesAndBelowNine) {
    struct Case {
        int32_t alliance;
        int32_t allianceCount;
        bool mayFound;
    };
    // A computer may found only while it is outside every alliance (-1) and fewer than nine
    // alliances exist. A negative count is treated as damaged and refuses.
    const Case cases[] = {
        {-1, 0, true}, {-1, 8, true}, {-1, 9, false},  {-1, 10, false},
        {0, 3, false}, {8, 8, false}, {-1, -1, false},  // a damaged count
    };
    GameState& g = freshRecord();
    for (const Case& c : cases) {
        g.alliance[6] = c.alliance;
        g.allianceCount = c.allianceCount;
        EXPECT_EQ(computerMayFound(g, 6), c.mayFound) << "alliance " << c.alliance << ", count " << c.allianceCount;
    }
    g.allianceCount = 0;
    // Participant rows 100 and -1 lie outside the record, so the answer is false for both.
    EXPECT_FALSE(computerMayFound(g, 100));
    EXPECT_FALSE(computerMayFound(g, -1));
}

TEST(AllianceRules, JoiningMovesEveryPlanetOfTheRuler) {
    // Six participants; 0 rules its own planet and the colonies 2 and 4,
    // 1 rules the colony 5. Row 8 lies outside the game.
    const std::array<int32_t, 6> rulers = {0, 1, 0, 3, 0, 1};
    const std::array<int32_t, 6> before = {-1, 2, 1, -1, -1, 2};
    struct Case {
        int p;
        int a;
        std::array<int32_t, 6> after;
    };
    // Tracing the first case: planet 2's ruler is 0, so planets 0, 2 and 4 all move to alliance 4.
    // Planets 1 and 5, ruled by 1, keep alliance 2, and planet 3, its own ruler, keeps -1.
    const Case cases[] = {
        {2, 4, {4, 2, 4, -1, 4, 2}},      // from a colony: the whole ruler moves
        {0, -1, {-1, 2, -1, -1, -1, 2}},  // out of every alliance
        {5, 0, {-1, 0, 1, -1, -1, 0}},
        {3, 7, {-1, 2, 1, 7, -1, 2}},  // a ruler of one planet
        {100, 3, before},              // no participant row: nothing moves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        GameState& g = freshRecord();
        // humanCount plus cpuCount gives six participant rows, and that is how far the move
        // reaches.
        g.humanCount = 1;
        g.cpuCount = 5;
        for (int q = 0; q < 6; ++q) {
            g.ruler[q] = rulers[q];
            g.alliance[q] = before[q];
        }
        // Row 8 also names ruler 0. Its alliance staying 5 shows that the move is bounded by the
        // participant count and not only by a match on the ruler.
        g.ruler[8] = 0;
        g.alliance[8] = 5;
        setRulerAlliance(g, c.p, c.a);
        for (int q = 0; q < 6; ++q) EXPECT_EQ(g.alliance[q], c.after[q]) << "planet " << q;
        EXPECT_EQ(g.alliance[8], 5);
    }
}

TEST(AllianceRules, LeavingTakesOnlyThatPlanetOut) {
    GameState& g = freshRecord();
    g.humanCount = 3;
    g.ruler[2] = 0;  // a colony of 0
    g.alliance[0] = g.alliance[2] = 3;
    // Leaving clears only the planet given. Colony 2, ruled by 0, keeps alliance 3.
    leaveAlliance(g, 0);
    EXPECT_EQ(g.alliance[0], NoAlliance);
    EXPECT_EQ(g.alliance[2], 3);
    // Row 100 lies beyond humanCount 3.
    leaveAlliance(g, 100);  // no row: nothing to do, nothing written
    EXPECT_EQ(g.alliance[2], 3);
}

TEST(AllianceRules, FoundingTakesTheNextSlotAndMovesTheFounderIntoIt) {
    struct Case {
        int32_t countBefore;
        int32_t allianceBefore;
        bool founded;
        int32_t countAfter;
        int32_t allianceAfter;
    };
    // Tracing {4, 2}: a count of 4 gives slot 4, the founder moves from alliance 2 into 4, and the
    // count becomes 5. {9, -1} fills the tenth slot. From a count of 10, or from the damaged
    // counts -1 and 37, nothing is founded and nothing changes.
    const Case cases[] = {
        {0, -1, true, 1, 0},   {4, 2, true, 5, 4},      {9, -1, true, 10, 9},
        {10, 3, false, 10, 3}, {-1, -1, false, -1, -1}, {37, -1, false, 37, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countBefore);
        GameState& g = freshRecord();
        g.allianceCount = c.countBefore;
        g.alliance[7] = c.allianceBefore;
        EXPECT_EQ(foundAlliance(g, 7), c.founded);
        EXPECT_EQ(g.allianceCount, c.countAfter);
        EXPECT_EQ(g.alliance[7], c.allianceAfter);
    }
}

// -------------------------------------------------------------- screens ----

class AllianceScreens : public test::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // Every screen test plays an alliance game.
        w.game.gameType = Alliances;
    }
    void TearDown() override {
        // Clearing the key hook, the game key hooks and the namer keeps callbacks that point into
        // this test from outliving it.
        keys.onKeyAwaited(nullptr);
        installGameKeyHooks(w, GameKeyHooks{});
        installAllianceNamer(w, nullptr);
        HeadlessTest::TearDown();
    }
    // Names are written from slot 0 upward, and the count is set to the number of names given.
    void nameAlliances(std::initializer_list<const char*> names) {
        int a = 0;
        for (const char* name : names) copyText(w.game.allianceName[a++], name);
        w.game.allianceCount = a;
    }
    // MessageBox texts shown while keys were awaited.
    std::vector<std::string> messages;
    // The box title "FALSCH!!" at column 36 of row 9 marks a MessageBox, and its text is row 12.
    void watch() {
        keys.onKeyAwaited([this](const ScreenModel&, std::size_t) {
            if (at(36, 9, 8) == "FALSCH!!") messages.push_back(row(12));
        });
    }
    // Row 12 of the MessageBox: the text centred on column 40 as "> text <".
    static std::string messageRow(const std::string& text) {
        // For the 14-character "Alli ist voll!" this gives 40 - 7 - 1 = 32 blanks before "> ".
        return std::string(40 - static_cast<int>(text.size()) / 2 - 1, ' ') + "> " + text + " <";
    }
};

TEST_F(AllianceScreens, TheListShowsEveryAllianceWithItsRulers) {
    seatParticipants(1, 4, 0);
    nameAlliances({"alpha", "beta", "gamma"});
    w.game.alliance[1] = w.game.alliance[2] = 0;
    // Participant 4 becomes a colony of 3, so alliance 2 holds one ruler with two planets and the
    // list must show "Spieleranzahl 1".
    w.game.ruler[4] = 3;  // a colony: alliance 2 has one ruler with two planets
    w.game.alliance[3] = w.game.alliance[4] = 2;
    // This fills allianceMembers and alliancePlanets, which the list reads for its counts.
    recomputeCostTable(w);
    // The list screen must clear text left over from the screen before it; row 15 is checked at
    // every wait.
    writeAt(w, 2, 15, "Rest vom Bildschirm davor");
    std::vector<std::array<std::string, 4>> shown;
    std::vector<std::array<int, 3>> colours;
    // Each wait records the header, rows 5 to 7, and the text colours of the first two entries and
    // of the third.
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        shown.push_back({at(5, 1, 29), row(5), row(6), row(7)});
        colours.push_back({colourAt(w, 20, 5), colourAt(w, 20, 6), colourAt(w, 46, 7)});
        EXPECT_EQ(row(15), "");
        EXPECT_EQ(row(8), "");
    });
    type("<Down><Enter>");
    EXPECT_EQ(joinAlliance(w), 1);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0][0], "- Korvalis 4 - Alli beitreten");
    EXPECT_EQ(shown[0][1], "                   0 - alpha (Spieleranzahl 2)");
    EXPECT_EQ(shown[0][2], "                   1 - beta (Spieleranzahl 0)");
    EXPECT_EQ(shown[0][3], "                   2 - gamma (Spieleranzahl 1)");
    // colourScheme[9] marks the highlighted entry and colourScheme[1] the others. The highlight
    // starts on alliance 0 and is on alliance 1 after Down.
    const int hi = w.session.colourScheme[9], lo = w.session.colourScheme[1];
    EXPECT_EQ(colours[0], (std::array<int, 3>{hi, lo, lo}));
    EXPECT_EQ(colours[1], (std::array<int, 3>{lo, hi, lo}));
}

TEST_F(AllianceScreens, ArrowsMoveWithinTheListAndEnterOrEscEndIt) {
    struct Case {
        const char* keys;
        int result;
    };
    const Case cases[] = {
        {"<Enter>", 0},
        {"<Down><Enter>", 1},
        {"<Down><Down><Down><Down><Enter>", 2},  // stops on the last alliance
        {"<Up><Enter>", 0},                      // and on the first
        {"<Down><Down><Up><Enter>", 1},
        {"x<Left><Right>7<Down><Enter>", 1},  // other keys only redraw
        {"<Down><Esc>", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // joinAlliance changed the record in the previous case, so each case starts again from the
        // defaults.
        resetDefaults(w);
        w.game.gameType = Alliances;
        seatParticipants(1, 2, 0);
        nameAlliances({"Nord", "Ost", "West"});
        w.game.alliance[1] = 1;
        // -2 is a value no entry can have, so a screen that never highlighted anything would fail
        // the check.
        int highlighted = -2;
        keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
            for (int a = 0; a < 3; ++a)
                if (colourAt(w, 20, 5 + a) == w.session.colourScheme[9]) highlighted = a;
        });
        type(c.keys);
        EXPECT_EQ(joinAlliance(w), c.result);
        EXPECT_EQ(w.game.alliance[0], c.result);
        if (c.result >= 0) {
            EXPECT_EQ(highlighted, c.result);
        }
        // No keys left over shows that the screen read exactly the queued keys and no more.
        EXPECT_EQ(keys.keysLeft(), 0u);
    }
}

TEST_F(AllianceScreens, ARulerOfThreePlanetsJoinsAsOneMemberWithThreePlanets) {
    seatParticipants(1, 4, 0);
    w.game.ruler[3] = w.game.ruler[4] = 0;  // two colonies of participant 0
    nameAlliances({"Nord", "Ost"});
    w.game.alliance[1] = 1;
    recomputeCostTable(w);
    ASSERT_EQ(w.game.allianceMembers[1], 1);
    ASSERT_EQ(w.game.alliancePlanets[1], 1);
    type("<Down><Enter>");
    // Participant 0 is in no alliance, so key 1 opens the list, and Down then Enter joins alliance
    // 1.
    allianceKey(w, '1');
    for (int p : {0, 3, 4}) EXPECT_EQ(w.game.alliance[p], 1) << p;
    EXPECT_EQ(w.game.alliance[2], NoAlliance);
    // The ruler counts as one more member but brings three planets: members go from 1 to 2 and
    // planets from 1 to 4.
    EXPECT_EQ(w.game.allianceMembers[1], 2);
    EXPECT_EQ(w.game.alliancePlanets[1], 4);
    EXPECT_EQ(w.game.allianceMembers[0], 0);
}

TEST_F(AllianceScreens, AFullAllianceIsRefusedAndTheHumanStaysInTheList) {
    struct Case {
        const char* keys;
        int result;
        const char* screens;  // L: the list awaited a key, M: the message did
    };
    // Tracing the first case: Enter on the full alliance gives L, x closes the message (M), Down
    // gives L, and Enter on the open alliance gives the last L. Esc while a full alliance is
    // highlighted also shows the message and then leaves with -1.
    const Case cases[] = {
        {"<Enter>x<Down><Enter>", 1, "LMLL"},  // full, then the open one
        {"<Esc>x", -1, "LM"},                  // Esc on a full one is told too
        {"<Down><Esc>", -1, "LL"},
        {"<Enter>x<Enter>x<Esc>x", -1, "LMLMLM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        resetDefaults(w);
        w.game.gameType = Alliances;
        seatParticipants(1, 11, 0);
        nameAlliances({"Voll", "Offen"});
        // Ten rulers in alliance 0 make it full, while participant 11 keeps alliance 1 open.
        for (int p = 1; p <= 10; ++p) w.game.alliance[p] = 0;  // ten rulers
        w.game.alliance[11] = 1;
        recomputeCostTable(w);
        messages.clear();
        std::string kinds;
        keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
            if (at(36, 9, 8) == "FALSCH!!") {
                kinds += 'M';
                messages.push_back(row(12));
            } else if (row(5) == "                   0 - Voll (Spieleranzahl 10)") {
                kinds += 'L';
            }
        });
        type(c.keys);
        EXPECT_EQ(joinAlliance(w), c.result);
        EXPECT_EQ(w.game.alliance[0], c.result);
        EXPECT_EQ(kinds, c.screens);
        for (const std::string& m : messages) EXPECT_EQ(m, messageRow("Alli ist voll!"));
        EXPECT_EQ(keys.keysLeft(), 0u);
    }
}

TEST_F(AllianceScreens, EscTakesEveryPlanetOfTheRulerOut) {
    seatParticipants(1, 5, 0);
    nameAlliances({"Nord", "Ost"});
    w.game.ruler[5] = 0;  // a colony of 0 that is still in alliance 1
    w.game.alliance[5] = 1;
    w.game.alliance[2] = 1;
    // Participant 0 is outside every alliance, so key 1 opens the list, and Esc moves the whole
    // ruler out of alliance 1, colony 5 included.
    type("<Esc>");
    allianceKey(w, '1');
    EXPECT_EQ(w.game.alliance[0], NoAlliance);
    EXPECT_EQ(w.game.alliance[5], NoAlliance);
    EXPECT_EQ(w.game.alliance[2], 1);
}

TEST_F(AllianceScreens, KeyOneLeavesAloneAndTheColoniesStay) {
    seatParticipants(1, 4, 0);
    nameAlliances({"Nord", "Ost"});
    w.game.ruler[3] = 0;
    w.game.alliance[0] = w.game.alliance[3] = 1;
    const uint32_t before = w.random.state;
    // As a member, participant 0 leaves at once. Only its own planet leaves, colony 3 stays, and
    // the generator state is left untouched.
    allianceKey(w, '1');  // no key is queued: leaving asks nothing
    EXPECT_EQ(w.game.alliance[0], NoAlliance);
    EXPECT_EQ(w.game.alliance[3], 1);
    EXPECT_EQ(w.game.allianceCount, 2);
    EXPECT_EQ(w.random.state, before);
}

TEST_F(AllianceScreens, KeyOneWithoutAnyAllianceSaysSo) {
    seatParticipants(1, 1, 0);
    watch();
    // The x closes the message box.
    type("x");
    allianceKey(w, '1');
    EXPECT_EQ(messages, (std::vector<std::string>{messageRow("Es gibt noch keine Alli!")}));
    EXPECT_EQ(w.game.alliance[0], NoAlliance);
    EXPECT_EQ(w.game.allianceCount, 0);
    EXPECT_EQ(keys.keysLeft(), 0u);
}

TEST_F(AllianceScreens, KeyTwoFoundsUnderATypedName) {
    struct Case {
        int32_t countBefore;
        int32_t allianceBefore;
        const char* typed;
        const char* kept;
    };
    // The last case keeps only the first 29 of 36 typed characters. In the second case the founder
    // leaves alliance 1 for the new slot 3.
    const Case cases[] = {
        {0, -1, "Sternenbund", "Sternenbund"},
        {3, 1, "Rote Flotte", "Rote Flotte"},  // a member moves into its new alliance
        {9, -1, "Die Letzten", "Die Letzten"},
        {2, -1, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij", "ABCDEFGHIJKLMNOPQRSTUVWXYZabc"},  // 29 kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        resetDefaults(w);
        w.game.gameType = Alliances;
        seatParticipants(2, 1, 1);
        w.game.allianceCount = c.countBefore;
        // Writing "alt" into every slot shows that only slot countBefore is overwritten; the slots
        // on either side are checked below.
        for (int a = 0; a < MaxAlliances; ++a) copyText(w.game.allianceName[a], "alt");
        w.game.alliance[1] = c.allianceBefore;
        writeAt(w, 2, 4, "Rest vom Bildschirm davor");
        std::string prompt, leftOver;
        int promptColour = -1;
        keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
            // Only the first wait is recorded, before any typed character is echoed onto the
            // prompt.
            if (promptColour != -1) return;  // the screen before the first key
            prompt = at(20, 10, 31);
            promptColour = colourAt(w, 20, 10);
            leftOver = row(4);
        });
        type(std::string(c.typed) + "<Enter>");
        allianceKey(w, '2');
        EXPECT_EQ(prompt, "Wie soll die neue Alli heisen: ");
        EXPECT_EQ(promptColour, w.session.colourScheme[9]);
        EXPECT_EQ(leftOver, "");
        EXPECT_STREQ(w.game.allianceName[c.countBefore], c.kept);
        // The test expects participant 1 to found the alliance while participant 0 stays outside.
        EXPECT_EQ(w.game.alliance[1], c.countBefore);
        EXPECT_EQ(w.game.allianceCount, c.countBefore + 1);
        EXPECT_EQ(w.game.alliance[0], NoAlliance);
        if (c.countBefore > 0) {
            EXPECT_STREQ(w.game.allianceName[c.countBefore - 1], "alt");
        }
        if (c.countBefore < 9) {
            EXPECT_STREQ(w.game.allianceName[c.countBefore + 1], "alt");
        }
    }
}

TEST_F(AllianceScreens, TheEleventhFoundingIsRefused) {
    seatParticipants(1, 0, 0);
    for (int k = 0; k < MaxAlliances; ++k) {
        // Each founding moves participant 0 into the new slot, so after ten it is in alliance 9.
        type("Bund " + std::to_string(k) + "<Enter>");
        allianceKey(w, '2');
    }
    ASSERT_EQ(w.game.allianceCount, 10);
    ASSERT_EQ(w.game.alliance[0], 9);
    EXPECT_STREQ(w.game.allianceName[0], "Bund 0");
    EXPECT_STREQ(w.game.allianceName[9], "Bund 9");
    watch();
    type("x");
    // A count of 10 shows the message, which x closes. The count, the founder's alliance and the
    // last name all stay as they were.
    allianceKey(w, '2');
    EXPECT_EQ(messages, (std::vector<std::string>{messageRow("Es gibt bereits zu viele Allis!")}));
    EXPECT_EQ(w.game.allianceCount, 10);
    EXPECT_EQ(w.game.alliance[0], 9);
    EXPECT_STREQ(w.game.allianceName[9], "Bund 9");
    EXPECT_EQ(keys.keysLeft(), 0u);
}

// ------------------------------------------------------- computer join ----

TEST_F(AllianceScreens, AComputerGivesUpOnFullAlliancesWithEscOnTheSixthTry) {
    // Alliance 0 holds ten rulers; alliance 1 ten besides computer 21, which
    // is in it with its colony 22.
    seatParticipants(0, 23, 21);
    nameAlliances({"Nord", "Ost"});
    for (int p = 1; p <= 10; ++p) w.game.alliance[p] = 0;
    for (int p = 11; p <= 20; ++p) w.game.alliance[p] = 1;
    w.game.ruler[22] = 21;
    w.game.alliance[21] = w.game.alliance[22] = 1;
    recomputeCostTable(w);
    ASSERT_EQ(w.game.allianceMembers[0], 10);
    // Alliance 1 holds eleven members, its ten plus computer 21, so both alliances count as full
    // to the computer.
    ASSERT_EQ(w.game.allianceMembers[1], 11);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);  // the second time none of its planets has an alliance
        const uint32_t start = w.random.state;
        // A computer reads no keys, so the empty queue shows that none were asked for. Every try
        // lands on a full alliance, so after six draws it gives up with Esc, and ruler 21 and its
        // colony 22 leave alliance 1.
        EXPECT_EQ(joinAlliance(w), -1);  // no key queued: a computer reads none
        EXPECT_EQ(w.random.state, stateAfter(start, 6));
        EXPECT_EQ(w.game.alliance[21], NoAlliance);
        EXPECT_EQ(w.game.alliance[22], NoAlliance);
        EXPECT_EQ(w.game.alliance[20], 1);
        EXPECT_EQ(w.game.allianceMembers[1], 10);
        EXPECT_EQ(w.game.alliancePlanets[1], 10);
    }
}

TEST_F(AllianceScreens, AComputerTakesTheFirstOpenAllianceItDraws) {
    // Alliances 0 and 1 are full, 2 is open. Try k draws alliance 2 after
    // k - 1 full ones; on the sixth try the key is Esc whatever is drawn.
    struct Case {
        int tries;
        int result;
    };
    // Each try is a draw taken modulo 3. stateWhere finds a start where the first tries - 1 draws
    // miss 2 and the last one hits it. Six tries always end in -1, but the sixth draw is still
    // made.
    const Case cases[] = {{1, 2}, {2, 2}, {4, 2}, {5, 2}, {6, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tries);
        resetDefaults(w);
        w.game.gameType = Alliances;
        seatParticipants(0, 23, 22);
        nameAlliances({"Nord", "Ost", "West"});
        for (int p = 1; p <= 20; ++p) w.game.alliance[p] = p <= 10 ? 0 : 1;
        w.game.alliance[21] = 2;
        recomputeCostTable(w);
        const uint32_t start = stateWhere([&](Lcg& g) {
            for (int k = 1; k < c.tries; ++k)
                if (g.next() % 3 == 2) return false;
            return g.next() % 3 == 2;
        });
        w.random.state = start;
        EXPECT_EQ(joinAlliance(w), c.result);
        EXPECT_EQ(w.game.alliance[22], c.result);
        EXPECT_EQ(w.random.state, stateAfter(start, c.tries));
        // Participant 21 is already in alliance 2, so a successful join raises its members from 1
        // to 2.
        EXPECT_EQ(w.game.allianceMembers[2], c.result == 2 ? 2 : 1);
    }
}

// ------------------------------------------------- installed at start-up ----

TEST_F(AllianceScreens, TheMainMenuConnectsTheKeysAndTheNamesToTheGame) {
    type("x<Esc>y");  // banner, leave the menu, farewell
    // Running the main menu installs the alliance key hooks and the namer; the later parts of this
    // test rely on them staying in place after resetDefaults.
    mainMenu(w);
    ASSERT_EQ(keys.keysLeft(), 0u);

    // Key 1 in any menu of an alliance game opens the list.
    resetDefaults(w);
    w.game.gameType = Alliances;
    seatParticipants(1, 1, 0);
    nameAlliances({"Nord"});
    setMenuText(w, 0, "Liste");
    setMenuText(w, 1, "eins");
    setMenuText(w, 2, "zurück"_cp);
    // With a plain menu, key 1 opens the alliance list. Enter joins alliance 0, and the menu then
    // ends with 3, one more than its two items.
    w.session.menuMode = MenuPlain;
    std::vector<std::string> listRows;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) { listRows.push_back(row(5)); });
    type("1<Enter>");
    EXPECT_EQ(runSelectionMenu(w, 2, 1), 3);
    w.session.menuMode = MenuNone;
    // The first wait belongs to the menu, the second to the list.
    ASSERT_EQ(listRows.size(), 2u);
    EXPECT_EQ(listRows[1], "                   0 - Nord (Spieleranzahl 0)");
    EXPECT_EQ(w.game.alliance[0], 0);
    keys.onKeyAwaited(nullptr);

    // A founding computer names its alliance from the name table: a draw of
    // 0 out of 50, then pool name 3.
    w.game.currentPlayer = 1;
    copyText(w.game.playerName[1], "Rechner");
    w.random.state = (stateWhere([](Lcg& g) { return g.next() % 50 == 0 && g.next() % 20 == 3; }));
    type("x");
    // One alliance already exists, so the computer founds slot 1, moves into it, and the count
    // becomes 2.
    computerFoundStep(w);
    EXPECT_STREQ(w.game.allianceName[1], "Planet Hunters");
    EXPECT_EQ(w.game.alliance[1], 1);
    EXPECT_EQ(w.game.allianceCount, 2);
}

}  // namespace
}  // namespace korvalis
