#pragma once
#include "state/World.h"

namespace korvalis {

// "Forschen": one level of a chosen research topic per purchase, for currentPlayer.
void doResearch(World& w);

}  // namespace korvalis
