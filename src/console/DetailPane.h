// Detail panes of the four purchase modes of the selection menu.
#pragma once
#include "state/World.h"

namespace korvalis {

// Draws the pane for highlighted item s (1-based) in the current menuMode,
// from what the record holds: the prices and strengths of the cost table as
// the screen last worked them out, which the pane leaves as they are.
void drawDetailPane(World& w, int s);

}  // namespace korvalis
