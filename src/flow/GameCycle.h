#pragma once

namespace korvalis {

// Runs one game from its first (or resumed) year to its end.
void runGame();

}  // namespace korvalis
