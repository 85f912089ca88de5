// The standings: every participant's points and ranking place, and the
// members and planets of every alliance, worked out from the record and kept
// in the world's caches, so that only what moved is worked out again.
#pragma once

#include <cstdint>

#include "state/GameState.h"
#include "state/World.h"

namespace korvalis {

// Score of one set of building levels: the sum of L × (L + 10) / 10.
int32_t buildingPoints(const int32_t (&levels)[BuildingCount]);

// Points and places of the first n participants, up to date with their
// building levels.
void updatePlaces(World& w, int n);

// Members and planets of every alliance, up to date with the first n
// participants' alliances and rulers.
void updateAllianceCounts(World& w, int n);

}  // namespace korvalis
