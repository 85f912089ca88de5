// The one random generator of the game. Every choice goes through it, in the
// order the rules make them, so a seed and a key script replay a game exactly.
#pragma once

#include <cstdint>

namespace korvalis {

// The generator's state and how many draws it made.
struct Random {
    uint32_t state = 1;
    uint64_t draws = 0;
};

void seedRandom(Random& random, uint32_t seed);
// Reads a seed as KORVALIS_SEED and --seed give it: decimal digits only,
// 0 to 4294967295 (leading zeros allowed). False for anything else.
bool parseSeed(const char* text, uint32_t& seed);
int randomNumber(Random& random);        // 0..32767
int randomBelow(Random& random, int n);  // randomNumber() % n; n below 1 still draws and yields 0

}  // namespace korvalis
