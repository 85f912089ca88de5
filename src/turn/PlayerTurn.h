#pragma once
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

// The status screen of participant p (drawn on a cleared screen).
void drawStatusScreen(World& w, int p);

}  // namespace korvalis
