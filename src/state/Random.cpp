#include "state/Random.h"

namespace korvalis {

void seedRandom(Random& random, uint32_t seed) {
    random.state = seed;
    (void)randomNumber(random);
}

int randomNumber(Random& random) {
    ++random.draws;
    random.state = random.state * 22695477u + 1u;
    return static_cast<int>((random.state >> 16) & 0x7FFFu);
}

int randomBelow(Random& random, int n) {
    int r = randomNumber(random);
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

}  // namespace korvalis
