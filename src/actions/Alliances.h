// Alliances: the list to join one, the keys 1 and 2 of a human, and a
// computer participant's joining and founding. The rules over the record
// stand apart from the screens.
#pragma once

#include "state/GameState.h"
#include "state/World.h"

namespace korvalis {

// ------------------------------------------------------------- rules ----

// An alliance holds at most ten rulers. An index that names no alliance counts
// as full, so nobody can ever be put into it.
bool isAllianceFull(const GameState& g, int a);

// The slot the next alliance is founded in, or -1 when ten alliances exist.
int nextAllianceSlot(const GameState& g);

// Computers found only while fewer than nine alliances exist, and only when
// they belong to none.
bool computerMayFound(const GameState& g, int p);

// Puts every planet of p's ruler into alliance a (-1: out of every alliance).
void setRulerAlliance(GameState& g, int p, int a);

// Takes planet p alone out of its alliance; the ruler's other planets stay.
void leaveAlliance(GameState& g, int p);

// Founds the alliance in the next slot, whose name is already in place, and
// moves p into it, whatever alliance p was in. False when ten alliances exist.
bool foundAlliance(GameState& g, int p);

// ----------------------------------------------------------- screens ----

// The alliance list for currentPlayer: a human picks with the arrows, a
// computer draws. Returns the alliance chosen, or -1 (Esc), and has already
// put every planet of the caller's ruler into it.
int joinAlliance(World& w);

// Key 1 or 2 pressed in a menu of an alliance game, for currentPlayer:
// 1 leaves or joins, 2 founds.
void allianceKey(World& w, int key);

// Steps of a computer participant's pass in an alliance game: maybe join (or
// change) an alliance, then maybe found one. Each announces itself on a page
// that waits for a key.
void computerJoinStep(World& w);
void computerFoundStep(World& w);

// The computer's founding takes its name from the name table of the game
// flow, installed at start-up. It writes allianceName[allianceCount].
void installAllianceNamer(World& w, void (*pickName)(World&));

}  // namespace korvalis
