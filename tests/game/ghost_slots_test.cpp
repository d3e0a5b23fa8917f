// Ghosts set slot by slot as their laps come in, through the real drive (the
// page's way): a slot set again races its new lap from the player's next lap,
// the others racing on; dropped ghosts stop at once and leave their cars for
// the ghosts set later, so that setting and dropping them again and again
// never runs the race out of cars; a slot past the next free one is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/drive.h"
#include "game/key_script_file.h"
#include "machine/scan_codes.h"

namespace {

const std::string kRuns = VANTREL_SOURCE_DIR "/tests/runs/";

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

// Frames until the ghost in `slot` is running (its lap set off), at most `most`.
bool runs_within(drive* d, int slot, long most) {
  for (long f = 0; f < most; ++f) {
    drive_frame(d);
    if (d->trial.ghosts[slot].ends_after >= 0) return true;
  }
  return false;
}

TEST(GhostSlots, SetAgainDroppedAndSetLaterNeverRunOutOfCars) {
  const std::vector<key_event> player = keys_of("three-laps.keys"), fast = keys_of("ghost.keys"),
                               lap = keys_of("lap.keys");
  static drive d;
  std::string why;
  drive_start(&d, setup_of(&player));
  time_trial& t = d.trial;
  EXPECT_FALSE(trial_set_ghost(&t, &d.game, 1, fast, "gap", &why));
  EXPECT_EQ(why, "no such ghost");
  for (int round = 0; round < 4; ++round) {  // more cars than the race has, were none taken again
    ASSERT_TRUE(trial_set_ghost(&t, &d.game, 0, fast, "fast", &why)) << why;
    ASSERT_TRUE(trial_set_ghost(&t, &d.game, 1, lap, "lap", &why)) << why;
    ASSERT_TRUE(trial_set_ghost(&t, &d.game, 2, fast, "again", &why)) << why;
    ASSERT_EQ(t.ghost_count, 3);
    trial_drop_ghosts(&t, &d.game, 1);
    ASSERT_EQ(t.ghost_count, 1);
  }
  EXPECT_EQ(d.game.race.car_count, 4);  // the player and three ghosts' cars, never more
  EXPECT_EQ(t.ghost_names[0], "fast");
  EXPECT_EQ(t.ghost_names[1], "");
  ASSERT_TRUE(runs_within(&d, 0, 200)) << "the first ghost never set off";
  // Dropped mid-lap, a ghost is hidden at once and sets off no more.
  ASSERT_TRUE(trial_set_ghost(&t, &d.game, 1, lap, "lap", &why)) << why;
  const int dropped = t.ghosts[1].car;
  trial_drop_ghosts(&t, &d.game, 1);
  EXPECT_EQ(d.game.car_look[dropped], kCarHidden);
  // Set again while the first ghost races: it keeps its lap on, the new one
  // waits for the player's next lap.
  const long first_ends = t.ghosts[0].ends_after;
  ASSERT_TRUE(trial_set_ghost(&t, &d.game, 1, fast, "later", &why)) << why;
  EXPECT_EQ(t.ghosts[1].car, dropped);
  EXPECT_EQ(t.ghosts[0].ends_after, first_ends);
  EXPECT_EQ(t.ghosts[1].ends_after, -1);
  // Slot 0 set anew: the target's lap is the new one, from the next lap on.
  ASSERT_TRUE(trial_set_ghost(&t, &d.game, 0, lap, "lap", &why)) << why;
  EXPECT_EQ(t.ghost_names[0], "lap");
  EXPECT_EQ(t.ghosts[0].ends_after, -1);
  EXPECT_EQ(trial_target(&t), &t.ghosts[0].lap);
  drive_end(&d);
}

TEST(GhostSlots, ADroppedGhostSetsOffNoMore) {
  const std::vector<key_event> player = keys_of("three-laps.keys"), fast = keys_of("ghost.keys");
  static drive d;
  std::string why;
  drive_start(&d, setup_of(&player));
  ASSERT_TRUE(trial_set_ghost(&d.trial, &d.game, 0, fast, "fast", &why)) << why;
  ASSERT_TRUE(trial_set_ghost(&d.trial, &d.game, 1, fast, "gone", &why)) << why;
  trial_drop_ghosts(&d.trial, &d.game, 1);
  const int gone = d.trial.ghosts[1].car;
  long seen = 0;
  for (long f = 0; f < 4000 && drive_frame(&d); ++f) {
    EXPECT_EQ(d.trial.ghosts[1].ends_after, -1);
    seen += d.game.car_look[gone] != kCarHidden;
  }
  EXPECT_EQ(seen, 0) << "the dropped ghost showed";
  EXPECT_GT(d.trial.ghosts[0].ends_after, 0) << "the ghost racing on never set off";
  drive_end(&d);
}

}  // namespace
