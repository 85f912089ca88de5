// The one random generator of the game. Every choice goes through it, in the
// order the rules make them, so a seed and a key script replay a game exactly.
#pragma once

#include <array>
#include <cstddef>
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
// One step of the generator: state -> RandomMultiplier × state + 1.
inline constexpr uint32_t RandomMultiplier = 22695477u;
// The number a state gives, 0..32767.
constexpr int drawOfState(uint32_t state) { return static_cast<int>((state >> 16) & 0x7FFFu); }

// 0..32767. Written out here: a computer's turn draws some two hundred times.
inline int randomNumber(Random& random) {
    ++random.draws;
    random.state = random.state * RandomMultiplier + 1u;
    return drawOfState(random.state);
}

// The next N draws, in their order, exactly as N calls of randomNumber make
// them. Each state is worked out from the first one, k steps ahead at once,
// so the N draws do not wait on each other: a battle's exchange takes three.
template <int N>
struct Draws {
    int value[N];
};
namespace random_detail {
// k steps at once: state -> stepMul[k] × state + stepAdd[k], wrapping at 2^32.
template <int N>
struct Steps {
    uint32_t mul[N + 1];
    uint32_t add[N + 1];
};
template <int N>
constexpr Steps<N> stepsAhead() {
    Steps<N> s{};
    s.mul[0] = 1;
    s.add[0] = 0;
    for (int k = 1; k <= N; ++k) {
        s.mul[k] = s.mul[k - 1] * RandomMultiplier;
        s.add[k] = s.add[k - 1] * RandomMultiplier + 1u;
    }
    return s;
}
}  // namespace random_detail
template <int N>
[[gnu::always_inline]] inline Draws<N> randomNumbers(Random& random) {
    static constexpr random_detail::Steps<N> steps = random_detail::stepsAhead<N>();
    const uint32_t from = random.state;
    Draws<N> d;
    for (int k = 1; k <= N; ++k) d.value[k - 1] = drawOfState(from * steps.mul[k] + steps.add[k]);
    random.state = from * steps.mul[N] + steps.add[N];
    random.draws += N;
    return d;
}

// The ranges of the menus and most rules are small. For them the remainder
// of a draw is worked out with two multiplications instead of a division,
// which the processor makes far more slowly: with m = 2^32 / n rounded up,
// the low 32 bits of m × r are the fraction r / n, and that fraction times n
// is r % n, exact for every draw (0..32767) in these ranges.
inline constexpr int SmallDrawRange = 256;
inline constexpr auto smallRangeFactors = [] {
    std::array<uint32_t, SmallDrawRange + 1> factors{};
    for (uint32_t n = 1; n <= SmallDrawRange; ++n) factors[n] = UINT32_MAX / n + 1;  // n = 1 wraps to 0: r % 1 is 0
    return factors;
}();
constexpr int remainderInSmallRange(int r, int n) {
    const uint32_t fraction = smallRangeFactors[static_cast<std::size_t>(n)] * static_cast<uint32_t>(r);
    return static_cast<int>((uint64_t{fraction} * static_cast<uint32_t>(n)) >> 32);
}

// randomNumber() % n; n below 1 still draws and yields 0. Always written
// out where it is called: a call would cost more than the draw.
[[gnu::always_inline]] inline int randomBelow(Random& random, int n) {
    const int r = randomNumber(random);
    // A range of zero or less can come from extreme levels; the draw is still
    // made so the sequence stays the same, and no rule ever divides by zero.
    if (n < 1) return 0;
    if (n <= SmallDrawRange) return remainderInSmallRange(r, n);
    return r % n;
}

// A range drawn in again and again (a battle's exchanges), with its factor
// for the remainder worked out once: randomBelow(random, range) gives what
// randomBelow(random, n) would.
struct DrawRange {
    int n = 0;
    uint32_t factor = 0;  // 2^32 / n rounded up, for n from 1 to 32767
};
constexpr DrawRange drawRange(int n) {
    if (n < 1 || n > 0x7FFF) return {n, 0};
    return {n, UINT32_MAX / static_cast<uint32_t>(n) + 1};
}
// A draw r (0..32767) brought into the range, as randomBelow does it.
[[gnu::always_inline]] inline int drawInRange(int r, const DrawRange& range) {
    if (range.n < 1) return 0;
    // No draw reaches 32768, so a wider range leaves it as it is.
    if (range.n > 0x7FFF) return r;
    const uint32_t fraction = range.factor * static_cast<uint32_t>(r);
    return static_cast<int>((uint64_t{fraction} * static_cast<uint32_t>(range.n)) >> 32);
}
[[gnu::always_inline]] inline int randomBelow(Random& random, const DrawRange& range) {
    return drawInRange(randomNumber(random), range);
}

// Moves the generator past `count` draws whose values nobody reads, in a few
// steps instead of one per draw; afterwards the state and the draw count are
// those of `count` calls of randomNumber.
void skipDraws(Random& random, uint64_t count);

}  // namespace korvalis
