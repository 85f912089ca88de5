#include "actions/Orders.h"

#include "actions/BuildingRules.h"
#include "actions/ResearchRules.h"
#include "actions/UnitRules.h"
#include "state/Amounts.h"
#include "state/Changes.h"
#include "state/GameState.h"
#include "state/Purchase.h"

namespace korvalis {

namespace {

bool isListed(const World& w, int p, const Order& order) {
    const int32_t* level = w.game.buildingLevel[p];
    const int i = order.item;
    switch (order.kind) {
        case OrderKind::BuyBuilding: return i >= 0 && i < listedBuildingCount(level[MainHouse]);
        case OrderKind::BuyUnit: return i >= 0 && i < offeredUnitKinds(level[Spaceport]);
        case OrderKind::DevelopUnit: return i >= 0 && i < offeredUnitKinds(level[TrainingCamp]);
        case OrderKind::Research:
            // The TechCenter's topics from 0, the BattleStation's from GeneralLife.
            return (i >= 0 && i < offeredTechCenterTopics(level[TechCenter])) ||
                   (i >= GeneralLife && i - GeneralLife < offeredBattleStationTopics(level[BattleStation]));
        // Any planet of the table but the spy's own. The orders menu offers
        // "Spionieren" only from SpyCenter 4 on; the order takes that as given.
        case OrderKind::Spy: return i >= 0 && i < MaxParticipants && i != p;
    }
    return false;
}

// The row of the cost table the order pays; only asked for a listed item.
const PriceRow& priceOf(const World& w, const Order& order) {
    switch (order.kind) {
        case OrderKind::BuyBuilding: return w.game.buildingCost[order.item];
        case OrderKind::BuyUnit: return w.game.unitCost[order.item];
        case OrderKind::DevelopUnit: return w.game.unitDevCost[order.item];
        case OrderKind::Research:
        case OrderKind::Spy: break;
    }
    return w.game.researchCost[order.item];
}

Refusal check(World& w, const Order& order) {
    const int p = order.participant;
    if (p < 0 || p >= MaxParticipants) return Refusal::NoParticipant;
    if (p != w.game.currentPlayer) return Refusal::NotOnTurn;
    if (!isListed(w, p, order)) return Refusal::NotListed;
    // Spying costs nothing; "Spionage" at level L allows L + 1 spies a turn.
    if (order.kind == OrderKind::Spy)
        return w.game.researchLevel[p][Espionage] >= w.game.spiesThisTurn ? Refusal::None : Refusal::SpiesUsedUp;
    if (order.kind == OrderKind::BuyBuilding && isAtBuildingCap(order.item, w.game.buildingLevel[p][order.item]))
        return Refusal::AtCap;
    if (!canPay(w, p, priceOf(w, order))) return Refusal::CannotPay;
    return Refusal::None;
}

}  // namespace

OrderResult applyOrder(World& w, const Order& order, Mode mode) {
    const Refusal refusal = check(w, order);
    if (refusal != Refusal::None || mode == Mode::Check) return {refusal};

    const int p = order.participant;
    const int i = order.item;
    switch (order.kind) {
        case OrderKind::BuyBuilding: raiseByOne(w.game.buildingLevel[p][i]); break;
        case OrderKind::BuyUnit: raiseByOne(w.game.unitCount[p][i]); break;
        case OrderKind::DevelopUnit:
            // The working copy moves along, so the rest of a computer's pass
            // sees the new level before the next recompute.
            raiseByOne(w.game.unitDevLevel[p][i]);
            raiseByOne(w.game.unitDevLevelWork[p][i]);
            break;
        case OrderKind::Research: raiseByOne(w.game.researchLevel[p][i]); break;
        case OrderKind::Spy: raiseByOne(w.game.spiesThisTurn); return {};
    }
    // A unit more is no level: the prices and strengths stay as they are.
    if (order.kind != OrderKind::BuyUnit) levelsChanged(w, p);
    // The row is read after the raise; nothing but a recompute moves it.
    pay(w, p, priceOf(w, order));
    return {};
}

}  // namespace korvalis
