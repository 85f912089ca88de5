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
    void SetUp() override { w.game = GameState{}; }
    void stock(int p, const PriceRow& amounts) { std::memcpy(w.game.resources[p], amounts, sizeof amounts); }
};

TEST_F(Purchase, CheckComparesEveryResourceAsSignedNumbers) {
    const int32_t cost[ResourceCount] = {300, 4000, 1200, 1900, 1100};
    stock(3, cost);
    EXPECT_TRUE(canPay(w, 3, cost)) << "exactly the price is enough";
    for (int r = 0; r < ResourceCount; ++r) {
        SCOPED_TRACE(r);
        stock(3, cost);
        w.game.resources[3][r] -= 1;
        EXPECT_FALSE(canPay(w, 3, cost));
        w.game.resources[3][r] = -5;  // a wrapped counter shows as 4294967291 but is negative
        EXPECT_FALSE(canPay(w, 3, cost));
    }
    const int32_t free[ResourceCount] = {};
    w.game.resources[4][Population] = -1;
    EXPECT_FALSE(canPay(w, 4, free)) << "0 > -1: a negative stock cannot even pay nothing";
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
    const int32_t after[ResourceCount] = {0, 850, 0, 759, 7};
    for (int r = 0; r < ResourceCount; ++r) {
        EXPECT_EQ(w.game.resources[2][r], after[r]) << r;
        EXPECT_EQ(w.game.resources[1][r], before[r]) << "another participant's stock stays";
    }
    pay(w, MaxParticipants, cost);  // outside the table: nothing happens
}

}  // namespace
}  // namespace korvalis
