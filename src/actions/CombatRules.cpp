#include "actions/CombatRules.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "state/Amounts.h"
#include "state/Changes.h"
#include "state/GameState.h"
#include "state/Random.h"

namespace korvalis {

namespace {

// Sums of products of 32-bit values: each product fits in 64 bits, their sum
// might not, so the running sum stops at the 64-bit edge instead of wrapping.
int64_t addSaturated(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}
int64_t mulSaturated(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) return (a > 0) == (b > 0) ? INT64_MAX : INT64_MIN;
    return r;
}

}  // namespace

FleetSums fleetSums(const int32_t (&count)[UnitKindCount], const UnitStats& stats) {
    int64_t sum[StatCount] = {};
    for (int u = 0; u < UnitKindCount; ++u)
        for (int s = 0; s < StatCount; ++s) sum[s] = addSaturated(sum[s], int64_t{count[u]} * stats[u][s]);
    return {clampToInt32(sum[Life]), clampToInt32(sum[Attack]), clampToInt32(sum[Defence])};
}

int32_t hitRange(int32_t attack, int32_t enemyDefence) {
    const int64_t a = attack;
    const int64_t d = enemyDefence < 0 ? 0 : enemyDefence;
    return clampToInt32((a + d + 1) / (d + 1) + (a + 20) / 20);
}

int32_t shieldRange(int32_t shieldLevel, int32_t morePowerLevel) {
    const int64_t range = int64_t{shieldLevel} * (int64_t{morePowerLevel} + 10);
    return static_cast<int32_t>(std::clamp<int64_t>(range, 0, 32768));
}

CombatResult fightCombat(World& w, const FleetSums& attacker, const FleetSums& defender, int32_t shieldLevel,
                         int32_t morePowerLevel) {
    // The three ranges stand for the whole battle; their remainders are
    // prepared once, and the exchanges draw from a copy of the generator
    // handed back when the battle is over.
    const DrawRange attackerRange = drawRange(hitRange(attacker.attack, defender.defence));
    const DrawRange defenderRange = drawRange(hitRange(defender.attack, attacker.defence));
    const DrawRange shield = drawRange(shieldRange(shieldLevel, morePowerLevel));
    Random random = w.random;
    CombatResult r{attacker.life, defender.life, 0, false};
    while (r.defenderLife > 0 && r.attackerLife > 0 && r.exchanges < MaxExchanges) {
        ++r.exchanges;
        // The attacker's hit, the shield's, the defender's: in this order.
        const Draws<3> d = randomNumbers<3>(random);
        r.defenderLife -= drawInRange(d.value[0], attackerRange);
        const int shieldHit = drawInRange(d.value[1], shield);
        r.attackerLife -= drawInRange(d.value[2], defenderRange);
        r.attackerLife -= shieldHit;
    }
    w.random = random;
    r.attackerWins = r.attackerLife > 0 && r.defenderLife <= 0;
    return r;
}

void sweepSurvivors(const int32_t (&count)[UnitKindCount], const UnitStats& stats, int64_t remainingLife,
                    int32_t (&survivors)[UnitKindCount]) {
    // After s sweeps the life paid is F(s) = sum of min(count, s) × life over
    // the kinds; the sweeps end at the first s >= 1 with F(s) >= remainingLife.
    // F is a straight line between two neighbouring unit counts, so the answer
    // is found segment by segment instead of sweep by sweep: a fleet of a
    // hundred million shuttles takes ten steps, not a hundred million.
    int64_t owned[UnitKindCount];
    int64_t counts[UnitKindCount];
    int distinct = 0;
    for (int u = 0; u < UnitKindCount; ++u) {
        owned[u] = count[u] > 0 ? count[u] : 0;
        if (owned[u] > 0) counts[distinct++] = owned[u];
    }
    // At most ten counts: sorted by insertion, duplicates dropped on the way.
    int sorted = 0;
    for (int i = 0; i < distinct; ++i) {
        const int64_t v = counts[i];
        int j = sorted;
        while (j > 0 && counts[j - 1] > v) --j;
        if (j > 0 && counts[j - 1] == v) continue;
        for (int m = sorted; m > j; --m) counts[m] = counts[m - 1];
        counts[j] = v;
        ++sorted;
    }
    distinct = sorted;

    int64_t sweeps = -1;  // none found: the life is never used up
    int64_t before = 0;   // sweeps up to the start of this segment
    int64_t paid = 0;     // F(before)
    for (int k = 0; k < distinct && sweeps < 0; ++k) {
        const int64_t end = counts[k];
        int64_t slope = 0;  // life paid by one sweep in this segment
        for (int u = 0; u < UnitKindCount; ++u)
            if (owned[u] >= end) slope = addSaturated(slope, stats[u][Life]);
        const int64_t missing = addSaturated(remainingLife, paid == INT64_MIN ? INT64_MAX : -paid);
        if (slope > 0) {
            // The first t >= 1 with t × slope >= missing.
            const int64_t t = missing <= slope ? 1 : missing / slope + (missing % slope != 0 ? 1 : 0);
            if (t <= end - before) sweeps = before + t;
        } else if (slope >= missing) {
            sweeps = before + 1;  // a sweep that pays nothing or less is best at its first step
        }
        paid = addSaturated(paid, mulSaturated(end - before, slope));
        before = end;
    }
    if (distinct == 0) sweeps = 1;  // nobody to sweep: one empty sweep, nobody survives
    for (int u = 0; u < UnitKindCount; ++u)
        survivors[u] = static_cast<int32_t>(sweeps < 0 ? owned[u] : std::min(owned[u], sweeps));
}

int32_t plunderShare(int32_t stock) { return static_cast<int32_t>((int64_t{stock} + 2) / 2 - 1); }

int32_t colonyChancePercent(int32_t stationLevel) {
    return stationLevel > 0 ? clampToInt32(5 * int64_t{stationLevel}) : 0;
}

ColonyAttempt attemptColony(World& w, int32_t stationLevel, int32_t& titan, bool computer) {
    if (computer && stationLevel > 10) addAmount(titan, ComputerColonyGift);
    // From level 20 on the range is 1 or less and the roll always 0.
    const int roll = randomBelow(w.random, clampToInt32(101 - 5 * int64_t{stationLevel}));
    if (roll != 0) return ColonyAttempt::RollFailed;
    if (stationLevel <= 0) return ColonyAttempt::NoStation;
    if (titan < ColonyPrice) return ColonyAttempt::TooPoor;
    titan -= ColonyPrice;
    return ColonyAttempt::Settled;
}

void plunderPlanet(GameState& g, int a, int t) {
    for (int r = Stone; r < ResourceCount; ++r) {
        const int32_t share = plunderShare(g.resources[t][r]);
        addAmount(g.resources[a][r], share);
        g.resources[t][r] = share;
    }
}

ColonyAttempt tryColony(World& w, int a, int t) {
    const ColonyAttempt attempt = attemptColony(w, w.game.buildingLevel[a][ColonyStation], w.game.resources[a][Titan],
                                                w.game.control[a] != Human);
    if (attempt != ColonyAttempt::Settled) return attempt;
    w.game.attackOutcome[t] = NotAttacked;
    w.game.ruler[t] = w.game.ruler[a];
    w.game.control[t] = w.game.control[a];
    w.game.alliance[t] = w.game.alliance[a];
    alliancesChanged(w);
    w.game.victories[t] = 0;
    w.game.defeats[t] = 0;
    return attempt;
}

bool tryExtermination(World& w, int a, int t) {
    recomputeCostTable(w);
    UnitStats stats;
    unitStatsOf(w, a, stats);
    const int32_t strength = fleetSums(w.game.unitCount[a], stats).attack;
    if (w.session.points[t] >= strength) return false;
    std::memset(w.game.playerName[t], 0, sizeof w.game.playerName[t]);
    w.game.control[t] = Computer;
    std::memset(w.game.researchLevel[t], 0, sizeof w.game.researchLevel[t]);
    std::memset(w.game.buildingLevel[t], 0, sizeof w.game.buildingLevel[t]);
    std::memset(w.game.unitDevLevel[t], 0, sizeof w.game.unitDevLevel[t]);
    std::memset(w.game.unitDevLevelWork[t], 0, sizeof w.game.unitDevLevelWork[t]);
    levelsChanged(w, t);
    w.game.resources[t][Population] = 1000;
    return true;
}

namespace {

// A name field copied into another; stops at the field's end even when the
// source lacks its terminator.
template <std::size_t N>
void copyName(char (&to)[N], const char (&from)[N]) {
    const std::size_t n = strnlen(from, N - 1);
    std::memmove(to, from, n);
    std::memset(to + n, 0, N - n);
}

// A computer's colony is named after its colonizer's planet and its planet
// count, "Mars 3". Built in place, cut to the field.
void nameAfterColonizer(GameState& g, int a, int t) {
    // A count below none (only a damaged record holds one) is written as no number.
    char number[12] = {};
    if (g.planetCount[a] >= 0) *std::to_chars(number, number + sizeof number - 1, g.planetCount[a]).ptr = 0;
    char name[sizeof g.planetName[0]];
    std::size_t n = strnlen(g.planetName[a], sizeof name - 1);
    std::memcpy(name, g.planetName[a], n);
    if (n < sizeof name - 1) name[n++] = ' ';
    for (const char* c = number; *c && n < sizeof name - 1; ++c) name[n++] = *c;
    name[n] = 0;
    copyName(g.planetName[t], name);
}

int32_t plusOne(int32_t v) { return v < INT32_MAX ? v + 1 : v; }
int32_t minusOne(int32_t v) { return v > INT32_MIN ? v - 1 : v; }

}  // namespace

void settleColony(World& w, int a, int t, int32_t settlers, const char* name) {
    GameState& g = w.game;
    g.planetCount[a] = plusOne(g.planetCount[a]);
    // A planet taken over and over (or taken after its own colonies were
    // lost) has nothing left to count down: it never shows fewer than none.
    if (g.planetCount[t] > 0) g.planetCount[t] = minusOne(g.planetCount[t]);
    if (name)
        copyText(g.planetName[t], name);  // keeps 49 characters
    else
        nameAfterColonizer(g, a, t);
    copyName(g.playerName[t], g.playerName[a]);
    addAmount(g.resources[a][Population], -int64_t{settlers});
    g.resources[t][Population] = settlers;
}

AttackLimits attackLimits(int32_t speedLevel, int32_t attacksThisTurn, int32_t targetAttackedThisTurn) {
    return {speedLevel < attacksThisTurn, targetAttackedThisTurn != 0};
}

bool inSameAlliance(World& w, int p, int q) {
    if (p < 0 || p >= MaxParticipants || q < 0 || q >= MaxParticipants) return false;
    return w.game.alliance[p] != NoAlliance && w.game.alliance[p] == w.game.alliance[q];
}

bool computerRejects(World& w, int attacker, int target) {
    if (attacker < 0 || attacker >= MaxParticipants || target < 0 || target >= MaxParticipants) return true;
    if (w.game.gameType == CpuVsHuman && w.game.control[target] != Human) return true;
    if (w.game.ruler[target] == w.game.ruler[attacker]) return true;
    return inSameAlliance(w, attacker, target);
}

int chooseComputerTarget(World& w, int attacker) {
    if (randomBelow(w.random, w.game.aggressiveness) != 0) return -1;
    const int n = participantCount(w.game);
    for (int k = 0; k < n; ++k) {
        const int target = randomBelow(w.random, n);
        if (!computerRejects(w, attacker, target)) return target;
    }
    (void)randomNumber(w.random);
    return -1;
}

}  // namespace korvalis
