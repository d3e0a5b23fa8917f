// The wall-trap finder: on a plain ring a car stopped against any wall gets
// free by reversing and steering; a notch in a wall, a stair that steps
// unevenly, catches a car nosed into it.
#include "trackcheck/wall_traps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gfx/pcx.h"
#include "gfx/screen.h"
#include "tests/trackcheck/test_tracks.h"
#include "trackcheck/track_check.h"

namespace {

using namespace test_tracks;

// A stretch of diagonal kerb whose stair steps unevenly: two texels over
// between its fifth and sixth rows, none between its seventh and eighth.
// The hollow under the uneven step, at row 5 column 8, holds a car.
constexpr const char* kNotch[] = {
    "...####..........", "....#####........", ".....#####.......", "......#####......",
    ".......#####.....", ".........####....", "..........####...", "..........####...",
    "...........####..", "............####.", ".............####",
};
constexpr int kLeft = 165, kTop = 90;  // where the notch stands, in the ring's east straight
constexpr map_point kHollow{kLeft + 8, kTop + 5};

std::vector<uint8_t> map_of(const picture& p) {
  const std::vector<uint8_t> file = as_pcx(p);
  pcx_decode(file.data(), file.size(), double_buffer);
  std::vector<uint8_t> map(kTrackTexels);
  load_track(map.data());
  return map;
}

picture notched_ring() {
  picture p = ring();
  for (int r = 0; r < 11; ++r)
    for (int c = 0; kNotch[r][c]; ++c)
      if (kNotch[r][c] == '#') put(&p, kLeft + c, kTop + r, kBlue);
  return p;
}

TEST(WallTraps, NoneOnAPlainRing) {
  const std::vector<uint8_t> map = map_of(ring());
  EXPECT_TRUE(find_wall_traps(map.data(), kTrackStart).traps.empty());
}

TEST(WallTraps, ANotchCatchesACarNosedIntoIt) {
  const std::vector<uint8_t> map = map_of(notched_ring());
  const std::vector<wall_trap> traps = find_wall_traps(map.data(), kTrackStart).traps;
  ASSERT_FALSE(traps.empty());
  bool at_hollow = false;
  for (const wall_trap& t : traps) {
    // Every trap is at the notch, none along the plain walls.
    EXPECT_LE(std::abs(t.at.x - (kLeft + 8)), 9) << t.at.x << ", " << t.at.y;
    EXPECT_LE(std::abs(t.at.y - (kTop + 5)), 6) << t.at.x << ", " << t.at.y;
    at_hollow |= std::abs(t.at.x - kHollow.x) <= 2 && std::abs(t.at.y - kHollow.y) <= 2;
  }
  EXPECT_TRUE(at_hollow);
}

TEST(WallTraps, TheCheckerReportsThemWithWhere) {
  static track_report r;
  check_track_file("notched.pcx", as_pcx(notched_ring()), &r);
  const std::string text = format_report(r);
  EXPECT_FALSE(r.sound()) << text;
  EXPECT_NE(std::string::npos, text.find("traps    PROBLEM  a car nosed into the wall at (17"))
      << text;
  EXPECT_NE(std::string::npos, text.find("cannot get free within 55 frames")) << text;
  check_track_file("ring.pcx", as_pcx(ring()), &r);
  EXPECT_NE(std::string::npos, format_report(r).find("traps    ok       no wall traps"))
      << format_report(r);
}

// A count as the report writes it: 12,345.
std::string digits(size_t n) {
  std::string s = std::to_string(n);
  for (int at = static_cast<int>(s.size()) - 3; at > 0; at -= 3) s.insert(at, ",");
  return s;
}

// Thousands of traps, each texel of road beside a wall: the search goes over
// them all within its budget, and the report names a few and counts the rest.
TEST(WallTraps, ASerpentineIsSearchedWholeAndToldInAScreenful) {
  const std::vector<uint8_t> map = map_of(serpentine());
  const wall_trap_search s = find_wall_traps(map.data(), kTrackStart);
  EXPECT_EQ(s.places, s.places_tried);
  EXPECT_LT(s.frames, kTrapSearchFrames);
  ASSERT_GT(s.traps.size(), 1000u);
  const std::vector<finding> lines = wall_trap_findings(s);
  ASSERT_EQ(static_cast<size_t>(kShownTraps) + 1, lines.size());
  EXPECT_EQ("and " + digits(s.traps.size() - kShownTraps) + " more traps like these",
            lines.back().text);
  EXPECT_FALSE(lines.back().ok);
  EXPECT_EQ(static_cast<long>(s.traps.size()) - kShownTraps, lines.back().count);
  for (int k = 0; k < kShownTraps; ++k)
    EXPECT_NE(std::string::npos, lines[k].text.find("a car nosed into the wall at")) << k;
}

TEST(WallTraps, ASearchThatRunsOutSaysHowFarItGot) {
  const std::vector<uint8_t> map = map_of(serpentine());
  const wall_trap_search s = find_wall_traps(map.data(), kTrackStart, 1'000'000);
  EXPECT_LT(s.places_tried, s.places);
  EXPECT_GE(s.frames, 1'000'000);
  const std::vector<finding> lines = wall_trap_findings(s);
  const std::string text = lines.back().text;
  EXPECT_FALSE(lines.back().ok);
  EXPECT_NE(std::string::npos, text.find("the search for traps stopped after 1,0")) << text;
  EXPECT_NE(std::string::npos,
            text.find(" of the " + digits(s.places) + " places beside a wall untried"))
      << text;
}

}  // namespace
