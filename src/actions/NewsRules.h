// The news of a human participant, made where things happen: an attack on one
// of its planets and what the winner did with it, an alliance of its own
// founded, joined, left or dissolved, a random event that struck it, and the
// game's victory. Who is told and what the entry says are rules of their own;
// nothing here draws from the generator or changes the record, and a game
// without a human notes nothing.
#pragma once

#include <cstdint>

#include "state/GameLog.h"
#include "state/GameState.h"
#include "state/World.h"

namespace korvalis {

// ------------------------------------------------------------- rules ----

// Whose news participant p's turn shows: its ruler's, since a colony's news
// goes to its ruler; p's own when the record names no ruler for it.
int newsReader(const GameState& g, int p);

// Who is told of what befell planet t through `actor` (-1: nobody's doing):
// the planet's ruler, when that is a human-controlled participant, is not the
// actor and, for a human-controlled actor, not the ruler the actor plays for.
// -1 when nobody is told.
int newsRecipient(const GameState& g, int t, int actor);

// The ships of a fleet, held within 0 .. INT32_MAX.
int32_t shipCount(const int32_t (&count)[UnitKindCount]);

// The entry of a battle of attacker a against planet t, with the names as
// they are now.
NewsEntry battleEntry(const GameState& g, int a, int t, bool repelled, int32_t shipsLost, int32_t attackerShipsLost);

// The entry of an attack completed with what the winner made of it: a
// colonized planet is taken, a wiped-out one exterminated. `taken`: Stone,
// Wood, Metal and Titan plundered, for Plundered.
void completeAttack(NewsEntry& e, NewsFollowUp f, const int32_t* taken);

// An entry on alliance `a` (its name as it is now), with `other` the
// participant that founded, joined or left it.
NewsEntry allianceEntry(const GameState& g, NewsKind kind, int other, int a);

// Random event `event` struck planet p; `unitKind` the kind that vanished.
NewsEntry eventEntry(const GameState& g, int p, int event, int unitKind);

// The game won by ruler `winner`, or (winner -1) by alliance `a`.
NewsEntry victoryEntry(const GameState& g, int winner, int a);

// ------------------------------------------------- noted as they happen ----

// The battle's outcome for the owner of planet t, from the fleets before the
// battle and after it.
void noteBattle(World& w, int a, int t, bool repelled, const int32_t (&defenderBefore)[UnitKindCount],
                const int32_t (&defenderAfter)[UnitKindCount], const int32_t (&attackerBefore)[UnitKindCount],
                const int32_t (&attackerAfter)[UnitKindCount]);

// What winner a made of beaten planet t, completing the battle's entry of
// `told` (newsRecipient before the follow-up changed the planet). A plunder
// takes what planet t now holds: the plunder leaves it exactly what it took.
void noteFollowUp(World& w, int told, int a, int t, NewsFollowUp f);

// Participant `actor` went from alliance `from` to `to` (either NoAlliance),
// founding `to` when `founded`: the other human members of each are told.
void noteAllianceMove(World& w, int actor, int32_t from, int32_t to, bool founded);

// Alliance `a` is about to be dissolved, with `actor` on turn.
void noteAllianceDissolved(World& w, int actor, int a);

// Random event `event` struck participant p.
void noteEvent(World& w, int p, int event, int unitKind);

// Every human is told of the victory of ruler `winner`, or (winner -1) of
// alliance `a`.
void noteVictory(World& w, int winner, int a);

}  // namespace korvalis
