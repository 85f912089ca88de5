#pragma once
#include "state/World.h"

namespace korvalis {

// The "Gebäude kaufen" screen for currentPlayer.
void buyBuildings(World& w);

}  // namespace korvalis
