// The rules of an attack, apart from its screens: what a fleet is worth, how
// the exchanges of a combat go, who survives, what a plunder yields, whether
// a colony can be founded, and which planet a computer participant attacks.
#pragma once

#include <cstdint>

#include "state/CostTable.h"
#include "state/GameState.h"
#include "state/World.h"

namespace korvalis {

// A whole fleet: the unit counts times the values of one unit, summed.
struct FleetSums {
    int32_t life = 0;
    int32_t attack = 0;
    int32_t defence = 0;
};

// Sums over the ten kinds, worked out in 64 bits and held at the 32-bit edge.
FleetSums fleetSums(const int32_t (&count)[UnitKindCount], const UnitStats& stats);

// The range of one side's hit, (attack + D + 1) / (D + 1) + (attack + 20) / 20
// with D the other side's defence; at least 2 for any real fleet. A defence
// below none (only a damaged record has one) counts as none.
int32_t hitRange(int32_t attack, int32_t enemyDefence);

// The range of the shield's extra hit on the attacker: DefenceShield level ×
// ("mehr Power" level + 10), held within 0..32768, since a draw never exceeds
// 32767. Without a shield the range is 0 and the hit 0, but it is still drawn.
int32_t shieldRange(int32_t shieldLevel, int32_t morePowerLevel);

// A combat that runs this many exchanges is broken off. No real fleet comes
// anywhere near it (a few hundred thousand exchanges at the very most); only a
// damaged record, whose fleets cannot hurt each other, would go on for ever.
constexpr int64_t MaxExchanges = int64_t{1} << 24;

struct CombatResult {
    int64_t attackerLife;  // what is left of each side's life
    int64_t defenderLife;
    int64_t exchanges;
    bool attackerWins;
};

// The exchanges while both sides live, three draws each: the attacker's hit on
// the defender, the shield's hit, the defender's hit on the attacker; the
// shield's hit lands last. The attacker wins if it still lives when the
// defender has fallen; when both fall in one exchange the defender wins, and
// so it does when the combat is broken off.
CombatResult fightCombat(World& w, const FleetSums& attacker, const FleetSums& defender, int32_t shieldLevel,
                         int32_t morePowerLevel);

// The winner's survivors. Sweep after sweep every kind that still has a unit
// for this sweep keeps one more and pays its life from `remainingLife`, until
// that is used up after a full sweep; at least one sweep is always made. Never
// more survivors than units: should the life never be used up (only with
// values a damaged record can hold) every unit survives.
void sweepSurvivors(const int32_t (&count)[UnitKindCount], const UnitStats& stats, int64_t remainingLife,
                    int32_t (&survivors)[UnitKindCount]);

// What one material of the defeated planet splits into: the attacker gets this
// and the planet keeps this, (stock + 2) / 2 - 1 each, so an odd stock loses one.
int32_t plunderShare(int32_t stock);

// The colonization chance shown after a won combat: 5 % per ColonyStation level.
int32_t colonyChancePercent(int32_t stationLevel);

constexpr int32_t ColonyPrice = 50000;         // Titan a new colony costs
constexpr int32_t ComputerColonyGift = 25000;  // Titan a computer with a big station gets for it

enum class ColonyAttempt { Settled, RollFailed, NoStation, TooPoor };

// One colonization attempt: a computer attacker with a ColonyStation above 10
// first gets its Titan gift, then the roll rand() % (101 - 5 × level) must be 0,
// the station must exist and 50000 Titan are paid. `titan` is the attacker's stock.
ColonyAttempt attemptColony(World& w, int32_t stationLevel, int32_t& titan, bool computer);

// ---- the winner's follow-ups, as their orders carry them out ----

// "Plündern": every material of planet t, Population aside, is split by
// plunderShare: attacker a gets one share and the planet keeps the other.
void plunderPlanet(GameState& g, int a, int t);

// "Koloversuch": attemptColony for attacker a (a computer gets its gift
// first, then the roll is drawn). A success leaves planet t to a's ruler with
// a's control and alliance, no victories or defeats, and no attack to report.
ColonyAttempt tryColony(World& w, int a, int t);

// "ausrott-Versuch": the table is worked out for attacker a and its fleet's
// attack summed. True when that is above planet t's points, and t is wiped:
// no name, a computer, every level and development at 0, 1000 inhabitants.
bool tryExtermination(World& w, int a, int t);

// The settling of the colony a founded on t: a counts one planet more and t
// one less (never below none); t takes `name` (cut to the field), or without
// one a's planet name and planet count ("Mars 3"), and a's player name;
// `settlers` inhabitants leave a and make up t's whole population.
void settleColony(World& w, int a, int t, int32_t settlers, const char* name);

struct AttackLimits {
    bool attacksUsedUp;  // "Geschwindigkeit" below the attacks made this turn
    bool targetTaken;    // this planet was attacked this turn already
    bool allowed() const { return !attacksUsedUp && !targetTaken; }
};
AttackLimits attackLimits(int32_t speedLevel, int32_t attacksThisTurn, int32_t targetAttackedThisTurn);

// Both in the same alliance (and in one at all).
bool inSameAlliance(World& w, int p, int q);

// True when a computer attacker does not take this planet: a computer planet
// in a "Cpu vs Mensch" game, a planet of its own ruler, or one of its alliance.
bool computerRejects(World& w, int attacker, int target);

// A computer participant's target, or -1 for no attack this time: one draw
// against its aggressiveness, then up to N draws of a planet; after N
// rejections one more number is drawn and thrown away.
int chooseComputerTarget(World& w, int attacker);

}  // namespace korvalis
