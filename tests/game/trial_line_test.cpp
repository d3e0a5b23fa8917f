// The time trial's second line: what it says for a split and for a lap
// against the best, and that it goes onto the visible screen, in the row
// under the status line, never into the off-screen frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include "game/time_trial.h"
#include "gfx/screen.h"
#include "platform/platform.h"

namespace {

struct line_case {
  const char* name;
  bool lap;     // a lap, else a split
  long number;  // the split's or the lap's
  long frames;  // its time
  long target;  // the target's for the same, 0: none
  long best;    // a lap's: the player's best lap, 0: none
  const char* text;
};
void PrintTo(const line_case& c, std::ostream* os) { *os << c.name; }

class TrialLine : public testing::TestWithParam<line_case> {};

TEST_P(TrialLine, SaysTheTimeAndTheGapToTheTarget) {
  const line_case& c = GetParam();
  char text[96];
  if (c.lap)
    lap_line(c.number, c.frames, c.target, c.best, text, sizeof text);
  else
    split_line(static_cast<int>(c.number), c.frames, c.target, text, sizeof text);
  EXPECT_STREQ(text, c.text);
  EXPECT_LE(std::strlen(text), 40u) << "longer than the screen's row";
}

// 427 frames are 23.45 s; 433 frames 23.78 s; 751 frames 41.25 s; 6 frames
// 0.33 s. No line reads like the status line's "Lap: 4  Total: 48": a lap's
// number is a lap's, a time is in seconds.
INSTANTIATE_TEST_SUITE_P(
    Lines, TrialLine,
    testing::Values(
        line_case{"SplitAhead", false, 2, 427, 433, 0, "Split 2 23.45 s  -0.33"},
        line_case{"SplitBehind", false, 1, 433, 427, 0, "Split 1 23.78 s  +0.33"},
        line_case{"SplitLevel", false, 3, 427, 427, 0, "Split 3 23.45 s  0.00"},
        line_case{"SplitWithoutTarget", false, 1, 427, 0, 0, "Split 1 23.45 s"},
        line_case{"LapBehindTargetAndBest", true, 3, 751, 725, 725,
                  "Lap 3 41.25 s  +1.43 (best 39.82)"},
        line_case{"LapAheadOfTargetIsTheBest", true, 2, 725, 751, 751,
                  "Lap 2 39.82 s  -1.43, the best"},
        // A ghost faster than the player's best: behind it, and not the best.
        line_case{"LapBehindAFasterGhost", true, 4, 751, 700, 740,
                  "Lap 4 41.25 s  +2.80 (best 40.64)"},
        line_case{"LapLevelWithTarget", true, 1, 751, 751, 760, "Lap 1 41.25 s  0.00, the best"},
        // A lap that ties the best beats nothing.
        line_case{"LapEqualToTheBest", true, 2, 751, 751, 751,
                  "Lap 2 41.25 s  0.00, equal to your best"},
        line_case{"LapEqualToTheBestWithoutTarget", true, 2, 751, 0, 751,
                  "Lap 2 41.25 s, equal to your best"},
        line_case{"LapWithoutTarget", true, 3, 751, 0, 725, "Lap 3 41.25 s (best 39.82)"},
        line_case{"FirstLapEver", true, 1, 751, 0, 0, "Lap 1 41.25 s, the best"},
        // The gap is the frame between the two (0.05 s), not the
        // difference of the times shown rounded (0.06 s).
        line_case{"LongLapFitsTheRow", true, 12, 1999, 1998, 1998,
                  "Lap 12 109.80 s  +0.05 (best 109.74)"},
        line_case{"GapOfMinutes", true, 12, 1999, 100, 100,
                  "Lap 12 109.80 s  +104.30 (best 5.49)"}),
    [](const testing::TestParamInfo<line_case>& info) { return info.param.name; });

TEST(TrialLine, BeforeTheFirstLapSaysTheBestToBeat) {
  char text[96];
  best_line(725, text, sizeof text);
  EXPECT_STREQ(text, "Best lap on this track 39.82 s");
}

TEST(TrialLineOnScreen, GoesUnderTheStatusLineOnTheScreenOnly) {
  plat_machine_enter_mode13();
  std::memset(double_buffer, 7, kFrameBytes);
  Double2Video();
  show_trial_line("Lap 3  41.27  Best 39.80");
  const uint8_t* screen = plat_video_memory();
  // Rows 8..15 carry the text over 24 cells; the status line's row and the
  // rest of the screen are still the frame.
  int ink = 0, changed_elsewhere = 0;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool in_line = y >= 8 && y < 16 && x < 24 * 8;
      if (in_line)
        ink += screen[y * kScreenWidth + x] == 15;
      else
        changed_elsewhere += screen[y * kScreenWidth + x] != 7;
    }
  EXPECT_GT(ink, 100);
  EXPECT_EQ(changed_elsewhere, 0);
  for (int i = 0; i < kFrameBytes; ++i) ASSERT_EQ(double_buffer[i], 7) << "off-screen byte " << i;
}

TEST(TrialLineOnScreen, NeverRunsPastOneRow) {
  plat_machine_enter_mode13();
  std::memset(plat_video_memory(), 7, kVideoBytes);
  show_trial_line(std::string(60, 'X').c_str());
  const uint8_t* screen = plat_video_memory();
  for (int i = 16 * kScreenWidth; i < kVideoBytes; ++i) ASSERT_EQ(screen[i], 7) << "byte " << i;
}

}  // namespace

// Words that come after the lap (the board's rank) join the line while it
// shows and the row has room; else they show alone after it, for the line's
// whole time.
struct added_case {
  const char* name;
  const char* line;  // the line showing; "": none
  int frames_left;
  const char* words;
  const char* text;  // the line then
  int frames;        // and the frames it shows for
  const char* then;  // what shows after it
};
void PrintTo(const added_case& c, std::ostream* os) { *os << c.name; }

class TrialLineAdded : public testing::TestWithParam<added_case> {};

TEST_P(TrialLineAdded, JoinsTheLineOrShowsAfterIt) {
  const added_case& c = GetParam();
  time_trial trial{};
  std::snprintf(trial.line, sizeof trial.line, "%s", c.line);
  trial.line_frames = c.frames_left;
  trial_add_to_line(&trial, c.words);
  EXPECT_STREQ(trial.line, c.text);
  EXPECT_EQ(trial.line_frames, c.frames);
  EXPECT_STREQ(trial.then, c.then);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TrialLineAdded,
    testing::Values(added_case{"WhileTheLapShows", "Lap 3  41.27  Best 39.80", 20, "Rank 4 of 37",
                               "Lap 3  41.27  Best 39.80  Rank 4 of 37", kTrialLineFrames, ""},
                    added_case{"AfterTheLapHasGone", "Lap 3  41.27  Best 39.80", 0, "Rank 4 of 37",
                               "Rank 4 of 37", kTrialLineFrames, ""},
                    // 40 characters would be one too many.
                    added_case{"NoRoomBeside", "Lap 12 41.27 s  +10.03 (best 39.80)", 20, "Rank 4",
                               "Lap 12 41.27 s  +10.03 (best 39.80)", 20, "Rank 4"},
                    added_case{"RoomToTheLastColumn", "Lap 1 41.27 s, the best", 20,
                               "Rank 10 of 1000", "Lap 1 41.27 s, the best  Rank 10 of 1000",
                               kTrialLineFrames, ""}),
    [](const testing::TestParamInfo<added_case>& info) { return info.param.name; });
