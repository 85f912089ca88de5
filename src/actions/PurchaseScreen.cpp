#include "actions/PurchaseScreen.h"

#include "actions/BuildingRules.h"
#include "actions/ResearchRules.h"
#include "actions/UnitRules.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "console/SelectionMenu.h"
#include "state/CostTable.h"
#include "state/Cp850.h"
#include "state/GameState.h"

namespace korvalis {

namespace {

// ---- Gebäude kaufen: the buildings the MainHouse level lists ----

int listedBuildings(World& w, int p) { return listedBuildingCount(w.game.buildingLevel[p][MainHouse]); }
int buildingOfItem(const World&, int item) { return item - 1; }
const char* buildingText(const World&, int item) { return buildingRows[item - 1].name; }
int32_t plannedBuildings(World& w) {
    return plannedBuildingPasses(w, w.game.year, w.game.startResources, w.game.difficulty);
}
[[gnu::always_inline]] inline int computerBuilding(World& w, Random& random, int p, int itemCount, int32_t pass,
                                                   int32_t planned) {
    return computerBuildingChoice(random, itemCount, w.game.resources[p][Population], w.game.year, w.game.difficulty,
                                  pass, planned);
}

// ---- Einheiten kaufen / entwickeln: the kinds the Spaceport or TrainingCamp lists ----

int listedPurchaseKinds(World& w, int p) { return offeredUnitKinds(w.game.buildingLevel[p][Spaceport]); }
int listedDevelopmentKinds(World& w, int p) { return offeredUnitKinds(w.game.buildingLevel[p][TrainingCamp]); }
int kindOfItem(const World&, int item) { return item - 1; }
const char* kindText(const World& w, int item) { return w.session.unitName[item - 1]; }
int32_t plannedPurchases(World& w) { return plannedUnitPurchases(w, w.game.difficulty); }
int computerPurchase(World& w, Random& random, int p, int itemCount, int32_t pass, int32_t planned) {
    return computerUnitPurchaseChoice(random, itemCount, pass, planned, w.game.resources[p][Population]);
}
int64_t lastPurchasePass(const World& w, int p, int32_t planned) {
    return lastUnitPurchasePass(planned, w.game.resources[p][Population]);
}
int computerDevelopment(World& w, Random& random, int, int itemCount, int32_t pass, int32_t) {
    return computerUnitDevelopmentChoice(random, itemCount, pass, w.game.difficulty);
}
int64_t lastDevelopmentPass(const World& w, int, int32_t) { return lastUnitDevelopmentPass(w.game.difficulty); }

// ---- Forschen: the TechCenter's topics, then the BattleStation's ----

int listedTopics(World& w, int p) {
    const int techTopics = offeredTechCenterTopics(w.game.buildingLevel[p][TechCenter]);
    // The pane maps the items back to topics by this count.
    w.session.researchTopicCount = techTopics;
    return techTopics + offeredBattleStationTopics(w.game.buildingLevel[p][BattleStation]);
}
int topicOfItem(const World& w, int item) { return researchTopicOfItem(item, w.session.researchTopicCount); }
const char* topicText(const World& w, int item) {
    const int topic = topicOfItem(w, item);
    return topic < 0 ? "" : w.session.researchName[topic];
}
[[gnu::always_inline]] inline int computerTopic(World& w, Random& random, int p, int itemCount, int32_t pass, int32_t) {
    return computerResearchChoice(random, itemCount, pass, w.game.difficulty, w.game.researchLevel[p][Speed],
                                  w.game.eventChance, w.game.researchLevel[p][MetalResearch]);
}
int64_t lastTopicPass(const World& w, int, int32_t) { return lastResearchPass(w.game.difficulty); }

}  // namespace

// Legend: title, pane, order, listed, item → building/kind/topic, item text,
// planned passes, computer's choice, its last pass, refusal at the cap, refusal for
// want of stock.
constexpr std::array<ShopDescription, ShopCount> shops = {{
    {"Gebäude kaufen"_cp, MenuBuildings, OrderKind::BuyBuilding, listedBuildings, buildingOfItem, buildingText,
     plannedBuildings, computerBuilding, nullptr, "du bist bereits auf der höchsten Stufe!"_cp,
     "kannst du dir nicht leisten!"_cp},
    {"Einheiten kaufen", MenuUnitPurchase, OrderKind::BuyUnit, listedPurchaseKinds, kindOfItem, kindText,
     plannedPurchases, computerPurchase, lastPurchasePass, nullptr, "zu wenig Rohstoffe!"},
    {"Einheiten entwickeln", MenuUnitDevelopment, OrderKind::DevelopUnit, listedDevelopmentKinds, kindOfItem, kindText,
     nullptr, computerDevelopment, lastDevelopmentPass, nullptr, "Rohstoffe fehlen!"},
    {"Forschen", MenuResearch, OrderKind::Research, listedTopics, topicOfItem, topicText, nullptr, computerTopic,
     lastTopicPass, nullptr, "Kannst du dir nicht leisten!"},
}};
static_assert(ShopCount == 4);

const char* refusalMessage(const ShopDescription& shop, Refusal refusal) {
    switch (refusal) {
        case Refusal::AtCap: return shop.atCapMessage;
        case Refusal::CannotPay: return shop.cannotPayMessage;
        default: return nullptr;
    }
}

namespace {

// No shop lists more than 13 items; one further on (a damaged record's
// level) shares bit 0, which only says that something can be bought.
constexpr int MaxListedItems = 31;

// The items shop K lists for p that would be bought now: bit c for the
// listed item c (1-based), as the order's check answers for each.
template <ShopKind K>
uint32_t itemsPassing(World& w, int p, int listed) {
    constexpr const ShopDescription& shop = shops[K];
    uint32_t passing = 0;
    for (int choice = 1; choice <= listed; ++choice) {
        const int item = shop.itemOf(w, choice);
        if (item >= 0 && applyOrder(w, Order{shop.order, p, item}, Mode::Check).allowed())
            passing |= choice <= MaxListedItems ? 1u << choice : 1u;
    }
    return passing;
}

// A computer's visit to shop K: the same passes as a human's menu, with the
// choice drawn instead of read. Written for each shop on its own, so that
// its functions and its order fold into one tight loop.
//
// Within a visit the prices stand still and only a purchase moves the stock
// or a level. So once a pass is turned down, the check's answer for every
// listed item holds until the next purchase: it is asked once for all of
// them, and a pass that draws an item turned down is passed over without
// asking again. When no listed item could be bought, every pass left is
// turned down as well: where those passes draw once each, the generator is
// moved past their draws in one step.
template <ShopKind K>
void computerPasses(World& w, int p) {
    constexpr const ShopDescription& shop = shops[K];
    // Since the last purchase: whether the listed items were checked, and
    // which of them would be bought.
    bool checkedSincePurchase = false;
    uint32_t passing = 0;
    // Drawn for every participant, so a human's visit moves the generator just
    // as a computer's does.
    int32_t plannedPasses = 0;
    if constexpr (shop.plannedPasses != nullptr) plannedPasses = shop.plannedPasses(w);
    // A computer sees no menu, and no pane looks at its menu mode.
    w.session.menuMode = MenuNone;
    // The passes draw from a copy of the generator, handed back as the visit
    // ends: nothing else draws meanwhile, and the copy stays in the
    // processor's registers where the world's generator would be written
    // out and read back around every purchase.
    Random random = w.random;
    int32_t pass = 0;
    // Only a building can list more: the other shops list the same all visit.
    int listed = shop.listed(w, p);
    for (;;) {
        if (pass < INT32_MAX) ++pass;
        if constexpr (K == BuildingShop) listed = shop.listed(w, p);
        const int itemCount = listed + 1;
        // A computer pays what the table held when its pass began.
        const int choice = shop.computerChoice(w, random, p, itemCount, pass, plannedPasses);
        if (choice == itemCount || choice == 0) break;
        if (choice < 1 || choice > listed) continue;
        const int item = shop.itemOf(w, choice);
        if (item < 0) continue;
        if constexpr (shop.lastPass != nullptr) {
            // Turned down before, and nothing has moved since.
            if (checkedSincePurchase && choice <= MaxListedItems && !(passing >> choice & 1)) continue;
        }
        if (applyOrder(w, Order{shop.order, p, item}, Mode::Execute).allowed()) {
            checkedSincePurchase = false;
            continue;
        }
        if constexpr (shop.lastPass != nullptr) {
            if (!checkedSincePurchase) {
                passing = itemsPassing<K>(w, p, listed);
                checkedSincePurchase = true;
            }
            if (passing == 0) {
                const int64_t last = shop.lastPass(w, p, plannedPasses);
                if (last > pass) skipDraws(random, static_cast<uint64_t>(last - pass));
                break;
            }
        }
    }
    w.random = random;
}

}  // namespace

void runPurchaseScreen(World& w, const ShopDescription& shop) {
    const int p = w.game.currentPlayer;
    if (p < 0 || p >= MaxParticipants) return;
    const bool human = w.game.control[p] == Human;
    if (!human) {
        if (&shop == &shops[BuildingShop]) return computerPasses<BuildingShop>(w, p);
        if (&shop == &shops[UnitShop]) return computerPasses<UnitShop>(w, p);
        if (&shop == &shops[DevelopmentShop]) return computerPasses<DevelopmentShop>(w, p);
        if (&shop == &shops[ResearchShop]) return computerPasses<ResearchShop>(w, p);
        // A shop from outside the table: the loop below serves it.
    }

    // Drawn for every participant, so a human's visit moves the generator just
    // as a computer's does.
    const int32_t plannedPasses = shop.plannedPasses ? shop.plannedPasses(w) : 0;
    int32_t pass = 0;
    int choice = 1;

    for (;;) {
        if (pass < INT32_MAX) ++pass;
        if (human) clearScreen(w);

        const int listed = shop.listed(w, p);
        const int itemCount = listed + 1;
        // A computer sees no menu: its texts are only written for a human.
        if (human) {
            setMenuText(w, 0, shop.title);
            for (int i = 1; i <= listed; ++i) setMenuText(w, i, shop.itemText(w, i));
            setMenuText(w, itemCount, "zurück"_cp);
        }

        w.session.menuMode = shop.menuMode;
        if (human) {
            // The detail pane draws what the cost table holds, so the table is
            // worked out before the menu draws. The pane stands beside every
            // item but "zurück": a menu of "zurück" alone shows none and needs
            // no prices. A purchase in the pass before has moved a level, so
            // the prices are fresh again in every pass.
            if (itemCount > 1) recomputeCostTable(w);
            choice = runSelectionMenu(w, itemCount, choice);
        } else {
            // A computer pays what the table held when its pass began.
            choice = shop.computerChoice(w, w.random, p, itemCount, pass, plannedPasses);
        }
        w.session.menuMode = MenuNone;

        if (choice == itemCount || choice == 0) return;
        // Left through F5 or an alliance key: no choice, show the screen again.
        if (choice < 1 || choice > listed) continue;

        const int item = shop.itemOf(w, choice);
        if (item < 0) continue;
        const OrderResult result = applyOrder(w, Order{shop.order, p, item}, Mode::Execute);
        if (!result.allowed()) {
            const char* message = refusalMessage(shop, result.refusal);
            if (human && message) showMessage(w, message);
        }
    }
}

}  // namespace korvalis
