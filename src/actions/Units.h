#pragma once
#include "state/World.h"

namespace korvalis {

// "Einheiten kaufen": one unit of a chosen kind per purchase, for currentPlayer.
void buyUnits(World& w);
// "Einheiten entwickeln": one development level of a chosen kind per purchase.
void developUnits(World& w);

}  // namespace korvalis
