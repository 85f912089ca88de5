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

// No shop lists more than 13 items; a draw further on (a damaged record's
// level) shares bit 0, which only says that something can be bought.
constexpr int MaxListedItems = 31;
constexpr uint32_t drawnBit(int drawn) { return drawn <= MaxListedItems ? 1u << drawn : 1u; }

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
int drawnAsListed(const World&, int, int drawn, int) { return drawn; }
// Draw d is kind d - 1; no more kinds are listed than a bit each.
static_assert(UnitKindCount <= MaxListedItems);
uint32_t drawsOnKinds(const World&, int, int listed, uint32_t kinds) {
    return (kinds & orders_detail::firstItems(listed)) << 1;
}

// ---- Forschen: the TechCenter's topics, then the BattleStation's ----

int listedTopics(World& w, int p) {
    const int techTopics = offeredTechCenterTopics(w.game.buildingLevel[p][TechCenter]);
    // The pane maps the items back to topics by this count.
    w.session.researchTopicCount = techTopics;
    return techTopics + offeredBattleStationTopics(w.game.buildingLevel[p][BattleStation]);
}
[[gnu::always_inline]] inline int topicOfItem(const World& w, int item) {
    return researchTopicOfItem(item, w.session.researchTopicCount);
}
const char* topicText(const World& w, int item) {
    const int topic = topicOfItem(w, item);
    return topic < 0 ? "" : w.session.researchName[topic];
}
[[gnu::always_inline]] inline int computerTopic(World& w, Random& random, int p, int itemCount, int32_t pass, int32_t) {
    return computerResearchChoice(random, itemCount, pass, w.game.difficulty, w.game.researchLevel[p][Speed],
                                  w.game.eventChance, w.game.researchLevel[p][MetalResearch]);
}
int64_t lastTopicPass(const World& w, int, int32_t) { return lastResearchPass(w.game.difficulty); }
[[gnu::always_inline]] inline int drawnTopicPosition(const World& w, int p, int drawn, int itemCount) {
    return researchPositionAfterRules(drawn, itemCount, w.game.researchLevel[p][Speed], w.game.eventChance,
                                      w.game.researchLevel[p][MetalResearch]);
}
// Draws 1..techTopics stand for topics 0.., the draws after them for the
// BattleStation's topics from GeneralLife; then the research rules send
// draws 1 to 3 to the last listed position where they apply.
uint32_t drawsOnTopics(const World& w, int p, int listed, uint32_t topics) {
    using orders_detail::firstItems;
    const int techTopics = w.session.researchTopicCount;
    // Counts the screen never lists: the draws are asked one by one.
    if (techTopics < 0 || techTopics > listed || listed - techTopics > TopicCount - GeneralLife) {
        uint32_t draws = 0;
        for (int drawn = 1; drawn <= listed; ++drawn) {
            const unsigned topic = static_cast<unsigned>(topicOfItem(w, drawnTopicPosition(w, p, drawn, listed + 1)));
            if (topic < 32 && (topics >> topic & 1)) draws |= drawnBit(drawn);
        }
        return draws;
    }
    const uint32_t onTechTopics = (topics & firstItems(techTopics)) << 1;
    const uint32_t onStationTopics = (topics >> GeneralLife & firstItems(listed - techTopics)) << (techTopics + 1);
    const uint32_t draws = onTechTopics | onStationTopics;
    // The rules move draws 1, 2 and 3 (as far as they are listed) to the last position.
    const uint32_t moved = (uint32_t{w.game.researchLevel[p][Speed] > 5} << 1 | uint32_t{w.game.eventChance == 0} << 2 |
                            uint32_t{w.game.researchLevel[p][MetalResearch] > 2} << 3) &
                           firstItems(listed + 1);
    const uint32_t lastPasses = draws >> listed & 1;
    return (draws & ~moved) | (lastPasses ? moved : 0);
}

}  // namespace

// Legend: title, pane, order, listed, item → building/kind/topic, item text,
// planned passes, computer's choice, its last pass, the position a draw stands
// for, the draws on given items, refusal at the cap, refusal for want of stock.
constexpr std::array<ShopDescription, ShopCount> shops = {{
    {"Gebäude kaufen"_cp, MenuBuildings, OrderKind::BuyBuilding, listedBuildings, buildingOfItem, buildingText,
     plannedBuildings, computerBuilding, nullptr, nullptr, nullptr, "du bist bereits auf der höchsten Stufe!"_cp,
     "kannst du dir nicht leisten!"_cp},
    {"Einheiten kaufen", MenuUnitPurchase, OrderKind::BuyUnit, listedPurchaseKinds, kindOfItem, kindText,
     plannedPurchases, computerPurchase, lastPurchasePass, drawnAsListed, drawsOnKinds, nullptr, "zu wenig Rohstoffe!"},
    {"Einheiten entwickeln", MenuUnitDevelopment, OrderKind::DevelopUnit, listedDevelopmentKinds, kindOfItem, kindText,
     nullptr, computerDevelopment, lastDevelopmentPass, drawnAsListed, drawsOnKinds, nullptr, "Rohstoffe fehlen!"},
    {"Forschen", MenuResearch, OrderKind::Research, listedTopics, topicOfItem, topicText, nullptr, computerTopic,
     lastTopicPass, drawnTopicPosition, drawsOnTopics, nullptr, "Kannst du dir nicht leisten!"},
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

// For a shop whose passes draw once each: the draws 1..listed whose menu
// position shop K would sell to p now, bit d for draw d, as the order's
// check answers for each.
template <ShopKind K>
uint32_t drawsPassing(World& w, int p, int listed) {
    constexpr const ShopDescription& shop = shops[K];
    // The check's answer for every item at once (an item past bit 31 is
    // never listed), and the draws that land on those items.
    return shop.drawsOnItems(w, p, listed, allowedPurchases(w, shop.order, p, ~0u));
}

// A computer's visit to a shop whose passes draw once each (units,
// development, research): the same passes as a human's menu, with the choice
// drawn instead of read.
//
// Within a visit the prices and the listing stand still, and only a purchase
// moves the stock or a level. So once a pass is turned down, the check is
// asked for every draw at once, and its answers hold until the next purchase:
// a pass whose draw is turned down is over right after its draw. When no
// draw could buy anything, every pass left is turned down as well, and the
// generator is moved past their draws in one step.
template <ShopKind K>
void passesDrawingOnce(World& w, Random& random, int p, int32_t plannedPasses) {
    constexpr const ShopDescription& shop = shops[K];
    static_assert(shop.lastPass != nullptr && shop.drawnPosition != nullptr && shop.drawsOnItems != nullptr);
    // The listing stands for the whole visit, and so does the participant on
    // turn: what every purchase asks first is asked once.
    const int listed = shop.listed(w, p);
    const int itemCount = listed + 1;
    const ShopPurchases<shop.order> purchases(w, p);
    // Moves only with a purchase (the units' plan ends below 800 inhabitants).
    int64_t last = shop.lastPass(w, p, plannedPasses);
    // Since the last purchase: whether the draws were checked, and which of
    // them would buy something.
    bool checked = false;
    uint32_t passing = 0;
    for (int64_t pass = 1;; ++pass) {
        // The pass's one draw, made in the last pass too.
        const int drawn = randomBelow(random, itemCount - 1) + 1;
        if (pass >= last) return;
        if (checked && drawn <= MaxListedItems && !(passing >> drawn & 1)) continue;
        const int choice = shop.drawnPosition(w, p, drawn, itemCount);
        if (choice < 1 || choice > listed) continue;
        const int item = shop.itemOf(w, choice);
        if (item < 0) continue;
        if (purchases.apply(w, item, Mode::Execute).allowed()) {
            checked = false;
            last = shop.lastPass(w, p, plannedPasses);
            continue;
        }
        if (!checked) {
            passing = drawsPassing<K>(w, p, listed);
            checked = true;
        }
        if (passing == 0) {
            if (last > pass) skipDraws(random, static_cast<uint64_t>(last - pass));
            return;
        }
    }
}

// A computer's visit to shop K. The buildings' passes draw more than once
// where a rule asks for it, and are made one by one as a human's menu makes
// them, with the choice drawn instead of read.
template <ShopKind K>
void computerPasses(World& w, int p) {
    constexpr const ShopDescription& shop = shops[K];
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
    if constexpr (shop.lastPass != nullptr) {
        passesDrawingOnce<K>(w, random, p, plannedPasses);
    } else {
        for (int32_t pass = 1;; pass += pass < INT32_MAX) {
            const int listed = shop.listed(w, p);
            const int itemCount = listed + 1;
            // A computer pays what the table held when its pass began.
            const int choice = shop.computerChoice(w, random, p, itemCount, pass, plannedPasses);
            if (choice == itemCount || choice == 0) break;
            if (choice < 1 || choice > listed) continue;
            const int item = shop.itemOf(w, choice);
            if (item >= 0) applyOrder(w, Order{shop.order, p, item}, Mode::Execute);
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
