// The PNG converter: a map painted in the colour key comes back from the
// track picture as the very same map, and a picture it cannot take is named
// in one sentence with the pixel at fault.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gfx/pcx.h"
#include "gfx/pcx_writer.h"
#include "gfx/screen.h"
#include "platform/platform.h"
#include "tests/temp_folder.h"
#include "tools/track/import.h"
#include "trackcheck/track_check.h"

namespace {

using kinds = std::vector<ground_kind>;

// A ring of road with round corners, a blue and yellow wall, a finish line across the
// bottom straight at the start, and a wood in the middle: every kind of the key.
kinds painted_ring() {
  kinds k(200 * 200, ground_kind::snow);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      ground_kind& at = k[y * 200 + x];
      // The road's outer corners round, radius 20: a square one holds a car.
      const int cx = x < 30 ? 30 : x > 169 ? 169 : x, cy = y < 30 ? 30 : y > 173 ? 173 : y;
      // Clamping to the box 30..169 by 30..173 leaves no distance inside it and a straight one
      // beside it, so the circle cuts only the corners. Texel (12, 12) is 18 off both ways, 648 >
      // 400, and is wall; (12, 100) is 18 off one way, 324, and stays road.
      const bool outer = x < 10 || y < 10 || x >= 190 || y >= 194 ||
                         (x - cx) * (x - cx) + (y - cy) * (y - cy) > 20 * 20;
      // The island leaves 30 texels of road on the left, right and top, and 28 along the bottom (y
      // 166..193). Its outermost three texels are wall, the rest trees.
      const bool inner = x >= 40 && y >= 40 && x < 160 && y < 166;
      if (outer)
        at = (x / 6) & 1 ? ground_kind::wall_yellow : ground_kind::wall_blue;
      else if (inner)
        at = (x >= 43 && y >= 43 && x < 157 && y < 163) ? ground_kind::trees
                                                        : ground_kind::wall_blue;
      else
        at = (x >= 74 && x < 77 && y >= 166) ? ground_kind::finish : ground_kind::road;
    }
  return k;
}

// The RGBA a painter would save for a kind.
void rgba_of(ground_kind k, uint8_t* px) {
  // Indexed by the kind's numeric value, so the rows must keep the order of ground_kind, and a new
  // kind needs a row here or the copy reads past the table.
  static const uint8_t colours[][3] = {{0xFF, 0xFF, 0xFF}, {0x80, 0x80, 0x80}, {0x00, 0x00, 0xFF},
                                       {0xFF, 0xFF, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x80, 0x00}};
  std::memcpy(px, colours[static_cast<int>(k)], 3);
  px[3] = 255;
}

bool write_rgba(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h) {
  png_image image;
  // libpng's simplified API needs the unused fields, its opaque pointer among them, to be null
  // before the version is set.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = w, image.height = h, image.format = PNG_FORMAT_RGBA;
  // A row stride of 0 means tightly packed rows, so rgba must hold 4 * w * h bytes.
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

std::vector<uint8_t> rgba_of_map(const kinds& k) {
  std::vector<uint8_t> rgba(4 * k.size());
  for (size_t i = 0; i < k.size(); ++i) rgba_of(k[i], &rgba[4 * i]);
  return rgba;
}

TEST(TrackImport, PngToPcxGivesBackTheSameMap) {
  temp_folder dir;
  const std::string png = dir.path + "/ring.png";
  const kinds painted = painted_ring();
  ASSERT_TRUE(write_rgba(png, rgba_of_map(painted), 200, 200));
  kinds read;
  std::string error;
  ASSERT_TRUE(read_painted_track(png, &read, &error)) << error;
  ASSERT_TRUE(read == painted);

  std::vector<uint8_t> picture(kPictureBytes);
  paint_imported_track(read, "RING", picture.data());
  const std::vector<uint8_t> file = pcx_encode(picture.data(), plat_default_palette());
  // The map is read back from the encoded bytes, not from picture, so a loss in the encoder or
  // decoder shows up as differing texels too.
  pcx_decode(file.data(), file.size(), double_buffer);
  std::vector<uint8_t> map(200 * 200);
  load_track(map.data());
  // differ++ runs for each mismatch but only the first five are printed: with 12 wrong texels
  // there are five messages and the final check reports 12.
  int differ = 0;
  for (int i = 0; i < 200 * 200; ++i)
    if (kind_of_colour(map[i]) != painted[i] && differ++ < 5)
      ADD_FAILURE() << "texel (" << i % 200 << ", " << i / 200 << "): colour " << int(map[i]);
  EXPECT_EQ(0, differ);
  // The legend lies beside the map, not on it, and the ring is a sound track.
  int legend = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 200; x < kScreenWidth; ++x) legend += picture[y * kScreenWidth + x] != 15;
  EXPECT_GT(legend, 2000);
  static track_report r;
  check_track_file("ring.pcx", file, &r);
  EXPECT_TRUE(r.sound()) << format_report(r);
}

struct bad_png {
  const char* name;
  // Returns whether the set-up worked, which the test asserts first, so a failed write can't pass
  // for a refused picture. The case of a missing file creates nothing and returns true.
  std::function<bool(const std::string& path)> make;
  const char* expected;
};
// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const bad_png& b, std::ostream* os) { *os << b.name; }

class BadPng : public ::testing::TestWithParam<bad_png> {};

TEST_P(BadPng, IsOneSentence) {
  temp_folder dir;
  const std::string path = dir.path + "/bad.png";
  ASSERT_TRUE(GetParam().make(path));
  kinds read;
  std::string error;
  EXPECT_FALSE(read_painted_track(path, &read, &error));
  EXPECT_NE(std::string::npos, error.find(path + ": ")) << error;
  EXPECT_NE(std::string::npos, error.find(GetParam().expected)) << error;
  EXPECT_EQ(std::string::npos, error.find('\n')) << error;
}

bool with_pixel(const std::string& path, int x, int y, const uint8_t* rgba) {
  std::vector<uint8_t> image = rgba_of_map(painted_ring());
  std::memcpy(&image[4 * (y * 200 + x)], rgba, 4);
  return write_rgba(path, image, 200, 200);
}

const bad_png kBad[] = {
    {"NotAPng",
     [](const std::string& p) { return static_cast<bool>(std::ofstream(p) << "a track"); },
     "not a PNG picture"},
    {"Missing", [](const std::string&) { return true; }, "cannot open: No such file"},
    {"WrongSize",
     [](const std::string& p) {
       // All bytes 255 make opaque white, itself a key colour, so the size is the only thing to
       // object to.
       return write_rgba(p, std::vector<uint8_t>(4 * kVideoBytes, 255), kScreenWidth,
                         kScreenHeight);
     },
     "the picture is 320 x 200 pixels; a painted track is 200 x 200"},
    {"ColourOffTheKey",
     [](const std::string& p) {
       const uint8_t red[] = {0xFF, 0x00, 0x00, 0xFF};
       return with_pixel(p, 33, 77, red);
     },
     "the pixel at (33, 77) is #FF0000, not a colour of the key"},
    {"BlurredKeyColourIsNotEnoughOffIt",
     [](const std::string& p) {
       // Only blue is off the road's grey, by 0x40, and that is already too far. The pixel is in
       // the last row's first column, so swapped coordinates would show in the message.
       const uint8_t grey[] = {0x80, 0x80, 0xC0, 0xFF};
       return with_pixel(p, 0, 199, grey);
     },
     "the pixel at (0, 199) is #8080C0"},
    {"SeeThrough",
     [](const std::string& p) {
       // The colour is exactly the road's grey, leaving alpha as the only reason to refuse it.
       const uint8_t clear[] = {0x80, 0x80, 0x80, 0x00};
       return with_pixel(p, 150, 20, clear);
     },
     "the pixel at (150, 20) is #808080, see-through (alpha 0)"},
};

INSTANTIATE_TEST_SUITE_P(Pictures, BadPng, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrackImport, AKeyColourWithALittleBlurStillReads) {
  temp_folder dir;
  const std::string path = dir.path + "/blur.png";
  // Off the road's grey by 16, 16 and 8, well short of the 64 that is refused above.
  const uint8_t near_grey[] = {0x90, 0x70, 0x88, 0xFF};
  ASSERT_TRUE(with_pixel(path, 100, 20, near_grey));
  kinds read;
  std::string error;
  ASSERT_TRUE(read_painted_track(path, &read, &error)) << error;
  EXPECT_EQ(ground_kind::road, read[20 * 200 + 100]);
}

}  // namespace
