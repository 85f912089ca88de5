#include "flow/NameCheats.h"

namespace korvalis {

// The cheat names themselves are not in the game yet; naming already calls here.
void applyNameCheats(int) {}

}  // namespace korvalis
