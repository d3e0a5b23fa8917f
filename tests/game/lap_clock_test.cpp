// The time trial's lap rule on a small made-up ring: laps that count, drives
// that are no lap, a wall on the line, and the times in seconds.
#include "game/lap_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game/car_step.h"

namespace {

constexpr uint8_t kIce = 78, kWall = kWallBlue, kLine = kFinishFirst;
constexpr double kForward = kTrackStart.heading;  // along growing x

// A ring of ice round a wall block: rows 10..49, columns 10..89, the block
// rows 20..39, columns 20..79, walls everywhere else. The line crosses the
// bottom straight at columns 30 and 31; laps run east along the bottom, north,
// west along the top and south, back onto the line from column 29.
std::vector<uint8_t> ring_map() {
  std::vector<uint8_t> map(200 * 200, kWall);
  for (int row = 10; row <= 49; ++row)
    for (int column = 10; column <= 89; ++column) {
      const bool block = row >= 20 && row <= 39 && column >= 20 && column <= 79;
      const bool line = row >= 40 && (column == 30 || column == 31);
      map[row * 200 + column] = block ? kWall : line ? kLine : kIce;
    }
  return map;
}

struct point {
  double x, y;
};
// A drive: the car moves straight from each point to the next, half a texel a
// frame, one sample per frame. A point with wall set stands still for that
// many frames against a wall.
struct leg {
  point to;
  int wall_frames = 0;
};
struct sample {
  double x, y;
  int16_t colour;
};

std::vector<sample> drive(const std::vector<uint8_t>& map, point start,
                          const std::vector<leg>& legs) {
  std::vector<sample> out;
  point at = start;
  out.push_back({at.x, at.y, ground_lookup(map.data(), at.x, at.y)});
  for (const leg& l : legs) {
    for (int i = 0; i < l.wall_frames; ++i) out.push_back({at.x, at.y, kWall});
    const double dx = l.to.x - at.x, dy = l.to.y - at.y;
    const int steps = static_cast<int>(std::ceil(std::sqrt(dx * dx + dy * dy) / 0.5));
    for (int i = 1; i <= steps; ++i) {
      const double x = at.x + dx * i / steps, y = at.y + dy * i / steps;
      out.push_back({x, y, ground_lookup(map.data(), x, y)});
    }
    at = l.to;
  }
  return out;
}

// The first frame of a drive at which the car is on (or off) the line.
long first_frame(const std::vector<sample>& s, long from, bool on_line) {
  for (long f = from; f < static_cast<long>(s.size()); ++f)
    if ((s[f].colour == kLine) == on_line && s[f].colour != kWall) return f;
  return -1;
}

std::vector<lap_result> laps_of(const lap_course& course, const std::vector<sample>& s,
                                lap_event* last_event = nullptr) {
  lap_clock clock;
  lap_clock_start(&clock);
  std::vector<lap_result> laps;
  lap_event event = kNoEvent;
  for (const sample& k : s) {
    lap_result lap{};
    event = lap_clock_step(&clock, course, k.x, k.y, k.colour, &lap);
    if (event == kLapDone) laps.push_back(lap);
  }
  if (last_event) *last_event = event;
  return laps;
}

constexpr point kStart{30.5, 45.0};
// Once round, anticlockwise as the map lies.
const std::vector<leg> kRound = {{{85, 45}}, {{85, 15}}, {{15, 15}}, {{15, 45}}, {{30.5, 45}}};

// Where a shortcut would leave the top straight, between the second and the
// third split (TheShortcutLeavesBetweenTheSecondAndThirdSplits), and where it
// drops onto the line through the block.
constexpr leg kShortcut{{38.5, 15}}, kDrop{{30.5, 40.5}};

std::vector<leg> operator+(std::vector<leg> a, const std::vector<leg>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct lap_case {
  std::string name;
  std::vector<leg> legs;
  int laps;  // laps the drive completes
};
void PrintTo(const lap_case& c, std::ostream* os) { *os << c.name; }

class LapRule : public testing::TestWithParam<lap_case> {
 protected:
  void SetUp() override {
    map_ = ring_map();
    course_ = std::make_unique<lap_course>();
    build_lap_course(course_.get(), map_.data(), kForward);
  }
  std::vector<uint8_t> map_;
  std::unique_ptr<lap_course> course_;
};

TEST_P(LapRule, CountsOnlyLapsDrivenRound) {
  const std::vector<sample> s = drive(map_, kStart, GetParam().legs);
  const std::vector<lap_result> laps = laps_of(*course_, s);
  ASSERT_EQ(static_cast<int>(laps.size()), GetParam().laps);
  long from = 0;
  for (size_t i = 0; i < laps.size(); ++i) {
    // Each lap from the frame the car leaves the line to the first frame back.
    const long left = first_frame(s, from, false), back = first_frame(s, left, true);
    EXPECT_EQ(laps[i].number, static_cast<long>(i + 1));
    EXPECT_EQ(laps[i].first_frame, left) << "lap " << i + 1;
    EXPECT_EQ(laps[i].last_frame, back) << "lap " << i + 1;
    EXPECT_GT(laps[i].splits[0], 0);
    EXPECT_LT(laps[i].splits[0], laps[i].splits[1]);
    EXPECT_LT(laps[i].splits[1], laps[i].splits[2]);
    EXPECT_LT(laps[i].splits[2], laps[i].frames());
    from = back;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drives, LapRule,
    testing::Values(
        lap_case{"LeaveAndReturnFromBehind", kRound, 1},
        lap_case{"TwoLapsFlying", kRound + kRound, 2},
        lap_case{"ReverseOverTheLine", {{{20, 45}}, {{30.5, 45}}, {{40, 45}}, {{30.5, 45}}}, 0},
        lap_case{"LeaveAndComeStraightBack", {{{40, 45}}, {{30.5, 45}}}, 0},
        // Three quarters round, and back the way it came onto the line.
        lap_case{"MostOfTheWayAndBack",
                 {{{85, 45}},
                  {{85, 15}},
                  {{15, 15}},
                  {{15, 30}},
                  {{15, 15}},
                  {{85, 15}},
                  {{85, 45}},
                  {{30.5, 45}}},
                 0},
        // Past the second split and short of the third, then straight through
        // the block onto the line from behind, as a shortcut there would take
        // it (the frames inside the block are frames against a wall): the
        // third split is missed, so no lap.
        lap_case{"AShortcutPastTheSecond", {{{85, 45}}, {{85, 15}}, kShortcut, kDrop}, 0},
        // Round the wrong way: onto the line from ahead of it.
        lap_case{
            "RoundBackwards", {{{15, 45}}, {{15, 15}}, {{85, 15}}, {{85, 45}}, {{30.5, 45}}}, 0},
        // Backwards most of the way round, then forwards the same way home.
        lap_case{"BackwardsThenHome",
                 {{{15, 45}},
                  {{15, 15}},
                  {{85, 15}},
                  {{85, 30}},
                  {{85, 15}},
                  {{15, 15}},
                  {{15, 45}},
                  {{30.5, 45}}},
                 0},
        // A wall on the line: the car stands against it, on the line, before
        // it leaves and again when it is back; neither moves the lap's ends.
        lap_case{"AWallOnTheLine",
                 {{kStart, 12},
                  {{85, 45}},
                  {{85, 15}},
                  {{15, 15}},
                  {{15, 45}},
                  {{30.5, 45}},
                  {kStart, 7},
                  {{32.5, 45}}},
                 1},
        // A wall just behind the line: stopped there, the lap waits for the line.
        lap_case{"AWallBeforeTheLine",
                 {{{85, 45}},
                  {{85, 15}},
                  {{15, 15}},
                  {{15, 45}},
                  {{29.5, 45}},
                  {{29.5, 45}, 9},
                  {{30.5, 45}}},
                 1}),
    [](const testing::TestParamInfo<lap_case>& info) { return info.param.name; });

TEST_F(LapRule, TheShortcutLeavesBetweenTheSecondAndThirdSplits) {
  // The drop's last texel off the line and out of the block, before the line.
  const std::vector<sample> s = drive(map_, kShortcut.to, {kDrop});
  const long on_line = first_frame(s, 0, true);
  ASSERT_GT(on_line, 0);
  long last = -1;
  for (long f = 0; f < on_line; ++f)
    if (s[f].colour == kIce) last = f;
  ASSERT_GE(last, 0);
  EXPECT_LT(last, on_line - 10) << "the drop does not go through the block";
  const uint16_t d = course_distance(*course_, s[last].x, s[last].y);
  EXPECT_GE(d, course_->split_at[1]);
  EXPECT_LT(d, course_->split_at[2]);
}

TEST_F(LapRule, ALapThatEndsOnTheLastFrameIsReportedInIt) {
  // The run ends in the first frame back on the line.
  std::vector<sample> s = drive(map_, kStart, kRound);
  s.resize(first_frame(s, first_frame(s, 0, false), true) + 1);
  ASSERT_NE(s[s.size() - 2].colour, kLine);
  lap_event last = kNoEvent;
  const std::vector<lap_result> laps = laps_of(*course_, s, &last);
  EXPECT_EQ(last, kLapDone);
  ASSERT_EQ(laps.size(), 1u);
  EXPECT_EQ(laps[0].last_frame, static_cast<long>(s.size()) - 1);
}

TEST_F(LapRule, SplitsComeAQuarterAHalfAndThreeQuartersRound) {
  // The flood's shortest way hugs the wall block, from column 32 of row 40:
  // 47 east to column 79, one step up and right round the corner, 19 north
  // to row 20, round the corner, 59 west to column 20, round, 19 south to row
  // 39, round onto row 40 and 9 east to column 29, just behind the line.
  EXPECT_EQ(course_->length, 47 + 1 + 19 + 1 + 59 + 1 + 19 + 1 + 9);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(course_->split_at[k], course_->length * (k + 1) / 4);
  EXPECT_EQ(course_distance(*course_, 32.5, 45), 0);
  EXPECT_EQ(course_distance(*course_, 30.5, 45), kNoRoad);  // the line itself
  EXPECT_EQ(course_distance(*course_, 50.5, 25), kNoRoad);  // inside the wall block
  EXPECT_EQ(course_distance(*course_, -3, 45), kNoRoad);    // off the map

  // Each split is reported in the frame the car first reaches its distance.
  const std::vector<sample> s = drive(map_, kStart, kRound);
  lap_clock clock;
  lap_clock_start(&clock);
  long start = -1;
  for (long f = 0; f < static_cast<long>(s.size()); ++f) {
    lap_result lap{};
    const int16_t before = clock.splits_done;
    const lap_event e = lap_clock_step(&clock, *course_, s[f].x, s[f].y, s[f].colour, &lap);
    if (start < 0 && clock.phase == kLapping) start = f;
    if (e != kSplitPassed) continue;
    ASSERT_EQ(clock.splits_done, before + 1);
    const uint16_t d = course_distance(*course_, s[f].x, s[f].y);
    EXPECT_GE(d, course_->split_at[before]);
    EXPECT_LT(course_distance(*course_, s[f - 1].x, s[f - 1].y), course_->split_at[before]);
    EXPECT_EQ(clock.split_frames[before], f - start);
  }
  EXPECT_EQ(clock.laps_done, 1);
}

TEST(LapCourse, ARoadThatDoesNotLeadBackHasNoLaps) {
  std::vector<uint8_t> map = ring_map();
  for (int row = 10; row <= 19; ++row) map[row * 200 + 50] = kWall;  // the top straight shut
  lap_course course;
  build_lap_course(&course, map.data(), kForward);
  EXPECT_EQ(course.length, 0);
  EXPECT_TRUE(laps_of(course, drive(map, kStart, kRound)).empty());
}

TEST(LapCourse, TheLineFacingTheOtherWayReversesTheLap) {
  const std::vector<uint8_t> map = ring_map();
  lap_course course;
  build_lap_course(&course, map.data(), kForward + 3.1416);
  EXPECT_EQ(course_distance(course, 29.5, 45), 0);
  // Now the clockwise drive is the lap and the anticlockwise one is none.
  EXPECT_TRUE(laps_of(course, drive(map, kStart, kRound)).empty());
  EXPECT_EQ(laps_of(course, drive(map, kStart,
                                  {{{15, 45}}, {{15, 15}}, {{85, 15}}, {{85, 45}}, {{30.5, 45}}}))
                .size(),
            1u);
}

struct seconds_case {
  long frames;
  const char* text;
};
// Named by the frames, so that the test's name is the same in every build.
void PrintTo(const seconds_case& c, std::ostream* os) { *os << c.frames << " frames"; }
class LapSeconds : public testing::TestWithParam<seconds_case> {};
TEST_P(LapSeconds, AreFramesAtOneATickRoundedToHundredths) {
  char text[24];
  format_lap_seconds(GetParam().frames, text, sizeof text);
  EXPECT_STREQ(text, GetParam().text);
}
// frames x 65,536 / 1,193,182 s: 1 frame is 0.0549 s, 18 frames 0.9887 s.
INSTANTIATE_TEST_SUITE_P(Frames, LapSeconds,
                         testing::Values(seconds_case{0, "0.00"}, seconds_case{1, "0.05"},
                                         seconds_case{18, "0.99"}, seconds_case{100, "5.49"},
                                         seconds_case{959, "52.67"}, seconds_case{1000, "54.93"},
                                         seconds_case{700000, "38447.78"},
                                         seconds_case{100000000, "5492540.12"}));

}  // namespace
