// One purchase step, shared by every screen that sells something (buildings,
// units, development, research): the screen decides what is bought, these two
// decide whether it can be paid and pay it. Keeping the check and the payment
// side by side means they can never disagree.
#pragma once

#include <cstdint>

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
    for (int r = 0; r < ResourceCount; ++r)
        if (price[r] > stock[r]) return false;
    return true;
}

// Takes the five prices, Population included, from participant p's stock.
inline void pay(World& w, int p, const PriceRow& price) {
    if (p < 0 || p >= MaxParticipants) return;
    for (int r = 0; r < ResourceCount; ++r) addAmount(w.game.resources[p][r], -static_cast<int64_t>(price[r]));
}

}  // namespace korvalis
