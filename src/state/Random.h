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
// 0..32767. Written out here: a computer's turn draws some two hundred times.
inline int randomNumber(Random& random) {
    ++random.draws;
    random.state = random.state * 22695477u + 1u;
    return static_cast<int>((random.state >> 16) & 0x7FFFu);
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
[[gnu::always_inline]] inline int randomBelow(Random& random, const DrawRange& range) {
    const int r = randomNumber(random);
    if (range.n < 1) return 0;
    // No draw reaches 32768, so a wider range leaves it as it is.
    if (range.n > 0x7FFF) return r;
    const uint32_t fraction = range.factor * static_cast<uint32_t>(r);
    return static_cast<int>((uint64_t{fraction} * static_cast<uint32_t>(range.n)) >> 32);
}

// Moves the generator past `count` draws whose values nobody reads, in a few
// steps instead of one per draw; afterwards the state and the draw count are
// those of `count` calls of randomNumber.
void skipDraws(Random& random, uint64_t count);

}  // namespace korvalis
