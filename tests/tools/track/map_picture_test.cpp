// The check's picture: the map three times its size in the game's colours,
// the driven lap drawn over the road and every problem ringed where it is.
#include "tools/track/map_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/png_read.h"
#include "tests/temp_folder.h"
#include "tests/trackcheck/test_tracks.h"
#include "trackcheck/track_check.h"

namespace {

using namespace test_tracks;

// The RGB of a colour of the default palette, as a PNG holds it.
std::vector<uint8_t> rgb_of(int index) {
  const uint8_t* dac = plat_default_palette() + 3 * index;
  return {plat_dac_to_8bit(dac[0]), plat_dac_to_8bit(dac[1]), plat_dac_to_8bit(dac[2])};
}

struct drawn {
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  bool is(int x, int y, const std::vector<uint8_t>& colour) const {
    return std::memcmp(&rgb[3 * (y * width + x)], colour.data(), 3) == 0;
  }
  int count(const std::vector<uint8_t>& colour) const {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) n += is(x, y, colour);
    return n;
  }
};

drawn picture_of(const picture& p, const std::string& name) {
  static track_report r;
  check_track_file(name, as_pcx(p), &r);
  temp_folder dir;
  const std::string path = dir.path + "/map.png";
  std::string error;
  EXPECT_TRUE(write_map_picture(r, path, &error)) << error;
  drawn d;
  d.rgb = read_png_rgb(path, &d.width, &d.height);
  return d;
}

TEST(MapPicture, TheLapOnTheRoadOfASoundTrack) {
  const drawn d = picture_of(ring(), "ring.pcx");
  ASSERT_EQ(600, d.width);
  ASSERT_EQ(600, d.height);
  // Texel (5, 5) of the wall round the map fills pixels 15..17.
  EXPECT_TRUE(d.is(16, 16, rgb_of(kBlue)));
  const std::vector<uint8_t> lap = rgb_of(40), problem = rgb_of(13);
  EXPECT_GT(d.count(lap), 1000);
  EXPECT_EQ(0, d.count(problem));
  // The lap keeps to the road: none of it on the island in the middle.
  for (int y = 3 * 42; y < 3 * 162; ++y)
    for (int x = 3 * 42; x < 3 * 158; ++x) ASSERT_FALSE(d.is(x, y, lap)) << x << ", " << y;
}

TEST(MapPicture, AProblemRingedWhereItIs) {
  picture p = ring();
  fill(&p, 120, 192, 123, 200, kRoad);  // a gap in the wall at the bottom
  const drawn d = picture_of(p, "gap.pcx");
  const std::vector<uint8_t> problem = rgb_of(13);
  // The way off the map runs down the gap, off the edge at (120, 199).
  EXPECT_TRUE(d.is(3 * 120 + 1, 3 * 199 + 1, problem));
  int near_gap = 0;
  for (int y = 3 * 180; y < 600; ++y)
    for (int x = 3 * 110; x < 3 * 132; ++x) near_gap += d.is(x, y, problem);
  EXPECT_GT(near_gap, 200);
}

// Problem-coloured pixels on the ring a mark would have round texel (x, y).
int ringed(const drawn& d, int x, int y) {
  const int cx = 3 * x + 1, cy = 3 * y + 1;
  int n = 0;
  for (int py = cy - 13; py <= cy + 13; ++py)
    for (int px = cx - 13; px <= cx + 13; ++px) {
      const int d2 = (px - cx) * (px - cx) + (py - cy) * (py - cy);
      if (d2 >= 10 * 10 && d2 <= 13 * 13 && px >= 0 && py >= 0 && px < 600 && py < 600)
        n += d.is(px, py, rgb_of(13));
    }
  return n;
}

// The gap in the thin east wall is ringed where the way goes through it, and
// the bend the way squeezes round on its way there is not.
TEST(MapPicture, TheGapRingedWhereTheWayLeavesTheRoad) {
  picture p = ring();
  open_the_east_wall(&p);
  const drawn d = picture_of(p, "east.pcx");
  EXPECT_GT(ringed(d, 174, 109), 150);
  EXPECT_LT(ringed(d, 159, 164), 100);
}

TEST(MapPicture, NoneForAFileThatIsNoPicture) {
  static track_report r;
  check_track_file("text.pcx", std::vector<uint8_t>(50, 'x'), &r);
  std::string error;
  EXPECT_FALSE(write_map_picture(r, "/nonexistent/never.png", &error));
  EXPECT_EQ(
      "/nonexistent/never.png: no picture of the map, for text.pcx could not be read as a "
      "track",
      error);
}

}  // namespace
