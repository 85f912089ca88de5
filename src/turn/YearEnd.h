#pragma once

namespace korvalis {

// Fills session.yearlyYield and session.populationEstimate for currentPlayer
// (one random draw).
void computeYearlyYield();
// Adds this year's production for currentPlayer and shows the report (human)
// or the progress line (computer), then the attack notice.
void runYearEnd();

}  // namespace korvalis
