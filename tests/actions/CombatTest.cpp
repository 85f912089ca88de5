/*
 * Checks the combat rules and the attack screens of the game. The pure rule functions (fleet sums,
 * hit and shield ranges, survivor sweep, plunder share, colony chance, attack limits) are checked
 * against tables and literal step-by-step models. The fights and the computer's target choice are
 * checked draw by draw: `stateWhere` picks a generator state whose first draws give the wanted
 * outcome, and `stateAfterDraws` proves how many draws each step used. The screen tests script the
 * keys with `type` before calling `attackPlanet`, and keep a snapshot of the screen each time the
 * code waits for a key.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "actions/Combat.h"
#include "actions/CombatRules.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "state/Changes.h"
#include "state/CostTable.h"
#include "state/GameState.h"
#include "state/Random.h"
#include "support/Generator.h"
#include "support/Headless.h"
#include "support/Records.h"
#include "support/ScreenText.h"

namespace korvalis {
namespace {

using test::Lcg;
using test::stateWhere;

// The values of one unit of a participant without development or research,
// written out from the strength table: life, attack, defence.
const UnitStats plainStats = {{12, 4, 2},      {19, 13, 8},    {15, 31, 15}, {39, 32, 35},    {24, 37, 35},
                              {270, 110, 110}, {178, 321, 71}, {95, 95, 95}, {489, 437, 385}, {11000, 11000, 5500}};

using Counts = std::array<int32_t, UnitKindCount>;

// The generator `draws` steps after `state`, without taking the steps one by
// one: the step x -> 22695477 x + 1 composed with itself by squaring.
uint32_t stateAfterDraws(World&, uint32_t state, uint64_t draws) {
    // The generator is the affine map x -> m x + a, and the pair (mul, add) holds that map raised
    // to the current power of two. Each bit of `draws` that is set folds that power into the
    // total. All arithmetic is unsigned 32-bit, so it wraps modulo 2^32 exactly as the generator
    // does.
    uint32_t mul = 22695477u, add = 1u;     // the step, squared as we go
    uint32_t totalMul = 1u, totalAdd = 0u;  // the steps taken so far
    for (; draws; draws >>= 1) {
        // Powers of one map commute, so taking the bits from low to high gives the same total as
        // stepping one draw at a time. For example, with draws = 3, bit 0 sets the total to (m,
        // 1). After squaring, bit 1 makes it (m³, m² + m + 1), which is three steps.
        if (draws & 1) {
            totalAdd = mul * totalAdd + add;
            totalMul = mul * totalMul;
        }
        // Squaring is (m, a)∘(m, a) = (m·m, m·a + a). `add` must be updated before `mul`, because
        // its new value still needs the old `mul`.
        add = mul * add + add;
        mul = mul * mul;
    }
    return totalMul * state + totalAdd;
}

TEST(GeneratorJump, MatchesDrawingStepByStep) {
    test::OwnWorld own;
    World& w = own.w;
    // The starts include 0 and the largest 32-bit value, so the wrap-around of both the multiply
    // and the add is covered.
    for (uint32_t start : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
        Lcg g{start};
        for (uint64_t k = 1; k <= 300; ++k) {
            g.next();
            ASSERT_EQ(stateAfterDraws(w, start, k), g.state) << start << " " << k;
        }
    }
}

// ------------------------------------------------------------ fleet values ----

TEST(FleetSums, AreCountTimesValueOverTheTenKinds) {
    // Every value is INT32_MAX here, so each count times value overflows 32 bits and the sums must
    // be held at the edge.
    UnitStats huge;
    for (auto& row : huge)
        for (int32_t& v : row) v = INT32_MAX;
    struct Case {
        const char* name;
        Counts count;
        const UnitStats* stats;
        FleetSums sums;
    };
    // "mixed" from plainStats: lives 3·12 + 2·19 + 270 + 11000 = 11344, attacks 12 + 26 + 110 +
    // 11000 = 11148, defences 6 + 16 + 110 + 5500 = 5632. In "beyondThirtyTwoBits", 200000·11000
    // passes INT32_MAX and is held there, while 200000·5500 = 1.1e9 still fits.
    const Case cases[] = {
        {"none", {}, &plainStats, {0, 0, 0}},
        {"mixed", {3, 2, 0, 0, 0, 1, 0, 0, 0, 1}, &plainStats, {11344, 11148, 5632}},
        {"oneOfEach", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, &plainStats, {12141, 12080, 6256}},
        {"beyondThirtyTwoBits", {0, 0, 0, 0, 0, 0, 0, 0, 0, 200000}, &plainStats, {INT32_MAX, INT32_MAX, 1100000000}},
        {"everyProductAtTheEdge",
         {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
         &huge,
         {INT32_MAX, INT32_MAX, INT32_MAX}},
        {"damagedNegativeCount", {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, &plainStats, {-12, -4, -2}},
        {"damagedFarBelow",
         {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
         &huge,
         {INT32_MIN, INT32_MIN, INT32_MIN}},
    };
    // A negative count is multiplied as it stands ("damagedNegativeCount" gives −12, −4, −2), and
    // sums far below zero are held at INT32_MIN.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // fleetSums takes a plain int32_t array, so the std::array from the case is copied into
        // one first.
        int32_t count[UnitKindCount];
        std::memcpy(count, c.count.data(), sizeof count);
        const FleetSums s = fleetSums(count, *c.stats);
        EXPECT_EQ(s.life, c.sums.life);
        EXPECT_EQ(s.attack, c.sums.attack);
        EXPECT_EQ(s.defence, c.sums.defence);
    }
}

// The range is (attack + defence + 1) / (defence + 1) + (attack + 20) / 20, with a negative
// defence counted as 0 and the result held at INT32_MAX. A negative attack lets the range fall to
// 0 or below, and then every hit is 0.
TEST(HitRange, AttackOverDefencePlusAttackOverTwenty) {
    struct Case {
        int32_t attack, defence, range;
    };
    const Case cases[] = {
        {0, 0, 2},                  // 1 / 1 + 20 / 20: each hit is 0 or 1
        {4, 2, 3},                  // 7 / 3 + 24 / 20
        {100, 0, 107},              // 101 + 6
        {0, 100, 2},                // a strong defence still leaves 2
        {19, 0, 21},                // 20 + 39 / 20 = 1
        {39, 0, 42},                // 40 + 2
        {20, 9, 5},                 // 30 / 10 + 40 / 20
        {437, 385, 24},             // 823 / 386 = 2, 457 / 20 = 22
        {11000, 2, 4218},           // 11003 / 3 = 3667, 11020 / 20 = 551
        {0, INT32_MAX, 2},          // no overflow in defence + 1
        {INT32_MAX, 0, INT32_MAX},  // held at the edge
        {0, -1, 2},                 // a damaged defence below none counts as none: no division by zero
        {10, -5, 12},
        {-20, 0, -19},  // a damaged attack: the range falls below 1, every hit is 0
        {-100, 0, -103},
    };
    for (const Case& c : cases) EXPECT_EQ(hitRange(c.attack, c.defence), c.range) << c.attack << " vs " << c.defence;
}

// The range is shield·(power + 10), held within 0..32768. For example, 3·(2 + 10) = 36, while
// 40·(900 + 10) = 36400 is held at 32768. Negative products give 0, and INT32_MIN·INT32_MIN, which
// is positive and huge, gives the cap.
TEST(ShieldRange, LevelTimesPowerPlusTenHeldWithinADraw) {
    struct Case {
        int32_t shield, power, range;
    };
    const Case cases[] = {
        {0, 0, 0},     {0, 50, 0},       {1, 0, 10},       {3, 2, 36},
        {20, 10, 400}, {40, 800, 32400}, {40, 900, 32768}, {INT32_MAX, INT32_MAX, 32768},
        {-2, 0, 0},    {5, -10, 0},      {5, -11, 0},      {INT32_MIN, INT32_MIN, 32768},
    };
    for (const Case& c : cases) EXPECT_EQ(shieldRange(c.shield, c.power), c.range) << c.shield << " " << c.power;
}

// ----------------------------------------------------------------- combat ----

// Picks a generator state whose first draws meet `wanted` and puts the
// generator there; gives the state.
uint32_t startAt(World& w, const std::function<bool(Lcg&)>& wanted) {
    // The generator is placed at the found state, so the next call's draws are exactly the ones
    // the predicate tested. The state is returned so the test can count the draws taken after it.
    const uint32_t s = stateWhere(wanted);
    w.random.state = s;
    return s;
}

// An attacker whose life is 0 loses before any exchange, and the generator state stays untouched.
TEST(Combat, AttackerWithoutUnitsLosesWithoutAnExchange) {
    test::OwnWorld own;
    World& w = own.w;
    seedRandom(w.random, 5);
    const uint32_t before = w.random.state;
    const CombatResult r = fightCombat(w, {0, 0, 0}, {500, 40, 30}, 5, 3);
    EXPECT_FALSE(r.attackerWins);
    EXPECT_EQ(r.exchanges, 0);
    EXPECT_EQ(r.defenderLife, 500) << "the defender's life is untouched";
    EXPECT_EQ(w.random.state, before) << "no draw";
}

// The mirror case: a defender with no life falls at once, also without a draw.
TEST(Combat, DefenderWithoutUnitsLosesAtOnce) {
    test::OwnWorld own;
    World& w = own.w;
    seedRandom(w.random, 5);
    const uint32_t before = w.random.state;
    const CombatResult r = fightCombat(w, {500, 40, 30}, {0, 0, 0}, 5, 3);
    EXPECT_TRUE(r.attackerWins);
    EXPECT_EQ(r.exchanges, 0);
    EXPECT_EQ(r.attackerLife, 500);
    EXPECT_EQ(w.random.state, before);

    // When both sides have nothing, the attacker does not win, because a win needs life left on
    // the attacker's side.
    const CombatResult none = fightCombat(w, {0, 0, 0}, {0, 0, 0}, 0, 0);
    EXPECT_FALSE(none.attackerWins) << "nobody against nobody: the defender holds";
}

// With life 1, attack 0 and defence 0, hitRange gives 2, so each hit draw % 2 is 0 or 1. Shield 0
// gives a shield range of 0, so the middle draw is taken and hits nothing.
TEST(Combat, OneExchangeDrawsHitShieldHitInThisOrder) {
    test::OwnWorld own;
    World& w = own.w;
    // Both sides life 1, attack 0, defence 0: each hit is 0 or 1 (range 2).
    struct Case {
        const char* name;
        int attackerHit, defenderHit;  // the wanted draw % 2 of the first and third draw
        bool attackerWins;
        int64_t attackerLife, defenderLife;
    };
    // "bothFall" shows that the defender's hit is still drawn in the exchange where the defender
    // already fell. Both lives end at 0, and the attacker, with no life above 0, does not win.
    const Case cases[] = {
        {"bothFall", 1, 1, false, 0, 0},  // the exchange goes on after the defender fell
        {"defenderFalls", 1, 0, true, 1, 0},
        {"attackerFalls", 0, 1, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second draw is skipped in the search because it is the shield's draw, and with no
        // shield its value does not matter.
        const uint32_t s = startAt(w, [&](Lcg& g) {
            const int first = g.next() % 2;
            g.next();
            return first == c.attackerHit && g.next() % 2 == c.defenderHit;
        });
        const CombatResult r = fightCombat(w, {1, 0, 0}, {1, 0, 0}, 0, 0);
        EXPECT_EQ(r.attackerWins, c.attackerWins);
        EXPECT_EQ(r.exchanges, 1);
        EXPECT_EQ(r.attackerLife, c.attackerLife);
        EXPECT_EQ(r.defenderLife, c.defenderLife);
        EXPECT_EQ(w.random.state, stateAfterDraws(w, s, 3)) << "three draws, the shield's included";
    }
}

// The wanted draws are: second draw % 10 == 5, a shield hit of 5, and third draw % 2 == 1, a
// defender hit of 1. The attacker falls at 6 − 1 − 5 = 0 in the first exchange. The defender loses
// only the first draw % 2, because the attacker's range is 2.
TEST(Combat, ShieldHitLandsOnTheAttackerAfterTheDefendersHit) {
    test::OwnWorld own;
    World& w = own.w;
    // Shield 1, power 0: range 10. The shield's draw is the second of the exchange.
    const uint32_t s = startAt(w, [](Lcg& g) {
        g.next();
        return g.next() % 10 == 5 && g.next() % 2 == 1;
    });
    // A separate model generator replays the first draw from the same state, so the defender's
    // expected loss can be computed before fightCombat moves the real generator.
    Lcg g{s};
    const int first = g.next();
    const CombatResult r = fightCombat(w, {6, 0, 0}, {1000, 0, 0}, 1, 0);
    EXPECT_EQ(r.exchanges, 1);
    EXPECT_EQ(r.attackerLife, 6 - 1 - 5);
    EXPECT_EQ(r.defenderLife, 1000 - first % 2);
    EXPECT_FALSE(r.attackerWins);
}

// The same three draws are used twice. With shield 0 (power 7 still gives range 0), the shield
// draw is taken but hits nothing, and the attacker wins. With shield 1, power 0 (range 10), that
// draw hits for at least 1, and the attacker falls in the same exchange.
TEST(Combat, WithoutAShieldTheShieldDrawIsStillMadeAndHitsNothing) {
    test::OwnWorld own;
    World& w = own.w;
    // First draw fells the defender, the defender's own hit misses; the second
    // draw would hit with a shield.
    const uint32_t s = startAt(w, [](Lcg& g) {
        const bool fells = g.next() % 2 == 1;
        const bool shieldWouldHit = g.next() % 10 >= 1;
        return fells && shieldWouldHit && g.next() % 2 == 0;
    });
    const CombatResult without = fightCombat(w, {1, 0, 0}, {1, 0, 0}, 0, 7);
    EXPECT_TRUE(without.attackerWins);
    EXPECT_EQ(without.attackerLife, 1);
    EXPECT_EQ(w.random.state, stateAfterDraws(w, s, 3));

    // The generator is put back to the same state, so the only difference between the two fights
    // is the shield.
    w.random.state = s;
    const CombatResult with = fightCombat(w, {1, 0, 0}, {1, 0, 0}, 1, 0);
    EXPECT_FALSE(with.attackerWins) << "the same draws with a shield fell the attacker too";
    EXPECT_EQ(w.random.state, stateAfterDraws(w, s, 3));
}

// The exchanges as the rule tells them, drawn from the generator model.
CombatResult replayCombat(uint32_t state, FleetSums a, FleetSums t, int shield, int power) {
    Lcg g{state};
    const int64_t rangeA = (int64_t{a.attack} + t.defence + 1) / (t.defence + 1) + (a.attack + 20) / 20;
    const int64_t rangeT = (int64_t{t.attack} + a.defence + 1) / (a.defence + 1) + (t.attack + 20) / 20;
    const int64_t shieldN = int64_t{shield} * (power + 10);
    // The fields are given in the order attacker life, defender life, exchanges, win. Lives are
    // int64, so the subtractions cannot overflow on the huge fleets.
    CombatResult r{a.life, t.life, 0, false};
    // The end is checked only after a whole exchange, which is why both sides can fall in the same
    // one.
    while (r.defenderLife > 0 && r.attackerLife > 0) {
        ++r.exchanges;
        r.defenderLife -= g.next() % rangeA;
        const int64_t d = g.next();
        // The shield draw is taken even when shieldN is 0. That keeps the three-draws-per-exchange
        // count fixed.
        const int64_t shieldHit = shieldN > 0 ? d % shieldN : 0;
        r.attackerLife -= g.next() % rangeT;
        r.attackerLife -= shieldHit;
    }
    r.attackerWins = r.attackerLife > 0;
    return r;
}

// The case with 2·10⁹ life also checks that huge sums fight without overflow. Each fight must
// agree with the model in every field and leave the generator exactly 3·exchanges draws on.
TEST(Combat, LongFightsFollowTheRuleDrawForDraw) {
    test::OwnWorld own;
    World& w = own.w;
    struct Case {
        FleetSums a, t;
        int shield, power;
    };
    const Case cases[] = {
        {{500, 120, 40}, {480, 100, 60}, 0, 0},
        {{500, 120, 40}, {480, 100, 60}, 4, 2},
        {{12141, 12080, 6256}, {11344, 11148, 5632}, 20, 15},
        {{36, 12, 6}, {38, 26, 16}, 1, 0},
        {{2000000000, 1000000000, 500000000}, {2100000000, 900000000, 700000000}, 40, 100},
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 25; ++seed) {
            SCOPED_TRACE(testing::Message()
                         << "life " << c.a.life << " vs " << c.t.life << ", shield " << c.shield << ", seed " << seed);
            w.random.state = seed;
            const CombatResult got = fightCombat(w, c.a, c.t, c.shield, c.power);
            const CombatResult want = replayCombat(seed, c.a, c.t, c.shield, c.power);
            ASSERT_EQ(got.exchanges, want.exchanges);
            ASSERT_EQ(got.attackerLife, want.attackerLife);
            ASSERT_EQ(got.defenderLife, want.defenderLife);
            ASSERT_EQ(got.attackerWins, want.attackerWins);
            ASSERT_EQ(w.random.state, stateAfterDraws(w, seed, 3 * uint64_t(want.exchanges)));
            // Real fleets must end well before MaxExchanges. Otherwise the cut-off, and not the
            // rule, would decide their outcome.
            ASSERT_LT(got.exchanges, MaxExchanges / 100) << "real fleets end long before the combat is broken off";
        }
    }
}

// An attack of −20 gives hitRange −19, so no hit ever lands. The fight runs the full MaxExchanges,
// still drawing three numbers in each, and then stops with both lives whole. The defender holds.
TEST(Combat, FleetsThatCannotHurtEachOtherAreBrokenOffAndTheDefenderHolds) {
    test::OwnWorld own;
    World& w = own.w;
    // Only a damaged record has such fleets: both ranges below 1, no shield.
    w.random.state = 77;
    const CombatResult r = fightCombat(w, {1000, -20, 0}, {1000, -20, 0}, 0, 0);
    EXPECT_EQ(r.exchanges, MaxExchanges);
    EXPECT_FALSE(r.attackerWins);
    EXPECT_EQ(r.attackerLife, 1000);
    EXPECT_EQ(r.defenderLife, 1000);
    EXPECT_EQ(w.random.state, stateAfterDraws(w, 77, 3 * uint64_t(MaxExchanges)));
}

// --------------------------------------------------------------- survivors ----

// The sweep as the rule tells it, one sweep at a time; gives false when the
// life would never be used up (no sweep changes anything any more).
bool literalSweep(const Counts& count, const UnitStats& stats, int64_t life, Counts& survivors) {
    // Sweep s takes one unit of every kind that still owns at least s units and subtracts that
    // unit's life. For fleet {3, 2} (lives 12, 19) and life 32, sweep 1 costs 31 and leaves 1, and
    // sweep 2 takes two more, giving {2, 2}. At least one sweep is always made, even when the life
    // is already 0 or below.
    survivors = {};
    int64_t most = 0;
    for (int32_t c : count) most = std::max<int64_t>(most, c);
    for (int64_t s = 1;; ++s) {
        for (int i = 0; i < UnitKindCount; ++i)
            if (count[i] >= s) {
                ++survivors[i];
                life -= stats[i][Life];
            }
        if (life <= 0) return true;
        // Once s passes the largest count, no further sweep can take anything. If life is still
        // above 0 by then, the model gives up and reports false.
        if (s > most) return false;
    }
}

// The output is pre-filled with a byte pattern, so any entry that sweepSurvivors leaves unwritten
// shows up as a wrong count instead of a lucky zero.
Counts sweep(const Counts& count, const UnitStats& stats, int64_t life) {
    int32_t in[UnitKindCount], out[UnitKindCount];
    std::memcpy(in, count.data(), sizeof in);
    std::memset(out, 0x5A, sizeof out);
    sweepSurvivors(in, stats, life, out);
    Counts c;
    std::memcpy(c.data(), out, sizeof out);
    return c;
}

TEST(Survivors, SweepKindByKindUntilTheLifeIsUsedUp) {
    struct Case {
        const char* name;
        Counts count;
        int64_t life;
        Counts survivors;
    };
    // Three shuttles (life 12) and two rockets (life 19): 74 in all.
    const Counts fleet = {3, 2};
    // In "deathStarAndShuttles", sweep 1 costs 12 + 11000 = 11012 and leaves 12 of 11024. Sweep 2
    // takes only a shuttle, for 12, which ends at 0. The result is two shuttles and the DeathStar.
    // In "negativeCountsAreNone", the −4 counts as no units and the two rockets take 19 + 19 = 38.
    const Case cases[] = {
        {"oneSweepPays31", fleet, 31, {1, 1}},
        {"aLittleMoreTakesASecond", fleet, 32, {2, 2}},
        {"twoSweepsPay62", fleet, 62, {2, 2}},
        {"thirdSweepOnlyShuttles", fleet, 63, {3, 2}},
        {"untouchedLifeKeepsAll", fleet, 74, {3, 2}},
        {"lowLifeStillOneSweep", fleet, 1, {1, 1}},
        {"fallenWinnerKeepsOneOfEachKind", {3, 0, 5, 1, 0, 0, 0, 0, 0, 2}, 0, {1, 0, 1, 1, 0, 0, 0, 0, 0, 1}},
        {"farBelowZero", {3, 0, 5, 1, 0, 0, 0, 0, 0, 2}, -65534, {1, 0, 1, 1, 0, 0, 0, 0, 0, 1}},
        {"noUnits", {}, 500, {}},
        {"noUnitsNoLife", {}, 0, {}},
        {"negativeCountsAreNone", {-4, 2}, 38, {0, 2}},
        {"moreLifeThanUnitsNeverEnds", fleet, 1000, {3, 2}},  // only a damaged record has that
        {"deathStarAndShuttles", {5, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 11024, {2, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sweep(c.count, plainStats, c.life), c.survivors);
    }
}

// The random fleets hold counts from −1 to 7 and lives from 0 to 39. Every fourth round the lives
// are shifted down to −12..27, so lives of 0 or below occur. Every third round the fleet's whole
// life is added to the life to sweep, so that sweeps using up nearly everything are also covered.
TEST(Survivors, EqualTheSweepOneByOneOnRandomFleets) {
    std::mt19937 rng(3);
    for (int round = 0; round < 4000; ++round) {
        SCOPED_TRACE(round);
        Counts count;
        UnitStats stats;
        for (int i = 0; i < UnitKindCount; ++i) {
            count[i] = static_cast<int32_t>(rng() % 9) - 1;
            // a damaged record can hold lives of 0 or below
            stats[i][Life] = static_cast<int32_t>(rng() % 40) - (round % 4 == 0 ? 12 : 0);
            stats[i][Attack] = stats[i][Defence] = 0;
        }
        int64_t total = 0;
        for (int i = 0; i < UnitKindCount; ++i) total += std::max(count[i], 0) * int64_t{stats[i][Life]};
        const int64_t life = static_cast<int64_t>(rng() % 400) - 50 + (round % 3 == 0 ? total : 0);
        Counts want;
        // When the model finds that the life is never used up, every unit of every kind survives,
        // with negative counts counted as none.
        if (!literalSweep(count, stats, life, want))
            for (int i = 0; i < UnitKindCount; ++i) want[i] = std::max(count[i], 0);
        ASSERT_EQ(sweep(count, stats, life), want) << "life " << life;
    }
}

// INT32_MAX shuttles of life 1 would take more than two billion sweeps one by one. Getting
// INT32_MAX − 5 survivors back shows that the result is computed without a loop per unit.
TEST(Survivors, HugeFleetsNeedNoSweepPerUnit) {
    Counts count = {INT32_MAX};
    UnitStats ones = {};
    ones[SmallShuttle][Life] = 1;
    EXPECT_EQ(sweep(count, ones, INT32_MAX - 5)[SmallShuttle], INT32_MAX - 5);
    // More life than the fleet holds still gives back no more units than are owned.
    EXPECT_EQ(sweep(count, ones, int64_t{INT32_MAX} + 7)[SmallShuttle], INT32_MAX) << "never more than owned";

    UnitStats huge;
    for (auto& row : huge)
        for (int32_t& v : row) v = INT32_MAX;
    Counts all;
    all.fill(INT32_MAX);
    // Ten kinds of life INT32_MAX sum to far more than INT32_MAX in one sweep, so one unit of each
    // kind survives.
    EXPECT_EQ(sweep(all, huge, INT32_MAX), (Counts{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
}

// ------------------------------------------------------------ follow-ups ----

TEST(Plunder, HalfOfTheStockEachWayAnOddUnitIsLost) {
    struct Case {
        int32_t stock, share;
    };
    // For stocks of 0 and above, the defender keeps half the stock rounded down, and the attacker
    // gains that same half, so an odd unit is lost. For example, 7 → 3 each way, and 1 unit is
    // lost. Negative stocks give the shares listed.
    const Case cases[] = {
        {7, 3},
        {0, 0},
        {1, 0},
        {2, 1},
        {8, 4},
        {1001, 500},
        {50000, 25000},
        {INT32_MAX, 1073741823},
        {-1, -1},
        {-2, -1},
        {-3, -1},
        {-4, -2},
        {INT32_MIN, -1073741824},
    };
    for (const Case& c : cases) EXPECT_EQ(plunderShare(c.stock), c.share) << c.stock;
}

TEST(ColonyChance, FivePercentPerStationLevel) {
    // The chance is 5 % per level: 12 → 60, 20 → 100. Levels below 0 give 0, and INT32_MAX is not
    // multiplied past the edge.
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {-3, 0}, {1, 5}, {12, 60}, {20, 100}, {INT32_MAX, INT32_MAX}};
    for (auto [level, percent] : cases) EXPECT_EQ(colonyChancePercent(level), percent) << level;
}

// At level 20 (100 %) with exactly the 50000 titan the price asks, the colony is always settled
// and all the titan is paid. The roll is still drawn once, for each of 200 seeds.
TEST(Colonization, StationTwentyWithFiftyThousandTitanAlwaysSucceeds) {
    test::OwnWorld own;
    World& w = own.w;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        seedRandom(w.random, seed);
        const uint32_t before = w.random.state;
        int32_t titan = 50000;
        ASSERT_EQ(attemptColony(w, 20, titan, false), ColonyAttempt::Settled) << seed;
        ASSERT_EQ(titan, 0);
        ASSERT_EQ(w.random.state, stateAfterDraws(w, before, 1)) << "the roll is drawn even when it cannot fail";
    }
}

TEST(Colonization, RollStationAndPriceInThisOrder) {
    test::OwnWorld own;
    World& w = own.w;
    struct Case {
        const char* name;
        int32_t level;
        int32_t titan;
        bool computer;
        int range;      // of the roll
        bool rollHits;  // roll 0 wanted
        ColonyAttempt result;
        int32_t titanAfter;
    };
    // The roll range is 101 minus the chance, held at least at 1: level 12 → 41, level 1 → 96,
    // level 0 → 101, and level 25 → 1. A roll hits on draw % range == 0. A computer above level 10
    // first gets 25000 titan. That bonus is kept even when the roll fails (25000 → 50000), and
    // after the 50000 price it leaves 0. A failed roll is reported before a missing station or a
    // lack of titan.
    const Case cases[] = {
        {"computerBonusPays", 12, 25000, true, 41, true, ColonyAttempt::Settled, 0},
        {"humanWithoutBonusIsTooPoor", 12, 25000, false, 41, true, ColonyAttempt::TooPoor, 25000},
        {"bonusKeptWhenTheRollFails", 12, 25000, true, 41, false, ColonyAttempt::RollFailed, 50000},
        {"noBonusAtTen", 10, 25000, true, 51, true, ColonyAttempt::TooPoor, 25000},
        {"bonusAboveTen", 11, 25000, true, 46, true, ColonyAttempt::Settled, 0},
        {"levelOne", 1, 60000, false, 96, true, ColonyAttempt::Settled, 10000},
        {"levelOneMissed", 1, 60000, false, 96, false, ColonyAttempt::RollFailed, 60000},
        {"noStation", 0, 90000, false, 101, true, ColonyAttempt::NoStation, 90000},
        {"noStationMissed", 0, 90000, false, 101, false, ColonyAttempt::RollFailed, 90000},
        {"aboveTheCapCannotMiss", 25, 50000, false, 1, true, ColonyAttempt::Settled, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t s = startAt(w, [&](Lcg& g) { return (g.next() % c.range == 0) == c.rollHits; });
        int32_t titan = c.titan;
        EXPECT_EQ(attemptColony(w, c.level, titan, c.computer), c.result);
        EXPECT_EQ(titan, c.titanAfter);
        EXPECT_EQ(w.random.state, stateAfterDraws(w, s, 1));
    }
}

TEST(AttackLimits, GeschwindigkeitPlusOneAttacksEachOnAnotherPlanet) {
    struct Case {
        int32_t speed, attacks, flagged;
        bool usedUp, taken;
    };
    // A participant may attack speed + 1 times a year: speed 0 allows one attack, and speed 1
    // allows two. `flagged` marks a target already attacked this year, which is refused on its
    // own. A negative attack count is never used up, and 1000 attacks are used up even at speed
    // 40.
    const Case cases[] = {
        {0, 0, 0, false, false},    {0, 1, 0, true, false}, {1, 1, 0, false, false},     {1, 1, 1, false, true},
        {0, 1, 1, true, true},      {1, 2, 0, true, false}, {0, -1000, 0, false, false},  // "unlimited" event
        {40, 1000, 0, true, false},                                                       // "forbidden" event
    };
    for (const Case& c : cases) {
        const AttackLimits l = attackLimits(c.speed, c.attacks, c.flagged);
        EXPECT_EQ(l.attacksUsedUp, c.usedUp) << c.speed << " " << c.attacks;
        EXPECT_EQ(l.targetTaken, c.taken) << c.speed << " " << c.attacks;
        EXPECT_EQ(l.allowed(), !c.usedUp && !c.taken);
    }
}

// ---------------------------------------------------- computer target choice ----

class ComputerTarget : public test::HeadlessTest {
protected:
    // With aggressiveness 3, a computer attacks only when its first draw % 3 is 0. Then each
    // target draw % 4 picks one of the four participants.
    void SetUp() override {
        HeadlessTest::SetUp();
        // 0 human, 1 computer, 2 computer (the attacker), 3 human
        seatParticipants(1, 2, 2);
        w.game.humanCount = 1;
        w.game.cpuCount = 3;
        w.game.control[3] = Human;
        w.game.aggressiveness = 3;
    }
};

// Without the attack, exactly one draw is taken and −1 is returned.
TEST_F(ComputerTarget, NoAttackUnlessTheAggressivenessDrawIsZero) {
    const uint32_t s = startAt(w, [](Lcg& g) { return g.next() % 3 != 0; });
    EXPECT_EQ(chooseComputerTarget(w, 2), -1);
    EXPECT_EQ(w.random.state, stateAfterDraws(w, s, 1));
}

// Each rejected participant costs one draw, and the first one not rejected is taken. Five draws
// here: the aggressiveness draw, then computer 1 (refused in CpuVsHuman), itself, its own colony,
// and the human 0.
TEST_F(ComputerTarget, TheFirstPlanetNotRejectedIsTaken) {
    w.game.gameType = CpuVsHuman;
    w.game.ruler[3] = 2;  // a colony of the attacker
    // draws: aggressiveness, then 1 (a computer in "Cpu vs Mensch"), 2 (itself),
    // 3 (same ruler), 0 (a human of its own)
    const uint32_t s = startAt(w, [](Lcg& g) {
        return g.next() % 3 == 0 && g.next() % 4 == 1 && g.next() % 4 == 2 && g.next() % 4 == 3 && g.next() % 4 == 0;
    });
    EXPECT_EQ(chooseComputerTarget(w, 2), 0);
    EXPECT_EQ(w.random.state, stateAfterDraws(w, s, 5));

    // In Normal, the same draws take computer 1 already at the second draw, so only two draws are
    // used.
    w.game.gameType = Normal;  // the same draws: a computer is fair game now
    w.random.state = s;
    EXPECT_EQ(chooseComputerTarget(w, 2), 1);
    EXPECT_EQ(w.random.state, stateAfterDraws(w, s, 2));
}

// Participants 0 and 2 share alliance 4, so 0 is refused and 1 is taken after three draws.
TEST_F(ComputerTarget, AlliesAreRejectedPlanetsWithoutAllianceAreNot) {
    w.game.gameType = Alliances;
    w.game.alliance[0] = 4;
    w.game.alliance[2] = 4;
    // draws: aggressiveness, 0 (an ally), 1 (in no alliance)
    const uint32_t s = startAt(w, [](Lcg& g) { return g.next() % 3 == 0 && g.next() % 4 == 0 && g.next() % 4 == 1; });
    EXPECT_EQ(chooseComputerTarget(w, 2), 1);
    EXPECT_EQ(w.random.state, stateAfterDraws(w, s, 3));

    // An alliance of −1 on both sides is not a common alliance, so 0 is now taken at the second
    // draw.
    w.game.alliance[1] = -1;
    w.game.alliance[2] = -1;  // both without alliance: that is no common alliance
    w.random.state = s;
    EXPECT_EQ(chooseComputerTarget(w, 2), 0);
    EXPECT_EQ(w.random.state, stateAfterDraws(w, s, 2));
}

// After one rejection for each of the four participants, the search gives up, draws one more
// number and drops it. The count is 1 + 4 + 1 draws.
TEST_F(ComputerTarget, AfterNRejectionsOneMoreNumberIsDrawnAndThrownAway) {
    for (int p = 0; p < 4; ++p) w.game.ruler[p] = 2;  // every planet is its own
    const uint32_t s = startAt(w, [](Lcg& g) { return g.next() % 3 == 0; });
    EXPECT_EQ(chooseComputerTarget(w, 2), -1);
    EXPECT_EQ(w.random.state, stateAfterDraws(w, s, 1 + 4 + 1));
}

// ------------------------------------------------------------------ screens ----

class AttackScreen : public test::HeadlessTest {
protected:
    // Three participants with names and planets, each counting one planet. The hook below keeps a
    // Shot of all 25 rows and their colours each time the code waits for a key. The tests can then
    // read every screen in the order it was shown.
    void SetUp() override {
        HeadlessTest::SetUp();
        seatParticipants(1, 2, 0);
        w.game.year = 2230;
        const char* names[] = {"Anna", "Bert", "Cora"};
        const char* planets[] = {"Erde", "Mars", "Venus"};
        for (int p = 0; p < 3; ++p) {
            copyText(w.game.playerName[p], names[p]);
            copyText(w.game.planetName[p], planets[p]);
            w.game.planetCount[p] = 1;
        }
        keys.onKeyAwaited([this](const ScreenModel&, std::size_t) {
            Shot shot;
            for (int y = 1; y <= 25; ++y) {
                shot.rows.push_back(rowText(w, y));
                for (int x = 1; x <= 80; ++x) shot.colour[y - 1][x - 1] = colourAt(w, x, y);
            }
            shots.push_back(shot);
        });
    }

    // One screen as it was when a key was awaited. Text is kept in code page 850 and turned into
    // UTF-8 only when read, so a "ü" takes one column.
    struct Shot {
        std::vector<std::string> rows;  // code page 850, rows 1..25 at 0..24
        std::array<std::array<int, 80>, 25> colour{};
        // The text at (x, y) as long as `expected` is, in UTF-8.
        std::string shown(int x, int y, const std::string& expected) const {
            return toUtf8(rows[y - 1].substr(x - 1, test::characters(expected)));
        }
        // Trailing spaces are dropped, which is why a prompt ending in a space is compared without
        // its last character.
        std::string row(int y) const {
            std::string r = toUtf8(rows[y - 1]);
            while (!r.empty() && r.back() == ' ') r.pop_back();
            return r;
        }
        bool shows(const std::string& text) const {
            for (int y = 1; y <= 25; ++y)
                if (row(y).find(text) != std::string::npos) return true;
            return false;
        }
        int colourAt(int x, int y) const { return colour[y - 1][x - 1]; }
    };

    // Keys that pick participant q in the list.
    static std::string pick(int q) {
        std::string s;
        for (int i = 0; i < q; ++i) s += "<Down>";
        return s + "<Enter>";
    }

    int shotsShowing(const std::string& text) const {
        int n = 0;
        for (const Shot& s : shots) n += s.shows(text) ? 1 : 0;
        return n;
    }
    const Shot* firstShowing(const std::string& text) const {
        for (const Shot& s : shots)
            if (s.shows(text)) return &s;
        return nullptr;
    }

    int slot(int s) const { return w.session.colourScheme[s]; }

    std::vector<Shot> shots;
};

// DeathStar at development 1 against a plain shuttle. The ranges are 12003 / 3 + 12020 / 20 = 4602
// and 6005 / 6001 + 24 / 20 = 2. A first draw of at least 12 fells the shuttle's 12 life in the
// one exchange. The keys pick Bert (Down, Enter), confirm, pass the progress bar with "x", choose
// "Plündern", and answer "weiter".
TEST_F(AttackScreen, HumanAttackEndsInPlunderWithTheExactStocks) {
    w.game.unitCount[0][DeathStar] = 1;
    w.game.unitDevLevel[0][DeathStar] = 1;  // life 12000, attack 12000, defence 6000
    w.game.unitCount[1][SmallShuttle] = 1;  // life 12, attack 4, defence 2
    const int32_t attackerStock[ResourceCount] = {500, 100, 200, 300, 1234};
    const int32_t defenderStock[ResourceCount] = {800, 7, 0, 1001, 50000};
    std::memcpy(w.game.resources[0], attackerStock, sizeof attackerStock);
    std::memcpy(w.game.resources[1], defenderStock, sizeof defenderStock);
    // Ranges: 12003 / 3 + 12020 / 20 = 4602 for the attacker, 6005 / 6001 + 24 / 20 = 2
    // for the defender. The first draw fells the shuttle: one exchange.
    const uint32_t s = startAt(w, [](Lcg& g) { return g.next() % 4602 >= 12; });

    type(pick(1) + "<Enter>" + "x" + "<Enter>" + "<Enter>");
    attackPlanet(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(w.random.state, stateAfterDraws(w, s, 3));

    // Each resource after index 0 moves by plunderShare: for example 1001 → 500 stays with the
    // defender and 300 + 500 = 800 goes to the attacker. Index 0 (800 and 500) is left alone.
    const int32_t attackerAfter[ResourceCount] = {500, 103, 200, 800, 26234};
    const int32_t defenderAfter[ResourceCount] = {800, 3, 0, 500, 25000};
    for (int r = 0; r < ResourceCount; ++r) {
        EXPECT_EQ(w.game.resources[0][r], attackerAfter[r]) << r;
        EXPECT_EQ(w.game.resources[1][r], defenderAfter[r]) << r;
    }
    EXPECT_EQ(w.game.unitCount[0][DeathStar], 1);
    EXPECT_EQ(w.game.unitCount[1][SmallShuttle], 0);
    EXPECT_EQ(w.game.victories[0], 1);
    EXPECT_EQ(w.game.defeats[1], 1);
    EXPECT_EQ(w.game.victories[1], 0);
    EXPECT_EQ(w.game.defeats[0], 0);
    EXPECT_EQ(w.game.attackOutcome[1], AttackedLost);
    EXPECT_EQ(w.game.lastAttacker[1], 0);
    EXPECT_EQ(w.game.attacksThisTurn, 1);
    EXPECT_EQ(w.game.attackedThisTurn[1], 1);
    EXPECT_EQ(w.game.attackedThisTurn[2], 0);
    EXPECT_EQ(w.game.currentPlayer, 0);
    EXPECT_EQ(w.game.unitStats[DeathStar][Life], 12000) << "after a won attack the table is the attacker's";
    EXPECT_EQ(w.session.menuMode, MenuNone);

    // list, list, confirmation, progress bar, follow-up menu, outcome
    ASSERT_EQ(shots.size(), 6u);
    // Shot 2 is the confirmation, because the two list keys (Down, Enter) came first.
    const Shot& confirm = shots[2];
    EXPECT_EQ(confirm.shown(15, 15, "1. Angriff auf Bert"), "1. Angriff auf Bert");
    EXPECT_EQ(confirm.colourAt(15, 15), slot(3));
    EXPECT_EQ(confirm.shown(10, 18, "bestätigen"), "bestätigen");
    EXPECT_EQ(confirm.shown(10, 19, "doch nicht"), "doch nicht");
    EXPECT_TRUE(shots[3].shows("Kampf wird Simuliert ... 100 %"));

    const Shot& won = shots[4];
    EXPECT_EQ(won.shown(10, 4, "Gratuliere du hast gewonnen!"), "Gratuliere du hast gewonnen!");
    EXPECT_EQ(won.colourAt(10, 4), slot(1));
    EXPECT_EQ(won.shown(40, 6, "Anna"), "Anna");
    EXPECT_EQ(won.shown(60, 6, "Bert"), "Bert");
    EXPECT_EQ(won.colourAt(40, 6), slot(4));
    EXPECT_EQ(won.shown(20, 7, "kl. Shuttle: "), "kl. Shuttle: ");
    // The table shows the counts before and after the fight: the defender's shuttle 1 / 0, and the
    // attacker's DeathStar 1 / 1.
    EXPECT_EQ(won.shown(40, 7, "0 / 0 "), "0 / 0 ");
    EXPECT_EQ(won.shown(60, 7, "1 / 0 "), "1 / 0 ");
    EXPECT_EQ(won.shown(20, 16, "Todesstern: "), "Todesstern: ");
    EXPECT_EQ(won.shown(40, 16, "1 / 1 "), "1 / 1 ");
    EXPECT_EQ(won.shown(60, 16, "0 / 0 "), "0 / 0 ");
    // No colony station gives a 0 % chance, and the price is shown against the attacker's titan of
    // 1234.
    EXPECT_EQ(won.shown(30, 19, "Kolo-Chance:      0 % "), "Kolo-Chance:      0 % ");
    EXPECT_EQ(won.colourAt(30, 19), slot(6));
    EXPECT_EQ(won.shown(30, 21, "Titan kosten: 50000 (von 1234) "), "Titan kosten: 50000 (von 1234) ");
    const char* items[] = {"Plündern", "Koloversuch", "ausrott-Versuch", "Verschohnen"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(won.shown(10, 18 + i, items[i]), items[i]);
    EXPECT_FALSE(won.shows("Kampf wird")) << "the progress bar is cleared away";

    const Shot& plundered = shots[5];
    EXPECT_EQ(plundered.shown(10, 10, "Blünderung erfolgreich"), "Blünderung erfolgreich");
    EXPECT_EQ(plundered.colourAt(10, 10), slot(1));
    EXPECT_EQ(plundered.shown(20, 12, "Stein:    3 "), "Stein:    3 ");
    EXPECT_EQ(plundered.shown(20, 13, "Holz:     0 "), "Holz:     0 ");
    EXPECT_EQ(plundered.shown(20, 14, "Metall:   500 "), "Metall:   500 ");
    EXPECT_EQ(plundered.shown(20, 15, "Titan:    25000 "), "Titan:    25000 ");
    EXPECT_EQ(plundered.colourAt(20, 12), slot(9));
    EXPECT_EQ(plundered.shown(10, 18, "weiter"), "weiter");
    EXPECT_FALSE(plundered.shows("Gratuliere")) << "the follow-up clears the screen";
}

// The attacker's rockets and shuttles fight an empty planet, so the attack is won with no
// exchange. Esc on the follow-up menu makes the fifth and last shot.
TEST_F(AttackScreen, FleetTableShowsTheDefendersShieldAndTheColonyChance) {
    w.game.frameStyle = FrameNone;  // no separator line over row 17
    w.game.unitCount[0][Rocket] = 4;
    w.game.unitCount[0][SmallShuttle] = 2;
    w.game.buildingLevel[0][ColonyStation] = 12;
    w.game.resources[0][Titan] = 777;
    w.game.buildingLevel[1][DefenceShield] = 3;
    type(pick(1) + "<Enter>x<Esc>");
    attackPlanet(w);
    ASSERT_EQ(shots.size(), 5u);
    const Shot& won = shots[4];
    EXPECT_EQ(won.shown(60, 17, "Abwehrschild: 3"), "Abwehrschild: 3");
    EXPECT_EQ(won.colourAt(60, 17), slot(3));
    // Colony station 12 gives 12·5 = 60 %.
    EXPECT_EQ(won.shown(30, 19, "Kolo-Chance:      60 %"), "Kolo-Chance:      60 %");
    EXPECT_EQ(won.shown(30, 21, "Titan kosten: 50000 (von 777)"), "Titan kosten: 50000 (von 777)");
    EXPECT_EQ(won.shown(40, 7, "2 / 2 "), "2 / 2 ");
    EXPECT_EQ(won.shown(40, 8, "4 / 4 "), "4 / 4 ");
    EXPECT_EQ(won.shown(20, 8, "Rakete:"), "Rakete:");
    // Esc on the follow-up spares the planet: nothing more happens.
    EXPECT_EQ(w.game.resources[0][Titan], 777);
    EXPECT_EQ(w.game.ruler[1], 1);
    EXPECT_EQ(keys.keysLeft(), 0u);
}

// The defender is a DeathStar and two plain shuttles: life 11024, attack 11008, defence 5504. The
// attacker's range is 2, so it takes at most 1 life. A defender's hit of at least 16 fells the
// attacker's shuttle in the first exchange. The three keys of pick(2) make the first three shots.
TEST_F(AttackScreen, LostAttackShowsTheLooserAndWipesTheAttackersFleet) {
    w.game.unitCount[0][SmallShuttle] = 1;  // development 2: life 16, attack 6, defence 4
    w.game.unitDevLevel[0][SmallShuttle] = 2;
    w.game.unitCount[2][DeathStar] = 1;
    w.game.unitCount[2][SmallShuttle] = 2;
    w.game.unitDevLevelWork[2][DeathStar] = 9;  // stale; the recompute for the defender renews it
    // Defender: attack 11008 against defence 4: 11013 / 5 + 11028 / 20 = 2202 + 551 = 2753.
    // Attacker: attack 6 against defence 5504: 1 + 1 = 2. The third draw fells the shuttle.
    const uint32_t s = startAt(w, [](Lcg& g) {
        g.next();
        g.next();
        return g.next() % 2753 >= 16;
    });
    type(pick(2) + "<Enter>x<Enter>");
    attackPlanet(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(w.random.state, stateAfterDraws(w, s, 3));
    for (int u = 0; u < UnitKindCount; ++u) EXPECT_EQ(w.game.unitCount[0][u], 0) << u;
    EXPECT_EQ(w.game.unitCount[2][DeathStar], 1);
    // Of 11023 or 11024 life left, sweep 1 pays 11012 and sweep 2 pays 12 for a shuttle. The
    // defender keeps all three units.
    EXPECT_EQ(w.game.unitCount[2][SmallShuttle], 2) << "life 11024 less a hit of at most 1: two sweeps";
    EXPECT_EQ(w.game.victories[2], 1);
    EXPECT_EQ(w.game.defeats[0], 1);
    EXPECT_EQ(w.game.attackOutcome[2], AttackedDefended);
    EXPECT_EQ(w.game.lastAttacker[2], 0);
    EXPECT_EQ(w.game.currentPlayer, 0);
    EXPECT_EQ(w.game.unitDevLevelWork[2][DeathStar], 0);
    EXPECT_EQ(w.game.unitStats[SmallShuttle][Life], 12) << "the table still holds the defender's values";

    ASSERT_EQ(shots.size(), 6u);  // list x3, confirmation, progress bar, "weiter"
    const Shot& lost = shots[5];
    EXPECT_EQ(lost.shown(10, 4, "Du bist ein LOOSER!"), "Du bist ein LOOSER!");
    EXPECT_EQ(lost.colourAt(10, 4), slot(2));
    EXPECT_EQ(lost.shown(10, 18, "weiter"), "weiter");
    EXPECT_FALSE(lost.shows("doch nicht")) << "the confirmation's items are gone";
    EXPECT_FALSE(lost.shows("Gratuliere"));
}

// Anna owns no units, so each attack on her side is lost without an exchange. Only the count of
// attacks matters here.
TEST_F(AttackScreen, GeschwindigkeitZeroAllowsOneAttackAYear) {
    const std::string lostAttack = "<Enter>x<Enter>";  // confirm, progress bar, "weiter"
    type(pick(1) + lostAttack);
    attackPlanet(w);
    ASSERT_EQ(w.game.attacksThisTurn, 1);

    shots.clear();
    // The one "x" answers the refusal, and the refused attack takes no further key.
    type(pick(2) + "x");
    attackPlanet(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(shotsShowing("> du darfst dieses Jahr nicht mehr angreifen! <"), 1);
    EXPECT_EQ(shotsShowing("schon diesen Spieler"), 0);
    EXPECT_EQ(w.game.attacksThisTurn, 1);
    EXPECT_EQ(w.game.attackedThisTurn[2], 0);
    EXPECT_EQ(w.game.defeats[0], 1) << "the refused attack changes nothing";

    shots.clear();
    // The first target again breaks both rules. The limit message comes first and then the one
    // about the same player, each taking one "x".
    type(pick(1) + "xx");  // the first target again: both messages in turn
    attackPlanet(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_TRUE(shots[2].shows("> du darfst dieses Jahr nicht mehr angreifen! <"));
    EXPECT_TRUE(shots[3].shows("> Du hast dieses Jahr schon diesen Spieler angegriffen! <"));
}

// At speed 1 a second attack is allowed, but the target already attacked stays refused with only
// its own message.
TEST_F(AttackScreen, GeschwindigkeitOneAllowsASecondTargetButNotTheFirstAgain) {
    w.game.researchLevel[0][Speed] = 1;
    const std::string lostAttack = "<Enter>x<Enter>";
    type(pick(1) + lostAttack);
    attackPlanet(w);

    shots.clear();
    type(pick(1) + "x");
    attackPlanet(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(shotsShowing("> Du hast dieses Jahr schon diesen Spieler angegriffen! <"), 1);
    EXPECT_EQ(shotsShowing("nicht mehr angreifen"), 0);
    EXPECT_EQ(w.game.attacksThisTurn, 1);

    shots.clear();
    type(pick(2) + lostAttack);
    attackPlanet(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(w.game.attacksThisTurn, 2);
    EXPECT_EQ(w.game.attackedThisTurn[2], 1);
    EXPECT_EQ(w.game.attackOutcome[2], AttackedDefended);
    // The confirmation counts this year's attacks, so the second attack reads "2.".
    EXPECT_NE(firstShowing("2. Angriff auf Cora"), nullptr);
}

// Bert is an ally under another ruler and gets the message, which takes the "x". Cora and Luna's
// planet are colonies of the attacker and are refused without a word. No attack is made, no target
// is flagged and no draw is taken.
TEST_F(AttackScreen, AlliesAreRefusedOwnPlanetsSilentlyShownAgain) {
    w.game.gameType = Alliances;
    w.game.humanCount = 1;
    w.game.cpuCount = 3;
    w.game.control[3] = Computer;
    w.game.alliance[0] = 1;
    w.game.alliance[1] = 1;  // an ally under another ruler
    w.game.ruler[2] = 0;     // a colony of the attacker
    w.game.alliance[3] = 1;
    w.game.ruler[3] = 0;  // a colony in the alliance: no message either
    seedRandom(w.random, 4);
    const uint32_t before = w.random.state;
    type(pick(1) + "x" + pick(2) + pick(3) + pick(0) + "<Esc>");
    attackPlanet(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(shotsShowing("> Idiot, der gehört doch zu dir! <"), 1);
    EXPECT_EQ(shotsShowing("FALSCH!!"), 1);
    EXPECT_EQ(w.game.attacksThisTurn, 0);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(w.game.attackedThisTurn[p], 0) << p;
    EXPECT_EQ(w.random.state, before);
}

// A human on a colony attacks from it: the home planet of its ruler and the
// ruler's other colonies are its own, refused without a word like the planet
// it attacks from, with or without an alliance around them.
TEST_F(AttackScreen, FromAColonyThePlanetsOfItsOwnRulerAreShownAgain) {
    // SetUp is run again for each alliance case, so the second pass starts from a fresh record and
    // empty shots.
    for (const int32_t alliance : {NoAlliance, 1}) {
        SCOPED_TRACE(testing::Message() << "alliance " << alliance);
        SetUp();
        w.game.gameType = alliance == NoAlliance ? Normal : Alliances;
        w.game.cpuCount = 3;
        copyText(w.game.playerName[3], "Anna");
        copyText(w.game.planetName[3], "Luna");
        // Anna rules Erde (0) and the colonies Venus (2) and Luna (3); she
        // plays Venus now.
        for (int p : {2, 3}) {
            w.game.control[p] = Human;
            w.game.ruler[p] = 0;
            copyText(w.game.playerName[p], "Anna");
        }
        for (int p : {0, 2, 3}) w.game.alliance[p] = alliance;
        w.game.currentPlayer = 2;
        const GameState before = w.game;
        const uint32_t drawn = w.random.state;
        shots.clear();
        // Erde (0), Luna (3) and Venus (2) all belong to Anna's ruler and show the list again in
        // silence. Bert is then taken and refused at the confirmation with Down, Enter.
        type(pick(0) + pick(3) + pick(2) + pick(1) + "<Down><Enter>");  // Bert, then "doch nicht"
        attackPlanet(w);
        EXPECT_EQ(keys.keysLeft(), 0u);
        EXPECT_EQ(shotsShowing("Idiot, der gehört doch zu dir!"), 0);
        EXPECT_EQ(shotsShowing("1. Angriff auf Anna"), 0);
        EXPECT_NE(firstShowing("1. Angriff auf Bert"), nullptr) << "a planet of another ruler is taken";
        // The whole record is compared byte for byte, so not even a flag may change when one's own
        // planets are refused.
        EXPECT_EQ(std::memcmp(&w.game, &before, sizeof w.game), 0);
        EXPECT_EQ(w.random.state, drawn);
    }
}

// Both "doch nicht" and Esc at the confirmation leave the record exactly as it was, and so does
// Esc on the list itself.
TEST_F(AttackScreen, ChangingYourMindChangesNothing) {
    for (const char* answer : {"<Down><Enter>", "<Esc>"}) {
        SCOPED_TRACE(answer);
        const GameState before = w.game;
        type(pick(1) + answer);
        attackPlanet(w);
        EXPECT_EQ(keys.keysLeft(), 0u);
        EXPECT_EQ(std::memcmp(&w.game, &before, sizeof w.game), 0);
    }
    const GameState before = w.game;
    type("<Esc>");  // leaving the list
    attackPlanet(w);
    EXPECT_EQ(std::memcmp(&w.game, &before, sizeof w.game), 0);
}

// A won attack with the attacker's DeathStar against an empty planet: no
// exchange, so no draw but the follow-up's own.
class WonAttack : public AttackScreen {
protected:
    // The defender owns nothing, so the fight ends with no exchange and no draw. reachFollowUp
    // picks Bert, confirms, and passes the progress bar with "x".
    void SetUp() override {
        AttackScreen::SetUp();
        w.game.unitCount[0][DeathStar] = 1;
    }
    static std::string reachFollowUp() { return pick(1) + "<Enter>x"; }
};

// Level 20 makes the roll certain, and 50000 titan pays the price exactly. "Koloversuch" is chosen
// and the outcome is answered with "besiedeln". The 60-letter name is cut to 49. The settler count
// is asked until it fits: 0 and 101 are outside 1..100 (the attacker's population), and "abc" is
// no number, so 40 is the fourth answer.
TEST_F(WonAttack, ColonyAsksNameAndSettlersUntilTheCountFits) {
    w.game.buildingLevel[0][ColonyStation] = 20;
    w.game.resources[0][Population] = 100;
    w.game.resources[0][Titan] = 50000;
    w.game.resources[1][Population] = 700;
    w.game.resources[1][Stone] = 321;
    w.game.victories[1] = 3;
    w.game.defeats[1] = 4;
    w.game.buildingLevel[1][MainHouse] = 6;
    const std::string longName(60, 'N');
    seedRandom(w.random, 8);
    const uint32_t s = w.random.state;
    type(reachFollowUp() + "<Down><Enter>" + "<Enter>" + longName + "<Enter>" +
         "0<Enter>101<Enter>abc<Enter>40<Enter>");
    attackPlanet(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(w.random.state, stateAfterDraws(w, s, 1)) << "the roll";

    EXPECT_EQ(w.game.ruler[1], 0);
    EXPECT_EQ(w.game.control[1], Human);
    EXPECT_EQ(w.game.alliance[1], w.game.alliance[0]);
    EXPECT_EQ(w.game.victories[1], 0);
    EXPECT_EQ(w.game.defeats[1], 0);
    EXPECT_EQ(w.game.attackOutcome[1], NotAttacked);
    EXPECT_EQ(w.game.planetCount[0], 2);
    EXPECT_EQ(w.game.planetCount[1], 0);
    EXPECT_EQ(std::string(w.game.planetName[1]), std::string(49, 'N'));
    EXPECT_EQ(std::string(w.game.playerName[1]), "Anna");
    // The settlers replace the colony's 700 inhabitants, while its stone and buildings stay.
    EXPECT_EQ(w.game.resources[0][Population], 60);
    EXPECT_EQ(w.game.resources[1][Population], 40);
    EXPECT_EQ(w.game.resources[0][Titan], 0);
    EXPECT_EQ(w.game.resources[1][Stone], 321) << "a colony keeps its materials";
    EXPECT_EQ(w.game.buildingLevel[1][MainHouse], 6);
    EXPECT_EQ(w.game.victories[0], 1);

    const Shot* outcome = firstShowing("Koloversuch erfolgreich");
    ASSERT_NE(outcome, nullptr);
    EXPECT_EQ(outcome->shown(10, 10, "Koloversuch erfolgreich"), "Koloversuch erfolgreich");
    EXPECT_EQ(outcome->colourAt(10, 10), slot(1));
    EXPECT_EQ(outcome->shown(10, 18, "besiedeln"), "besiedeln");
    const std::string namePrompt = "Wie soll der Neue Planet heißen: ";
    const Shot* naming = firstShowing(namePrompt);
    ASSERT_NE(naming, nullptr);
    EXPECT_EQ(naming->shown(15, 12, namePrompt), namePrompt);
    EXPECT_EQ(naming->colourAt(15, 12), slot(6));

    // The question waits for its first key once per asking, at the same place.
    const std::string prompt = "Wie viele Einwohner sollen übersiedeln(1-100): ";
    // A question counts as asked once for each shot where row 14 starts with the prompt at column
    // 15. Four answers make four askings.
    int asked = 0;
    for (const Shot& shot : shots)
        if (shot.row(14) == std::string(14, ' ') + prompt.substr(0, prompt.size() - 1)) ++asked;
    EXPECT_EQ(asked, 4);
}

// With no inhabitants to send, no number is asked after the name, and the colony starts with 0.
TEST_F(WonAttack, ColonyWithoutInhabitantsToSendAsksNoNumber) {
    w.game.buildingLevel[0][ColonyStation] = 20;
    w.game.resources[0][Population] = 0;
    w.game.resources[0][Titan] = 50000;
    w.game.resources[1][Population] = 700;
    type(reachFollowUp() + "<Down><Enter><Enter>" + "Neu<Enter>");
    attackPlanet(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(w.game.ruler[1], 0);
    EXPECT_EQ(std::string(w.game.planetName[1]), "Neu");
    EXPECT_EQ(w.game.resources[0][Population], 0);
    EXPECT_EQ(w.game.resources[1][Population], 0);
}

// One titan short: the "zu Arm" message takes the "x" and the outcome takes Enter. Nothing is paid
// and the planet stays Bert's.
TEST_F(WonAttack, TooPoorForAColonyIsToldAndPaysNothing) {
    w.game.buildingLevel[0][ColonyStation] = 20;
    w.game.resources[0][Titan] = 49999;
    type(reachFollowUp() + "<Down><Enter>" + "x" + "<Enter>");
    attackPlanet(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(w.game.resources[0][Titan], 49999);
    EXPECT_EQ(w.game.ruler[1], 1);
    EXPECT_EQ(w.game.planetCount[0], 1);
    EXPECT_EQ(w.game.attackOutcome[1], AttackedLost);
    EXPECT_EQ(shotsShowing("> du bist zu Arm! <"), 1);
    const Shot& last = shots.back();
    EXPECT_EQ(last.shown(10, 10, "Koloversuch fehlgeschlagen"), "Koloversuch fehlgeschlagen");
    EXPECT_EQ(last.colourAt(10, 10), slot(2));
    EXPECT_EQ(last.shown(10, 18, "weiter"), "weiter");
}

struct ExterminationCase {
    int32_t shuttles;  // attack 4 each
    int32_t mainHouse;
    bool wiped;
};

// Gives gtest a readable name for each parameter case.
void PrintTo(const ExterminationCase& c, std::ostream* os) {
    *os << c.shuttles << " shuttles against MainHouse " << c.mainHouse;
}

class Extermination : public WonAttack, public ::testing::WithParamInterface<ExterminationCase> {};

// The DeathStar is removed so that only the shuttles set up by exterminationDefender count. Down,
// Down, Enter picks "ausrott-Versuch" and Enter answers the outcome.
TEST_P(Extermination, NeedsMoreAttackThanTheDefendersPoints) {
    const ExterminationCase& c = GetParam();
    w.game.unitCount[0][DeathStar] = 0;
    test::exterminationDefender(w, c.shuttles, c.mainHouse);
    w.game.ruler[1] = 2;
    w.game.alliance[1] = 4;
    const int32_t stock[ResourceCount] = {5000, 11, 12, 13, 14};
    std::memcpy(w.game.resources[1], stock, sizeof stock);
    type(reachFollowUp() + "<Down><Down><Enter><Enter>");
    attackPlanet(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    ASSERT_FALSE(shots.empty());
    const Shot& last = shots.back();
    // A wiped planet loses its name, goes to the computer, loses its buildings, research and
    // development, and gets 1000 inhabitants. A failed try leaves everything as set up.
    if (c.wiped) {
        EXPECT_EQ(last.shown(10, 10, "Gegner Vernichtet!"), "Gegner Vernichtet!");
        EXPECT_EQ(last.colourAt(10, 10), slot(1));
        EXPECT_EQ(w.game.playerName[1][0], 0);
        EXPECT_EQ(w.game.control[1], Computer);
        EXPECT_EQ(w.game.buildingLevel[1][MainHouse], 0);
        EXPECT_EQ(w.game.researchLevel[1][MorePower], 0);
        EXPECT_EQ(w.game.unitDevLevel[1][Rocket], 0);
        EXPECT_EQ(w.game.unitDevLevelWork[1][Rocket], 0);
        EXPECT_EQ(w.game.resources[1][Population], 1000);
    } else {
        EXPECT_EQ(last.shown(10, 10, "Vernichtung fehlgeschlagen!"), "Vernichtung fehlgeschlagen!");
        EXPECT_EQ(last.colourAt(10, 10), slot(2));
        EXPECT_EQ(std::string(w.game.playerName[1]), "Bert");
        EXPECT_EQ(w.game.control[1], Human);
        EXPECT_EQ(w.game.buildingLevel[1][MainHouse], c.mainHouse);
        EXPECT_EQ(w.game.unitDevLevel[1][Rocket], 3);
        EXPECT_EQ(w.game.resources[1][Population], 5000);
    }
    // what an extermination leaves alone either way
    for (int r = Stone; r < ResourceCount; ++r) EXPECT_EQ(w.game.resources[1][r], stock[r]) << r;
    EXPECT_EQ(w.game.ruler[1], 2);
    EXPECT_EQ(w.game.alliance[1], 4);
    EXPECT_EQ(w.game.planetCount[1], 1);
}

// MainHouse 10 gives 10 × 20 / 10 = 20 points; a shuttle attacks with 4.
const ExterminationCase exterminationCases[] = {{5, 10, false}, {6, 10, true}, {1, 10, false}, {1, 0, true}};
INSTANTIATE_TEST_SUITE_P(Points, Extermination, ::testing::ValuesIn(exterminationCases));

TEST_F(WonAttack, SparingEndsTheAttackOnACleanScreen) {
    w.game.resources[1][Stone] = 900;
    // Up from the first item wraps round to the last item, "Verschohnen".
    type(reachFollowUp() + "<Up><Enter>");  // up from the first item: "Verschohnen"
    attackPlanet(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(w.game.resources[1][Stone], 900);
    EXPECT_EQ(w.game.attackOutcome[1], AttackedLost);
    // Row 4 held the "Gratuliere" line; after sparing it is empty, so the screen was cleared.
    EXPECT_EQ(row(4), "") << screen();
}

// ---------------------------------------------------------- computer attacks ----

class ComputerAttack : public AttackScreen {
protected:
    // seatParticipants is run again over the base setup, leaving a human target 0 and computer
    // attacker 1.
    void SetUp() override {
        AttackScreen::SetUp();
        // 0 human (the target), 1 computer attacker
        seatParticipants(1, 1, 1);
        copyText(w.game.playerName[1], "Robo");
        copyText(w.game.planetName[1], "Robotia");
        w.game.aggressiveness = 1;  // always attacks
        w.game.unitCount[1][DeathStar] = 1;
    }
    // The target draw picks participant 0; the aggressiveness draw is always 0.
    uint32_t targetZero() {
        return startAt(w, [](Lcg& g) {
            g.next();
            return g.next() % 2 == 0;
        });
    }
};

// The target has no units, so the fight has no exchange, and the computer plunders without showing
// a screen. Stone 7 leaves 3 and gives 1 + 3 = 4, titan 10 leaves 5, and inhabitants are not
// touched.
TEST_F(ComputerAttack, PlundersSilently) {
    const int32_t stock[ResourceCount] = {900, 7, 8, 9, 10};
    std::memcpy(w.game.resources[0], stock, sizeof stock);
    w.game.resources[1][Stone] = 1;
    const uint32_t s = targetZero();
    EXPECT_NO_THROW(attackPlanet(w)) << "nothing waits for a key";
    EXPECT_EQ(w.random.state, stateAfterDraws(w, s, 2));
    EXPECT_EQ(w.game.resources[1][Stone], 4);
    EXPECT_EQ(w.game.resources[0][Stone], 3);
    EXPECT_EQ(w.game.resources[0][Titan], 5);
    EXPECT_EQ(w.game.resources[0][Population], 900);
    EXPECT_EQ(w.game.attackOutcome[0], AttackedLost);
    EXPECT_EQ(w.game.lastAttacker[0], 1);
    EXPECT_TRUE(shots.empty());
}

// 25000 titan plus the 25000 bonus for level 12 pays the 50000 price. The roll range is 41, and
// the third draw must hit it. The news is the only shot, answered by the "x".
TEST_F(ComputerAttack, ColonyIsAnnouncedToTheConsole) {
    w.game.buildingLevel[1][ColonyStation] = 12;
    w.game.resources[1][Titan] = 25000;  // the gift makes up the rest
    w.game.resources[1][Population] = 3000;
    w.game.resources[0][Population] = 444;
    w.game.planetCount[1] = 1;
    w.game.alliance[1] = 3;
    // aggressiveness, target 0, then the roll: 1 in 101 - 60 = 41
    const uint32_t s = startAt(w, [](Lcg& g) {
        g.next();
        return g.next() % 2 == 0 && g.next() % 41 == 0;
    });
    type("x");
    attackPlanet(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(w.random.state, stateAfterDraws(w, s, 3));

    ASSERT_EQ(shots.size(), 1u);
    const Shot& news = shots[0];
    EXPECT_NE(news.row(1).find("Nachricht"), std::string::npos) << "the header shows in a computer's turn";
    EXPECT_EQ(news.shown(10, 5, "Spieler Anna (Erde)"), "Spieler Anna (Erde)");
    EXPECT_EQ(news.colourAt(10, 5), slot(9));
    EXPECT_EQ(news.shown(20, 7, "wurde von Spieler Robo Kolonialisiert!"), "wurde von Spieler Robo Kolonialisiert!");
    EXPECT_EQ(news.shown(37, 10, "weiter"), "weiter");
    EXPECT_EQ(news.colourAt(37, 10), slot(2));
    EXPECT_EQ(w.session.menuMode, MenuNone);

    // The colony is named after the attacker's planet with its new planet count. 1001 inhabitants
    // move and replace the target's 444.
    EXPECT_EQ(std::string(w.game.planetName[0]), "Robotia 2");
    EXPECT_EQ(std::string(w.game.playerName[0]), "Robo");
    EXPECT_EQ(w.game.ruler[0], 1);
    EXPECT_EQ(w.game.control[0], Computer);
    EXPECT_EQ(w.game.alliance[0], 3);
    EXPECT_EQ(w.game.planetCount[1], 2);
    EXPECT_EQ(w.game.planetCount[0], 0);
    EXPECT_EQ(w.game.resources[1][Titan], 0);
    EXPECT_EQ(w.game.resources[1][Population], 3000 - 1001);
    EXPECT_EQ(w.game.resources[0][Population], 1001);
    EXPECT_EQ(w.game.attackOutcome[0], NotAttacked);
    EXPECT_EQ(row(5), "") << "the page is cleared after the key";
}

// A planet taken as a colony counts one planet less, but never fewer than
// none; the conqueror counts one more. A count below 0 from an older save
// stays as it is.
TEST_F(ComputerAttack, AColonyCountsThePlanetDownToZeroAndNoFurther) {
    // SetUp is run again for each case, so every case starts with a fresh record and generator.
    struct Case {
        int32_t before, after;
    };
    for (const Case c : {Case{1, 0}, Case{5, 4}, Case{0, 0}, Case{-1, -1}}) {
        SCOPED_TRACE(testing::Message() << "the taken planet counted " << c.before);
        SetUp();
        w.game.buildingLevel[1][ColonyStation] = 12;
        w.game.resources[1][Titan] = 25000;
        w.game.resources[1][Population] = 3000;
        w.game.planetCount[1] = 3;
        w.game.planetCount[0] = c.before;
        startAt(w, [](Lcg& g) {
            g.next();
            return g.next() % 2 == 0 && g.next() % 41 == 0;
        });
        type("x");
        attackPlanet(w);
        ASSERT_EQ(w.game.ruler[0], 1) << "the colony was settled";
        EXPECT_EQ(w.game.planetCount[0], c.after);
        EXPECT_EQ(w.game.planetCount[1], 4);
    }
}

// The colony name is the attacker's planet name, a space and its new count, cut to 49 characters.
// 49 R's plus " 10" keeps only the R's. 47 R's plus " 42" keeps " 4".
TEST_F(ComputerAttack, LongPlanetNameIsCutToTheField) {
    w.game.buildingLevel[1][ColonyStation] = 20;
    w.game.resources[1][Titan] = 50000;
    w.game.resources[1][Population] = 3000;
    copyText(w.game.planetName[1], std::string(49, 'R').c_str());
    w.game.planetCount[1] = 9;
    targetZero();
    type("x");
    recordChanged(w);  // the test wrote the record
    attackPlanet(w);
    EXPECT_EQ(std::string(w.game.planetName[0]), std::string(49, 'R'));
    copyText(w.game.planetName[1], std::string(47, 'R').c_str());
    w.game.planetCount[1] = 41;
    w.game.planetCount[0] = 1;
    // The target is made a separate planet again, not yet attacked this year, and the attacker's
    // DeathStar is restored. Speed 5 keeps the attack limit from refusing the second attack.
    w.game.ruler[0] = 0;
    w.game.unitCount[1][DeathStar] = 1;
    w.game.attackedThisTurn[0] = 0;
    w.game.researchLevel[1][Speed] = 5;
    targetZero();
    type("x");
    recordChanged(w);  // the test wrote the record
    attackPlanet(w);
    EXPECT_EQ(std::string(w.game.planetName[0]), std::string(47, 'R') + " 4");
}

}  // namespace
}  // namespace korvalis
