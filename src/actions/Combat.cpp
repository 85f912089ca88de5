#include "actions/Combat.h"

namespace korvalis {

void attackPlanet() {}

}  // namespace korvalis
