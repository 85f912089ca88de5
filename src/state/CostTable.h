// Prices, unit strengths, text tables, points, ranking places and alliance
// counts, all derived from the levels of currentPlayer.
#pragma once

namespace korvalis {

void recomputeCostTable();

}  // namespace korvalis
