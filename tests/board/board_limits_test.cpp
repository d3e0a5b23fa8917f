// The board's rules that hold without a server: the lap a script is ranked
// by among those it drives, and how the limits on laps a minute treat the
// smallest share and a flood of new senders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/lap_check.h"
#include "board/rate_limit.h"

namespace {

lap_result lap(long first, long frames) { return {0, first, first + frames, {1, 2, 3}}; }

struct fastest_case {
  const char* what;
  std::vector<lap_result> laps;
  long first_frame;  // of the lap kept; -1: none
};

TEST(board_laps, the_fastest_lap_is_kept_and_the_first_of_equals) {
  const fastest_case cases[] = {
      {"no lap", {}, -1},
      {"one lap", {lap(14, 959)}, 14},
      {"the slower first", {lap(14, 3291), lap(3305, 1961), lap(5266, 2661)}, 3305},
      {"the faster first", {lap(14, 959), lap(973, 1200)}, 14},
      {"the faster last", {lap(14, 1200), lap(1214, 959)}, 1214},
      {"two equal", {lap(14, 959), lap(973, 959)}, 14},
      {"two equal after a slower one", {lap(14, 1000), lap(1014, 959), lap(1973, 959)}, 1014},
  };
  for (const fastest_case& c : cases) {
    SCOPED_TRACE(c.what);
    lap_result kept{};
    const bool found = fastest_lap(c.laps, &kept);
    EXPECT_EQ(found, c.first_frame >= 0);
    if (found) {
      EXPECT_EQ(kept.first_frame, c.first_frame);
    }
  }
}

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
