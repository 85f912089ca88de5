#pragma once

namespace korvalis {

// Compares p's freshly entered names with the cheat names and applies matches.
void applyNameCheats(int p);

}  // namespace korvalis
