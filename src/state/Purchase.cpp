#include "state/Purchase.h"

#include "state/Amounts.h"

namespace korvalis {

bool canPay(int p, const PriceRow& price) {
    if (p < 0 || p >= MaxParticipants) return false;
    for (int r = 0; r < ResourceCount; ++r)
        if (price[r] > game.resources[p][r]) return false;
    return true;
}

void pay(int p, const PriceRow& price) {
    if (p < 0 || p >= MaxParticipants) return;
    for (int r = 0; r < ResourceCount; ++r) addAmount(game.resources[p][r], -static_cast<int64_t>(price[r]));
}

}  // namespace korvalis
