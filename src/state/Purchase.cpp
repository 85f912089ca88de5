/*
 * Gives canPay and pay outside the header, both refusing a participant index outside the table;
 * pay takes each of the five prices from stock through addAmount.
 */
#include "state/Purchase.h"

#include "state/Amounts.h"

namespace korvalis {

bool canPay(World& w, int p, const PriceRow& price) {
    if (p < 0 || p >= MaxParticipants) return false;
    for (int r = 0; r < ResourceCount; ++r)
        if (price[r] > w.game.resources[p][r]) return false;
    return true;
}

void pay(World& w, int p, const PriceRow& price) {
    if (p < 0 || p >= MaxParticipants) return;
    for (int r = 0; r < ResourceCount; ++r) addAmount(w.game.resources[p][r], -static_cast<int64_t>(price[r]));
}

}  // namespace korvalis
