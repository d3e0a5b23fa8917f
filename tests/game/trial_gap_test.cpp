// The gap on the time trial's line through the real drive: a committed lap
// driven against another raced as the ghost, the target. At each split and at
// the lap's end the line gives the frames between the player's time and the
// target's there, in seconds, "-" ahead and "+" behind; none without a target.
// The live gap while driving is the frames between the two at the same place
// on the road: level every frame against the same lap.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "game/best_lap.h"
#include "game/drive.h"
#include "game/key_script_file.h"
#include "input/key_script.h"

namespace {

const std::string kRuns = VANTREL_SOURCE_DIR "/tests/runs/";

std::vector<key_event> keys_of(const std::string& name) {
  std::vector<key_event> keys;
  std::string error;
  EXPECT_TRUE(load_key_script(kRuns + name, &keys, &error)) << error;
  return keys;
}

// The first lap the keys drive, by the race rules alone.
lap_result first_lap(const std::vector<key_event>& keys, const track& course) {
  const std::vector<lap_result> laps = drive_laps(keys, course, 1100);
  EXPECT_FALSE(laps.empty());
  return laps.empty() ? lap_result{} : laps.front();
}

std::string seconds(long frames) {
  char text[24];
  format_lap_seconds(frames, text, sizeof text);
  return text;
}
std::string gap(long frames) {
  return frames == 0 ? "0.00" : (frames < 0 ? "-" : "+") + seconds(std::labs(frames));
}

struct gap_case {
  const char* name;
  const char* player;  // the player's keys
  const char* target;  // raced as the ghost; nullptr: none
  int sign;            // of every gap: -1 ahead, 1 behind, 0 level
};
void PrintTo(const gap_case& c, std::ostream* os) { *os << c.name; }

class TrialGap : public testing::TestWithParam<gap_case> {};

TEST_P(TrialGap, IsTheFramesBetweenThePlayerAndTheTarget) {
  const gap_case& c = GetParam();
  const std::vector<key_event> player = keys_of(c.player);
  const std::vector<key_event> target = c.target ? keys_of(c.target) : std::vector<key_event>{};
  static drive d;
  drive_setup setup;
  setup.asset_dir = VANTREL_SOURCE_DIR "/assets";
  setup.script = &player;
  setup.timed = setup.trial_line = true;
  drive_start(&d, setup);
  const lap_result mine = first_lap(player, d.game.course);
  lap_result theirs{};
  if (c.target) {
    std::string why;
    ASSERT_TRUE(trial_race_ghost(&d.trial, &d.game, target, &why)) << why;
    theirs = first_lap(target, d.game.course);
  }
  std::vector<std::string> lines, wanted;
  for (int k = 0; k < 3; ++k) {
    const long by = mine.splits[k] - theirs.splits[k];
    if (c.target) {
      EXPECT_EQ(by > 0 ? 1 : by < 0 ? -1 : 0, c.sign) << "split " << k + 1;
    }
    wanted.push_back("Split " + std::to_string(k + 1) + " " + seconds(mine.splits[k]) + " s" +
                     (c.target ? "  " + gap(by) : ""));
  }
  const long by = mine.frames() - theirs.frames();
  wanted.push_back("Lap 1 " + seconds(mine.frames()) + " s" + (c.target ? "  " + gap(by) : "") +
                   ", the best");
  // The live gap while the lap is on: every frame of it with a target, level
  // all the way with the same lap, and on the last frames the sign of the
  // lap's gap.
  long live_frames = 0, last_live = 0;
  while (d.game.frame <= mine.last_frame) {
    ASSERT_TRUE(drive_frame(&d));
    if (d.lap_event_now != kNoEvent) lines.push_back(d.trial.line);
    if (!d.trial.live_gap_known) continue;
    ++live_frames, last_live = d.trial.live_gap;
    if (c.sign == 0) {
      ASSERT_EQ(d.trial.live_gap, 0) << "frame " << d.game.frame;
    }
  }
  drive_end(&d);
  EXPECT_EQ(lines, wanted);
  if (!c.target) {
    EXPECT_EQ(live_frames, 0);
    return;
  }
  EXPECT_GE(live_frames, mine.frames() - 2);
  EXPECT_EQ(last_live > 0 ? 1 : last_live < 0 ? -1 : 0, c.sign) << last_live;
}

// The ghost's lap is 12 frames shorter than the committed lap's.
INSTANTIATE_TEST_SUITE_P(Cases, TrialGap,
                         testing::Values(gap_case{"Ahead", "ghost.keys", "lap.keys", -1},
                                         gap_case{"Behind", "lap.keys", "ghost.keys", 1},
                                         gap_case{"Level", "lap.keys", "lap.keys", 0},
                                         gap_case{"NoTarget", "lap.keys", nullptr, 0}),
                         [](const testing::TestParamInfo<gap_case>& info) {
                           return info.param.name;
                         });

}  // namespace
