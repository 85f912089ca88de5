#pragma once

namespace korvalis {

// The "Gebäude kaufen" screen for currentPlayer.
void buyBuildings();

}  // namespace korvalis
