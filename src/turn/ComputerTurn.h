#pragma once
#include "state/World.h"

namespace korvalis {

// A computer participant's choice for pass turnRound, with the difficulty
// bonuses of that pass; ends with a recompute of the cost table.
int computerChoice(World& w, int turnRound);

}  // namespace korvalis
