/*
 * Tests the computer participant's turn: what computerChoice does on each numbered pass for
 * participant 1 (resource, Titan, counter-attack, development and research gifts, and the step
 * that joins or founds an alliance), and what a whole playTurn leaves behind. Random outcomes are
 * checked by rewinding the game's generator to a saved state and drawing again, so the expected
 * values follow the exact order and number of draws the code makes. The alliance cases are
 * table-driven: each case gets its generator start state from a predicate over successive draws.
 * It then checks the draws used, the resulting membership and alliance count, and the one
 * announcement page, if any, that waited for a key.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "actions/Alliances.h"
#include "console/Draw.h"
#include "flow/Names.h"
#include "state/Changes.h"
#include "state/GameState.h"
#include "state/Random.h"
#include "support/Generator.h"
#include "support/Headless.h"
#include "support/Records.h"
#include "support/ScreenText.h"
#include "turn/ComputerTurn.h"
#include "turn/PlayerTurn.h"

namespace korvalis {
namespace {

class ComputerTurn : public test::HeadlessTest {
protected:
    // Participant 1's stock starts at 5000 of every resource, so every gift below shows as an
    // offset from 5000.
    void SetUp() override {
        HeadlessTest::SetUp();
        seatParticipants(0, 2, 1);
        w.game.year = 2200;
        for (int p = 0; p < 2; ++p) {
            w.game.buildingLevel[p][MainHouse] = 1;
            for (int r = 0; r < ResourceCount; ++r) w.game.resources[p][r] = 5000;
        }
    }
    // Rows of participant 1, the participant whose values every test here checks.
    int32_t* stock() { return w.game.resources[1]; }
    int32_t* level() { return w.game.buildingLevel[1]; }
};

TEST_F(ComputerTurn, ChoiceIsThePassNumberAndTheSecondPassBringsTheResourceGift) {
    // (year - 1900) / 200 × difficulty × 20, for Stone, Wood and Metal
    struct Case {
        int year, difficulty, gift;
    };
    // Worked out: 2299 gives 399 / 200 = 1 by integer division, so 1 × 5 × 20 = 100, the same as
    // 2200; 2300 gives 2 × 5 × 20 = 200; 2500 at difficulty 3 gives 3 × 3 × 20 = 180.
    const Case cases[] = {{2200, 5, 100}, {2299, 5, 100}, {2300, 5, 200}, {2500, 3, 180}, {2200, 1, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        w.game.year = c.year;
        w.game.difficulty = c.difficulty;
        stock()[Stone] = stock()[Wood] = stock()[Metal] = 5000;
        // Pass 1 brings no gift here: stone stays at 5000 until pass 2, and pass 3 adds nothing
        // more.
        EXPECT_EQ(computerChoice(w, 1), 1);
        EXPECT_EQ(stock()[Stone], 5000);
        EXPECT_EQ(computerChoice(w, 2), 2);
        EXPECT_EQ(stock()[Stone], 5000 + c.gift);
        EXPECT_EQ(stock()[Wood], 5000 + c.gift);
        EXPECT_EQ(stock()[Metal], 5000 + c.gift);
        EXPECT_EQ(stock()[Titan], 5000);
        EXPECT_EQ(computerChoice(w, 3), 3);
        EXPECT_EQ(stock()[Metal], 5000 + c.gift);
    }
}

TEST_F(ComputerTurn, CounterAttackGiftArmsOneKindPerFourTechCenterLevels) {
    struct Case {
        int techCenter;
        int kinds;  // unit kinds 0 .. kinds-1 receive difficulty units
    };
    // The number of armed kinds is techCenter / 4 by integer division: 7 gives 1, 8 gives 2, 20
    // gives 5, and 3 gives 0, which leaves pass 1 an ordinary first pass.
    const Case cases[] = {{4, 1}, {7, 1}, {8, 2}, {20, 5}, {3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.techCenter);
        for (int& u : w.game.unitCount[1]) u = 0;
        level()[TechCenter] = c.techCenter;
        w.game.wasAttacked = 1;
        w.game.difficulty = 7;
        stock()[Stone] = 5000;
        recordChanged(w);  // the test wrote the record
        int choice = computerChoice(w, 1);
        // An armed counter-attack turns pass 1 into choice 2, and each armed kind gets difficulty
        // (7) units. The stone gift is then (2200 - 1900) / 200 × 7 × 20 = 140.
        EXPECT_EQ(choice, c.kinds ? 2 : 1);
        for (int u = 0; u < UnitKindCount; ++u) EXPECT_EQ(w.game.unitCount[1][u], u < c.kinds ? 7 : 0) << u;
        // the rearmed first pass also gets the resource gift
        EXPECT_EQ(stock()[Stone], c.kinds ? 5000 + 140 : 5000);
    }
    // only in the first pass, and only after an attack
    for (int& u : w.game.unitCount[1]) u = 0;
    level()[TechCenter] = 20;
    recordChanged(w);  // the test wrote the record
    // wasAttacked is still 1 here, yet pass 2 arms nothing; the unit check at the end covers both
    // of these calls.
    EXPECT_EQ(computerChoice(w, 2), 2);
    w.game.wasAttacked = 0;
    recordChanged(w);  // the test wrote the record
    EXPECT_EQ(computerChoice(w, 1), 1);
    for (int u = 0; u < UnitKindCount; ++u) EXPECT_EQ(w.game.unitCount[1][u], 0);
}

TEST_F(ComputerTurn, TitanGiftNeedsATitanFactoryAboveFive) {
    w.game.difficulty = 9;
    level()[TitanFactory] = 5;
    recordChanged(w);  // the test wrote the record
    computerChoice(w, 1);
    EXPECT_EQ(stock()[Titan], 5000);
    // At level 6 a single pass adds difficulty (9) Titan.
    level()[TitanFactory] = 6;
    recordChanged(w);  // the test wrote the record
    computerChoice(w, 1);
    EXPECT_EQ(stock()[Titan], 5009);
}

// Replays the generator from the same state to know what each draw yields.
struct Replay {
    World& w;
    uint32_t start;
    // start is the generator state before the code under test draws.
    explicit Replay(World& world) : w(world), start(world.random.state) {}
    // Rewinds to start, takes count numbers and restores the current state, so the test learns
    // what the code drew without changing what comes next.
    std::vector<int> draws(int count) {
        uint32_t keep = w.random.state;
        w.random.state = start;
        std::vector<int> out;
        for (int i = 0; i < count; ++i) out.push_back(randomNumber(w.random));
        w.random.state = keep;
        return out;
    }
};

TEST_F(ComputerTurn, AtDifficulty100DevelopmentAndResearchGiftsAreCertain) {
    w.game.difficulty = 100;
    level()[TrainingCamp] = 9;   // kinds 0 and 1 can rise
    level()[BattleStation] = 5;  // one of the three general topics
    seedRandom(w.random, 77);
    Replay replay(w);
    computerChoice(w, 1);
    // At difficulty 100 every decision draw succeeds, so the four draws are, in turn: develop or
    // not, which kind (d[1] % 2, as TrainingCamp 9 offers kinds 0 and 1), research or not, and
    // which of the three topics counted from GeneralLife.
    auto d = replay.draws(4);  // decision, kind, decision, topic
    int kind = d[1] % 2;
    int topic = GeneralLife + d[3] % 3;
    for (int u = 0; u < UnitKindCount; ++u) {
        EXPECT_EQ(w.game.unitDevLevel[1][u], u == kind ? 1 : 0) << u;
        EXPECT_EQ(w.game.unitDevLevelWork[1][u], u == kind ? 1 : 0) << u;
    }
    for (int t = 0; t < TopicCount; ++t) EXPECT_EQ(w.game.researchLevel[1][t], t == topic ? 1 : 0) << t;
    // The expected state is the start advanced exactly four times, so an extra draw or a missing
    // one fails here.
    EXPECT_EQ(w.random.state, [&] {
        w.random.state = replay.start;
        for (int i = 0; i < 4; ++i) randomNumber(w.random);
        return w.random.state;
    }()) << "exactly four draws";
}

TEST_F(ComputerTurn, TrainingCampFiveOnlyEverDevelopsTheSmallShuttle) {
    w.game.difficulty = 100;
    level()[TrainingCamp] = 5;
    // With TrainingCamp 5 only one kind is offered, so all 20 certain developments land on the
    // small shuttle.
    for (int i = 0; i < 20; ++i) computerChoice(w, 3);
    EXPECT_EQ(w.game.unitDevLevel[1][SmallShuttle], 20);
    for (int u = 1; u < UnitKindCount; ++u) EXPECT_EQ(w.game.unitDevLevel[1][u], 0);
}

TEST_F(ComputerTurn, DrawsComeInTheirOrder) {
    // difficulty 99: development and research each come on a draw of 0 out of 2
    w.game.difficulty = 99;
    level()[TrainingCamp] = 9;  // kinds 0 and 1
    level()[BattleStation] = 5;
    level()[TechCenter] = 12;
    w.game.year = 2200;
    int developedSeeds = 0, researchedSeeds = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        for (auto& d : w.game.unitDevLevel[1]) d = 0;
        for (auto& r : w.game.researchLevel[1]) r = 0;
        stock()[Population] = 400;
        seedRandom(w.random, seed);
        Replay replay(w);
        recordChanged(w);  // the test wrote the record
        computerChoice(w, 3);
        auto d = replay.draws(8);
        std::size_t i = 0;
        // The order the test expects: a development decision (an even draw) and then its kind; a
        // research decision and then its topic; a population top-up to 1000 + draw % 10, because
        // 400 is below 1000; then the one-in-ten metal research draw that TechCenter 12 allows.
        // The ?: operator evaluates its condition first, so i advances in draw order.
        int devKind = d[i++] % 2 == 0 ? d[i++] % 2 : -1;
        int topic = d[i++] % 2 == 0 ? GeneralLife + d[i++] % 3 : -1;
        int population = 1000 + d[i++] % 10;
        bool metal = d[i++] % 10 == 0;
        for (int u = 0; u < UnitKindCount; ++u) EXPECT_EQ(w.game.unitDevLevel[1][u], u == devKind ? 1 : 0) << u;
        for (int t = GeneralLife; t <= GeneralDefence; ++t)
            EXPECT_EQ(w.game.researchLevel[1][t], t == topic ? 1 : 0) << t;
        EXPECT_EQ(stock()[Population], population);
        EXPECT_EQ(w.game.researchLevel[1][MetalResearch], metal ? 1 : 0);
        developedSeeds += devKind >= 0;
        researchedSeeds += topic >= 0;
        // a second pass leaves the population alone: it is no longer below 1000
        recordChanged(w);  // the test wrote the record
        computerChoice(w, 4);
        EXPECT_EQ(stock()[Population], population);
    }
    // Over the 40 seeds both outcomes of each decision must occur, so a decision that always goes
    // one way is caught.
    EXPECT_GT(developedSeeds, 0);
    EXPECT_LT(developedSeeds, 40);
    EXPECT_GT(researchedSeeds, 0);
    EXPECT_LT(researchedSeeds, 40);
}

TEST_F(ComputerTurn, ACheatedTrainingCampCannotDevelopBeyondTheTenKinds) {
    w.game.difficulty = 100;
    level()[TrainingCamp] = 100;  // offers k up to 23
    seedRandom(w.random, 5);
    for (int i = 0; i < 200; ++i) computerChoice(w, 3);
    int total = 0;
    for (int u = 0; u < UnitKindCount; ++u) total += w.game.unitDevLevel[1][u];
    EXPECT_GT(total, 0);
    // Each of the 200 passes develops at most once. A total below 200 shows that some drawn kinds
    // were dropped, and a total above 0 shows that some were not.
    EXPECT_LT(total, 200);  // draws beyond kind 9 are dropped, never written past the row
}

TEST_F(ComputerTurn, MainHouseOnlyParticipantBuildsAttacksAndEnds) {
    // A TitanFactory above 5 adds no menu item but counts the passes in Titan.
    level()[TitanFactory] = 6;
    w.game.difficulty = 5;
    const int32_t titan = stock()[Titan];
    int endFlag = 0;
    playTurn(w, endFlag);
    EXPECT_EQ(endFlag, 0);
    // With TitanFactory above 5, each of the three passes adds difficulty (5) Titan.
    EXPECT_EQ(stock()[Titan], titan + 3 * 5);  // buildings, attack (refused), end of turn
    int mines = level()[StonePit] + level()[Sawmill] + level()[MetalWorks];
    EXPECT_GT(mines, 0);  // in 2200 the computer raises only its mines
}

TEST_F(ComputerTurn, AfterAnAttackTheFirstTwoPassesBothTakeItemTwo) {
    // At this level the counter-attack arms one kind (4 / 4 = 1), which gives difficulty (5) small
    // shuttles.
    level()[TechCenter] = 4;  // adds "Forschen" as item 2
    level()[TitanFactory] = 6;
    w.game.wasAttacked = 1;
    w.game.difficulty = 5;
    // "Geschwindigkeit" takes 1000 wood at level 0, more than two gifts bring:
    // the two research visits buy nothing and leave the stone to the gifts.
    stock()[Wood] = 0;
    int endFlag = 0;
    playTurn(w, endFlag);
    EXPECT_EQ(endFlag, 0);
    // passes: item 2, item 2, attack, end — no building bought, two resource gifts
    EXPECT_EQ(stock()[Stone], 5000 + 2 * 100);
    EXPECT_EQ(stock()[Titan], 5000 + 4 * 5);
    EXPECT_EQ(w.game.unitCount[1][SmallShuttle], 5);
    EXPECT_EQ(level()[StonePit] + level()[Sawmill] + level()[MetalWorks], 0);
}

// ------------------------------------------------------------ alliances ----

// Participant 1 (the computer to move) in an alliance game with participant 0
// in alliance 0 of two, "Nord" and "Süd".
class ComputerAlliances : public ComputerTurn {
protected:
    void SetUp() override {
        ComputerTurn::SetUp();
        // The computer names its alliances through pickAllianceName, whose names appear in the
        // founding cases.
        installAllianceNamer(w, &pickAllianceName);
        w.game.gameType = Alliances;
        copyText(w.game.playerName[1], "Rechner");
        copyText(w.game.allianceName[0], "Nord");
        copyText(w.game.allianceName[1], "Süd"_cp);
        w.game.allianceCount = 2;
        w.game.alliance[0] = 0;
    }
    // A test's key hook captures that test's locals by reference. Clearing it and the namer here
    // means no later call can reach those locals after the test body has ended.
    void TearDown() override {
        keys.onKeyAwaited(nullptr);
        installAllianceNamer(w, nullptr);
        ComputerTurn::TearDown();
    }
};

// The generator state after `draws` draws from `start`.
uint32_t stateAfter(uint32_t start, int draws) {
    // Each next() is one draw, so comparing against this result counts exactly how many draws the
    // code made.
    test::Lcg g{start};
    for (int i = 0; i < draws; ++i) g.next();
    return g.state;
}

struct AllianceCase {
    const char* name;
    int gameType;
    int32_t allianceCount;
    int32_t allianceBefore;
    int32_t techCenter;                     // 12 and above: the metal research draw comes first
    bool allFull;                           // both alliances already hold ten rulers
    std::function<bool(test::Lcg&)> draws;  // picks the generator state
    int drawsMade;
    int32_t allianceAfter;
    int32_t allianceCountAfter;
    const char* header;  // the page that waited for a key, or nullptr
    const char* line5;   // at (10, 5)
    const char* line7;   // at (20, 7)
};

// gtest prints a failing parameter through this, so the output shows the case name rather than raw
// bytes.
void PrintTo(const AllianceCase& c, std::ostream* os) { *os << c.name; }

// A draw hits value when its remainder modulo n equals value. The case predicates chain these
// checks in the order the code draws.
bool is(int draw, int n, int value) { return draw % n == value; }

// In these cases a draw % 2 that picks one of two alliances gives 0 for Nord and 1 for Süd, and
// after a founding hit on 0 of 50 the founded name follows from draw % 20. With nine alliances a
// founding hit draws no name and adds nothing, and a Normal game draws nothing at all.
const AllianceCase allianceCases[] = {
    {"joins on a 0 of 20", Alliances, 2, -1, 0, false,
     [](test::Lcg& g) { return is(g.next(), 20, 0) && is(g.next(), 2, 1); }, 3, 1, 2, "Neuling", "Spieler Rechner",
     "tritt in die Allianz Süd ein!"},
    {"misses 20, joins on a 0 of 10000", Alliances, 2, -1, 0, false,
     [](test::Lcg& g) { return !is(g.next(), 20, 0) && is(g.next(), 10000, 0) && is(g.next(), 2, 0); }, 4, 0, 2,
     "Neuling", "Spieler Rechner", "tritt in die Allianz Nord ein!"},
    {"misses both", Alliances, 2, -1, 0, false,
     [](test::Lcg& g) { return !is(g.next(), 20, 0) && !is(g.next(), 10000, 0) && !is(g.next(), 50, 0); }, 3, -1, 2,
     nullptr, nullptr, nullptr},
    {"a member changes sides on a 0 of 10000", Alliances, 2, 0, 0, false,
     [](test::Lcg& g) { return is(g.next(), 10000, 0) && is(g.next(), 2, 1); }, 3, 1, 2, "Neuling",
     "Spieler Rechner wechselt von Allianz Nord", "zur Allianz Süd!"},
    {"a member stays", Alliances, 2, 0, 0, false,
     [](test::Lcg& g) { return !is(g.next(), 10000, 0) && is(g.next(), 50, 0); }, 2, 0, 2, nullptr, nullptr, nullptr},
    {"a join ending in Esc makes no second try", Alliances, 2, -1, 0, true,
     [](test::Lcg& g) { return is(g.next(), 20, 0); }, 1 + 6 + 1, -1, 2, nullptr, nullptr, nullptr},
    {"after the metal research draw", Alliances, 2, -1, 12, false,
     [](test::Lcg& g) { return is(g.next(), 10, 0) && is(g.next(), 20, 0) && is(g.next(), 2, 0); }, 4, 0, 2, "Neuling",
     "Spieler Rechner", "tritt in die Allianz Nord ein!"},
    {"no alliance yet: only the founding draw", Alliances, 0, -1, 0, false,
     [](test::Lcg& g) { return !is(g.next(), 50, 0); }, 1, -1, 0, nullptr, nullptr, nullptr},
    {"founds the first alliance", Alliances, 0, -1, 0, false,
     [](test::Lcg& g) { return is(g.next(), 50, 0) && is(g.next(), 20, 3); }, 2, 0, 1, "Neue Allianz",
     "Neue Allianz: Planet Hunters", "Rechner"},
    {"founds the ninth alliance", Alliances, 8, -1, 0, false,
     [](test::Lcg& g) {
         return !is(g.next(), 20, 0) && !is(g.next(), 10000, 0) && is(g.next(), 50, 0) && is(g.next(), 20, 5);
     },
     4, 8, 9, "Neue Allianz", "Neue Allianz: Computer Freaks", "Rechner"},
    {"never founds a tenth", Alliances, 9, -1, 0, false,
     [](test::Lcg& g) { return !is(g.next(), 20, 0) && !is(g.next(), 10000, 0) && is(g.next(), 50, 0); }, 3, -1, 9,
     nullptr, nullptr, nullptr},
    {"a member does not found", Alliances, 2, 0, 0, false,
     [](test::Lcg& g) { return !is(g.next(), 10000, 0) && is(g.next(), 50, 0); }, 2, 0, 2, nullptr, nullptr, nullptr},
    {"no alliance draws outside alliance games", Normal, 2, -1, 0, false,
     [](test::Lcg& g) { return is(g.next(), 20, 0) && is(g.next(), 50, 0); }, 0, -1, 2, nullptr, nullptr, nullptr},
};

class ComputerAllianceDraws : public ComputerAlliances, public testing::WithParamInterface<AllianceCase> {};

TEST_P(ComputerAllianceDraws, JoinThenFoundInTheirOrder) {
    const AllianceCase& c = GetParam();
    w.game.gameType = c.gameType;
    w.game.allianceCount = c.allianceCount;
    // Alliances past the two the fixture names get names of their own, so every counted alliance
    // has one.
    for (int a = 2; a < c.allianceCount; ++a) copyText(w.game.allianceName[a], ("Bund " + std::to_string(a)).c_str());
    w.game.alliance[1] = c.allianceBefore;
    level()[TechCenter] = c.techCenter;
    if (c.allFull) w.game.allianceMembers[0] = w.game.allianceMembers[1] = 10;
    struct Page {
        std::string header, line5, line7, weiter;
        int colour5, colourWeiter;
    };
    std::vector<Page> pages;
    // At each key the game waits for, this keeps the page: the header at (5, 1), rows 5 and 7, the
    // "weiter" prompt at (37, 10) and two colours.
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        pages.push_back({at(5, 1, 35), row(5), row(7), at(37, 10, 6), colourAt(w, 10, 5), colourAt(w, 37, 10)});
    });
    const uint32_t start = test::stateWhere(c.draws);
    w.random.state = start;
    // Only cases with a page get a key. The keysLeft() check below then shows that the page used
    // it and nothing else waited.
    if (c.header) type("x");

    EXPECT_EQ(computerChoice(w, 2), 2);

    EXPECT_EQ(w.random.state, stateAfter(start, c.drawsMade));
    EXPECT_EQ(w.game.alliance[1], c.allianceAfter);
    EXPECT_EQ(w.game.allianceCount, c.allianceCountAfter);
    EXPECT_EQ(w.game.alliance[0], 0);
    ASSERT_EQ(pages.size(), c.header ? 1u : 0u);
    EXPECT_EQ(keys.keysLeft(), 0u);
    if (c.header) {
        EXPECT_EQ(pages[0].header,
                  "- Korvalis 4 - " + std::string(c.header) + std::string(20 - test::characters(c.header), ' '));
        // line5 starts at column 10 and line7 at column 20, so they follow 9 and 19 blanks.
        EXPECT_EQ(pages[0].line5, std::string(9, ' ') + c.line5);
        EXPECT_EQ(pages[0].line7, std::string(19, ' ') + c.line7);
        EXPECT_EQ(pages[0].weiter, "weiter");
        EXPECT_EQ(pages[0].colour5, w.session.colourScheme[9]);
        EXPECT_EQ(pages[0].colourWeiter, w.session.colourScheme[2]);
        // the page is cleared away once the key has come
        EXPECT_EQ(row(5), "");
        EXPECT_EQ(row(10), "");
    }
    EXPECT_EQ(w.session.menuMode, MenuNone);
}

// gtest test names may hold only letters, digits and underscores, so the generator keeps only the
// alphanumeric characters of the case name.
INSTANTIATE_TEST_SUITE_P(Cases, ComputerAllianceDraws, testing::ValuesIn(allianceCases),
                         [](const testing::TestParamInfo<AllianceCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace
}  // namespace korvalis
