// What the board proves of a script is what the game races of it: the board
// drives a script to the one horizon of the game's rule for its fastest lap
// (rules_fastest_lap), takes no key past it, and ranks the lap the game
// would race as its ghost. The held ring (tests/game/held_ring.h) puts a
// lap's end on each side of the edges.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/lap_check.h"
#include "game/rules_drive.h"
#include "input/key_script.h"
#include "tests/game/held_ring.h"

namespace {

struct edge_case {
  const char* what;
  std::vector<key_event> keys;
  lap_verdict verdict;
  long last_frame;  // of the lap the board proves; of the one the game races past the limit
};

TEST(board_horizon, the_board_proves_the_lap_the_game_races) {
  const std::unique_ptr<track> ring = held_ring();
  const std::unique_ptr<drivable_track> t = make_drivable_track(ring->map, "--track ring.pcx");
  const edge_case cases[] = {
      {"no keys", {}, lap_verdict::kNoLap, -1},
      {"keys held after the last key event", held_from(1), lap_verdict::kLap, 143},
      {"a lap ending on the limit's last frame", held_from(kEndsOnTheLastFrame), lap_verdict::kLap,
       kMaxScriptFrames - 1},
      {"a lap ending one frame later", held_from(kEndsOnTheLastFrame + 1), lap_verdict::kNoLap, -1},
      {"a key on the limit's frame",
       then(held_from(kEndsOnTheLastFrame + 1), kMaxScriptFrames, kKeyN), lap_verdict::kNoLap, -1},
      // Refused, though the game races a lap of it: a player's own long run.
      {"a key past the limit",
       then(held_from(kEndsOnTheLastFrame + 1), kMaxScriptFrames + 1, kKeyEsc),
       lap_verdict::kTooLong, kMaxScriptFrames},
  };
  for (const edge_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string script = format_key_script(c.keys);
    lap_result proved{};
    std::string kept, why;
    EXPECT_EQ(check_lap(*t, script.data(), script.size(), &proved, &kept, &why), c.verdict) << why;
    lap_result raced{};
    const bool races = rules_fastest_lap(t->layout, t->course, c.keys, &raced);
    EXPECT_EQ(races, c.last_frame >= 0);
    if (c.verdict == lap_verdict::kLap) {
      EXPECT_EQ(proved.last_frame, c.last_frame);
      EXPECT_EQ(raced.first_frame, proved.first_frame);
      EXPECT_EQ(raced.last_frame, proved.last_frame);
    } else if (races) {
      EXPECT_EQ(raced.last_frame, c.last_frame);
    }
  }
}

}  // namespace
