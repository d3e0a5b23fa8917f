// Three ghosts at once, through the real drive: each drives its own lap as it
// would alone, set off with the player's lap; each has its colour on the map,
// its mark over its car and its line in the legend, in the order they were
// added; a fourth is refused. The committed lap raced as a ghost beside the
// player's own drive of it goes exactly where the player's car goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/drive.h"
#include "game/key_script_file.h"
#include "game/overlay.h"
#include "machine/scan_codes.h"
#include "system/system.h"

namespace {

const std::string kRuns = VANTREL_SOURCE_DIR "/tests/runs/";
constexpr long kFrames = 1000;

std::vector<key_event> keys_of(const std::string& name) {
  std::vector<key_event> keys;
  std::string error;
  EXPECT_TRUE(load_key_script(kRuns + name, &keys, &error)) << error;
  if (!keys.empty() && keys.back().byte == kKeyEsc) keys.pop_back();  // drive on past it
  return keys;
}

drive_setup setup_of(const std::vector<key_event>* keys) {
  drive_setup setup;
  setup.asset_dir = VANTREL_SOURCE_DIR "/assets";
  setup.script = keys;
  setup.timed = setup.trial_line = setup.overlay = true;
  return setup;
}

bool same_place(const car_state& a, const car_state& b) { return a.x == b.x && a.y == b.y; }

// Whether the layer has a pixel of this colour on the row of character cells.
bool row_has(const uint8_t* layer, int row, uint8_t colour) {
  for (int y = row * 8; y < row * 8 + 8; ++y)
    for (int x = kScreenWidth / 2; x < kScreenWidth; ++x)
      if (layer[y * kScreenWidth + x] == colour) return true;
  return false;
}

TEST(ThreeGhosts, EachDrivesItsLapInItsColour) {
  const std::vector<key_event> player = keys_of("lap.keys"), fast = keys_of("ghost.keys");
  static drive d;
  std::string why;
  // The fast lap alone as the ghost, frame by frame.
  std::vector<car_state> alone;
  drive_start(&d, setup_of(&player));
  ASSERT_TRUE(trial_add_ghost(&d.trial, &d.game, fast, "fast", &why)) << why;
  const int alone_car = d.trial.ghosts[0].car;
  for (long f = 0; f < kFrames; ++f) {
    drive_frame(&d);
    alone.push_back(d.game.race.cars[alone_car].body);
  }
  drive_end(&d);

  drive_start(&d, setup_of(&player));
  time_trial& t = d.trial;
  ASSERT_TRUE(trial_add_ghost(&t, &d.game, fast, "fast", &why)) << why;
  ASSERT_TRUE(trial_add_ghost(&t, &d.game, player, "same", &why)) << why;
  ASSERT_TRUE(trial_add_ghost(&t, &d.game, fast, "again", &why)) << why;
  EXPECT_FALSE(trial_add_ghost(&t, &d.game, fast, "fourth", &why));
  EXPECT_EQ(why, "at most 3 ghosts race at once");
  ASSERT_EQ(t.ghost_count, 3);
  EXPECT_EQ(t.ghost_names[0], "fast");
  EXPECT_EQ(t.ghost_names[2], "again");
  const int a = t.ghosts[0].car, b = t.ghosts[1].car, c = t.ghosts[2].car;
  EXPECT_EQ(trial_target(&t), &t.ghosts[0].lap);
  const uint8_t* layer = plat_overlay();
  long shown = 0;
  for (long f = 0; f < kFrames; ++f) {
    drive_frame(&d);
    const game_state& g = d.game;
    ASSERT_TRUE(same_place(g.race.cars[a].body, alone[f])) << "frame " << f;
    ASSERT_TRUE(same_place(g.race.cars[c].body, alone[f])) << "frame " << f;
    // On the first lap, which ends in frame 973; the next sets off from
    // where the car came back on the line.
    if (g.car_look[b] == kCarSeeThrough && f <= 973) {
      ASSERT_TRUE(same_place(g.race.cars[b].body, g.race.cars[0].body)) << "frame " << f;
    }
    // The legend: one line each, in its colour, while they show.
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(row_has(layer, kLegendRow + i, kGhostColour[i])) << "frame " << f << " " << i;
    if (g.car_look[a] != kCarSeeThrough) continue;
    ++shown;
    // The third goes over the first, in the same place; the player's dot over the second.
    int column, row, player_column, player_row;
    inset_pixel(g.race.cars[c].body.x, g.race.cars[c].body.y, &column, &row);
    inset_pixel(g.race.cars[0].body.x, g.race.cars[0].body.y, &player_column, &player_row);
    // The dots are five pixels a side.
    if (std::abs(column - player_column) > 4 || std::abs(row - player_row) > 4) {
      ASSERT_EQ(layer[row * kScreenWidth + column], kGhostColour[2]) << "frame " << f;
    }
    if (ghost_mark_at(g, c, &column, &row) && row >= 0 && row < kScreenHeight) {
      ASSERT_EQ(layer[row * kScreenWidth + column], kGhostColour[2]) << "frame " << f;
    }
  }
  drive_end(&d);
  EXPECT_GT(shown, 900);  // from the player's lap start on
}

// G hides them all and shows them all.
TEST(ThreeGhosts, GShowsOrHidesThemAll) {
  const std::vector<key_event> player = keys_of("lap.keys"), fast = keys_of("ghost.keys");
  std::vector<key_event> keys = player;
  keys.push_back({100, kKeyG});
  keys.push_back({101, kKeyG | kKeyReleased});
  keys.push_back({200, kKeyG});
  keys.push_back({201, kKeyG | kKeyReleased});
  std::sort(keys.begin(), keys.end(),
            [](const key_event& x, const key_event& y) { return x.frame < y.frame; });
  static drive d;
  std::string why;
  drive_start(&d, setup_of(&keys));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(trial_add_ghost(&d.trial, &d.game, fast, "g", &why));
  for (long f = 0; f < 300; ++f) {
    drive_frame(&d);
    if (f < 20) continue;
    const bool hidden = f >= 100 && f < 200;
    for (int i = 0; i < 3; ++i)
      ASSERT_EQ(d.game.car_look[d.trial.ghosts[i].car], hidden ? kCarHidden : kCarSeeThrough)
          << "frame " << f << " ghost " << i;
    ASSERT_EQ(row_has(plat_overlay(), kLegendRow, kGhostColour[0]), !hidden) << "frame " << f;
  }
  drive_end(&d);
}

}  // namespace
