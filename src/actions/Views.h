#pragma once
#include "state/World.h"

namespace korvalis {

// "Einheiten ansehen": the viewer's unit kinds with count, level and strengths.
void showUnitList(World& w);
// "Spieler Ansehen": every participant by building score, 19 rows at a time.
void showRanking(World& w);

}  // namespace korvalis
