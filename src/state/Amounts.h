// Resource amounts are 32-bit counters. A wrapped amount would read as
// negative and block every purchase, so additions stop at the largest value.
#pragma once

#include <cstdint>

namespace korvalis {

constexpr int32_t MaxAmount = INT32_MAX;

// A value worked out in 64 bits, held at the edges of 32 bits instead of
// wrapping (a wrapped price would read as negative, that is free).
constexpr int32_t clampToInt32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

// A level or counter one up, held at the largest value instead of wrapping.
inline void raiseByOne(int32_t& v) {
    if (v < INT32_MAX) ++v;
}

// amount + delta, held within 0 .. MaxAmount when amount is in that range.
inline void addAmount(int32_t& amount, int64_t delta) {
    int64_t v = static_cast<int64_t>(amount) + delta;
    if (v > MaxAmount) v = MaxAmount;
    if (v < INT32_MIN) v = INT32_MIN;
    amount = static_cast<int32_t>(v);
}

}  // namespace korvalis
