// The picture decoder on small made-up files, the loader's way to the
// built-in pictures when a file is missing, and the two captures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "gfx/pcx.h"
#include "gfx/screen.h"
#include "tests/files.h"

namespace {

using bytes = std::vector<uint8_t>;

constexpr uint8_t kRunDry = 255;  // what every read past the end of a file yields

// A file: the 128-byte header of a 320 x 200 picture of 256 colours (the
// bytes the decoder never reads are not zero), then the pixel data.
bytes picture_file(const bytes& data) {
  bytes file(128 + data.size(), 0x5A);
  const uint8_t fields[] = {0x0A, 5, 1, 8, 0, 0, 0, 0, 0x3F, 0x01, 0xC7, 0x00};
  std::copy(std::begin(fields), std::end(fields), file.begin());
  file[65] = 1;                   // one plane
  file[66] = 0x40, file[67] = 1;  // 320 bytes a line
  for (size_t i = 0; i < data.size(); ++i) file[128 + i] = data[i];
  return file;
}

void write_file(const std::string& path, const bytes& b) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A folder of its own for each test, made current while the test runs, so that
// "cars.pcx" names a file that is not there.
class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vantrel-pcx-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    previous_ = here;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(previous_.c_str()), 0);
    for (const char* name : {"cars.pcx", "track1.pcx", "short.pcx"})
      std::remove((dir_ + "/" + name).c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_, previous_;
};

// ---- Decoding -------------------------------------------------------------

struct DecodeCase {
  const char* name;
  bytes file;
  // The frame is checked pixel by pixel against these runs, in order from
  // pixel 0; pixels past them must be kRunDry.
  std::vector<std::pair<int, uint8_t>> runs;  // (count, colour)
  // What loading it as short.pcx says on stderr.
  const char* warning;
};
std::ostream& operator<<(std::ostream& os, const DecodeCase& c) { return os << c.name; }

// 63,990 pixels of colour 3 in runs of 63 and a remainder, then a run of 63
// of colour 9 that only has room for 10 before the frame is full.
bytes runs_to_the_end() {
  bytes data;
  int left = 63990;
  while (left >= 63) data.push_back(0xFF), data.push_back(3), left -= 63;
  data.push_back(static_cast<uint8_t>(0xC0 | left)), data.push_back(3);
  data.push_back(0xFF), data.push_back(9);
  data.push_back(0xC5), data.push_back(4);  // never reached: the frame is full
  return picture_file(data);
}

const DecodeCase kDecodeCases[] = {
    {"count_C0_stores_nothing_and_drops_its_byte",
     picture_file({0xC0, 0x05, 0x07}),
     {{1, 7}},
     "short.pcx: ends after 1 of 64,000 pixels (the rest is colour 255)\n"},
    {"count_FF_repeats_its_byte_63_times",
     picture_file({0xFF, 0x07, 0x01}),
     {{63, 7}, {1, 1}},
     "short.pcx: ends after 64 of 64,000 pixels (the rest is colour 255)\n"},
    {"byte_BF_is_one_pixel",
     picture_file({0xBF, 0x02}),
     {{1, 191}, {1, 2}},
     "short.pcx: ends after 2 of 64,000 pixels (the rest is colour 255)\n"},
    {"byte_C1_is_a_run_of_one",
     picture_file({0xC1, 0xC8, 0x05}),
     {{1, 200}, {1, 5}},
     "short.pcx: ends after 2 of 64,000 pixels (the rest is colour 255)\n"},
    {"run_cut_at_the_last_pixel", runs_to_the_end(), {{63990, 3}, {10, 9}}, ""},
    {"header_only",
     picture_file({}),
     {},
     "short.pcx: ends after 0 of 64,000 pixels (the rest is colour 255)\n"},
    {"shorter_than_a_header",
     bytes(50, 0x11),
     {},
     "short.pcx: ends inside its 128-byte header, after 50 bytes\n"},
    {"empty_file", bytes{}, {}, "short.pcx: the file is empty\n"},
    // Runs out in the middle of a run: its value byte is the end, 255.
    {"truncated_after_a_count",
     picture_file({0x04, 0xC3}),
     {{1, 4}, {3, kRunDry}},
     "short.pcx: ends after 1 of 64,000 pixels (the rest is colour 255)\n"},
    {"truncated_after_some_pixels",
     picture_file({0xC2, 0x08, 0x0A}),
     {{2, 8}, {1, 10}},
     "short.pcx: ends after 3 of 64,000 pixels (the rest is colour 255)\n"},
};

class Decode : public ::testing::TestWithParam<DecodeCase> {};

void expect_runs(const uint8_t* frame, const DecodeCase& c) {
  int at = 0;
  for (const auto& [count, colour] : c.runs)
    for (int k = 0; k < count; ++k, ++at) ASSERT_EQ(frame[at], colour) << "pixel " << at;
  for (; at < kFrameBytes; ++at) ASSERT_EQ(frame[at], kRunDry) << "pixel " << at;
}

TEST_P(Decode, FromMemory) {
  static uint8_t frame[kFrameBytes];
  std::fill(std::begin(frame), std::end(frame), 0x77);
  pcx_decode(GetParam().file.data(), GetParam().file.size(), frame);
  expect_runs(frame, GetParam());
}

class DecodeFile : public ScratchFolder, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(DecodeFile, FromAFileIntoTheFrame) {
  write_file("short.pcx", GetParam().file);
  std::fill(std::begin(double_buffer), std::end(double_buffer), 0x77);
  ::testing::internal::CaptureStderr();
  PCX_LoadandShow("short.pcx");
  // A file that opens is decoded as it stands, however short, and a short one is said.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), GetParam().warning);
  expect_runs(double_buffer, GetParam());
}

// A whole frame of pixels behind a header that is not the game's kind of
// picture: decoded all the same, with one line saying what the header is.
struct HeaderCase {
  const char* name;
  int at;  // the header byte changed
  uint8_t value;
  const char* warning;
};
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class BadHeader : public ScratchFolder, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(BadHeader, IsSaidAndDecodedAsEver) {
  bytes pixels;
  for (int i = 0; i < kFrameBytes; ++i) pixels.push_back(static_cast<uint8_t>(i % 192));
  bytes file = picture_file(pixels);
  file[GetParam().at] = GetParam().value;
  write_file("short.pcx", file);
  ::testing::internal::CaptureStderr();
  PCX_LoadandShow("short.pcx");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            std::string("short.pcx: not a 320 x 200 PCX picture of 256 colours: ") +
                GetParam().warning + "\n");
  for (int i = 0; i < kFrameBytes; ++i) ASSERT_EQ(double_buffer[i], i % 192) << "pixel " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, BadHeader,
    ::testing::Values(HeaderCase{"not_pcx", 0, 0x89, "its first byte is 89h, not 0Ah"},
                      HeaderCase{"old_version", 1, 3, "version 3, not 5"},
                      HeaderCase{"not_run_length", 2, 0, "encoding 0, not 1 (run-length)"},
                      HeaderCase{"four_bits", 3, 4, "4 bits a pixel, not 8"},
                      HeaderCase{"three_planes", 65, 3, "3 planes, not 1"},
                      HeaderCase{"wider", 8, 0x7F, "384 x 200 pixels, not 320 x 200"},
                      HeaderCase{"shorter", 10, 0x63, "320 x 100 pixels, not 320 x 200"},
                      HeaderCase{"longer_lines", 66, 0x80, "384 bytes a line, not 320"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScratchFolder, APipeIsNoPictureAndIsNotWaitedOn) {
  // A pipe with no writer would block the open for ever.
  ASSERT_EQ(0, mkfifo("track1.pcx", 0600));
  ::testing::internal::CaptureStderr();
  PCX_LoadandShow("track1.pcx");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "track1.pcx: not a regular file in the current directory, using the built-in "
            "picture\n");
  EXPECT_NE(double_buffer[0], kRunDry);
}

INSTANTIATE_TEST_SUITE_P(Pictures, Decode, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Pictures, DecodeFile, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Decode, StopsAtTheLastPixelWhateverFollows) {
  // 64,000 literal pixels and the palette block: the marker and the palette
  // are never taken for pixels.
  bytes data;
  for (int i = 0; i < kFrameBytes; ++i) data.push_back(static_cast<uint8_t>(i % 192));
  bytes with_palette = data;
  with_palette.push_back(0x0C);
  with_palette.insert(with_palette.end(), 768, 0xC7);
  const bytes plain = picture_file(data), full = picture_file(with_palette);
  static uint8_t a[kFrameBytes], b[kFrameBytes];
  pcx_decode(plain.data(), plain.size(), a);
  pcx_decode(full.data(), full.size(), b);
  for (int i = 0; i < kFrameBytes; ++i) ASSERT_EQ(a[i], data[i]) << "pixel " << i;
  EXPECT_EQ(0, std::memcmp(a, b, kFrameBytes));
}

// ---- A picture that cannot be opened --------------------------------------

struct MissingCase {
  const char* name;
  const char* file;
  const char* committed;  // the built-in picture it falls back on; nullptr: none
  const char* message;
};
std::ostream& operator<<(std::ostream& os, const MissingCase& c) { return os << c.name; }

const MissingCase kMissingCases[] = {
    // The built-in pictures are the game's own: no word when no file is there.
    {"cars", "cars.pcx", "cars.pcx", ""},
    {"track", "track1.pcx", "track1.pcx", ""},
    {"in_a_folder", "nowhere/track1.pcx", "track1.pcx", ""},
    {"no_built_in_picture", "other.pcx", nullptr,
     "other.pcx: not found in the current directory, and there is no built-in picture of that "
     "name\n"},
};

class Missing : public ScratchFolder, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(Missing, DecodesTheBuiltInPicture) {
  const MissingCase& c = GetParam();
  static uint8_t expected[kFrameBytes];
  if (c.committed) {
    const bytes file = file_bytes(std::string(VANTREL_SOURCE_DIR) + "/assets/" + c.committed);
    ASSERT_GT(file.size(), 128u) << "no committed " << c.committed;
    pcx_decode(file.data(), file.size(), expected);
  } else {
    pcx_decode(nullptr, 0, expected);  // nothing at all: what an empty file decodes to
  }
  std::fill(std::begin(double_buffer), std::end(double_buffer), 0x77);
  ::testing::internal::CaptureStderr();
  PCX_LoadandShow(c.file);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
  EXPECT_EQ(0, std::memcmp(double_buffer, expected, kFrameBytes));
}

INSTANTIATE_TEST_SUITE_P(Pictures, Missing, ::testing::ValuesIn(kMissingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScratchFolder, GivesTheSystemsReasonWhenItIsNotSimplyMissing) {
  const std::string name = std::string(300, 'x') + "/cars.pcx";  // too long a folder name
  ::testing::internal::CaptureStderr();
  PCX_LoadandShow(name.c_str());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            name + ": " + std::strerror(ENAMETOOLONG) + ", using the built-in picture\n");
}

TEST_F(ScratchFolder, AFolderOfThatNameIsNoPicture) {
  // A folder opens for reading on Linux; it must not decode as a frame of 255.
  ASSERT_EQ(0, mkdir("cars.pcx", 0700));
  ::testing::internal::CaptureStderr();
  PCX_LoadandShow("cars.pcx");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            std::string("cars.pcx: ") + std::strerror(EISDIR) +
                " in the current directory, using the built-in picture\n");
  EXPECT_NE(double_buffer[0], kRunDry);
}

// Only a file's start is decoded, so a picture with a long tail is read no
// further than the reader's limit and shown as ever, not refused.
TEST_F(ScratchFolder, APictureWithALongTailIsShownAsEver) {
  bytes pixels;
  for (int i = 0; i < kFrameBytes / 40; ++i) pixels.push_back(0xE8), pixels.push_back(0x22);
  write_file("track1.pcx", picture_file(pixels));
  ASSERT_EQ(truncate("track1.pcx", off_t{1} << 30), 0);  // a sparse gigabyte after it
  ::testing::internal::CaptureStderr();
  PCX_LoadandShow("track1.pcx");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  for (int i = 0; i < kFrameBytes; ++i) ASSERT_EQ(double_buffer[i], 0x22) << "pixel " << i;
}

TEST_F(ScratchFolder, APictureBesideTheGameTakesThePlaceOfTheBuiltInOne) {
  bytes pixels;
  for (int i = 0; i < kFrameBytes / 40; ++i) pixels.push_back(0xE8), pixels.push_back(0x21);
  write_file("track1.pcx", picture_file(pixels));
  ::testing::internal::CaptureStderr();
  PCX_LoadandShow("track1.pcx");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  for (int i = 0; i < kFrameBytes; ++i) ASSERT_EQ(double_buffer[i], 0x21) << "pixel " << i;
}

// ---- Captures -------------------------------------------------------------

// A frame in which every pixel tells where it is.
void fill_with_positions() {
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      double_buffer[y * kScreenWidth + x] = static_cast<uint8_t>(x * 7 + y * 13);
}

TEST(Capture, SpritesAreTheTopRowsCutInEight) {
  fill_with_positions();
  uint8_t sprites[8 * 800];
  for (int16_t k = 0; k < 8; ++k) load_bitmap(40 * k, 0, 40, 20, sprites + 800 * k);
  for (int k = 0; k < 8; ++k)
    for (int r = 0; r < 20; ++r)
      for (int c = 0; c < 40; ++c)
        ASSERT_EQ(sprites[800 * k + r * 40 + c], double_buffer[r * kScreenWidth + 40 * k + c])
            << "sprite " << k << " pixel (" << c << ", " << r << ")";
  // Sprite 7 is columns 280..319 of rows 0..19: its last pixel is (319, 19).
  EXPECT_EQ(sprites[7 * 800], double_buffer[280]);
  EXPECT_EQ(sprites[8 * 800 - 1], double_buffer[19 * kScreenWidth + 319]);
}

TEST(Capture, EmptyRectanglesCopyNothing) {
  fill_with_positions();
  uint8_t out[4] = {1, 2, 3, 4};
  load_bitmap(10, 10, 0, 5, out);
  load_bitmap(10, 10, 5, -1, out);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[3], 4);
}

TEST(Capture, TrackIsTheTopLeftSquare) {
  fill_with_positions();
  std::vector<uint8_t> track(40000, 0);
  load_track(track.data());
  for (int r = 0; r < 200; ++r)
    for (int c = 0; c < 200; ++c)
      ASSERT_EQ(track[r * 200 + c], double_buffer[r * kScreenWidth + c])
          << "(" << c << ", " << r << ")";
  EXPECT_EQ(track[39999], double_buffer[199 * kScreenWidth + 199]);
}

}  // namespace
