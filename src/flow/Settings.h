#pragma once

namespace korvalis {

// The "Voreinstellungen" screen; returns when left or when its game ended.
void newGameSettings();
// Prepares every participant of a new game from the settings.
void setupParticipants();

}  // namespace korvalis
