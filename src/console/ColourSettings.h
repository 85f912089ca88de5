#pragma once
#include "state/World.h"

namespace korvalis {

// Asks for the background and the nine foreground colours of the scheme.
void editColourScheme(World& w);

}  // namespace korvalis
