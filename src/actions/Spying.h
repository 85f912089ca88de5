#pragma once
#include "console/Help.h"
#include "state/World.h"

namespace korvalis {

// The participant list with its fixed cursor row; the participant chosen with
// Enter, or -1 for Esc. '?' shows the page of `help`.
int selectParticipant(World& w, const char* title, HelpTopic help = HelpTopic::General);
// "Spionieren": a spy report on another planet for currentPlayer.
void spyOn(World& w);

}  // namespace korvalis
