// The committed pictures as files: standard 256-colour PCX that other picture
// tools read with the colours the game shows, and car views that stand clear
// of their neighbours.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "gfx/pcx.h"
#include "gfx/screen.h"
#include "platform/platform.h"
#include "tests/files.h"
#include "tests/run_program.h"
#include "view/sprite.h"

namespace {

using bytes = std::vector<uint8_t>;

std::string asset(const std::string& name) {
  return std::string(VANTREL_SOURCE_DIR) + "/assets/" + name;
}

int word(const bytes& b, int at) { return b[at] | b[at + 1] << 8; }

// The default palette as a picture file holds it: 8-bit components, so that
// the DAC's 63 is a full 255.
uint8_t component(int index, int c) {
  const uint8_t v = plat_default_palette()[index * 3 + c];
  return static_cast<uint8_t>((v << 2) | (v >> 4));
}

class PictureFile : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    file_ = file_bytes(asset(GetParam()));
    ASSERT_GT(file_.size(), 128u + 769u) << "cannot read " << asset(GetParam());
    pcx_decode(file_.data(), file_.size(), frame_);
  }
  bytes file_;
  uint8_t frame_[kFrameBytes];
};

TEST_P(PictureFile, HeaderDescribesOneEightBitPlaneOf320By200) {
  EXPECT_EQ(file_[0], 0x0A);        // PCX
  EXPECT_EQ(file_[1], 5);           // version 5: the 256-colour palette at the end
  EXPECT_EQ(file_[2], 1);           // run-length encoded
  EXPECT_EQ(file_[3], 8);           // bits per pixel
  EXPECT_EQ(word(file_, 4), 0);     // x from 0
  EXPECT_EQ(word(file_, 6), 0);     // y from 0
  EXPECT_EQ(word(file_, 8), 319);   // to 319
  EXPECT_EQ(word(file_, 10), 199);  // and 199
  EXPECT_EQ(file_[65], 1);          // planes
  EXPECT_EQ(word(file_, 66), 320);  // bytes per line
  EXPECT_EQ(word(file_, 68), 1);    // a colour palette
}

TEST_P(PictureFile, RunsStopAtTheEndOfEachLineAndThePaletteFollows) {
  size_t at = 128;
  for (int y = 0; y < kScreenHeight; ++y) {
    int x = 0;
    while (x < kScreenWidth) {
      ASSERT_LT(at, file_.size()) << "the pixels run out in line " << y;
      int n = 1;
      uint8_t v = file_[at++];
      if (v >= 0xC0) {
        n = v & 0x3F;
        ASSERT_GT(n, 0) << "an empty run in line " << y;
        ASSERT_LE(x + n, 320) << "a run crosses the end of line " << y;
        v = file_[at++];
      }
      // Read line by line, the picture is the one the game's decoder sees.
      for (int k = 0; k < n; ++k, ++x)
        ASSERT_EQ(v, frame_[y * kScreenWidth + x]) << "(" << x << ", " << y << ")";
    }
  }
  ASSERT_EQ(at + 769, file_.size()) << "the palette block is not right after the pixels";
  EXPECT_EQ(file_[at], 0x0C);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c)
      ASSERT_EQ(file_[at + 1 + i * 3 + c], component(i, c)) << "palette entry " << i;
}

// Another program's reading of the file: ImageMagick's, if it is installed.
std::string run(const std::string& command) { return run_program(".", command).out; }

TEST_P(PictureFile, ImageMagickShowsTheGamesColours) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "no convert";
  const std::string path = asset(GetParam());
  EXPECT_EQ(run("identify -format '%w %h' '" + path + "'"), "320 200");
  const std::string rgb = run("convert '" + path + "' -depth 8 rgb:-");
  ASSERT_EQ(rgb.size(), 3u * kFrameBytes);
  for (int i = 0; i < kFrameBytes; ++i)
    for (int c = 0; c < 3; ++c)
      ASSERT_EQ(static_cast<uint8_t>(rgb[i * 3 + c]), component(frame_[i], c))
          << "pixel (" << i % kScreenWidth << ", " << i / kScreenWidth << ") of colour "
          << int(frame_[i]);
}

INSTANTIATE_TEST_SUITE_P(
    Assets, PictureFile, ::testing::Values("cars.pcx", "track1.pcx"), [](const auto& info) {
      return std::string(info.param).substr(0, std::string(info.param).find('.'));
    });

TEST(CarViews, EachCarStandsInItsOwnBoxWithTransparencyRound) {
  const bytes file = file_bytes(asset("cars.pcx"));
  ASSERT_GT(file.size(), 128u);
  pcx_decode(file.data(), file.size(), double_buffer);
  uint8_t sprites[kCarSheetBytes];
  load_car_sprites(sprites);
  for (int k = 0; k < kCarViews; ++k) {
    const uint8_t* view = sprites + kCarSpriteBytes * k;
    int solid = 0;
    for (int i = 0; i < kCarSpriteBytes; ++i) solid += view[i] != 0;
    // Enough car to see, scaled down to 24 x 12 at the far limit.
    EXPECT_GT(solid, kCarSpriteBytes / 3) << "view " << k << " is nearly empty";
    // The left and right columns and the top row are clear, so that no view
    // runs into the next and the sprite's box never shows.
    const int w = kCarSpriteWidth;
    for (int r = 0; r < kCarSpriteHeight; ++r) {
      EXPECT_EQ(view[r * w], 0) << "view " << k << " touches its left edge in row " << r;
      EXPECT_EQ(view[r * w + w - 1], 0) << "view " << k << " touches its right edge in row " << r;
    }
    for (int c = 0; c < w; ++c) EXPECT_EQ(view[c], 0) << "view " << k << " touches its top";
  }
}

}  // namespace
