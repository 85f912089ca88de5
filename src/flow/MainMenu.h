#pragma once

#include <cstdint>

#include "state/World.h"

namespace korvalis {

// The whole program run: start-up, title banner, main menu, farewell.
void mainMenu(World& w);

// "spiel laden": asks for the slot and goes on with the loaded game, or says
// that the load failed.
void loadFromMainMenu(World& w);

// Goes on with the record just put into w.game, as a load does: a mission
// among the missions, any other game in the year cycle.
void playLoadedGame(World& w);

// Connects the game-wide menu keys (cheat pages, alliance keys) and the
// computers' alliance names to the game; mainMenu does this first.
void installGameHooks(World& w);

// A program's world before its first screen: line frames, the generator
// seeded (from the seed given, or KORVALIS_SEED, or the clock), the defaults
// and a cleared screen. mainMenu and the club screen start from it.
void startProgramWorld(World& w);

// Seed for start-up: KORVALIS_SEED if set to a number, else the clock.
uint32_t startupSeed();

}  // namespace korvalis
