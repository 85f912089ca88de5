// The chronicle on the screen: points over the years of the five leading
// participants and of the one looking, drawn with block characters in the
// game's colours; any key goes back.
#pragma once

#include "state/World.h"

namespace korvalis {

// Shows w.log.chronicle for participant `viewer` (its line marked); draws no
// number from the generator and changes nothing of the record.
void showChronicle(World& w, int viewer);

}  // namespace korvalis
