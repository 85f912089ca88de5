// Orders: what a participant asks of the game, written as a value and applied
// to a world through one entry. The check pass says whether the order is
// allowed (is the item listed, is the building at its highest level) and
// whether it can be paid, and changes nothing; the execute pass makes that
// very check and, when it passes, pays and raises. A human's screen and a
// computer's pass both go through applyOrder, so what is allowed and what is
// done can never drift apart.
#pragma once

#include <bit>
#include <cstdint>

#include "actions/Alliances.h"
#include "actions/BuildingRules.h"
#include "actions/CombatRules.h"
#include "actions/NewsRules.h"
#include "actions/ResearchRules.h"
#include "actions/UnitRules.h"
#include "state/Amounts.h"
#include "state/Changes.h"
#include "state/GameState.h"
#include "state/Purchase.h"
#include "state/SaveGame.h"
#include "state/World.h"

namespace korvalis {

// The four purchases of the shops, and a look at another planet.
enum class OrderKind : uint8_t {
    BuyBuilding,  // item: building, one level up
    BuyUnit,      // item: unit kind, one unit more
    DevelopUnit,  // item: unit kind, one development level up
    Research,     // item: research topic, one level up
    Spy,          // item: the planet spied on; counts one spy of this turn
    // The alliance steps. They move every planet they name at once, so they
    // take effect for the whole ruler or the one planet as the rules say.
    JoinAlliance,   // item: the alliance every planet of the participant's ruler goes to,
                    //       or NoAlliance: out of every alliance (a list left with Esc)
    LeaveAlliance,  // the participant's planet leaves its alliance
    FoundAlliance,  // the next free alliance slot, under the name already written there
    // An attack on the planet `item`: within the attacks "Geschwindigkeit"
    // allows, once a turn for each planet. Executing it counts it; the battle
    // follows on the screen. The orders menu lets nobody attack before the
    // year after the lock; that gate stays with the menu.
    Attack,
    // The whole record into the slot of its kind of game (a free game or a
    // mission), during the participant's turn; item unused.
    Save,
    // The winner's follow-up of a won attack, item: the beaten planet. One of
    // the four, once, and only while that battle's follow-up is open (the
    // battle opens it with openFollowUp).
    Plunder,      // "Plündern": each material split between the two
    Colonize,     // "Koloversuch": draws the roll; a success awaits Settle
    Exterminate,  // "ausrott-Versuch": succeeds on more attack than the planet's points
    Spare,        // "Verschohnen" (or Esc): the planet is left as it is
    // The settlers of the colony just founded on planet `item`: `amount`
    // inhabitants move over, and the planet takes the name `name`, or, without
    // one (a computer colonizer), its colonizer's planet name and number.
    Settle,
    // The participant's turn ends here. It changes nothing of the record by
    // itself; the turn's loop sees it ended and hands over.
    EndTurn,
};

struct Order {
    OrderKind kind = OrderKind::BuyBuilding;
    int participant = -1;
    int item = -1;
    int32_t amount = 0;          // Settle: the settlers
    const char* name = nullptr;  // Settle: the colony's planet name, as typed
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
    AllianceFull,   // the alliance holds as many rulers as it may
    NoAllianceToLeave,
    NoAllianceSlot,    // every alliance slot is taken
    AttacksUsedUp,     // "Geschwindigkeit" allows no further attack this turn
    TargetTaken,       // this planet was attacked this turn already
    SaveFailed,        // the slot's files could not be written; the old pair stands
    NoFollowUp,        // no attack won on this planet waits for its follow-up
    NoColonyToSettle,  // no colony founded on this planet waits for its settlers
};

// How an allowed order that may still fail came out. A colonization draws
// its roll before anything else is looked at, so a failed roll, a missing
// ColonyStation or too little Titan is the attempt's failure, never a
// refusal; an extermination fails against a planet worth its attack.
enum class Attempt : uint8_t {
    Succeeded,
    Failed,
    TooPoor,  // a colonization whose roll came up without the Titan to pay
};

struct OrderResult {
    Refusal refusal = Refusal::None;
    // A second reason where two rules fail at once and the player is told
    // both (an attack: no attacks left, and this planet taken already).
    Refusal alsoRefused = Refusal::None;
    Attempt attempt = Attempt::Succeeded;
    bool allowed() const { return refusal == Refusal::None; }
};

// Applies order to w. A purchase's price is the row of the cost table the record holds,
// which is always currentPlayer's: a human's screen works the table out before
// each menu, a computer pays what its table held when its pass began. So only
// currentPlayer may order. Check changes nothing; Execute changes nothing
// either when it refuses.
// Written out here, so that a shop whose order kind is known where it calls
// is left with just its own rule: a computer's turn makes some hundred
// orders.
[[gnu::always_inline]] inline OrderResult applyOrder(World& w, const Order& order, Mode mode);

// The purchases of one kind (buildings, units, development, research) among
// `items`, bit i for item i, that applyOrder's check would allow participant
// p now: bit i is set exactly when applyOrder(w, {kind, p, i}, Mode::Check)
// allows. What holds for the whole shop is asked once, then each listed
// item's cap and price; a computer's visit asks this for all its draws at once.
inline uint32_t allowedPurchases(const World& w, OrderKind kind, int p, uint32_t items);

// The purchases of kind K for participant p while the listing and the
// participant on turn stand still, as they do through a computer's visit to
// the units, development or research shop (a building moves the buildings'
// own listing, so it has none): what applyOrder asks of every purchase
// before its item is asked once, as the visit opens. apply(w, item, mode) is
// applyOrder(w, {K, p, item}, mode), result and effect; a debug build checks
// that against the one-by-one check every time.
template <OrderKind K>
class ShopPurchases {
    static_assert(K == OrderKind::BuyUnit || K == OrderKind::DevelopUnit || K == OrderKind::Research);

public:
    ShopPurchases(const World& w, int p);
    [[gnu::always_inline]] OrderResult apply(World& w, int item, Mode mode) const;

private:
    int p_;
    Refusal refusal_;  // NoParticipant or NotOnTurn for every item, else None
    uint32_t listed_;  // the items listed, bit i for item i
};

// A won battle opens its follow-up on the beaten planet `t`: one of the four
// follow-up orders may then be made on it, once.
inline void openFollowUp(World& w, int t) { w.session.followUpPlanet = t + 1; }

namespace orders_detail {

inline bool isFollowUp(OrderKind kind) {
    return kind == OrderKind::Plunder || kind == OrderKind::Colonize || kind == OrderKind::Exterminate ||
           kind == OrderKind::Spare;
}

// The follow-up waits on planet t for attacker p: the planet was beaten by p
// this turn, and nothing was made of it since.
inline bool followUpOpen(const World& w, int p, int t) {
    return w.session.followUpPlanet == t + 1 && w.game.attackedThisTurn[t] != 0 && w.game.lastAttacker[t] == p &&
           w.game.attackOutcome[t] == AttackedLost;
}

// A colony p founded on planet t this turn waits for its settlers.
inline bool colonyWaits(const World& w, int p, int t) {
    return w.session.colonyToSettle == t + 1 && w.game.attackedThisTurn[t] != 0 && w.game.lastAttacker[t] == p &&
           w.game.ruler[t] == w.game.ruler[p];
}

// Items 0 .. n - 1, a bit for each.
constexpr uint32_t firstItems(int n) { return n <= 0 ? 0 : n >= 32 ? ~0u : (1u << n) - 1; }

inline bool isPurchase(OrderKind kind) {
    return kind == OrderKind::BuyBuilding || kind == OrderKind::BuyUnit || kind == OrderKind::DevelopUnit ||
           kind == OrderKind::Research;
}

// The items a purchase of this kind may name for participant p, bit i for
// item i: no shop lists more than 13, so 32 bits hold every one.
[[gnu::always_inline]] inline uint32_t listedItems(const World& w, int p, OrderKind kind) {
    const int32_t* level = w.game.buildingLevel[p];
    switch (kind) {
        case OrderKind::BuyBuilding: return firstItems(listedBuildingCount(level[MainHouse]));
        case OrderKind::BuyUnit: return firstItems(offeredUnitKinds(level[Spaceport]));
        case OrderKind::DevelopUnit: return firstItems(offeredUnitKinds(level[TrainingCamp]));
        // The TechCenter's topics from 0, the BattleStation's from GeneralLife.
        case OrderKind::Research:
            return firstItems(offeredTechCenterTopics(level[TechCenter])) |
                   firstItems(offeredBattleStationTopics(level[BattleStation])) << GeneralLife;
        default: return 0;
    }
}
static_assert(BuildingCount <= 32 && UnitKindCount <= 32 && GeneralLife + BattleStationTopics <= 32,
              "every listed item has its bit");

[[gnu::always_inline]] inline bool isListed(const World& w, int p, const Order& order) {
    const int i = order.item;
    if (isPurchase(order.kind)) return static_cast<unsigned>(i) < 32 && (listedItems(w, p, order.kind) >> i & 1);
    switch (order.kind) {
        case OrderKind::BuyBuilding:
        case OrderKind::BuyUnit:
        case OrderKind::DevelopUnit:
        case OrderKind::Research: break;
        // Any planet of the table but the spy's own. The orders menu offers
        // "Spionieren" only from SpyCenter 4 on; the order takes that as given.
        case OrderKind::Spy: return i >= 0 && i < MaxParticipants && i != p;
        // Any alliance the list shows, or none at all.
        case OrderKind::JoinAlliance:
            return i == NoAlliance || (i >= 0 && i < MaxAlliances && i < w.game.allianceCount);
        case OrderKind::LeaveAlliance:
        case OrderKind::FoundAlliance: return true;
        // Any planet of the table but the attacker's own.
        case OrderKind::Attack: return i >= 0 && i < MaxParticipants && i != p;
        case OrderKind::Save: return true;
        // The beaten planet, never the attacker's own.
        case OrderKind::Plunder:
        case OrderKind::Colonize:
        case OrderKind::Exterminate:
        case OrderKind::Spare:
        case OrderKind::Settle: return i >= 0 && i < MaxParticipants && i != p;
        case OrderKind::EndTurn: return true;
    }
    return false;
}

// The row of the cost table the order pays; only asked for a listed item.
[[gnu::always_inline]] inline const PriceRow& priceOf(const World& w, const Order& order) {
    switch (order.kind) {
        case OrderKind::BuyBuilding: return w.game.buildingCost[order.item];
        case OrderKind::BuyUnit: return w.game.unitCost[order.item];
        case OrderKind::DevelopUnit: return w.game.unitDevCost[order.item];
        default: break;
    }
    return w.game.researchCost[order.item];
}

// The attack's rules; both limits are named when both fail.
inline OrderResult checkAttack(World& w, int p, int t) {
    const AttackLimits limits =
        attackLimits(w.game.researchLevel[p][Speed], w.game.attacksThisTurn, w.game.attackedThisTurn[t]);
    if (limits.attacksUsedUp)
        return {Refusal::AttacksUsedUp, limits.targetTaken ? Refusal::TargetTaken : Refusal::None};
    if (limits.targetTaken) return {Refusal::TargetTaken};
    return {};
}

// The rules of a purchase after its participant and listing: the cap of a
// building, then the price.
[[gnu::always_inline]] inline Refusal checkPurchasedItem(const World& w, const Order& order) {
    const int p = order.participant;
    if (order.kind == OrderKind::BuyBuilding && isAtBuildingCap(order.item, w.game.buildingLevel[p][order.item]))
        return Refusal::AtCap;
    if (!canPay(w, p, priceOf(w, order))) return Refusal::CannotPay;
    return Refusal::None;
}

[[gnu::always_inline]] inline Refusal check(World& w, const Order& order) {
    const int p = order.participant;
    if (p < 0 || p >= MaxParticipants) return Refusal::NoParticipant;
    if (p != w.game.currentPlayer) return Refusal::NotOnTurn;
    if (!isListed(w, p, order)) return Refusal::NotListed;
    // Spying costs nothing; "Spionage" at level L allows L + 1 spies a turn.
    if (order.kind == OrderKind::Spy)
        return w.game.researchLevel[p][Espionage] >= w.game.spiesThisTurn ? Refusal::None : Refusal::SpiesUsedUp;
    // The alliance steps cost nothing either.
    if (order.kind == OrderKind::JoinAlliance)
        return order.item != NoAlliance && isAllianceFull(w.game, order.item) ? Refusal::AllianceFull : Refusal::None;
    if (order.kind == OrderKind::LeaveAlliance)
        return w.game.alliance[p] == NoAlliance ? Refusal::NoAllianceToLeave : Refusal::None;
    if (order.kind == OrderKind::FoundAlliance)
        return nextAllianceSlot(w.game) < 0 ? Refusal::NoAllianceSlot : Refusal::None;
    // An attack's limits are checked on their own, as two may fail at once.
    if (order.kind == OrderKind::Attack) return Refusal::None;
    // Whether the files can be written shows only in writing them.
    if (order.kind == OrderKind::Save) return Refusal::None;
    // The follow-ups cost nothing here: a colony's Titan is paid after its
    // roll, as part of the attempt.
    if (isFollowUp(order.kind)) return followUpOpen(w, p, order.item) ? Refusal::None : Refusal::NoFollowUp;
    if (order.kind == OrderKind::Settle)
        return colonyWaits(w, p, order.item) ? Refusal::None : Refusal::NoColonyToSettle;
    if (order.kind == OrderKind::EndTurn) return Refusal::None;
    return checkPurchasedItem(w, order);
}

// A purchase the check allowed: the item one up, its price paid.
[[gnu::always_inline]] inline void executePurchase(World& w, const Order& order) {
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
        default: return;
    }
    // A unit more is no level: the prices and strengths stay as they are.
    if (order.kind == OrderKind::BuyBuilding) buildingLevelChanged(w, p, i);
    if (order.kind == OrderKind::DevelopUnit) developmentLevelChanged(w, p, i);
    if (order.kind == OrderKind::Research) researchLevelChanged(w, p, i);
    // The row is read after the raise; nothing but a recompute moves it.
    payAllowed(w, p, priceOf(w, order));
}

}  // namespace orders_detail

[[gnu::always_inline]] inline OrderResult applyOrder(World& w, const Order& order, Mode mode) {
    const Refusal refusal = orders_detail::check(w, order);
    if (refusal != Refusal::None) return {refusal};
    if (order.kind == OrderKind::Attack) {
        const OrderResult attack = orders_detail::checkAttack(w, order.participant, order.item);
        if (!attack.allowed() || mode == Mode::Check) return attack;
    }
    if (mode == Mode::Check) return {};

    if (orders_detail::isPurchase(order.kind)) {
        orders_detail::executePurchase(w, order);
        return {};
    }
    const int p = order.participant;
    const int i = order.item;
    switch (order.kind) {
        case OrderKind::BuyBuilding:
        case OrderKind::BuyUnit:
        case OrderKind::DevelopUnit:
        case OrderKind::Research: break;
        case OrderKind::Spy: raiseByOne(w.game.spiesThisTurn); return {};
        // The other humans of the alliances left and entered hear of it.
        case OrderKind::JoinAlliance: {
            const int32_t from = w.game.alliance[p];
            setRulerAlliance(w.game, p, i);
            alliancesChanged(w);
            noteAllianceMove(w, p, from, i, false);
            return {};
        }
        case OrderKind::LeaveAlliance: {
            const int32_t from = w.game.alliance[p];
            leaveAlliance(w.game, p);
            alliancesChanged(w);
            noteAllianceMove(w, p, from, NoAlliance, false);
            return {};
        }
        case OrderKind::FoundAlliance: {
            const int32_t from = w.game.alliance[p];
            foundAlliance(w.game, p);
            alliancesChanged(w);
            noteAllianceMove(w, p, from, w.game.alliance[p], true);
            return {};
        }
        case OrderKind::Attack:
            w.game.attacksThisTurn = w.game.attacksThisTurn < INT32_MAX ? w.game.attacksThisTurn + 1 : INT32_MAX;
            w.game.attackedThisTurn[i] = 1;
            w.game.lastAttacker[i] = p;
            // Whatever an earlier attack left open is closed by this one.
            w.session.followUpPlanet = 0;
            w.session.colonyToSettle = 0;
            return {};
        case OrderKind::Save:
            return writeGameToSlot(w, slotOf(w.game)) ? OrderResult{} : OrderResult{Refusal::SaveFailed};
        // Each follow-up completes the battle's news of the planet's owner,
        // who is found before the follow-up takes the planet or wipes it out.
        case OrderKind::Plunder: {
            w.session.followUpPlanet = 0;
            const int told = newsRecipient(w.game, i, p);
            plunderPlanet(w.game, p, i);
            noteFollowUp(w, told, p, i, NewsFollowUp::Plundered);
            return {};
        }
        case OrderKind::Colonize: {
            w.session.followUpPlanet = 0;
            const int told = newsRecipient(w.game, i, p);
            const ColonyAttempt colony = tryColony(w, p, i);
            if (colony == ColonyAttempt::Settled) {
                w.session.colonyToSettle = i + 1;
                noteFollowUp(w, told, p, i, NewsFollowUp::Colonized);
                return {};
            }
            noteFollowUp(w, told, p, i, NewsFollowUp::ColonyFailed);
            return {Refusal::None, Refusal::None,
                    colony == ColonyAttempt::TooPoor ? Attempt::TooPoor : Attempt::Failed};
        }
        case OrderKind::Exterminate: {
            w.session.followUpPlanet = 0;
            const int told = newsRecipient(w.game, i, p);
            const bool wiped = tryExtermination(w, p, i);
            noteFollowUp(w, told, p, i, wiped ? NewsFollowUp::Exterminated : NewsFollowUp::ExterminationFailed);
            return wiped ? OrderResult{} : OrderResult{Refusal::None, Refusal::None, Attempt::Failed};
        }
        case OrderKind::Spare:
            w.session.followUpPlanet = 0;
            noteFollowUp(w, newsRecipient(w.game, i, p), p, i, NewsFollowUp::Spared);
            return {};
        case OrderKind::Settle:
            w.session.colonyToSettle = 0;
            settleColony(w, p, i, order.amount, order.name);
            return {};
        case OrderKind::EndTurn: w.session.turnEnded = 1; return {};
    }
    return {};
}

inline uint32_t allowedPurchases(const World& w, OrderKind kind, int p, uint32_t items) {
    using namespace orders_detail;
    if (!isPurchase(kind) || p < 0 || p >= MaxParticipants || p != w.game.currentPlayer) return 0;
    uint32_t allowed = 0;
    for (uint32_t bits = items & listedItems(w, p, kind); bits != 0; bits &= bits - 1) {
        const int i = std::countr_zero(bits);
        if (kind == OrderKind::BuyBuilding && isAtBuildingCap(i, w.game.buildingLevel[p][i])) continue;
        allowed |= uint32_t{canPay(w, p, priceOf(w, Order{kind, p, i}))} << i;
    }
    return allowed;
}

template <OrderKind K>
ShopPurchases<K>::ShopPurchases(const World& w, int p) : p_(p), refusal_(Refusal::None), listed_(0) {
    if (p < 0 || p >= MaxParticipants)
        refusal_ = Refusal::NoParticipant;
    else if (p != w.game.currentPlayer)
        refusal_ = Refusal::NotOnTurn;
    else
        listed_ = orders_detail::listedItems(w, p, K);
}

template <OrderKind K>
[[gnu::always_inline]] inline OrderResult ShopPurchases<K>::apply(World& w, int item, Mode mode) const {
    const Order order{K, p_, item};
    Refusal refusal = refusal_;
    if (refusal == Refusal::None && !(static_cast<unsigned>(item) < 32 && (listed_ >> item & 1)))
        refusal = Refusal::NotListed;
    if (refusal == Refusal::None) refusal = orders_detail::checkPurchasedItem(w, order);
    if (CheckSkippedRecomputes && refusal != orders_detail::check(w, order))
        unannouncedChange("the listing or the participant on turn during a shop's purchases");
    if (refusal != Refusal::None) return {refusal};
    if (mode == Mode::Execute) orders_detail::executePurchase(w, order);
    return {};
}

}  // namespace korvalis
