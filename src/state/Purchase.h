// One purchase step, shared by every screen that sells something (buildings,
// units, development, research): the screen decides what is bought, these two
// decide whether it can be paid and pay it. Keeping the check and the payment
// side by side means they can never disagree.
#pragma once

#include <cstdint>

#include "state/GameState.h"
#include "state/World.h"

namespace korvalis {

using PriceRow = int32_t[ResourceCount];

// Every one of the five prices at most participant p's stock, compared as
// signed numbers (a wrapped, negative stock pays nothing). A row outside the
// table can never pay.
bool canPay(World& w, int p, const PriceRow& price);

// Takes the five prices, Population included, from participant p's stock.
void pay(World& w, int p, const PriceRow& price);

}  // namespace korvalis
