#include "state/Random.h"

namespace korvalis {

namespace {
uint32_t state = 1;
uint64_t draws = 0;
}

void seedRandom(uint32_t seed) {
    state = seed;
    (void)randomNumber();
}

int randomNumber() {
    ++draws;
    state = state * 22695477u + 1u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

int randomBelow(int n) {
    int r = randomNumber();
    // A range of zero or less can come from extreme levels; the draw is still
    // made so the sequence stays the same, and no rule ever divides by zero.
    if (n < 1) return 0;
    return r % n;
}

bool parseSeed(const char* text, uint32_t& seed) {
    if (!text || !*text) return false;
    uint64_t v = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(*c - '0');
        if (v > UINT32_MAX) return false;
    }
    seed = static_cast<uint32_t>(v);
    return true;
}

uint32_t randomState() { return state; }
uint64_t randomDrawCount() { return draws; }
void setRandomState(uint32_t s) { state = s; }

}  // namespace korvalis
