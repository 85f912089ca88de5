// Names for computer participants and for the alliances they found.
#pragma once
#include "state/World.h"

namespace korvalis {

struct OpponentName {
    const char* name;    // code page 850, at most 16 characters
    const char* planet;  // code page 850, at most 17 characters
};
extern const OpponentName opponentNameTable[100];
extern const char* const allianceNamePool[20];

void nameComputerParticipants(World& w);
void pickAllianceName(World& w);

}  // namespace korvalis
