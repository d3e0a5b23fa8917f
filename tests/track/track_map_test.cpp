// Track 1 as the game captures it: the car starts on the finish line, the
// walls keep it on the map, and the road leads round from the line back to it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/pcx.h"
#include "gfx/screen.h"
#include "tests/files.h"
#include "track/track.h"

namespace {

constexpr int kSize = kTrackSize;
// The texel the car stands on at the start.
constexpr int kStartX = static_cast<int>(kTrackStart.x), kStartY = static_cast<int>(kTrackStart.y);

class TrackMap : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = std::string(VANTREL_SOURCE_DIR) + "/assets/track1.pcx";
    const std::vector<uint8_t> file = file_bytes(path);
    ASSERT_GT(file.size(), 128u) << "cannot read " << path;
    pcx_decode(file.data(), file.size(), double_buffer);
    load_track(map_.data());
  }
  uint8_t at(int x, int y) const { return map_[y * kSize + x]; }

  // The texels the car could reach from (x, y) through texels that pass,
  // stepping to any of the eight neighbours: a car moves less than a texel a
  // frame, so it can slip between two walls that touch only at a corner.
  template <typename Passable>
  std::vector<bool> reach(int x, int y, Passable passable) const {
    std::vector<bool> seen(kSize * kSize, false);
    std::vector<int> todo{y * kSize + x};
    seen[todo[0]] = true;
    while (!todo.empty()) {
      const int i = todo.back();
      todo.pop_back();
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = i % kSize + dx, ny = i / kSize + dy;
          if (nx < 0 || ny < 0 || nx >= kSize || ny >= kSize) continue;
          const int n = ny * kSize + nx;
          if (!seen[n] && passable(map_[n])) seen[n] = true, todo.push_back(n);
        }
    }
    return seen;
  }

  std::vector<uint8_t> map_ = std::vector<uint8_t>(kSize * kSize);
};

TEST_F(TrackMap, TheCarStartsOnTheFinishLine) { EXPECT_TRUE(is_finish_line(at(kStartX, kStartY))); }

TEST_F(TrackMap, TheFinishLineRunsAcrossTheRoadFromKerbToKerb) {
  // Up and down column 75 from the start: finish line all the way to a wall.
  for (int step : {-1, 1}) {
    int y = kStartY;
    while (is_finish_line(at(kStartX, y))) y += step;
    EXPECT_TRUE(is_wall(at(kStartX, y))) << "column 75 leaves the finish line at row " << y
                                         << " onto colour " << int(at(kStartX, y));
  }
}

TEST_F(TrackMap, WallsKeepTheCarOffTheMapsEdge) {
  const std::vector<bool> seen = reach(kStartX, kStartY, [](uint8_t c) { return !is_wall(c); });
  for (int k = 0; k < kSize; ++k) {
    ASSERT_FALSE(seen[k]) << "the car reaches the top edge at column " << k;
    ASSERT_FALSE(seen[(kSize - 1) * kSize + k])
        << "the car reaches the bottom edge at column " << k;
    ASSERT_FALSE(seen[k * kSize]) << "the car reaches the left edge at row " << k;
    ASSERT_FALSE(seen[k * kSize + kSize - 1]) << "the car reaches the right edge at row " << k;
  }
}

TEST_F(TrackMap, TheRoadLeadsFromTheLineRoundBackToIt) {
  // Just ahead of the line and just behind it, on the start's row.
  int ahead = kStartX, behind = kStartX;
  while (is_finish_line(at(ahead, kStartY))) ++ahead;
  while (is_finish_line(at(behind, kStartY))) --behind;
  ASSERT_FALSE(is_wall(at(ahead, kStartY)));
  ASSERT_FALSE(is_wall(at(behind, kStartY)));
  // With the line itself shut, the only way from one side to the other is
  // once round the track.
  const std::vector<bool> seen =
      reach(ahead, kStartY, [](uint8_t c) { return !is_wall(c) && !is_finish_line(c); });
  EXPECT_TRUE(seen[kStartY * kSize + behind]);
}

TEST_F(TrackMap, FinishColoursAreOnlyTheLineUnderTheStart) {
  // Every texel of the finish colours belongs to the one line the car starts on,
  // so the lap timer stops nowhere else.
  const std::vector<bool> line = reach(kStartX, kStartY, is_finish_line);
  for (int i = 0; i < kSize * kSize; ++i) {
    if (is_finish_line(map_[i])) {
      ASSERT_TRUE(line[i]) << "a finish colour at (" << i % kSize << ", " << i / kSize << ")";
    }
  }
}

}  // namespace
