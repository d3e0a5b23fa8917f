// The rule whether a lap can be timed, on a small ring of road: the start on
// the finish line and a way round from ahead of it to behind it, or the fault
// in the colour key's words.
#include "game/lap_rule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kIce = 78, kWall = kWallBlue, kLine = kFinishFirst;

// Road round a wall block: rows 150..195, columns 10..189, the block rows
// 156..179, columns 20..179. The line crosses the bottom straight (rows
// 180..195) at columns 74..76, where the car starts at (75, 182).
std::vector<uint8_t> ring_map() {
  std::vector<uint8_t> map(kTrackTexels, kWall);
  for (int row = 150; row <= 195; ++row)
    for (int column = 10; column <= 189; ++column) {
      const bool block = row >= 156 && row <= 179 && column >= 20 && column <= 179;
      const bool line = row >= 180 && column >= 74 && column <= 76;
      map[row * kTrackSize + column] = block ? kWall : line ? kLine : kIce;
    }
  return map;
}

struct lap_case {
  const char* name;
  std::function<void(std::vector<uint8_t>*)> spoil;
  lap_fault fault;
  const char* words;
};
void PrintTo(const lap_case& c, std::ostream* os) { *os << c.name; }

class LapRule : public ::testing::TestWithParam<lap_case> {};

TEST_P(LapRule, NamesTheFault) {
  const lap_case& c = GetParam();
  std::vector<uint8_t> map = ring_map();
  c.spoil(&map);
  auto course = std::make_unique<lap_course>();
  build_lap_course(course.get(), map.data(), kTrackStart.heading);
  const lap_fault fault = lap_fault_of(map.data(), kTrackStart, *course);
  EXPECT_EQ(c.fault, fault);
  EXPECT_EQ(c.words, lap_fault_words(fault, kTrackStart));
}

auto put(int x, int y, uint8_t colour) {
  return [=](std::vector<uint8_t>* m) { (*m)[y * kTrackSize + x] = colour; };
}

const lap_case kCases[] = {
    {"Timed", [](std::vector<uint8_t>*) {}, lap_fault::none, ""},
    {"StartOffTheLine", put(75, 182, kIce), lap_fault::start_off_line,
     "no black finish line under the start at (75, 182)"},
    {"StartOnAWall", put(75, 182, kWallYellow), lap_fault::start_on_wall,
     "the start at (75, 182) is on a wall"},
    {"NoWayRound",
     [](std::vector<uint8_t>* m) {
       for (int row = 150; row < 156; ++row) (*m)[row * kTrackSize + 100] = kWall;
     },
     lap_fault::no_way_round,
     "no loop: the road from just ahead of the black finish line does not lead round to it from "
     "behind"},
    // A line one texel wide with a hole in it: the way through the hole is a
    // lap of two texels, too short for three splits.
    {"WayTooShort",
     [](std::vector<uint8_t>* m) {
       for (int row = 180; row <= 195; ++row)
         (*m)[row * kTrackSize + 74] = (*m)[row * kTrackSize + 76] = kIce;
       (*m)[190 * kTrackSize + 75] = kIce;
     },
     lap_fault::way_too_short,
     "no lap: the road from just ahead of the black finish line comes straight back to it from "
     "behind, round or through the line"},
};

INSTANTIATE_TEST_SUITE_P(Tracks, LapRule, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LapRule, AStartOffTheMap) {
  const std::vector<uint8_t> map = ring_map();
  auto course = std::make_unique<lap_course>();
  const track_pose away{250.0, 182.0, kTrackStart.heading};
  build_lap_course(course.get(), map.data(), away.heading);
  EXPECT_EQ(lap_fault::start_off_map, lap_fault_of(map.data(), away, *course));
  EXPECT_EQ("the start (250, 182) is off the map", lap_fault_words(lap_fault::start_off_map, away));
}

}  // namespace
