// The starting view, through the real runner: the car standing at its start,
// one frame dumped, and the ground and the car where the camera 9 behind it
// puts them. Pictures whose colours give away the map column or row show
// which part of the track each screen row samples.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "machine/mode13.h"
#include "tests/files.h"
#include "tests/run_program.h"
#include "tests/temp_folder.h"

namespace {

constexpr uint8_t kCar = 200;  // the car picture's one colour, found on neither track

// A 320 x 200 picture as the game reads it: a header it skips, then one byte
// a pixel, colours from 192 up as runs of one.
void write_pcx(const std::string& path, const std::function<uint8_t(int, int)>& colour) {
  std::vector<uint8_t> bytes(128, 0);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const uint8_t c = colour(x, y);
      if (c >= 192) bytes.push_back(0xC1);
      bytes.push_back(c);
    }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

using folder = temp_folder;

// Frame 0 of a run from `pictures` (empty: the built-in ones), standing still.
std::vector<uint8_t> first_frame(const std::string& pictures) {
  folder out;
  std::string command = "'" VANTREL_BINARY_DIR "/tools/vantrel-replay' --frames 1";
  if (!pictures.empty()) command += " --assets '" + pictures + "'";
  command += " --dump '" + out.path + "'";
  // From an empty folder, so that no picture lying about is taken.
  if (run_program(out.path, command).status != 0) return {};
  return file_bytes(out.path + "/frame-000000.raw");
}

// A track whose every texel shows its map column (or row), cars all colour
// kCar, so every sprite is a solid block.
std::vector<uint8_t> coded_run(bool show_column) {
  folder pictures;
  write_pcx(pictures.path + "/track1.pcx", [&](int x, int y) {
    return static_cast<uint8_t>(show_column ? (x < 200 ? x : 0) : y);
  });
  write_pcx(pictures.path + "/cars.pcx", [](int, int) { return kCar; });
  return first_frame(pictures.path);
}

uint8_t at(const std::vector<uint8_t>& frame, int x, int y) { return frame[y * kScreenWidth + x]; }

TEST(StartView, FarRowIsBeyondTheMapNearRowAtColumn72) {
  // The farthest row looks at x 212.9, past the map's last column; the
  // nearest runs across the rows at x 72.9.
  const std::vector<uint8_t> frame = coded_run(true);
  ASSERT_EQ(frame.size(), size_t{kVideoBytes}) << "no frame dump from the runner";
  for (int x = 0; x < kScreenWidth; ++x) {
    EXPECT_EQ(at(frame, x, 100), 15) << "row 100, column " << x;
    EXPECT_EQ(at(frame, x, 199), 72) << "row 199, column " << x;
  }
}

TEST(StartView, NearRowRunsFromMapRow179To184) {
  // Looking along the columns, column 0 of the screen sees the smaller rows.
  const std::vector<uint8_t> frame = coded_run(false);
  ASSERT_EQ(frame.size(), size_t{kVideoBytes}) << "no frame dump from the runner";
  EXPECT_EQ(at(frame, 0, 199), 179);
  EXPECT_EQ(at(frame, 319, 199), 184);
  for (int x = 1; x < kScreenWidth; ++x)
    EXPECT_LE(at(frame, x - 1, 199), at(frame, x, 199)) << "column " << x;
}

TEST(StartView, SkyBandAndTheCarNineAhead) {
  // Rows 0..99 are sky; the car, 9 ahead and 1.2 below the camera, fills
  // columns 94..226 of rows 116..181.
  const std::vector<uint8_t> frame = coded_run(true);
  ASSERT_EQ(frame.size(), size_t{kVideoBytes}) << "no frame dump from the runner";
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool car = x >= 94 && x <= 226 && y >= 116 && y <= 181;
      if (y < 100) {
        ASSERT_EQ(at(frame, x, y), 9) << "pixel (" << x << ", " << y << ")";
      }
      ASSERT_EQ(at(frame, x, y) == kCar, car) << "pixel (" << x << ", " << y << ")";
    }
}

TEST(StartView, BuiltInTrackFarRowOffTheMap) {
  const std::vector<uint8_t> frame = first_frame("");
  ASSERT_EQ(frame.size(), size_t{kVideoBytes}) << "no frame dump from the runner";
  for (int x = 0; x < kScreenWidth; ++x)
    EXPECT_EQ(at(frame, x, 100), 15) << "row 100, column " << x;
  for (int x = 0; x < kScreenWidth; ++x) EXPECT_EQ(at(frame, x, 99), 9) << "row 99, column " << x;
}

}  // namespace
