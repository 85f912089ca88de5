#pragma once

namespace korvalis {

// "Forschen": one level of a chosen research topic per purchase, for currentPlayer.
void doResearch();

}  // namespace korvalis
