// The time trial as the game runs it, headless: a lap driven from the
// committed key script is kept as the track's best (by the program, after
// the frame, as the runner keeps it), the line says so, and
// the ghost of that lap sets off with the car's next lap, shown see-through
// for exactly its own length.
#include "game/time_trial.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/drive.h"
#include "game/race.h"
#include "tests/temp_folder.h"
#include "tools/replay/runner.h"

namespace {

TEST(TimeTrial, KeepsTheLapAndRacesItsGhostOnTheNextLap) {
  temp_folder data;
  setenv("XDG_DATA_HOME", data.path.c_str(), 1);
  std::vector<key_event> keys;
  std::string error;
  ASSERT_TRUE(load_key_script(VANTREL_SOURCE_DIR "/tests/runs/lap.keys", &keys, &error)) << error;
  keys.pop_back();  // no Esc: the car rolls on over the line into its next lap
  ASSERT_EQ(keys.back().frame, 974);

  static drive d;
  drive_setup setup;
  setup.asset_dir = VANTREL_SOURCE_DIR "/assets";
  setup.script = &keys;
  setup.timed = setup.keep_best = setup.ghost_of_best = true;
  drive_start(&d, setup);
  const game_state& g = d.game;
  const time_trial& trial = d.trial;
  EXPECT_FALSE(trial.have_best);
  EXPECT_EQ(trial.ghosts[0].car, -1);  // no best yet, no ghost

  std::vector<long> laps, ghost_shown;
  long set_off = -1;
  std::string lap_text;
  for (long f = 0; f < 1400; ++f) {
    const lap_phase before = d.clock.phase;
    ASSERT_TRUE(drive_frame(&d));
    trial_keep_lap_now(&d.trial, &d.game);  // after the frame, as the runner keeps it
    if (d.lap_event_now == kLapDone) {
      laps.push_back(d.lap.last_frame);
      lap_text = trial.line;
    }
    if (before != kLapping && d.clock.phase == kLapping && f > 14) set_off = f;
    // The look that the next frame draws the ghost with.
    if (trial.ghosts[0].car >= 0 && g.car_look[trial.ghosts[0].car] == kCarSeeThrough)
      ghost_shown.push_back(f + 1);
  }
  drive_end(&d);
  unsetenv("XDG_DATA_HOME");

  ASSERT_EQ(laps, std::vector<long>{973});
  EXPECT_EQ(lap_text, "Lap 1 52.67 s, the best");
  // Kept, and proved when read again.
  ASSERT_TRUE(trial.have_best);
  best_lap kept;
  std::string note;
  EXPECT_EQ(read_best_lap(trial.best_path, g.course, &kept, &note), best_read::kProved) << note;
  EXPECT_EQ(kept.lap.first_frame, 14);
  EXPECT_EQ(kept.lap.last_frame, 973);
  // The ghost of it set off with the car's second lap and showed for the
  // frames after, as many as its lap is long, or to the run's end.
  ASSERT_GT(set_off, 973);
  ASSERT_EQ(trial.ghosts[0].car, 1);
  ASSERT_FALSE(ghost_shown.empty());
  EXPECT_EQ(ghost_shown.front(), set_off + 1);
  EXPECT_EQ(ghost_shown.back(), std::min(set_off + 959, 1400L));
  EXPECT_EQ(static_cast<long>(ghost_shown.size()), ghost_shown.back() - ghost_shown.front() + 1);
}

// With a best kept, the line holds it from the first frame while the car
// waits on the line, and for the line's few seconds after it sets off.
TEST(TimeTrial, BeforeTheFirstLapTheLineSaysTheBestToBeat) {
  temp_folder data;
  setenv("XDG_DATA_HOME", data.path.c_str(), 1);
  std::vector<key_event> keys;
  std::string error;
  ASSERT_TRUE(load_key_script(VANTREL_SOURCE_DIR "/tests/runs/lap.keys", &keys, &error)) << error;
  static drive d;
  const time_trial& trial = d.trial;
  drive_setup setup;
  setup.asset_dir = VANTREL_SOURCE_DIR "/assets";
  setup.script = &keys;
  setup.timed = setup.keep_best = true;
  std::vector<std::string> lines;  // the line each frame shows, "" for none
  for (int run = 0; run < 2; ++run) {
    // The first run keeps the lap; the second starts with it as the best.
    drive_start(&d, setup);
    lines.clear();
    for (long f = 0; f < 200; ++f) {
      drive_frame(&d);
      trial_keep_lap_now(&d.trial, &d.game);
      lines.push_back(trial.line_frames > 0 ? trial.line : "");
    }
    if (run == 0) {
      for (long f = 200; f < 1000; ++f) {
        const bool go_on = drive_frame(&d);
        trial_keep_lap_now(&d.trial, &d.game);
        if (!go_on) break;
      }
      EXPECT_EQ(lines[0], "") << "a best shown before any was kept";
    }
    drive_end(&d);
  }
  unsetenv("XDG_DATA_HOME");
  // The car leaves the line in frame 14 and reaches no split by frame 200:
  // the line shows for its frames from frame 13, the last on the line.
  const std::string best = "Best lap on this track 52.67 s";
  for (long f = 0; f < 200; ++f)
    EXPECT_EQ(lines[f], f < 13 + kTrialLineFrames ? best : "") << "frame " << f;
}

}  // namespace
