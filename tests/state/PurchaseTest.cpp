/*
 * Checks the purchase helpers on the resources table of an empty GameState. canPay compares a
 * participant's five stocks with a price row, pay subtracts that row, and payAllowed subtracts too
 * but holds the stock at MaxAmount when a negative price would push it higher. The fixture's stock
 * helper overwrites one participant's row at a time.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "state/GameState.h"
#include "state/Purchase.h"
#include "support/Records.h"

namespace korvalis {
namespace {

class Purchase : public ::testing::Test {
protected:
    test::OwnWorld own;
    World& w = own.w;
    // Each test starts from an empty record, so every stock not set through stock() is 0.
    void SetUp() override { w.game = GameState{}; }
    // Copies a whole row of ResourceCount values over the participant's stocks.
    void stock(int p, const PriceRow& amounts) { std::memcpy(w.game.resources[p], amounts, sizeof amounts); }
};

TEST_F(Purchase, CheckComparesEveryResourceAsSignedNumbers) {
    const int32_t cost[ResourceCount] = {300, 4000, 1200, 1900, 1100};
    stock(3, cost);
    EXPECT_TRUE(canPay(w, 3, cost)) << "exactly the price is enough";
    for (int r = 0; r < ResourceCount; ++r) {
        SCOPED_TRACE(r);
        stock(3, cost);
        // Being one short in any single resource is enough to refuse the whole price.
        w.game.resources[3][r] -= 1;
        EXPECT_FALSE(canPay(w, 3, cost));
        w.game.resources[3][r] = -5;  // a wrapped counter shows as 4294967291 but is negative
        EXPECT_FALSE(canPay(w, 3, cost));
    }
    const int32_t free[ResourceCount] = {};
    w.game.resources[4][Population] = -1;
    EXPECT_FALSE(canPay(w, 4, free)) << "0 > -1: a negative stock cannot even pay nothing";
    // Participant indexes outside 0..MaxParticipants-1 are refused.
    EXPECT_FALSE(canPay(w, -1, free));
    EXPECT_FALSE(canPay(w, MaxParticipants, free));
}

TEST_F(Purchase, PayTakesAllFivePricesAndOnlyFromThePayer) {
    const int32_t cost[ResourceCount] = {5, 150, 200, 240, 0};
    const int32_t before[ResourceCount] = {5, 1000, 200, 999, 7};
    stock(2, before);
    stock(1, before);
    ASSERT_TRUE(canPay(w, 2, cost));
    pay(w, 2, cost);
    // Trace: 5-5=0, 1000-150=850, 200-200=0, 999-240=759 and 7-0=7.
    const int32_t after[ResourceCount] = {0, 850, 0, 759, 7};
    for (int r = 0; r < ResourceCount; ++r) {
        EXPECT_EQ(w.game.resources[2][r], after[r]) << r;
        EXPECT_EQ(w.game.resources[1][r], before[r]) << "another participant's stock stays";
    }
    pay(w, MaxParticipants, cost);  // outside the table: nothing happens
}

TEST_F(Purchase, AnAllowedPaymentStopsAtTheLargestAmount) {
    // A damaged record's negative price adds to the stock; past the largest
    // amount the stock stays there instead of wrapping round.
    struct Case {
        int32_t stock, price, left;
    };
    // Trace: 5-(-3)=8, and MaxAmount-10-(-10) lands exactly on MaxAmount. With INT32_MIN as the
    // price, -2 - INT32_MIN = 2147483646 = MaxAmount-1, so MaxAmount is INT32_MAX. Any case whose
    // exact result passes that, such as 0 - INT32_MIN = 2^31, is held at MaxAmount.
    const Case cases[] = {{1000, 300, 700},
                          {300, 300, 0},
                          {5, -3, 8},
                          {-5, -7, 2},
                          {MaxAmount - 10, -10, MaxAmount},
                          {MaxAmount - 10, -11, MaxAmount},
                          {MaxAmount, INT32_MIN, MaxAmount},
                          {0, INT32_MIN, MaxAmount},
                          {-1, INT32_MIN, MaxAmount},
                          {-2, INT32_MIN, MaxAmount - 1}};
    for (const Case& c : cases) {
        for (int r = 0; r < ResourceCount; ++r) {
            SCOPED_TRACE(testing::Message() << c.stock << " - " << c.price << " in resource " << r);
            int32_t before[ResourceCount] = {40, 40, 40, 40, 40};
            // The other resources are priced 1..5 against stocks of 40, so they end at 39..35, as
            // the check below expects.
            int32_t price[ResourceCount] = {1, 2, 3, 4, 5};
            before[r] = c.stock;
            price[r] = c.price;
            stock(6, before);
            // Each case must pass canPay first; a negative price never exceeds a stock that is at
            // least as large.
            ASSERT_TRUE(canPay(w, 6, price));
            payAllowed(w, 6, price);
            for (int o = 0; o < ResourceCount; ++o)
                EXPECT_EQ(w.game.resources[6][o], o == r ? c.left : 40 - (o + 1)) << "resource " << o;
        }
    }
}

}  // namespace
}  // namespace korvalis
