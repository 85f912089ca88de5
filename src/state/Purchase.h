// One purchase step, shared by every screen that sells something (buildings,
// units, development, research): the screen decides what is bought, these two
// decide whether it can be paid and pay it. Keeping the check and the payment
// side by side means they can never disagree.
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "state/Amounts.h"
#include "state/GameState.h"
#include "state/World.h"

namespace korvalis {

using PriceRow = int32_t[ResourceCount];

// Every one of the five prices at most participant p's stock, compared as
// signed numbers (a wrapped, negative stock pays nothing). A row outside the
// table can never pay.
inline bool canPay(const World& w, int p, const PriceRow& price) {
    if (p < 0 || p >= MaxParticipants) return false;
    const int32_t* stock = w.game.resources[p];
    // All five are compared, whatever the first says: a computer's pass
    // picks at random, so where the comparisons would stop is a guess the
    // processor gets wrong half the time.
    static_assert(ResourceCount == 5);
#if defined(__SSE2__)
    // The first four side by side in one comparison, then Titan.
    const __m128i shortOfFirstFour = _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(price)),
                                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(stock)));
    return (_mm_movemask_epi8(shortOfFirstFour) == 0) & (price[Titan] <= stock[Titan]);
#else
    bool shortOfAny = false;
    for (int r = 0; r < ResourceCount; ++r) shortOfAny |= price[r] > stock[r];
    return !shortOfAny;
#endif
}

// pay, for a price canPay has just allowed: every price is at most its stock,
// so no stock can fall below 0; only a negative price can push one up to
// the largest amount.
inline void payAllowed(World& w, int p, const PriceRow& price) {
    int32_t* stock = w.game.resources[p];
    static_assert(MaxAmount == INT32_MAX, "the only way past the largest amount is to overflow");
#if defined(__SSE2__)
    // The first four in one subtraction and one store: the next pass reads
    // them back in one piece (canPay), which the processor can hand over
    // straight from a single store but not from four.
    const __m128i have = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stock));
    const __m128i cost = _mm_loadu_si128(reinterpret_cast<const __m128i*>(price));
    const __m128i left = _mm_sub_epi32(have, cost);
    // Prices at least 0, as every price of a sound record is: a stock at
    // least its price falls to a number from 0 to itself.
    if ((_mm_movemask_ps(_mm_castsi128_ps(cost)) | (price[Titan] < 0)) == 0) [[likely]] {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(stock), left);
        stock[Titan] -= price[Titan];
        return;
    }
    // Overflowed where stock and price differ in sign and the result's sign
    // is not the stock's.
    const __m128i overflowed =
        _mm_srai_epi32(_mm_and_si128(_mm_xor_si128(have, cost), _mm_xor_si128(have, left)), 31);
    const __m128i kept = _mm_or_si128(_mm_andnot_si128(overflowed, left),
                                      _mm_and_si128(overflowed, _mm_set1_epi32(MaxAmount)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(stock), kept);
    int32_t titanLeft;
    if (__builtin_sub_overflow(stock[Titan], price[Titan], &titanLeft)) titanLeft = MaxAmount;
    stock[Titan] = titanLeft;
#else
    for (int r = 0; r < ResourceCount; ++r) {
        int32_t left;
        if (__builtin_sub_overflow(stock[r], price[r], &left)) left = MaxAmount;
        stock[r] = left;
    }
#endif
}

// Takes the five prices, Population included, from participant p's stock.
inline void pay(World& w, int p, const PriceRow& price) {
    if (p < 0 || p >= MaxParticipants) return;
    for (int r = 0; r < ResourceCount; ++r) addAmount(w.game.resources[p][r], -static_cast<int64_t>(price[r]));
}

}  // namespace korvalis
