#pragma once

namespace korvalis {

// "Einheiten ansehen": the viewer's unit kinds with count, level and strengths.
void showUnitList();
// "Spieler Ansehen": every participant by building score, 19 rows at a time.
void showRanking();

}  // namespace korvalis
