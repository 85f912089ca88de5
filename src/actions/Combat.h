#pragma once

namespace korvalis {

// "Angreifen": target, confirmation, combat and the winner's follow-up, for currentPlayer.
void attackPlanet();

}  // namespace korvalis
