// The cheat names: special participant and planet names that, typed at the
// start of a new game, change the starting position of the one who typed them.
#pragma once

#include <array>
#include <cstddef>

#include "state/GameState.h"
#include "state/World.h"

namespace korvalis {

constexpr int NameCheatCount = 16;

// True when `typed` (a zero-terminated field of fieldSize bytes) is the whole
// cheat name, letters A..Z in either case; every other byte, umlauts
// included, must be the same.
bool cheatNameMatches(const char* typed, std::size_t fieldSize, const char* cheatName);

// Rows of the cheat table whose names p's names match, in table order: the
// participant name against the name cheats, then the planet name against the
// planet cheats. Returns how many were found. Rows are numbered 0..15.
int findNameCheats(const GameState& g, int p, std::array<int, NameCheatCount>& rows);

// The effect of cheat row `row` for participant p on the record and the
// colour scheme. Most rows set p's own levels, counts and amounts; "Pilk"
// empties the computers' materials, "Raster" and "Bunti" recolour the screen,
// and "Bunti" alone draws from the generator.
void applyNameCheatEffect(World& w, int row, GameState& g, Session& s, int p);

// Compares p's freshly entered names with the cheat names; every match takes
// effect and is confirmed with its label and a key.
void applyNameCheats(World& w, int p);

}  // namespace korvalis
