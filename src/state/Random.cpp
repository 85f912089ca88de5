#include "state/Random.h"

namespace korvalis {

void seedRandom(Random& random, uint32_t seed) {
    random.state = seed;
    (void)randomNumber(random);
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
