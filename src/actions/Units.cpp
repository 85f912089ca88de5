#include "actions/Units.h"

#include "actions/UnitRules.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "console/SelectionMenu.h"
#include "state/Amounts.h"
#include "state/Changes.h"
#include "state/Cp850.h"
#include "state/GameState.h"
#include "state/Purchase.h"
#include "state/Random.h"

namespace korvalis {

// Entry c is unlocked once the level is above 4c + 3, i.e. level / 4 entries.
int unlockedByLevel(int32_t level, int entries) {
    if (level < 4 || entries < 1) return 0;
    return level / 4 < entries ? level / 4 : entries;
}

int offeredUnitKinds(int32_t level) { return unlockedByLevel(level, UnitKindCount); }

int32_t passDifficulty(int32_t difficulty) { return difficulty > HighestDifficulty ? HighestDifficulty : difficulty; }

int32_t plannedUnitPurchases(World& w, int32_t difficulty) {
    const int64_t draw = randomBelow(w.random, 10);
    return clampToInt32((draw + passDifficulty(difficulty)) * 5);
}

int computerUnitPurchaseChoice(World& w, int itemCount, int32_t pass, int32_t plannedPasses, int32_t population) {
    int pick = randomBelow(w.random, itemCount - 1) + 1;  // a listed kind, never "zurück"
    if (pass > plannedPasses || population < UnitPurchasePopulation) pick = itemCount;
    return pick;
}

int computerUnitDevelopmentChoice(World& w, int itemCount, int32_t pass, int32_t difficulty) {
    int pick = randomBelow(w.random, itemCount - 1) + 1;
    if (pass > 5 * int64_t{passDifficulty(difficulty)}) pick = itemCount;
    return pick;
}

namespace {

void raiseByOne(int32_t& value) {
    if (value < INT32_MAX) ++value;
}

// Buying and developing are one screen with two faces: what gates the list,
// which price row is paid, and what a purchase raises.
enum class UnitScreen { Purchase, Development };

void runUnitScreen(World& w, UnitScreen screen) {
    const int p = w.game.currentPlayer;
    if (p < 0 || p >= MaxParticipants) return;
    const bool human = w.game.control[p] == Human;
    const bool buying = screen == UnitScreen::Purchase;

    // Drawn for every participant, so a human's visit moves the generator just
    // as a computer's does.
    const int32_t plannedPasses = buying ? plannedUnitPurchases(w, w.game.difficulty) : 0;
    int32_t pass = 0;
    int choice = 1;

    for (;;) {
        if (pass < INT32_MAX) ++pass;
        if (human) clearScreen(w);

        const int kinds = offeredUnitKinds(w.game.buildingLevel[p][buying ? Spaceport : TrainingCamp]);
        const int itemCount = kinds + 1;
        // A computer sees no menu: its texts are only written for a human.
        if (human) {
            setMenuText(w, 0, buying ? "Einheiten kaufen" : "Einheiten entwickeln");
            for (int k = 0; k < kinds; ++k) setMenuText(w, k + 1, w.session.unitName[k]);
            setMenuText(w, itemCount, "zurück"_cp);
        }

        w.session.menuMode = buying ? MenuUnitPurchase : MenuUnitDevelopment;
        if (human)
            choice = runSelectionMenu(w, itemCount, choice);
        else if (buying)
            choice = computerUnitPurchaseChoice(w, itemCount, pass, plannedPasses, w.game.resources[p][Population]);
        else
            choice = computerUnitDevelopmentChoice(w, itemCount, pass, w.game.difficulty);
        w.session.menuMode = MenuNone;

        if (choice == itemCount || choice == 0) return;
        // Left through F5 or an alliance key: no choice, show the screen again.
        if (choice < 1 || choice > kinds) continue;

        // A human's prices were just refreshed by the menu's pane; a computer
        // pays what the table held when it came in.
        const int kind = choice - 1;
        const PriceRow& price = buying ? w.game.unitCost[kind] : w.game.unitDevCost[kind];
        if (!canPay(w, p, price)) {
            if (human) showMessage(w, buying ? "zu wenig Rohstoffe!" : "Rohstoffe fehlen!");
            continue;
        }
        if (buying) {
            raiseByOne(w.game.unitCount[p][kind]);
        } else {
            raiseByOne(w.game.unitDevLevel[p][kind]);
            raiseByOne(w.game.unitDevLevelWork[p][kind]);
            levelsChanged(w, p);
        }
        pay(w, p, price);
    }
}

}  // namespace

void buyUnits(World& w) { runUnitScreen(w, UnitScreen::Purchase); }

void developUnits(World& w) { runUnitScreen(w, UnitScreen::Development); }

}  // namespace korvalis
