#include "flow/Missions.h"

namespace korvalis {

// The missions come next; until then the main menu simply shows again.
void playMissions() {}

}  // namespace korvalis
