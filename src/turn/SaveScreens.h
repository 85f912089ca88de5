// Saving and loading from a participant's orders menu.
#pragma once
#include "state/World.h"

namespace korvalis {

// Saves the running game to its slot (missions to the mission slot) and
// confirms both files, or says that the save failed.
void saveGame(World& w);

// Loads the running game's slot; a failed load says so and changes nothing.
// True when the loaded game replaced the running one.
bool loadFromOrdersMenu(World& w);

}  // namespace korvalis
