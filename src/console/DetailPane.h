// Detail panes of the four purchase modes of the selection menu.
#pragma once
#include "state/World.h"

namespace korvalis {

// Draws the pane for highlighted item s (1-based) in the current menuMode.
void drawDetailPane(World& w, int s);

}  // namespace korvalis
