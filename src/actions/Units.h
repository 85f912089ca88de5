#pragma once

namespace korvalis {

// "Einheiten kaufen": one unit of a chosen kind per purchase, for currentPlayer.
void buyUnits();
// "Einheiten entwickeln": one development level of a chosen kind per purchase.
void developUnits();

}  // namespace korvalis
