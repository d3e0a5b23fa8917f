// The board's rules that hold without a server: how the limits on laps a
// minute treat the smallest share and a flood of new senders. (The lap a
// script is ranked by is the game's rule: tests/game/fastest_lap_test.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/rate_limit.h"

namespace {

TEST(board_limits, a_limit_of_one_lets_one_through) {
  rate_limit one(1);
  EXPECT_TRUE(one.allow("ann", 0));
  EXPECT_FALSE(one.allow("ann", 1));
  EXPECT_FALSE(one.allow("ann", 59999));
  EXPECT_TRUE(one.allow("ann", 60001));
  EXPECT_TRUE(one.allow("bob", 60001));
}

TEST(board_limits, a_flood_of_new_senders_forgets_no_busy_one) {
  constexpr size_t kRemembered = 100;
  rate_limit limit(2, kRemembered);
  EXPECT_TRUE(limit.allow("ann", 0));
  EXPECT_TRUE(limit.allow("ann", 1));
  EXPECT_FALSE(limit.allow("ann", 2));
  // A flood of senders, each sending once, fills the table and more.
  long refused = 0;
  for (size_t i = 0; i < 10 * kRemembered; ++i)
    if (!limit.allow("flood " + std::to_string(i), 10)) ++refused;
  EXPECT_GT(refused, 0);
  // Ann has spent her share: the flood has not made the board forget it.
  EXPECT_FALSE(limit.allow("ann", 20));
  // Once a minute has filled every bucket, newcomers are remembered again.
  EXPECT_TRUE(limit.allow("cy", 60000 + 20));
  EXPECT_TRUE(limit.allow("ann", 60000 + 30));
}

}  // namespace
