#pragma once

namespace korvalis {

// The mission chain: name, access code, setup, story, game and result, until
// the player enters "0". Also resumes a mission save loaded from the main menu
// (resumeState Loaded).
void playMissions();

}  // namespace korvalis
