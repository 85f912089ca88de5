#pragma once

namespace korvalis {

// Runs one game from its first (or resumed) year to its end.
void runGame();

// The victory test after a turn; sets endFlag and currentPlayer when the game
// is over.
void checkVictory(int& endFlag);

}  // namespace korvalis
