// The one purchase screen, and the table of the four shops it runs:
// "Gebäude kaufen", "Einheiten kaufen", "Einheiten entwickeln" and "Forschen".
// A shop is a row of data and a few small functions; the screen loop, the
// computer's branch, the orders and the refusals are the same for all four.
#pragma once

#include <array>
#include <cstdint>

#include "actions/Orders.h"
#include "state/World.h"

namespace korvalis {

enum ShopKind { BuildingShop, UnitShop, DevelopmentShop, ResearchShop, ShopCount };

struct ShopDescription {
    const char* title;  // menu title, code page 850
    int menuMode;       // which detail pane the menu shows
    OrderKind order;    // what a purchase in this shop orders
    // Items listed for participant p this pass ("zurück" not counted). May
    // leave a note for the detail pane (research: where its BattleStation
    // topics begin).
    int (*listed)(World& w, int p);
    // The building, unit kind or topic listed item `item` (1-based) stands
    // for, -1 for none; read after `listed` in the same pass.
    int (*itemOf)(const World& w, int item);
    // Menu text of listed item `item`.
    const char* (*itemText)(const World& w, int item);
    // Purchase passes planned as the screen opens, drawn for every
    // participant; nullptr draws nothing and plans 0.
    int32_t (*plannedPasses)(World& w);
    // A computer's menu position in pass `pass` of a menu of itemCount items,
    // itemCount meaning "zurück", drawn from `random` (the world's generator,
    // or the copy a computer's visit keeps at hand).
    int (*computerChoice)(World& w, Random& random, int p, int itemCount, int32_t pass, int32_t plannedPasses);
    // The first pass in which the computer's choice leaves for certain, where
    // every pass up to it draws exactly once; nullptr where a pass draws a
    // varying number of times.
    int64_t (*lastPass)(const World& w, int p, int32_t plannedPasses);
    // Where lastPass is given: the menu position that a computer's one draw
    // of a pass, `drawn` (1..itemCount - 1), stands for. Its choice in a pass
    // before the last is this position, and itemCount from the last on.
    int (*drawnPosition)(const World& w, int p, int drawn, int itemCount);
    // Where drawnPosition is given, all of its draws at once: of the draws
    // 1..listed, those whose position stands for an item among `items`, bit
    // d for draw d (bit i of `items` for item i), read after `listed`.
    uint32_t (*drawsOnItems)(const World& w, int p, int listed, uint32_t items);
    const char* atCapMessage;      // nullptr: nothing in this shop has a cap
    const char* cannotPayMessage;  // shown to a human whose stock falls short
};

extern const std::array<ShopDescription, ShopCount> shops;

// The message a human sees when the shop turns an order down for this
// reason; nullptr for a refusal the screen passes over in silence.
const char* refusalMessage(const ShopDescription& shop, Refusal refusal);

// Runs shop for currentPlayer: a human picks from the menu, a computer from
// the generator, until "zurück" (or Esc, or the computer's plan runs out).
void runPurchaseScreen(World& w, const ShopDescription& shop);

}  // namespace korvalis
