// The one rule for the fastest lap of keys, which the trial races and the
// board proves: how far it drives (its horizon) and which lap it takes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/lap_course.h"
#include "game/rules_drive.h"
#include "machine/scan_codes.h"
#include "tests/game/held_ring.h"

namespace {

struct horizon_case {
  const char* what;
  std::vector<key_event> keys;
  long horizon;
};

TEST(lap_horizon, is_the_scripts_limit_or_the_last_key_when_later) {
  const horizon_case cases[] = {
      {"no keys", {}, kMaxScriptFrames},
      {"a key at frame 1", held_from(1), kMaxScriptFrames},
      {"the last key 20,000 frames short of the limit", held_from(80000), kMaxScriptFrames},
      {"the last key at the limit", held_from(kMaxScriptFrames), kMaxScriptFrames},
      {"the last key one past it", held_from(kMaxScriptFrames + 1), kMaxScriptFrames + 1},
      {"the last key past every drive", held_from(kMaxDriveFrames + 1), kMaxDriveFrames},
  };
  for (const horizon_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rules_lap_horizon(c.keys), c.horizon);
  }
}

lap_result lap(long first, long frames) { return {0, first, first + frames, {1, 2, 3}}; }

struct pick_case {
  const char* what;
  std::vector<lap_result> laps;
  long first_frame;  // of the lap taken; -1: none
};

TEST(fastest_of, takes_the_fastest_and_the_first_of_equals) {
  const pick_case cases[] = {
      {"no lap", {}, -1},
      {"one lap", {lap(14, 959)}, 14},
      {"the slower first", {lap(14, 3291), lap(3305, 1961), lap(5266, 2661)}, 3305},
      {"the faster first", {lap(14, 959), lap(973, 1200)}, 14},
      {"the faster last", {lap(14, 1200), lap(1214, 959)}, 1214},
      {"two equal", {lap(14, 959), lap(973, 959)}, 14},
      {"two equal after a slower one", {lap(14, 1000), lap(1014, 959), lap(1973, 959)}, 1014},
  };
  for (const pick_case& c : cases) {
    SCOPED_TRACE(c.what);
    lap_result kept{};
    const bool found = rules_fastest_of(c.laps, &kept);
    EXPECT_EQ(found, c.first_frame >= 0);
    if (found) {
      EXPECT_EQ(kept.first_frame, c.first_frame);
    }
  }
}

struct drive_case {
  const char* what;
  std::vector<key_event> keys;
  long last_frame;  // of the fastest lap; -1: none
  long laps;        // the laps driven within the horizon
  long last_end;    // the frame the last of them ends
};

TEST(fastest_lap, drives_to_the_horizon_and_no_further) {
  const std::unique_ptr<track> t = held_ring();
  auto road = std::make_unique<lap_course>();
  build_lap_course(road.get(), t->map, t->start.heading);
  const drive_case cases[] = {
      {"no keys: no lap", {}, -1, 0, 0},
      {"Esc before the first lap ends: no lap", then(held_from(1), 100, kKeyEsc), -1, 0, 0},
      // The trial used to look 20,000 frames past the last key, the board to
      // the limit: both now drive the laps the held keys go on making.
      {"keys held after the last key event", held_from(1), 143, 922, 99975},
      {"the last key 19,999 frames before a lap's end", then(held_from(1), 79976, kKeyN), 143, 922,
       99975},
      {"the last key 20,000 frames before it", then(held_from(1), 79975, kKeyN), 143, 922, 99975},
      {"a lap ending on the limit's last frame", held_from(kEndsOnTheLastFrame),
       kMaxScriptFrames - 1, 1, kMaxScriptFrames - 1},
      {"a lap ending one frame later", held_from(kEndsOnTheLastFrame + 1), -1, 0, 0},
      // A key on the limit's frame is one the board takes and never drives.
      {"a key on the limit's frame",
       then(held_from(kEndsOnTheLastFrame + 1), kMaxScriptFrames, kKeyN), -1, 0, 0},
      // A script past the limit (a long run of the player's own) keeps the
      // laps before its last key; the board refuses it.
      {"a lap before a last key past the limit",
       then(held_from(kEndsOnTheLastFrame + 1), kMaxScriptFrames + 1, kKeyEsc), kMaxScriptFrames, 1,
       kMaxScriptFrames},
      {"a lap after a last key past the limit", held_from(kMaxScriptFrames + 1), -1, 0, 0},
  };
  for (const drive_case& c : cases) {
    SCOPED_TRACE(c.what);
    lap_result fastest{};
    const bool found = rules_fastest_lap(*t, *road, c.keys, &fastest);
    EXPECT_EQ(found, c.last_frame >= 0);
    if (found) {
      EXPECT_EQ(fastest.last_frame, c.last_frame);
    }
    const std::vector<lap_result> laps =
        rules_drive_laps(*t, *road, c.keys, rules_lap_horizon(c.keys));
    EXPECT_EQ(static_cast<long>(laps.size()), c.laps);
    if (!laps.empty()) {
      EXPECT_EQ(laps.back().last_frame, c.last_end);
    }
  }
}

}  // namespace
