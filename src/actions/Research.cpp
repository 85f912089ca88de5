#include "actions/Research.h"

namespace korvalis {

void doResearch() {}

}  // namespace korvalis
