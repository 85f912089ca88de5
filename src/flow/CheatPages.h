/*
 * Declares the two-page viewer of the session's cheat lines.
 */
#pragma once
#include "state/World.h"

namespace korvalis {

void showCheatPages(World& w);

}  // namespace korvalis
