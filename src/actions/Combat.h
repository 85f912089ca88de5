#pragma once
#include "state/World.h"

namespace korvalis {

// "Angreifen": target, confirmation, combat and the winner's follow-up, for currentPlayer.
void attackPlanet(World& w);

}  // namespace korvalis
