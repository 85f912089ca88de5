#include "actions/Units.h"

namespace korvalis {

void buyUnits() {}
void developUnits() {}

}  // namespace korvalis
