#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "actions/Orders.h"
#include "actions/PurchaseScreen.h"
#include "state/Changes.h"
#include "state/CostTable.h"
#include "state/GameState.h"
#include "state/Random.h"
#include "state/SaveGame.h"
#include "support/Headless.h"
#include "support/Records.h"
#include "support/SaveFiles.h"

namespace korvalis {
namespace {

// A price row that is easy to tell apart from any stock.
constexpr int32_t TablePrice[ResourceCount] = {3, 40, 500, 6000, 7};

class Orders : public test::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        seatParticipants(1, 2, 0);
        // Every row of the table holds the same price, so an order can only
        // pay what the record's table says, whatever the levels are.
        for (auto& row : w.game.buildingCost) std::memcpy(row, TablePrice, sizeof row);
        for (auto& row : w.game.unitCost) std::memcpy(row, TablePrice, sizeof row);
        for (auto& row : w.game.unitDevCost) std::memcpy(row, TablePrice, sizeof row);
        for (auto& row : w.game.researchCost) std::memcpy(row, TablePrice, sizeof row);
        for (int r = 0; r < ResourceCount; ++r) w.game.resources[0][r] = 100000;
    }

    // The field an order of this kind raises for participant p.
    int32_t& raised(OrderKind kind, int p, int item) {
        switch (kind) {
            case OrderKind::BuyBuilding: return w.game.buildingLevel[p][item];
            case OrderKind::BuyUnit: return w.game.unitCount[p][item];
            case OrderKind::DevelopUnit: return w.game.unitDevLevel[p][item];
            case OrderKind::Research: break;
            case OrderKind::Spy: return w.game.spiesThisTurn;
            case OrderKind::JoinAlliance:
            case OrderKind::LeaveAlliance:
            case OrderKind::FoundAlliance: return w.game.alliance[p];
            case OrderKind::Attack: return w.game.attackedThisTurn[item];
            case OrderKind::Save:  // these raise nothing; no case of the table asks for them
            case OrderKind::Plunder:
            case OrderKind::Colonize:
            case OrderKind::Exterminate:
            case OrderKind::Spare:
            case OrderKind::Settle:
            case OrderKind::EndTurn: return w.game.year;
        }
        return w.game.researchLevel[p][item];
    }
};

struct Setting {
    int building;
    int32_t level;
};

struct OrderCase {
    const char* what;
    OrderKind kind;
    int participant;
    int item;
    Setting levels[2];  // building levels of participant 0 the case needs
    int32_t itemLevel;  // level (or count) of the item itself, when it has a row
    int shortResource;  // a resource one below the price, -1 for none
    Refusal expected;
};

// The list rules are the menus': MainHouse above 4 lists the Spaceport, the
// Spaceport and TrainingCamp list a kind every four levels from 4, the
// TechCenter topics 0..4 and the BattleStation topics 5..8 the same way.
const OrderCase orderCases[] = {
    {"MainHouse raised", OrderKind::BuyBuilding, 0, MainHouse, {{MainHouse, 5}, {MainHouse, 5}}, 5, -1, Refusal::None},
    {"MainHouse at 40 is capped", OrderKind::BuyBuilding, 0, MainHouse, {}, 40, -1, Refusal::AtCap},
    {"the cap is named before the stock",
     OrderKind::BuyBuilding,
     0,
     TechCenter,
     {{MainHouse, 10}},
     20,
     Stone,
     Refusal::AtCap},
    {"TechCenter 19 below its cap", OrderKind::BuyBuilding, 0, TechCenter, {{MainHouse, 10}}, 19, -1, Refusal::None},
    {"Sawmill has no cap", OrderKind::BuyBuilding, 0, Sawmill, {}, INT32_MAX, -1, Refusal::None},
    {"Spaceport needs MainHouse above 4",
     OrderKind::BuyBuilding,
     0,
     Spaceport,
     {{MainHouse, 4}},
     0,
     -1,
     Refusal::NotListed},
    {"Spaceport at MainHouse 5", OrderKind::BuyBuilding, 0, Spaceport, {{MainHouse, 5}}, 0, -1, Refusal::None},
    {"ColonyStation at MainHouse 39",
     OrderKind::BuyBuilding,
     0,
     ColonyStation,
     {{MainHouse, 39}},
     0,
     -1,
     Refusal::NotListed},
    {"no fourteenth building", OrderKind::BuyBuilding, 0, BuildingCount, {{MainHouse, 40}}, 0, -1, Refusal::NotListed},
    {"no building -1", OrderKind::BuyBuilding, 0, -1, {{MainHouse, 40}}, 0, -1, Refusal::NotListed},
    {"one inhabitant short", OrderKind::BuyBuilding, 0, StonePit, {}, 0, Population, Refusal::CannotPay},
    {"one titan short", OrderKind::BuyBuilding, 0, StonePit, {}, 0, Titan, Refusal::CannotPay},
    {"second kind at Spaceport 8", OrderKind::BuyUnit, 0, Rocket, {{Spaceport, 8}}, 17, -1, Refusal::None},
    {"third kind not at Spaceport 8", OrderKind::BuyUnit, 0, Battleship, {{Spaceport, 8}}, 0, -1, Refusal::NotListed},
    {"no kind at Spaceport 3", OrderKind::BuyUnit, 0, SmallShuttle, {{Spaceport, 3}}, 0, -1, Refusal::NotListed},
    {"unit one metal short", OrderKind::BuyUnit, 0, SmallShuttle, {{Spaceport, 4}}, 0, Metal, Refusal::CannotPay},
    {"develop at TrainingCamp 4", OrderKind::DevelopUnit, 0, SmallShuttle, {{TrainingCamp, 4}}, 2, -1, Refusal::None},
    {"develop needs the TrainingCamp, not the Spaceport",
     OrderKind::DevelopUnit,
     0,
     SmallShuttle,
     {{TrainingCamp, 3}, {Spaceport, 40}},
     0,
     -1,
     Refusal::NotListed},
    {"develop one wood short",
     OrderKind::DevelopUnit,
     0,
     SmallShuttle,
     {{TrainingCamp, 4}},
     0,
     Wood,
     Refusal::CannotPay},
    {"Speed at TechCenter 4", OrderKind::Research, 0, Speed, {{TechCenter, 4}}, 6, -1, Refusal::None},
    {"MetalResearch not at TechCenter 8",
     OrderKind::Research,
     0,
     MetalResearch,
     {{TechCenter, 8}},
     0,
     -1,
     Refusal::NotListed},
    {"MorePower at TechCenter 20", OrderKind::Research, 0, MorePower, {{TechCenter, 20}}, 0, -1, Refusal::None},
    {"GeneralLife at BattleStation 4", OrderKind::Research, 0, GeneralLife, {{BattleStation, 4}}, 0, -1, Refusal::None},
    {"GeneralAttack not at BattleStation 4",
     OrderKind::Research,
     0,
     GeneralAttack,
     {{BattleStation, 4}, {TechCenter, 40}},
     0,
     -1,
     Refusal::NotListed},
    {"CheapProduction at BattleStation 16",
     OrderKind::Research,
     0,
     CheapProduction,
     {{BattleStation, 16}},
     0,
     -1,
     Refusal::None},
    {"the unnamed topic is never listed",
     OrderKind::Research,
     0,
     UnnamedTopic,
     {{BattleStation, 40}, {TechCenter, 40}},
     0,
     -1,
     Refusal::NotListed},
    {"research one stone short", OrderKind::Research, 0, Speed, {{TechCenter, 4}}, 0, Stone, Refusal::CannotPay},
    {"participant 1 is not on turn", OrderKind::BuyBuilding, 1, StonePit, {}, 0, -1, Refusal::NotOnTurn},
    {"participant -1", OrderKind::BuyBuilding, -1, StonePit, {}, 0, -1, Refusal::NoParticipant},
    {"participant 100", OrderKind::BuyBuilding, MaxParticipants, StonePit, {}, 0, -1, Refusal::NoParticipant},
};

TEST_F(Orders, CheckChangesNothingAndExecuteDoesExactlyWhatTheCheckAllows) {
    for (const OrderCase& c : orderCases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (const Setting& s : c.levels)
            if (s.level) w.game.buildingLevel[0][s.building] = s.level;
        const int rows = c.kind == OrderKind::BuyBuilding ? int{BuildingCount}
                         : c.kind == OrderKind::Research  ? int{TopicCount}
                                                          : int{UnitKindCount};
        const bool hasRow = c.participant >= 0 && c.participant < MaxParticipants && c.item >= 0 && c.item < rows;
        if (hasRow) raised(c.kind, c.participant, c.item) = c.itemLevel;
        if (c.shortResource >= 0) w.game.resources[0][c.shortResource] = TablePrice[c.shortResource] - 1;
        const Order order{c.kind, c.participant, c.item};

        const GameState before = w.game;
        const Random random = w.random;
        EXPECT_EQ(applyOrder(w, order, Mode::Check).refusal, c.expected);
        EXPECT_EQ(std::memcmp(&w.game, &before, sizeof before), 0) << "the check changed the record";

        const OrderResult done = applyOrder(w, order, Mode::Execute);
        EXPECT_EQ(done.refusal, c.expected);
        EXPECT_EQ(w.random.state, random.state) << "an order draws nothing";
        EXPECT_EQ(w.random.draws, random.draws);
        if (c.expected != Refusal::None) {
            EXPECT_EQ(std::memcmp(&w.game, &before, sizeof before), 0) << "a refused order changed the record";
            continue;
        }

        // The item is one up (held at the largest value), the table's price is
        // gone from the stock, and nothing else of the record moved.
        const int32_t expectedLevel = c.itemLevel == INT32_MAX ? INT32_MAX : c.itemLevel + 1;
        EXPECT_EQ(raised(c.kind, 0, c.item), expectedLevel);
        for (int r = 0; r < ResourceCount; ++r) EXPECT_EQ(w.game.resources[0][r], 100000 - TablePrice[r]) << r;
        GameState expected = before;
        raised(c.kind, 0, c.item) = c.itemLevel;  // put back what the order did, to compare the rest
        for (int r = 0; r < ResourceCount; ++r) w.game.resources[0][r] = 100000;
        if (c.kind == OrderKind::DevelopUnit) {
            EXPECT_EQ(w.game.unitDevLevelWork[0][c.item], before.unitDevLevelWork[0][c.item] + 1)
                << "the working copy moves along";
            w.game.unitDevLevelWork[0][c.item] = before.unitDevLevelWork[0][c.item];
        }
        EXPECT_EQ(std::memcmp(&w.game, &expected, sizeof expected), 0) << "the order moved more than its item";
    }
}

// A computer's visit asks the check for all of a shop's items at once. On any
// levels and stocks, a damaged record's among them, that answer must be the
// one-by-one check's for every item.
TEST_F(Orders, TheCheckOfAllItemsAtOnceAnswersAsTheCheckOfEach) {
    const OrderKind kinds[] = {OrderKind::BuyBuilding, OrderKind::BuyUnit, OrderKind::DevelopUnit, OrderKind::Research};
    const int32_t levels[] = {INT32_MIN, -1, 0, 3, 4, 7, 8, 11, 16, 19, 20, 25, 39, 40, 41, INT32_MAX};
    constexpr int levelCount = sizeof levels / sizeof levels[0];
    Random pick{};
    seedRandom(pick, 5);
    int allowedSeen = 0, refusedSeen = 0;
    for (int round = 0; round < 300; ++round) {
        SetUp();
        for (int b = 0; b < BuildingCount; ++b) w.game.buildingLevel[0][b] = levels[randomBelow(pick, levelCount)];
        // Rows of different prices, and stocks around them.
        const auto vary = [&](auto& table) {
            for (auto& row : table)
                for (int r = 0; r < ResourceCount; ++r) row[r] = TablePrice[r] * (1 + randomBelow(pick, 3));
        };
        vary(w.game.buildingCost);
        vary(w.game.unitCost);
        vary(w.game.unitDevCost);
        vary(w.game.researchCost);
        for (int r = 0; r < ResourceCount; ++r) {
            const int32_t prices = randomBelow(pick, 4) == 0 ? randomBelow(pick, 4) : 3;
            w.game.resources[0][r] = TablePrice[r] * prices - randomBelow(pick, 2);
        }
        w.game.currentPlayer = randomBelow(pick, 4) == 0 ? 1 : 0;
        for (int p : {-1, 0, 1, MaxParticipants}) {
            for (OrderKind kind : kinds) {
                SCOPED_TRACE(testing::Message()
                             << "round " << round << ", participant " << p << ", kind " << static_cast<int>(kind));
                const uint32_t allowed = allowedPurchases(w, kind, p, ~0u);
                for (int item = 0; item < 32; ++item) {
                    const bool one = applyOrder(w, {kind, p, item}, Mode::Check).allowed();
                    EXPECT_EQ((allowed >> item & 1) != 0, one) << "item " << item;
                    (one ? allowedSeen : refusedSeen) += 1;
                }
                const uint32_t some = static_cast<uint32_t>(randomNumber(pick)) * 0x9E3779B1u;
                EXPECT_EQ(allowedPurchases(w, kind, p, some), allowed & some) << "only the items asked for";
            }
        }
    }
    // The rounds reach both answers, many times over.
    EXPECT_GT(allowedSeen, 500);
    EXPECT_GT(refusedSeen, 1000);
    // Orders of other kinds are no purchases.
    EXPECT_EQ(allowedPurchases(w, OrderKind::Spy, 0, ~0u), 0u);
}

// A visit to the units, development or research shop asks once what every
// purchase asks first. Item by item, that must answer and do exactly what
// applyOrder does, on any levels, stocks and participants.
template <OrderKind K>
void expectShopPurchasesAsOrders(World& w, Random& pick) {
    for (int p : {-1, 0, 1, MaxParticipants}) {
        const ShopPurchases<K> purchases(w, p);
        for (int item = -1; item <= 33; ++item) {
            SCOPED_TRACE(testing::Message()
                         << "kind " << static_cast<int>(K) << ", participant " << p << ", item " << item);
            EXPECT_EQ(purchases.apply(w, item, Mode::Check).refusal, applyOrder(w, {K, p, item}, Mode::Check).refusal);
        }
        // Executed on two copies of the world, item by item, until the stock runs out.
        auto one = std::make_unique<World>(w);
        auto other = std::make_unique<World>(w);
        for (int round = 0; round < 30; ++round) {
            const int item = randomBelow(pick, 12) - 1;
            ASSERT_EQ(purchases.apply(*one, item, Mode::Execute).refusal,
                      applyOrder(*other, {K, p, item}, Mode::Execute).refusal)
                << "item " << item;
        }
        EXPECT_TRUE(test::sameRecord(one->game, other->game)) << "participant " << p;
    }
}

TEST_F(Orders, AShopsPurchasesAnswerAndDoWhatTheirOrdersDo) {
    Random pick{};
    seedRandom(pick, 17);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        SetUp();
        for (int b : {Spaceport, TrainingCamp, TechCenter, BattleStation})
            w.game.buildingLevel[0][b] = randomBelow(pick, 5) == 0 ? -3 : randomBelow(pick, 45);
        for (auto* table : {&w.game.unitCost, &w.game.unitDevCost})
            for (auto& row : *table)
                for (int r = 0; r < ResourceCount; ++r) row[r] = TablePrice[r] * (1 + randomBelow(pick, 3));
        for (auto& row : w.game.researchCost)
            for (int r = 0; r < ResourceCount; ++r) row[r] = TablePrice[r] * (1 + randomBelow(pick, 3));
        for (int r = 0; r < ResourceCount; ++r) w.game.resources[0][r] = TablePrice[r] * randomBelow(pick, 12);
        w.game.currentPlayer = randomBelow(pick, 4) == 0 ? 1 : 0;
        expectShopPurchasesAsOrders<OrderKind::BuyUnit>(w, pick);
        expectShopPurchasesAsOrders<OrderKind::DevelopUnit>(w, pick);
        expectShopPurchasesAsOrders<OrderKind::Research>(w, pick);
    }
}

// "Spionage" at level L allows L + 1 spies a turn, on any planet but one's
// own; spying costs nothing and counts the spy.
TEST_F(Orders, SpyingCountsTheSpyWhileEspionageAllowsIt) {
    struct Case {
        int32_t espionage;
        int32_t spiesSoFar;
        int target;
        Refusal expected;
    };
    const Case cases[] = {
        {0, 0, 1, Refusal::None},
        {0, 1, 1, Refusal::SpiesUsedUp},
        {3, 3, 2, Refusal::None},
        {3, 4, 2, Refusal::SpiesUsedUp},
        {0, 0, 0, Refusal::NotListed},
        {0, 0, -1, Refusal::NotListed},
        {0, 0, MaxParticipants, Refusal::NotListed},
        {INT32_MAX, INT32_MAX, 99, Refusal::None},  // the count stays at the largest value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Spionage " << c.espionage << ", " << c.spiesSoFar << " spies, planet "
                                        << c.target);
        w.game.researchLevel[0][Espionage] = c.espionage;
        w.game.spiesThisTurn = c.spiesSoFar;
        const GameState before = w.game;
        const Order order{OrderKind::Spy, 0, c.target};
        EXPECT_EQ(applyOrder(w, order, Mode::Check).refusal, c.expected);
        EXPECT_EQ(std::memcmp(&w.game, &before, sizeof before), 0) << "the check changed the record";
        EXPECT_EQ(applyOrder(w, order, Mode::Execute).refusal, c.expected);
        const int32_t counted = c.expected == Refusal::None && c.spiesSoFar < INT32_MAX ? 1 : 0;
        EXPECT_EQ(w.game.spiesThisTurn, c.spiesSoFar + counted);
        w.game.spiesThisTurn = before.spiesThisTurn;
        EXPECT_EQ(std::memcmp(&w.game, &before, sizeof before), 0) << "spying moved more than the count";
    }
    EXPECT_EQ(applyOrder(w, {OrderKind::Spy, 1, 0}, Mode::Check).refusal, Refusal::NotOnTurn);
}

// A participant's stock may have wrapped below zero; it then pays for
// nothing, not even a free row.
TEST_F(Orders, AllianceStepsMoveTheRulersPlanetsOrTheOnePlanetAsTheRulesSay) {
    // Participant 0 is to move and also rules planet 2; alliance 1 is full.
    struct Case {
        const char* what;
        OrderKind kind;
        int participant;
        int item;
        int32_t allianceBefore;  // of participant 0 (and of planet 2)
        int32_t allianceCount;
        Refusal expected;
        int32_t planet0After, planet2After;  // alliances after an execute
    };
    const Case cases[] = {
        {"join a free alliance", OrderKind::JoinAlliance, 0, 0, NoAlliance, 2, Refusal::None, 0, 0},
        {"join a full one", OrderKind::JoinAlliance, 0, 1, NoAlliance, 2, Refusal::AllianceFull, -1, -1},
        {"join one the list does not show", OrderKind::JoinAlliance, 0, 2, NoAlliance, 2, Refusal::NotListed, -1, -1},
        {"out of every alliance", OrderKind::JoinAlliance, 0, NoAlliance, 0, 2, Refusal::None, -1, -1},
        {"leave: the one planet", OrderKind::LeaveAlliance, 0, 0, 0, 2, Refusal::None, -1, 0},
        {"leave without an alliance", OrderKind::LeaveAlliance, 0, 0, NoAlliance, 2, Refusal::NoAllianceToLeave, -1,
         -1},
        {"found the next alliance", OrderKind::FoundAlliance, 0, 0, NoAlliance, 2, Refusal::None, 2, -1},
        {"found with every slot taken", OrderKind::FoundAlliance, 0, 0, NoAlliance, MaxAlliances,
         Refusal::NoAllianceSlot, -1, -1},
        {"not on turn", OrderKind::JoinAlliance, 1, 0, NoAlliance, 2, Refusal::NotOnTurn, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.game.ruler[2] = 0;
        w.game.alliance[0] = w.game.alliance[2] = c.allianceBefore;
        w.game.alliance[1] = 1;
        w.game.allianceCount = c.allianceCount;
        w.game.allianceMembers[1] = 10;
        recordChanged(w);
        const Order order{c.kind, c.participant, c.item};

        const GameState before = w.game;
        EXPECT_EQ(applyOrder(w, order, Mode::Check).refusal, c.expected);
        EXPECT_EQ(std::memcmp(&before, &w.game, sizeof before), 0) << "a check changes nothing";

        EXPECT_EQ(applyOrder(w, order, Mode::Execute).refusal, c.expected);
        if (c.expected != Refusal::None) {
            EXPECT_EQ(std::memcmp(&before, &w.game, sizeof before), 0) << "a refused order changes nothing";
            continue;
        }
        EXPECT_EQ(w.game.alliance[0], c.planet0After);
        EXPECT_EQ(w.game.alliance[2], c.planet2After);
        EXPECT_EQ(w.game.alliance[1], 1) << "another ruler's planet stays";
        EXPECT_EQ(w.game.allianceCount, c.kind == OrderKind::FoundAlliance ? c.allianceCount + 1 : c.allianceCount);
        // The step was announced: the next recompute counts it (a debug
        // build would stop here otherwise).
        recomputeCostTable(w);
        if (c.planet0After >= 0) {
            EXPECT_GE(w.game.alliancePlanets[c.planet0After], 1);
        }
    }
}

TEST_F(Orders, AnAttackIsCountedWhileSpeedAllowsItAndOncePerPlanet) {
    // "Geschwindigkeit" at level L allows attacks while no more than L were
    // made; a planet attacked this turn cannot be attacked again. When both
    // fail, both are named.
    struct Case {
        const char* what;
        int participant, target;
        int32_t speed, attacksMade, targetTaken;
        Refusal expected, alsoExpected;
    };
    const Case cases[] = {
        {"the first attack", 0, 2, 0, 0, 0, Refusal::None, Refusal::None},
        {"speed 3 allows a fourth", 0, 2, 3, 3, 0, Refusal::None, Refusal::None},
        {"speed 0 allows one", 0, 2, 0, 1, 0, Refusal::AttacksUsedUp, Refusal::None},
        {"that planet again", 0, 2, 5, 1, 1, Refusal::TargetTaken, Refusal::None},
        {"both at once", 0, 2, 0, 1, 1, Refusal::AttacksUsedUp, Refusal::TargetTaken},
        {"one's own planet", 0, 0, 0, 0, 0, Refusal::NotListed, Refusal::None},
        {"not on turn", 1, 2, 0, 0, 0, Refusal::NotOnTurn, Refusal::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.game.researchLevel[c.participant][Speed] = c.speed;
        w.game.attacksThisTurn = c.attacksMade;
        w.game.attackedThisTurn[c.target] = c.targetTaken;
        w.game.lastAttacker[c.target] = -1;
        const Order order{OrderKind::Attack, c.participant, c.target};
        const GameState before = w.game;
        const OrderResult checked = applyOrder(w, order, Mode::Check);
        EXPECT_EQ(checked.refusal, c.expected);
        EXPECT_EQ(checked.alsoRefused, c.alsoExpected);
        EXPECT_EQ(std::memcmp(&before, &w.game, sizeof before), 0) << "a check changes nothing";
        EXPECT_EQ(applyOrder(w, order, Mode::Execute).refusal, c.expected);
        if (c.expected != Refusal::None) {
            EXPECT_EQ(std::memcmp(&before, &w.game, sizeof before), 0) << "a refused attack changes nothing";
            continue;
        }
        EXPECT_EQ(w.game.attacksThisTurn, c.attacksMade + 1);
        EXPECT_EQ(w.game.attackedThisTurn[c.target], 1);
        EXPECT_EQ(w.game.lastAttacker[c.target], c.participant);
        const OrderResult again = applyOrder(w, order, Mode::Check);
        EXPECT_TRUE(again.refusal == Refusal::TargetTaken || again.alsoRefused == Refusal::TargetTaken)
            << "once a turn for each planet";
    }
}

TEST_F(Orders, NegativeStockPaysNothingButAFreeRowIsFreeFromAnyStock) {
    for (int r = 0; r < ResourceCount; ++r) w.game.resources[0][r] = 0;
    const Order order{OrderKind::BuyBuilding, 0, StonePit};
    std::memset(w.game.buildingCost[StonePit], 0, sizeof w.game.buildingCost[StonePit]);
    EXPECT_EQ(applyOrder(w, order, Mode::Execute).refusal, Refusal::None);
    w.game.resources[0][Wood] = -1;
    EXPECT_EQ(applyOrder(w, order, Mode::Execute).refusal, Refusal::CannotPay);
    EXPECT_EQ(w.game.buildingLevel[0][StonePit], 1);
}

// The shops list exactly what the orders accept: every item a shop lists for
// a level maps to an order that is not refused as unlisted, and the order for
// the next row of the table is.
TEST_F(Orders, EveryShopListsExactlyTheItemsItsOrderAccepts) {
    struct Gate {
        ShopKind shop;
        int building;  // the building whose level the list follows
        int rows;      // rows of the table the shop's orders name
    };
    const Gate gates[] = {
        {BuildingShop, MainHouse, BuildingCount},       {UnitShop, Spaceport, UnitKindCount},
        {DevelopmentShop, TrainingCamp, UnitKindCount}, {ResearchShop, TechCenter, TopicCount},
        {ResearchShop, BattleStation, TopicCount},
    };
    for (const Gate& g : gates) {
        const ShopDescription& shop = shops[g.shop];
        for (int32_t level : {0, 3, 4, 7, 8, 15, 16, 19, 20, 24, 39, 40, 41, 1000}) {
            SCOPED_TRACE(testing::Message() << shop.title << ", building " << g.building << " at " << level);
            SetUp();
            w.game.buildingLevel[0][g.building] = level;
            const int listed = shop.listed(w, 0);
            bool accepted[BuildingCount] = {};
            static_assert(int{BuildingCount} >= int{TopicCount} && int{BuildingCount} >= int{UnitKindCount});
            for (int item = 1; item <= listed; ++item) {
                const int row = shop.itemOf(w, item);
                ASSERT_GE(row, 0);
                ASSERT_LT(row, g.rows);
                EXPECT_FALSE(accepted[row]) << "two items for row " << row;
                accepted[row] = true;
                EXPECT_NE(applyOrder(w, {shop.order, 0, row}, Mode::Check).refusal, Refusal::NotListed) << row;
            }
            for (int row = 0; row < g.rows; ++row) {
                if (accepted[row]) continue;
                EXPECT_EQ(applyOrder(w, {shop.order, 0, row}, Mode::Check).refusal, Refusal::NotListed) << row;
            }
        }
    }
}

// Saving writes the record into the slot of its kind of game, and only
// there; the check writes nothing, and a slot that cannot be written is
// named as the refusal.
TEST_F(Orders, SavingWritesTheRecordIntoItsSlotOnly) {
    test::ScratchDir dir("save-order");
    for (int i = 0; i < 4; ++i) copyText(w.session.savePath[i], dir.file("slot" + std::to_string(i)).c_str());
    const Order save{OrderKind::Save, 0};
    w.game.year = 2234;
    EXPECT_TRUE(applyOrder(w, save, Mode::Check).allowed());
    EXPECT_FALSE(std::filesystem::exists(dir.file("slot0"))) << "the check writes nothing";
    EXPECT_EQ(applyOrder(w, {OrderKind::Save, 1}, Mode::Execute).refusal, Refusal::NotOnTurn);
    EXPECT_FALSE(std::filesystem::exists(dir.file("slot0")));

    ASSERT_TRUE(applyOrder(w, save, Mode::Execute).allowed());
    ASSERT_TRUE(writeSaveFiles(w.game, dir.file("expected1").c_str(), dir.file("expected2").c_str()));
    EXPECT_EQ(test::readBytes(dir.file("slot0")), test::readBytes(dir.file("expected1")));
    EXPECT_EQ(test::readBytes(dir.file("slot1")), test::readBytes(dir.file("expected2")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("slot2"))) << "a free game leaves the mission slot alone";

    copyText(w.session.savePath[0], dir.file("no-such-folder/slot0").c_str());
    EXPECT_EQ(applyOrder(w, save, Mode::Execute).refusal, Refusal::SaveFailed);
}

// A computer's visit steps over the passes that can buy nothing. It must end
// with the record and the generator of the same visit made pass by pass, as
// the screen's general loop makes it for a copy of the shop's row.
TEST_F(Orders, AComputersVisitEndsAsItsPassesOneByOneWould) {
    struct Stock {
        const char* what;
        int32_t prices;      // the stock holds this many prices of every resource
        int32_t population;  // the units' shop leaves below 800 inhabitants
    };
    const Stock stocks[] = {{"nothing", 0, 0},
                            {"one price", 1, 900},
                            {"three prices", 3, 5000},
                            {"plenty", 400, 100000},
                            {"plenty, few people", 400, 1000},
                            {"a wealth", 100000, 2000000000}};
    for (ShopKind k : {BuildingShop, UnitShop, DevelopmentShop, ResearchShop}) {
        for (int32_t difficulty : {-3, 1, 5, 100}) {
            for (const Stock& stock : stocks) {
                for (uint32_t seed : {1u, 2208u}) {
                    SCOPED_TRACE(testing::Message() << shops[k].title << ", difficulty " << difficulty << ", "
                                                    << stock.what << ", seed " << seed);
                    SetUp();
                    w.game.control[0] = Computer;
                    w.game.difficulty = difficulty;
                    w.game.year = 2210;
                    for (int b : {MainHouse, Spaceport, TrainingCamp, TechCenter, BattleStation})
                        w.game.buildingLevel[0][b] = 16;
                    for (int r = 0; r < ResourceCount; ++r) w.game.resources[0][r] = TablePrice[r] * stock.prices;
                    w.game.resources[0][Population] = stock.population;
                    // Kinds of different prices, so a purchase of one kind
                    // leaves room for another that a dearer one would not.
                    for (int k = 0; k < UnitKindCount; ++k)
                        for (int r = 0; r < ResourceCount; ++r) w.game.unitCost[k][r] = TablePrice[r] * (k % 3 + 1);
                    seedRandom(w.random, seed);
                    auto passByPass = std::make_unique<World>(w);
                    const ShopDescription general = shops[k];

                    runPurchaseScreen(w, shops[k]);
                    runPurchaseScreen(*passByPass, general);

                    EXPECT_TRUE(test::sameRecord(w.game, passByPass->game));
                    EXPECT_EQ(w.random.state, passByPass->random.state);
                    EXPECT_EQ(w.random.draws, passByPass->random.draws);
                }
            }
        }
    }
}

// A shop whose passes draw once each tells the visit which menu position a
// draw stands for and from which pass on it leaves: together they must make
// exactly the computer's choice, draw for draw, whatever the levels.
TEST_F(Orders, AShopsDrawnPositionAndLastPassMakeTheComputersChoice) {
    for (ShopKind k : {UnitShop, DevelopmentShop, ResearchShop}) {
        const ShopDescription& shop = shops[k];
        ASSERT_NE(shop.lastPass, nullptr) << shop.title;
        ASSERT_NE(shop.drawnPosition, nullptr) << shop.title;
        for (int32_t difficulty : {-3, 1, 5, 100}) {
            for (int32_t level : {0, 2, 3, 6}) {
                for (int32_t population : {0, 799, 800, 5000}) {
                    SetUp();
                    w.game.difficulty = difficulty;
                    w.game.eventChance = level % 2;
                    w.game.researchLevel[0][Speed] = level;
                    w.game.researchLevel[0][MetalResearch] = level;
                    w.game.resources[0][Population] = population;
                    for (int itemCount : {2, 3, 4, 10}) {
                        for (int32_t planned : {0, 5, 40}) {
                            const int64_t last = shop.lastPass(w, 0, planned);
                            for (int32_t pass = 1; pass <= 520; pass += pass < 60 ? 1 : 37) {
                                for (uint32_t seed : {1u, 77u, 2208u}) {
                                    SCOPED_TRACE(testing::Message()
                                                 << shop.title << ", difficulty " << difficulty << ", levels " << level
                                                 << ", population " << population << ", items " << itemCount
                                                 << ", planned " << planned << ", pass " << pass << ", seed " << seed);
                                    Random chosen{}, drawn{};
                                    seedRandom(chosen, seed);
                                    seedRandom(drawn, seed);
                                    const int choice = shop.computerChoice(w, chosen, 0, itemCount, pass, planned);
                                    const int position =
                                        shop.drawnPosition(w, 0, randomBelow(drawn, itemCount - 1) + 1, itemCount);
                                    EXPECT_EQ(choice, pass >= last ? itemCount : position);
                                    EXPECT_EQ(chosen.state, drawn.state) << "one draw a pass";
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

// A visit asks which of its draws land on the items the check allows, all at
// once. That must be what asking each draw for its position and the
// position for its item says, on every listing and research rule.
TEST_F(Orders, TheDrawsOnGivenItemsAreTheDrawsWhosePositionsStandForThem) {
    Random pick{};
    seedRandom(pick, 11);
    int landed = 0;
    for (ShopKind k : {UnitShop, DevelopmentShop, ResearchShop}) {
        const ShopDescription& shop = shops[k];
        ASSERT_NE(shop.drawsOnItems, nullptr) << shop.title;
        for (int32_t tech : {0, 4, 8, 12, 16, 20, 24, 100}) {
            for (int32_t station : {0, 4, 8, 12, 16, 20, 100}) {
                for (int rules = 0; rules < 8; ++rules) {
                    SetUp();
                    w.game.buildingLevel[0][Spaceport] = tech + station;
                    w.game.buildingLevel[0][TrainingCamp] = tech;
                    w.game.buildingLevel[0][TechCenter] = tech;
                    w.game.buildingLevel[0][BattleStation] = station;
                    w.game.researchLevel[0][Speed] = rules & 1 ? 6 : 5;
                    w.game.eventChance = rules & 2 ? 0 : 10;
                    w.game.researchLevel[0][MetalResearch] = rules & 4 ? 3 : 2;
                    const int listed = shop.listed(w, 0);
                    for (int round = 0; round < 40; ++round) {
                        const uint32_t items = round == 0   ? ~0u
                                               : round == 1 ? 0u
                                                            : static_cast<uint32_t>(randomNumber(pick)) << 17 ^
                                                                  static_cast<uint32_t>(randomNumber(pick));
                        uint32_t expected = 0;
                        for (int drawn = 1; drawn <= listed; ++drawn) {
                            const int position = shop.drawnPosition(w, 0, drawn, listed + 1);
                            const int item = position < 1 || position > listed ? -1 : shop.itemOf(w, position);
                            if (item >= 0 && (items >> item & 1)) expected |= 1u << drawn;
                        }
                        EXPECT_EQ(shop.drawsOnItems(w, 0, listed, items), expected)
                            << shop.title << ", TechCenter " << tech << ", BattleStation " << station << ", rules "
                            << rules << ", items " << items;
                        landed += expected != 0;
                    }
                }
            }
        }
    }
    EXPECT_GT(landed, 1000) << "the cases reach draws that land";
}

// ---- the winner's follow-ups and the end of a turn ----

// Participant 0 (a human) has just beaten planet 1: the battle left what
// attackPlanet leaves before the follow-up menu.
class FollowUps : public Orders {
protected:
    void SetUp() override {
        Orders::SetUp();
        copyText(w.game.playerName[0], "Anna");
        copyText(w.game.planetName[0], "Erde");
        copyText(w.game.playerName[1], "Bert");
        copyText(w.game.planetName[1], "Mars");
        w.game.ruler[1] = 1;
        w.game.alliance[0] = 2;
        w.game.alliance[1] = NoAlliance;
        w.game.planetCount[0] = 1;
        w.game.planetCount[1] = 1;
        w.game.victories[1] = 3;
        w.game.defeats[1] = 4;
        const int32_t stock[ResourceCount] = {700, 7, 0, 1001, 50000};
        std::memcpy(w.game.resources[1], stock, sizeof stock);
        beaten(1);
    }

    void beaten(int t) {
        w.game.attacksThisTurn = 1;
        w.game.attackedThisTurn[t] = 1;
        w.game.lastAttacker[t] = 0;
        w.game.attackOutcome[t] = AttackedLost;
        openFollowUp(w, t);
    }

    // The record with `changed` put back to what `before` holds there: what
    // remains must be equal.
    static bool sameBut(GameState now, const GameState& before, const std::function<void(GameState&)>& changed) {
        GameState expected = before;
        changed(expected);
        return std::memcmp(&now, &expected, sizeof now) == 0;
    }

    bool anyFollowUpOpen(int t) {
        for (OrderKind k : {OrderKind::Plunder, OrderKind::Colonize, OrderKind::Exterminate, OrderKind::Spare})
            if (applyOrder(w, {k, 0, t}, Mode::Check).allowed()) return true;
        return false;
    }
};

// Who may order a follow-up, settle or end the turn, and why not. The check
// changes nothing, not even the markers of what waits; a refused execute
// changes nothing either and draws nothing.
TEST_F(FollowUps, AFollowUpIsAllowedOnlyOnThePlanetJustBeatenAndOnlyOnce) {
    struct Case {
        const char* what;
        OrderKind kind;
        int participant, item;
        void (*world)(World&);  // what differs from the planet just beaten
        Refusal expected;
    };
    auto none = [](World&) {};
    const Case cases[] = {
        {"plunder", OrderKind::Plunder, 0, 1, none, Refusal::None},
        {"colony", OrderKind::Colonize, 0, 1, none, Refusal::None},
        {"extermination", OrderKind::Exterminate, 0, 1, none, Refusal::None},
        {"spare", OrderKind::Spare, 0, 1, none, Refusal::None},
        {"another planet", OrderKind::Plunder, 0, 2, none, Refusal::NoFollowUp},
        {"nothing open", OrderKind::Colonize, 0, 1, [](World& x) { x.session.followUpPlanet = 0; },
         Refusal::NoFollowUp},
        {"the attack was lost", OrderKind::Plunder, 0, 1, [](World& x) { x.game.attackOutcome[1] = AttackedDefended; },
         Refusal::NoFollowUp},
        {"somebody else won there", OrderKind::Exterminate, 0, 1, [](World& x) { x.game.lastAttacker[1] = 2; },
         Refusal::NoFollowUp},
        {"not attacked this turn", OrderKind::Spare, 0, 1, [](World& x) { x.game.attackedThisTurn[1] = 0; },
         Refusal::NoFollowUp},
        {"one's own planet", OrderKind::Plunder, 0, 0, [](World& x) { openFollowUp(x, 0); }, Refusal::NotListed},
        {"planet -1", OrderKind::Colonize, 0, -1, none, Refusal::NotListed},
        {"planet 100", OrderKind::Colonize, 0, MaxParticipants, none, Refusal::NotListed},
        {"not on turn", OrderKind::Plunder, 1, 1, none, Refusal::NotOnTurn},
        {"no participant", OrderKind::Spare, -1, 1, none, Refusal::NoParticipant},
        {"settling without a colony", OrderKind::Settle, 0, 1, none, Refusal::NoColonyToSettle},
        {"settling the colony", OrderKind::Settle, 0, 1,
         [](World& x) {
             x.session.followUpPlanet = 0;
             x.session.colonyToSettle = 2;
             x.game.ruler[1] = x.game.ruler[0];
             x.game.attackOutcome[1] = NotAttacked;
         },
         Refusal::None},
        {"settling a colony of another ruler", OrderKind::Settle, 0, 1, [](World& x) { x.session.colonyToSettle = 2; },
         Refusal::NoColonyToSettle},
        {"end of the turn", OrderKind::EndTurn, 0, -1, none, Refusal::None},
        {"end of somebody else's turn", OrderKind::EndTurn, 1, -1, none, Refusal::NotOnTurn},
        {"end of nobody's turn", OrderKind::EndTurn, MaxParticipants, -1, none, Refusal::NoParticipant},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.world(w);
        const Order order{c.kind, c.participant, c.item, 10, "Neu"};
        const GameState before = w.game;
        const Session session = w.session;
        const Random random = w.random;
        EXPECT_EQ(applyOrder(w, order, Mode::Check).refusal, c.expected);
        EXPECT_EQ(std::memcmp(&w.game, &before, sizeof before), 0) << "the check changed the record";
        EXPECT_EQ(w.session.followUpPlanet, session.followUpPlanet);
        EXPECT_EQ(w.session.colonyToSettle, session.colonyToSettle);
        EXPECT_EQ(w.session.turnEnded, 0);
        EXPECT_EQ(w.random.draws, random.draws);

        const OrderResult done = applyOrder(w, order, Mode::Execute);
        EXPECT_EQ(done.refusal, c.expected);
        if (c.expected != Refusal::None) {
            EXPECT_EQ(std::memcmp(&w.game, &before, sizeof before), 0) << "a refused order changed the record";
            EXPECT_EQ(w.session.followUpPlanet, session.followUpPlanet);
            EXPECT_EQ(w.session.colonyToSettle, session.colonyToSettle);
            EXPECT_EQ(w.session.turnEnded, 0);
            EXPECT_EQ(w.random.draws, random.draws);
            continue;
        }
        // Made once, whatever it came to: nothing waits on the planet any more.
        if (c.kind != OrderKind::EndTurn) {
            EXPECT_FALSE(anyFollowUpOpen(1));
        }
        EXPECT_EQ(applyOrder(w, order, Mode::Check).refusal, c.kind == OrderKind::Settle    ? Refusal::NoColonyToSettle
                                                             : c.kind == OrderKind::EndTurn ? Refusal::None
                                                                                            : Refusal::NoFollowUp);
    }
}

// The next attack closes whatever the last one left open.
TEST_F(FollowUps, TheNextAttackClosesAnOpenFollowUp) {
    ASSERT_TRUE(anyFollowUpOpen(1));
    w.game.researchLevel[0][Speed] = 3;
    ASSERT_TRUE(applyOrder(w, {OrderKind::Attack, 0, 2}, Mode::Execute).allowed());
    EXPECT_FALSE(anyFollowUpOpen(1));
    w.session.colonyToSettle = 2;
    w.game.ruler[1] = 0;
    ASSERT_TRUE(applyOrder(w, {OrderKind::Settle, 0, 1}, Mode::Check).allowed());
    ASSERT_TRUE(applyOrder(w, {OrderKind::Attack, 0, 3}, Mode::Execute).allowed());
    EXPECT_EQ(applyOrder(w, {OrderKind::Settle, 0, 1}, Mode::Check).refusal, Refusal::NoColonyToSettle);
}

// Plunder: each material but the people splits into (stock + 2) / 2 - 1 for
// each side; nothing else moves and nothing is drawn.
TEST_F(FollowUps, PlunderSplitsEveryMaterialAndMovesNothingElse) {
    w.game.resources[0][Titan] = MaxAmount - 10;  // the attacker's stock stops at the edge
    const GameState before = w.game;
    const uint64_t draws = w.random.draws;
    const OrderResult done = applyOrder(w, {OrderKind::Plunder, 0, 1}, Mode::Execute);
    ASSERT_TRUE(done.allowed());
    EXPECT_EQ(done.attempt, Attempt::Succeeded);
    EXPECT_EQ(w.random.draws, draws);
    const int32_t taken[ResourceCount] = {0, 3, 0, 500, 25000};
    const int32_t attackerAfter[ResourceCount] = {100000, 100003, 100000, 100500, MaxAmount};
    EXPECT_TRUE(sameBut(w.game, before, [&](GameState& g) {
        for (int r = Stone; r < ResourceCount; ++r) {
            g.resources[1][r] = taken[r];
            g.resources[0][r] = attackerAfter[r];
        }
    }));
    EXPECT_EQ(w.game.resources[1][Population], 700) << "the people stay";
}

// A colonization draws its roll first, whoever orders it; only then are the
// station and the Titan looked at. A computer with a station above 10 has
// its gift before the roll and keeps it when the attempt fails.
TEST_F(FollowUps, AColonyIsTriedWithOneDrawAndTakesThePlanetOnlyWhenItSucceeds) {
    struct Case {
        const char* what;
        int32_t control;  // of the attacker
        int32_t station;
        int32_t titan;
        Attempt expected;
        int32_t titanAfter;
    };
    const Case cases[] = {
        {"station 20, just enough Titan", Human, 20, 50000, Attempt::Succeeded, 0},
        {"station 20, one Titan short", Human, 20, 49999, Attempt::TooPoor, 49999},
        {"no station: the roll is still drawn", Human, 0, 90000, Attempt::Failed, 90000},
        {"a computer's gift pays half", Computer, 20, 25000, Attempt::Succeeded, 0},
        {"a computer keeps its gift when too poor", Computer, 20, 24999, Attempt::TooPoor, 49999},
        {"no gift at station 10", Computer, 20 - 10, 25000, Attempt::Failed, 25000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        w.game.control[0] = c.control;
        w.game.buildingLevel[0][ColonyStation] = c.station;
        w.game.resources[0][Titan] = c.titan;
        // Station 10 rolls 1 in 51: a seed whose first roll fails.
        seedRandom(w.random, 1);
        if (c.station == 10) {
            Random probe = w.random;
            for (uint32_t seed = 1; randomBelow(probe, 51) == 0; ++seed) {
                seedRandom(w.random, seed + 1);
                probe = w.random;
            }
        }
        const GameState before = w.game;
        const uint64_t draws = w.random.draws;
        const OrderResult done = applyOrder(w, {OrderKind::Colonize, 0, 1}, Mode::Execute);
        ASSERT_TRUE(done.allowed());
        EXPECT_EQ(done.attempt, c.expected);
        EXPECT_EQ(w.random.draws, draws + 1) << "the roll, and nothing else";
        EXPECT_EQ(w.game.resources[0][Titan], c.titanAfter);
        const bool settled = c.expected == Attempt::Succeeded;
        EXPECT_TRUE(sameBut(w.game, before, [&](GameState& g) {
            g.resources[0][Titan] = c.titanAfter;
            if (!settled) return;
            g.attackOutcome[1] = NotAttacked;
            g.ruler[1] = g.ruler[0];
            g.control[1] = g.control[0];
            g.alliance[1] = g.alliance[0];
            g.victories[1] = 0;
            g.defeats[1] = 0;
        }));
        EXPECT_EQ(applyOrder(w, {OrderKind::Settle, 0, 1}, Mode::Check).allowed(), settled)
            << "only a colony founded waits for its settlers";
    }
}

// The settling: the planet counts, the name (as typed, cut to the field, or
// after the colonizer's planet), the ruler's player name and the people.
TEST_F(FollowUps, SettlingNamesTheColonyAndMovesItsPeople) {
    struct Case {
        const char* what;
        const char* name;
        int32_t attackerPlanets, targetPlanets;
        int32_t settlers;
        const char* nameAfter;
        int32_t attackerPlanetsAfter, targetPlanetsAfter;
    };
    const std::string longName(60, 'N');
    const std::string cut(49, 'N');
    const Case cases[] = {
        {"a human names it", "Neu", 1, 1, 40, "Neu", 2, 0},
        {"a long name is cut", longName.c_str(), 4, 3, 1, cut.c_str(), 5, 2},
        {"a computer's colony", nullptr, 2, 1, 334, "Erde 3", 3, 0},
        {"a planet counted below none stays there", nullptr, 0, -2, 0, "Erde 1", 1, -2},
        {"a damaged count gives no number", nullptr, -5, 0, 7, "Erde ", -4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        w.game.buildingLevel[0][ColonyStation] = 20;
        w.game.resources[0][Population] = 1000;
        ASSERT_EQ(applyOrder(w, {OrderKind::Colonize, 0, 1}, Mode::Execute).attempt, Attempt::Succeeded);
        w.game.planetCount[0] = c.attackerPlanets;
        w.game.planetCount[1] = c.targetPlanets;
        const GameState before = w.game;
        const uint64_t draws = w.random.draws;
        Order settle{OrderKind::Settle, 0, 1};
        settle.amount = c.settlers;
        settle.name = c.name;
        ASSERT_TRUE(applyOrder(w, settle, Mode::Execute).allowed());
        EXPECT_EQ(w.random.draws, draws);
        EXPECT_EQ(std::string(w.game.planetName[1]), c.nameAfter);
        EXPECT_TRUE(sameBut(w.game, before, [&](GameState& g) {
            g.planetCount[0] = c.attackerPlanetsAfter;
            g.planetCount[1] = c.targetPlanetsAfter;
            std::memset(g.planetName[1], 0, sizeof g.planetName[1]);
            copyText(g.planetName[1], c.nameAfter);
            std::memset(g.playerName[1], 0, sizeof g.playerName[1]);
            copyText(g.playerName[1], "Anna");
            g.resources[0][Population] = 1000 - c.settlers;
            g.resources[1][Population] = c.settlers;
        }));
        EXPECT_EQ(applyOrder(w, settle, Mode::Check).refusal, Refusal::NoColonyToSettle) << "settled once";
    }
}

// An extermination needs more attack than the planet's points: MainHouse 10
// is worth 20 points, a shuttle attacks with 4. It succeeds or fails without
// a draw, and wipes the planet's name, control, levels and people.
TEST_F(FollowUps, ExterminationWipesThePlanetOnlyAgainstFewerPoints) {
    struct Case {
        int32_t shuttles;
        int32_t mainHouse;
        bool wiped;
    };
    for (const Case c : {Case{5, 10, false}, Case{6, 10, true}, Case{1, 0, true}}) {
        SCOPED_TRACE(testing::Message() << c.shuttles << " shuttles against MainHouse " << c.mainHouse);
        SetUp();
        std::memset(w.game.buildingLevel, 0, sizeof w.game.buildingLevel);
        test::exterminationDefender(w, c.shuttles, c.mainHouse);
        recordChanged(w);
        // The order works the table out for the attacker, as it stands here.
        recomputeCostTable(w);
        const GameState before = w.game;
        const uint64_t draws = w.random.draws;
        const OrderResult done = applyOrder(w, {OrderKind::Exterminate, 0, 1}, Mode::Execute);
        ASSERT_TRUE(done.allowed());
        EXPECT_EQ(done.attempt, c.wiped ? Attempt::Succeeded : Attempt::Failed);
        EXPECT_EQ(w.random.draws, draws);
        EXPECT_TRUE(sameBut(w.game, before, [&](GameState& g) {
            if (!c.wiped) return;
            std::memset(g.playerName[1], 0, sizeof g.playerName[1]);
            g.control[1] = Computer;
            std::memset(g.researchLevel[1], 0, sizeof g.researchLevel[1]);
            std::memset(g.buildingLevel[1], 0, sizeof g.buildingLevel[1]);
            std::memset(g.unitDevLevel[1], 0, sizeof g.unitDevLevel[1]);
            std::memset(g.unitDevLevelWork[1], 0, sizeof g.unitDevLevelWork[1]);
            g.resources[1][Population] = 1000;
        }));
        EXPECT_FALSE(anyFollowUpOpen(1));
    }
}

// Ending the turn changes nothing of the record and draws nothing; it marks
// the turn ended for the turn's loop.
TEST_F(FollowUps, EndingTheTurnOnlyMarksItEnded) {
    const GameState before = w.game;
    const uint64_t draws = w.random.draws;
    ASSERT_TRUE(applyOrder(w, {OrderKind::EndTurn, 0}, Mode::Check).allowed());
    EXPECT_EQ(w.session.turnEnded, 0);
    ASSERT_TRUE(applyOrder(w, {OrderKind::EndTurn, 0}, Mode::Execute).allowed());
    EXPECT_EQ(w.session.turnEnded, 1);
    EXPECT_EQ(std::memcmp(&w.game, &before, sizeof before), 0);
    EXPECT_EQ(w.random.draws, draws);
}

TEST(Shops, RefusalsTheHumanIsToldOf) {
    struct Case {
        ShopKind shop;
        const char* atCap;
        const char* cannotPay;
    };
    const Case cases[] = {
        {BuildingShop, "du bist bereits auf der höchsten Stufe!", "kannst du dir nicht leisten!"},
        {UnitShop, nullptr, "zu wenig Rohstoffe!"},
        {DevelopmentShop, nullptr, "Rohstoffe fehlen!"},
        {ResearchShop, nullptr, "Kannst du dir nicht leisten!"},
    };
    for (const Case& c : cases) {
        const ShopDescription& shop = shops[c.shop];
        SCOPED_TRACE(shop.title);
        const char* atCap = refusalMessage(shop, Refusal::AtCap);
        EXPECT_EQ(atCap ? toUtf8(atCap) : "", c.atCap ? c.atCap : "");
        EXPECT_EQ(toUtf8(refusalMessage(shop, Refusal::CannotPay)), c.cannotPay);
        for (Refusal silent :
             {Refusal::None, Refusal::NoParticipant, Refusal::NotOnTurn, Refusal::NotListed, Refusal::SpiesUsedUp})
            EXPECT_EQ(refusalMessage(shop, silent), nullptr);
    }
}

}  // namespace
}  // namespace korvalis
