#include "state/Random.h"

namespace korvalis {

void seedRandom(Random& random, uint32_t seed) {
    random.state = seed;
    (void)randomNumber(random);
}

namespace {
// The step of `count` draws for every count a computer's visit skips at its
// end (a few dozen at most): state -> mul[count] × state + add[count].
constexpr int ShortSkips = 256;
constexpr random_detail::Steps<ShortSkips - 1> shortJumps = random_detail::stepsAhead<ShortSkips - 1>();
}  // namespace

void skipDraws(Random& random, uint64_t count) {
    if (count < ShortSkips) {
        random.draws += count;
        random.state = random.state * shortJumps.mul[count] + shortJumps.add[count];
        return;
    }
    random.draws += count;
    // One step is x -> a*x + c. Squaring the step doubles how far it goes:
    // (a, c) twice is (a*a, a*c + c). Every product wraps at 2^32, as a draw does.
    uint32_t stepMul = RandomMultiplier, stepAdd = 1u;
    uint32_t mul = 1u, add = 0u;
    for (; count != 0; count >>= 1) {
        if (count & 1u) {
            mul *= stepMul;
            add = add * stepMul + stepAdd;
        }
        stepAdd = stepAdd * stepMul + stepAdd;
        stepMul *= stepMul;
    }
    random.state = random.state * mul + add;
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
