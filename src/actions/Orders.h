// Orders: what a participant asks of the game, written as a value and applied
// to a world through one entry. The check pass says whether the order is
// allowed (is the item listed, is the building at its highest level) and
// whether it can be paid, and changes nothing; the execute pass makes that
// very check and, when it passes, pays and raises. A human's screen and a
// computer's pass both go through applyOrder, so what is allowed and what is
// done can never drift apart.
#pragma once

#include <cstdint>

#include "state/World.h"

namespace korvalis {

// The four purchases of the shops, and a look at another planet.
enum class OrderKind : uint8_t {
    BuyBuilding,  // item: building, one level up
    BuyUnit,      // item: unit kind, one unit more
    DevelopUnit,  // item: unit kind, one development level up
    Research,     // item: research topic, one level up
    Spy,          // item: the planet spied on; counts one spy of this turn
};

struct Order {
    OrderKind kind = OrderKind::BuyBuilding;
    int participant = -1;
    int item = -1;
};

enum class Mode : uint8_t { Check, Execute };

// Why an order is turned down; the first rule that fails is named.
enum class Refusal : uint8_t {
    None,
    NoParticipant,  // the participant names no row of the record
    NotOnTurn,      // the price table in the record is somebody else's
    NotListed,      // the participant's buildings do not list the item
    AtCap,          // the building stands at its highest level
    CannotPay,      // a price above the participant's stock
    SpiesUsedUp,    // "Spionage" allows no further spy this turn
};

struct OrderResult {
    Refusal refusal = Refusal::None;
    bool allowed() const { return refusal == Refusal::None; }
};

// Applies order to w. A purchase's price is the row of the cost table the record holds,
// which is always currentPlayer's: a human's screen works the table out before
// each menu, a computer pays what its table held when its pass began. So only
// currentPlayer may order. Check changes nothing; Execute changes nothing
// either when it refuses.
OrderResult applyOrder(World& w, const Order& order, Mode mode);

}  // namespace korvalis
