#pragma once

#include <cstdint>

#include "state/World.h"

namespace korvalis {

// Plays currentPlayer's turn; endFlag becomes 1 when the game was ended.
void playTurn(World& w, int& endFlag);

// Where the items of one pass's orders menu stand (0 = not in the menu). The
// first five depend on the buildings; the seven after them are always there,
// counted back from the end ("Angreifen" is itemCount - 6, "Ende" itemCount).
struct OrdersMenu {
    int itemCount = 0;
    int buildings = 0;
    int buyUnits = 0;
    int developUnits = 0;
    int research = 0;
    int spy = 0;
    int attack = 0;
    int endYear = 0;
    int unitList = 0;
    int ranking = 0;
    int save = 0;
    int load = 0;
    int quit = 0;
};

// The orders menu of participant p, built from its buildings; fills menuText
// too unless withTexts is false (a computer's turn shows no menu).
OrdersMenu buildOrdersMenu(World& w, int p, bool withTexts = true);

// What one pass of the orders menu does, whoever chose it.
enum class TurnStep : uint8_t {
    None,  // no item: the menu is shown again (F5, an alliance key)
    BuyBuildings,
    BuyUnits,
    DevelopUnits,
    Research,
    Spy,
    Attack,
    EndYear,
    UnitList,
    Ranking,
    Save,
    Load,
    Quit,  // "Ende", or Esc (choice 0): asked once more
};

// Where "Forschen" and "Spionieren" stood the last time they were listed in
// this turn; they keep that number through passes that do not list them.
struct KeptItems {
    int research = 0;
    int spy = 0;
};

// The step that menu position `choice` of participant p's menu stands for.
// A shop opens only while its buildings list it, so a kept number that means
// another item in a smaller menu opens nothing.
TurnStep stepOfChoice(const World& w, int p, const OrdersMenu& menu, const KeptItems& kept, int choice);

// The status screen of participant p (drawn on a cleared screen).
void drawStatusScreen(World& w, int p);

}  // namespace korvalis
