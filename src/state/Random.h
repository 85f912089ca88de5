// The one random generator of the game. Every choice goes through it, in the
// order the rules make them, so a seed and a key script replay a game exactly.
#pragma once

#include <cstdint>

namespace korvalis {

void seedRandom(uint32_t seed);
// Reads a seed as KORVALIS_SEED and --seed give it: decimal digits only,
// 0 to 4294967295 (leading zeros allowed). False for anything else.
bool parseSeed(const char* text, uint32_t& seed);
int randomNumber();          // 0..32767
int randomBelow(int n);      // randomNumber() % n; n below 1 still draws and yields 0
uint32_t randomState();      // for tests and diagnostics
uint64_t randomDrawCount();  // draws made since the program started (for the benchmark)
void setRandomState(uint32_t state);

}  // namespace korvalis
