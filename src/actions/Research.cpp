/*
 * Runs "Forschen" by handing the research row of the shop table to the shared purchase screen.
 */
#include "actions/Research.h"

#include <algorithm>

#include "actions/PurchaseScreen.h"
#include "actions/ResearchRules.h"
#include "actions/UnitRules.h"
#include "state/GameState.h"
#include "state/Random.h"

namespace korvalis {

// The screen itself picks menu or generator by who controls currentPlayer.
void doResearch(World& w) { runPurchaseScreen(w, shops[ResearchShop]); }

}  // namespace korvalis
