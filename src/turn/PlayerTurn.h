#pragma once

namespace korvalis {

// Plays currentPlayer's turn; endFlag becomes 1 when the game was ended.
void playTurn(int& endFlag);

}  // namespace korvalis
