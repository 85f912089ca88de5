#include "actions/Spying.h"

namespace korvalis {

int selectParticipant(const char*) { return -1; }
void spyOn() {}

}  // namespace korvalis
