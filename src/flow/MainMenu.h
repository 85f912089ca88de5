#pragma once

#include <cstdint>

namespace korvalis {

// The whole program run: start-up, title banner, main menu, farewell.
void mainMenu();

// Seed for start-up: KORVALIS_SEED if set to a number, else the clock.
uint32_t startupSeed();

}  // namespace korvalis
