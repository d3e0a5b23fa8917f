// The lap timer: units of 18 frames that stand still on the finish line, and
// the status line it writes over each presented frame.
#include "game/lap_timer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "gfx/screen.h"
#include "platform/platform.h"

namespace {

constexpr int16_t kIce = 7, kFinish = 16, kFinishLast = 31, kWall = 1;
constexpr uint8_t kInk = 15, kPaper = 0;
constexpr uint8_t kGround = 7;  // the presented frame under the text

// Some frames of the car standing on one colour.
struct stretch {
  int16_t colour;
  int frames;
};

struct counters {
  int16_t on_finish_line, lap_time, total_time, frame_count;
  bool operator==(const counters&) const = default;
};
std::ostream& operator<<(std::ostream& os, const counters& c) {
  return os << "{on line " << c.on_finish_line << ", lap " << c.lap_time << ", total "
            << c.total_time << ", frame " << c.frame_count << "}";
}
counters of(const lap_timer& t) {
  return {t.on_finish_line, t.lap_time, t.total_time, t.frame_count};
}

// The text in the top character row: the cells from the top-left one up to
// the first cell that is not a printed character.
std::string status_line() {
  const uint8_t* screen = plat_video_memory();
  std::string text;
  for (int column = 0; column < 40; ++column) {
    int found = -1;
    for (int c = 32; c <= 126 && found < 0; ++c) {
      const uint8_t* glyph = plat_glyph(static_cast<unsigned char>(c));
      bool same = true;
      for (int y = 0; y < 8 && same; ++y)
        for (int x = 0; x < 8 && same; ++x)
          same =
              screen[y * kScreenWidth + column * 8 + x] == ((glyph[y] << x) & 0x80 ? kInk : kPaper);
      if (same) found = c;
    }
    if (found < 0) break;
    text += static_cast<char>(found);
  }
  return text;
}

// The frame's order around the timer: the race step counts, the frame is
// presented, then the status line is written over what was presented.
class LapTimer : public ::testing::Test {
 protected:
  void SetUp() override {
    plat_set_video_mode(0x13);
    std::memset(double_buffer, kGround, kFrameBytes);
  }
  void frame(int16_t colour) {
    lap_timer_step(&timer, colour);
    Double2Video();
    draw_status_line(&timer);
  }
  void run(const std::vector<stretch>& stretches) {
    for (const stretch& s : stretches)
      for (int i = 0; i < s.frames; ++i) frame(s.colour);
  }
  lap_timer timer{};
};

struct TimerCase {
  const char* name;
  std::vector<stretch> stretches;
  counters expected;
};
std::ostream& operator<<(std::ostream& os, const TimerCase& c) { return os << c.name; }

class LapTimerCases : public LapTimer, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(LapTimerCases, Counters) {
  const TimerCase& c = GetParam();
  run(c.stretches);
  EXPECT_EQ(of(timer), c.expected);
  EXPECT_EQ(status_line(), "Lap: " + std::to_string(c.expected.lap_time) +
                               "  Total: " + std::to_string(c.expected.total_time));
}

INSTANTIATE_TEST_SUITE_P(
    Laps, LapTimerCases,
    ::testing::Values(
        // Starting on the line both times stay 0 however long the car waits;
        // the frames still run.
        TimerCase{"WaitingOnTheStartLine", {{kFinish, 200}}, {1, 0, 0, 200 % 18}},
        TimerCase{"OneUnitIs18Frames", {{kIce, 17}}, {0, 0, 0, 17}},
        TimerCase{"TwoUnits", {{kIce, 36}}, {0, 2, 2, 0}},
        // Arriving: both stand at what they had reached; the frame count
        // keeps running underneath (40 + 30 frames).
        TimerCase{"StandingOnTheLine", {{kIce, 40}, {kFinish, 30}}, {1, 2, 2, 70 % 18}},
        TimerCase{"ArrivingAsAUnitFalls", {{kIce, 35}, {kFinish, 1}}, {1, 1, 1, 0}},
        // Leaving: the lap starts again from 0 in that frame, the total goes on.
        TimerCase{"Leaving", {{kIce, 40}, {kFinish, 30}, {kIce, 1}}, {0, 0, 2, 71 % 18}},
        // The frame count was not reset, so the first unit comes 2 frames on.
        TimerCase{"FirstUnitAfterLeaving", {{kIce, 40}, {kFinish, 30}, {kIce, 2}}, {0, 1, 3, 0}},
        // Leaving in the frame that reaches 18: reset, then counted at once.
        TimerCase{"LeavingAsAUnitFalls", {{kFinish, 17}, {kIce, 1}}, {0, 1, 1, 0}},
        TimerCase{"LeavingTheStartAfterAWhile", {{kFinish, 50}, {kIce, 40}}, {0, 3, 3, 90 % 18}},
        // A wall while on the line counts as leaving it for that frame, and
        // arriving back does not bring the old lap time back.
        TimerCase{"WallOnTheLine", {{kIce, 40}, {kFinish, 5}, {kWall, 1}}, {0, 0, 2, 46 % 18}},
        TimerCase{"WallOnTheLineThenBack",
                  {{kIce, 40}, {kFinish, 5}, {14, 1}, {kFinish, 40}},
                  {1, 0, 2, 86 % 18}},
        // Every colour 16..31 is the line.
        TimerCase{"MixedLineColours",
                  {{kIce, 20}, {kFinish, 10}, {kFinishLast, 10}, {24, 10}},
                  {1, 1, 1, 50 % 18}},
        // Two laps: the lap time is the second lap's, the total both.
        TimerCase{"TwoLaps",
                  {{kFinish, 3}, {kIce, 18 * 60}, {kFinish, 4}, {kIce, 18 * 45}, {kFinish, 2}},
                  {1, 45, 105, (3 + 18 * 60 + 4 + 18 * 45 + 2) % 18}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ColourCase {
  int16_t colour;
  bool finish_line;
};
std::ostream& operator<<(std::ostream& os, const ColourCase& c) {
  return os << "colour " << c.colour;
}

class FinishLineColours : public LapTimer, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(FinishLineColours, OnlySixteenToThirtyOneStopTheClock) {
  const ColourCase& c = GetParam();
  run({{c.colour, 18}});
  EXPECT_EQ(timer.on_finish_line, c.finish_line ? 1 : 0);
  EXPECT_EQ(timer.total_time, c.finish_line ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Colours, FinishLineColours,
                         ::testing::Values(ColourCase{0, false}, ColourCase{1, false},
                                           ColourCase{14, false}, ColourCase{15, false},
                                           ColourCase{16, true}, ColourCase{23, true},
                                           ColourCase{31, true}, ColourCase{32, false},
                                           ColourCase{255, false}));

// The line goes onto the screen over the presented frame, never into the
// off-screen frame, so the next presentation wipes it: a lap time that drops
// from 10 to 0 leaves no stale digit behind.
TEST_F(LapTimer, ShorterLineLeavesNoStaleDigit) {
  run({{kIce, 18 * 10}});
  EXPECT_EQ(status_line(), "Lap: 10  Total: 10");
  run({{kFinish, 3}, {kIce, 1}});
  EXPECT_EQ(status_line(), "Lap: 0  Total: 10");
  for (int i = 0; i < kFrameBytes; ++i)
    ASSERT_EQ(double_buffer[i], kGround) << "the off-screen frame was written at " << i;
  // Past the text, row by row, the screen is the presented frame.
  const uint8_t* screen = plat_video_memory();
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = (y < 8 ? 17 * 8 : 0); x < kScreenWidth; ++x)
      ASSERT_EQ(screen[y * kScreenWidth + x], kGround) << "pixel (" << x << ", " << y << ")";
}

// The step only counts: the screen and the off-screen frame are the status
// line's business, after the frame is presented.
TEST_F(LapTimer, StepDrawsNothing) {
  Double2Video();
  for (int i = 0; i < 40; ++i) lap_timer_step(&timer, i % 3 ? kIce : kFinish);
  const uint8_t* screen = plat_video_memory();
  for (int i = 0; i < kFrameBytes; ++i) {
    ASSERT_EQ(screen[i], kGround) << "the screen was written at " << i;
    ASSERT_EQ(double_buffer[i], kGround) << "the off-screen frame was written at " << i;
  }
}

// The counters are 16 bits: after 32,767 units they go on from -32,768.
TEST_F(LapTimer, CountersWrapAt16Bits) {
  timer = lap_timer{0, 32767, 32767, 17};
  frame(kIce);
  EXPECT_EQ(of(timer), (counters{0, -32768, -32768, 0}));
  EXPECT_EQ(status_line(), "Lap: -32768  Total: -32768");
}

}  // namespace
