#pragma once
#include "state/World.h"

namespace korvalis {

// The "Voreinstellungen" screen; returns when left or when its game ended.
void newGameSettings(World& w);
// Prepares every participant of a new game from the settings.
void setupParticipants(World& w);

}  // namespace korvalis
