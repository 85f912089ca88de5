#include "actions/Views.h"

namespace korvalis {

void showUnitList() {}
void showRanking() {}

}  // namespace korvalis
