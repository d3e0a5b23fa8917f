// The screen layer: the fill and the row fill touch exactly their bytes, the
// line drawer steps the way the game's lines always have, coordinates off the
// screen never reach memory outside the frame, the DAC keeps what is written
// to it, and the copy presents the frame as it is.
//
// A stray write past the frame is memory this test cannot look at; the
// sanitizer build (-DVANTREL_SANITIZE=ON) is what catches one.
#include "gfx/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace {

constexpr uint8_t kBackground = 0x55;  // a colour no case draws with
constexpr uint8_t kInk = 0xC3;

using pixel = std::pair<int, int>;  // (x, y)

// The frame offsets a drawing call changed, smallest first.
std::vector<int> changed_offsets() {
  std::vector<int> out;
  for (int i = 0; i < kFrameBytes; ++i)
    if (double_buffer[i] != kBackground) out.push_back(i);
  return out;
}

std::set<pixel> changed_pixels() {
  std::set<pixel> out;
  for (int i : changed_offsets()) out.insert({i % kScreenWidth, i / kScreenWidth});
  return out;
}

class Screen : public testing::Test {
 protected:
  void SetUp() override {
    Set_Video_Mode(0x13);
    std::memset(double_buffer, kBackground, kFrameBytes);
  }
};

// ---- Fill_Screen ------------------------------------------------------------

TEST_F(Screen, FillScreenSetsEveryFrameByte) {
  for (uint8_t colour : {uint8_t{9}, uint8_t{0}, uint8_t{255}}) {
    Fill_Screen(colour);
    EXPECT_EQ(std::count(double_buffer, double_buffer + kFrameBytes, colour), kFrameBytes)
        << "colour " << int{colour};
  }
}

// ---- H_Line -----------------------------------------------------------------

struct row_case {
  const char* name;
  int16_t x1, x2, y;
  int first, count;  // the frame offsets expected to change: first, first + 1, ...
};
void PrintTo(const row_case& c, std::ostream* os) { *os << c.name; }

class RowFill : public Screen, public testing::WithParamInterface<row_case> {};

TEST_P(RowFill, SetsExactlyTheRun) {
  const row_case& c = GetParam();
  H_Line(c.x1, c.x2, c.y, kInk);
  std::vector<int> expected(c.count);
  for (int i = 0; i < c.count; ++i) expected[i] = c.first + i;
  EXPECT_EQ(changed_offsets(), expected);
  for (int i : expected) EXPECT_EQ(double_buffer[i], kInk) << "offset " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowFill,
    testing::Values(row_case{"full_width_band_row", 0, 319, 95, 95 * kScreenWidth, 320},
                    row_case{"full_width_top_row", 0, 319, 0, 0, 320},
                    row_case{"full_width_last_row", 0, 319, 199, 199 * kScreenWidth, 320},
                    row_case{"one_pixel", 17, 17, 40, 40 * kScreenWidth + 17, 1},
                    row_case{"one_pixel_last_of_frame", 319, 319, 199, 63999, 1},
                    row_case{"empty_run", 100, 99, 50, 0, 0},
                    row_case{"empty_run_at_left_edge", 0, -1, 0, 0, 0},
                    row_case{"middle_of_a_row", 100, 219, 120, 120 * kScreenWidth + 100, 120}),
    [](const testing::TestParamInfo<row_case>& info) { return info.param.name; });

// ---- Bline ------------------------------------------------------------------

struct line_case {
  const char* name;
  int16_t xo, yo, x1, y1;
  std::vector<pixel> pixels;
};
void PrintTo(const line_case& c, std::ostream* os) { *os << c.name; }

class Line : public Screen, public testing::WithParamInterface<line_case> {};

TEST_P(Line, SetsExactlyItsPixels) {
  const line_case& c = GetParam();
  Bline(c.xo, c.yo, c.x1, c.y1, kInk);
  EXPECT_EQ(changed_pixels(), std::set<pixel>(c.pixels.begin(), c.pixels.end()));
  // Every pixel of the list is its own: none is drawn twice over another.
  EXPECT_EQ(changed_pixels().size(), c.pixels.size());
}

// A line with x as its major axis that changes row ends one row short of y1,
// toward yo; a line with y as its major axis ends on (x1, y1).
INSTANTIATE_TEST_SUITE_P(
    Cases, Line,
    testing::Values(
        line_case{"shallow_stays_in_row_0",
                  0,
                  0,
                  10,
                  1,
                  {{0, 0},
                   {1, 0},
                   {2, 0},
                   {3, 0},
                   {4, 0},
                   {5, 0},
                   {6, 0},
                   {7, 0},
                   {8, 0},
                   {9, 0},
                   {10, 0}}},
        line_case{"x_major_down_ends_a_row_short",
                  0,
                  0,
                  10,
                  5,
                  {{0, 0},
                   {1, 0},
                   {2, 0},
                   {3, 1},
                   {4, 1},
                   {5, 2},
                   {6, 2},
                   {7, 3},
                   {8, 3},
                   {9, 4},
                   {10, 4}}},
        line_case{"x_major_up_ends_a_row_short",
                  0,
                  5,
                  10,
                  0,
                  {{0, 5},
                   {1, 5},
                   {2, 5},
                   {3, 4},
                   {4, 4},
                   {5, 3},
                   {6, 3},
                   {7, 2},
                   {8, 2},
                   {9, 1},
                   {10, 1}}},
        line_case{"x_major_leftward_down",
                  10,
                  0,
                  0,
                  5,
                  {{10, 0},
                   {9, 0},
                   {8, 0},
                   {7, 1},
                   {6, 1},
                   {5, 2},
                   {4, 2},
                   {3, 3},
                   {2, 3},
                   {1, 4},
                   {0, 4}}},
        line_case{"y_major_down_ends_on_target",
                  0,
                  0,
                  5,
                  10,
                  {{0, 0},
                   {1, 1},
                   {1, 2},
                   {2, 3},
                   {2, 4},
                   {3, 5},
                   {3, 6},
                   {4, 7},
                   {4, 8},
                   {5, 9},
                   {5, 10}}},
        line_case{"y_major_up_ends_on_target",
                  0,
                  10,
                  5,
                  0,
                  {{0, 10},
                   {1, 9},
                   {1, 8},
                   {2, 7},
                   {2, 6},
                   {3, 5},
                   {3, 4},
                   {4, 3},
                   {4, 2},
                   {5, 1},
                   {5, 0}}},
        line_case{"diagonal_takes_the_y_branch", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        line_case{"diagonal_into_the_last_pixel",
                  310,
                  190,
                  319,
                  199,
                  {{310, 190},
                   {311, 191},
                   {312, 192},
                   {313, 193},
                   {314, 194},
                   {315, 195},
                   {316, 196},
                   {317, 197},
                   {318, 198},
                   {319, 199}}},
        line_case{"single_point", 7, 7, 7, 7, {{7, 7}}},
        line_case{"leftward_one_row_up_stays_in_row_10",
                  10,
                  10,
                  0,
                  9,
                  {{10, 10},
                   {9, 10},
                   {8, 10},
                   {7, 10},
                   {6, 10},
                   {5, 10},
                   {4, 10},
                   {3, 10},
                   {2, 10},
                   {1, 10},
                   {0, 10}}},
        line_case{"vertical", 4, 0, 4, 3, {{4, 0}, {4, 1}, {4, 2}, {4, 3}}},
        line_case{"horizontal_leftward", 5, 3, 2, 3, {{5, 3}, {4, 3}, {3, 3}, {2, 3}}}),
    [](const testing::TestParamInfo<line_case>& info) { return info.param.name; });

// ---- Off the screen -----------------------------------------------------------
//
// The game never draws off the screen, but a primitive given such coordinates
// must not write outside the frame. On the PC the 16-bit offset wraps within
// the segment, so whatever lands on the frame at all lands where the wrapped
// offset points; the rest (offsets 64,000..65,535) is dropped.

std::set<int> on_frame(const std::vector<long>& offsets) {
  std::set<int> out;
  for (long o : offsets)
    if (const int wrapped = static_cast<int>(o & 0xFFFF); wrapped < kFrameBytes)
      out.insert(wrapped);
  return out;
}

struct stray_case {
  const char* name;
  bool row;  // H_Line(x, x2, y) rather than Plot_Pixel_Fast(x, y)
  int16_t x, x2, y;
};
void PrintTo(const stray_case& c, std::ostream* os) { *os << c.name; }

class OffScreen : public Screen, public testing::WithParamInterface<stray_case> {};

TEST_P(OffScreen, WritesOnlyWhereTheWrappedOffsetLands) {
  const stray_case& c = GetParam();
  std::vector<long> reachable;  // where the PC's 16-bit stores would go
  const long start = long{c.y} * kScreenWidth + c.x;
  if (c.row) {
    H_Line(c.x, c.x2, c.y, kInk);
    for (long i = 0; i < long{c.x2} - c.x + 1; ++i) reachable.push_back(start + i);
  } else {
    Plot_Pixel_Fast(c.x, c.y, kInk);
    reachable.push_back(start);
  }
  const std::set<int> allowed = on_frame(reachable);
  for (int i : changed_offsets()) EXPECT_TRUE(allowed.count(i)) << "offset " << i << " written";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OffScreen,
    testing::Values(stray_case{"pixel_left_of_row_0", false, -1, 0, 0},
                    stray_case{"pixel_right_of_row_0", false, 320, 0, 0},
                    stray_case{"pixel_below_the_frame", false, 0, 0, 200},
                    stray_case{"pixel_above_the_frame", false, 0, 0, -1},
                    stray_case{"pixel_far_below", false, 0, 0, 205},
                    stray_case{"pixel_at_most_negative", false, -32768, 0, -32768},
                    stray_case{"pixel_at_most_positive", false, 32767, 0, 32767},
                    stray_case{"row_starting_left_of_screen", true, -10, 5, 0},
                    stray_case{"row_past_the_frame_end", true, 300, 400, 199},
                    stray_case{"row_below_the_frame", true, 0, 319, 200},
                    stray_case{"row_above_the_frame", true, 0, 319, -1},
                    stray_case{"row_far_below", true, 0, 319, 32767},
                    stray_case{"row_whole_16_bit_range", true, -32768, 32767, 0},
                    stray_case{"row_reversed_beyond_empty", true, 10, 5, 3}),
    [](const testing::TestParamInfo<stray_case>& info) { return info.param.name; });

struct stray_line {
  int16_t xo, yo, x1, y1;
};

TEST_F(Screen, LinesOffTheScreenStayInsideTheFrame) {
  const stray_line lines[] = {
      {-50, -50, 400, 300},
      {0, 0, 0, -250},
      {319, 199, 32767, 32767},
      {310, 0, 330, 0},
      {-32768, -32768, 32767, 32767},
      {160, 100, 160, 32767},
      {0, 0, -32768, 5},
      {32767, -32768, -32768, 32767},
  };
  for (const stray_line& l : lines) {
    std::memset(double_buffer, kBackground, kFrameBytes);
    Bline(l.xo, l.yo, l.x1, l.y1, kInk);
    // No more pixels than the line has, however many fall off the frame.
    const long dx = std::abs(long{l.x1} - l.xo), dy = std::abs(long{l.y1} - l.yo);
    EXPECT_LE(static_cast<long>(changed_offsets().size()), std::max(dx, dy) + 1)
        << "(" << l.xo << ", " << l.yo << ") to (" << l.x1 << ", " << l.y1 << ")";
  }
}

// ---- Palette registers --------------------------------------------------------

Palette_Color colour_for(int index) {
  return {static_cast<uint8_t>(index & 63), static_cast<uint8_t>((index * 7 + 5) & 63),
          static_cast<uint8_t>(63 - (index & 63))};
}

TEST_F(Screen, PaletteRoundTripThroughTheDac) {
  // All entries first, then all reads: a write that went to the wrong entry
  // shows up as a wrong read of some other one.
  for (int i = 0; i < 256; ++i) {
    const Palette_Color c = colour_for(i);
    Set_Palette_Register(static_cast<uint8_t>(i), &c);
  }
  uint8_t shown[256][3];
  plat_dac_palette(shown);
  for (int i = 0; i < 256; ++i) {
    const Palette_Color want = colour_for(i);
    Palette_Color got{99, 99, 99};
    Get_Palette_Register(static_cast<uint8_t>(i), &got);
    EXPECT_EQ(got.red, want.red) << "entry " << i;
    EXPECT_EQ(got.green, want.green) << "entry " << i;
    EXPECT_EQ(got.blue, want.blue) << "entry " << i;
    // And the display shows it.
    EXPECT_EQ(shown[i][0], want.red) << "entry " << i;
    EXPECT_EQ(shown[i][1], want.green) << "entry " << i;
    EXPECT_EQ(shown[i][2], want.blue) << "entry " << i;
  }
}

TEST_F(Screen, PaletteRoundTripOfTheComponentLimits) {
  const Palette_Color limits[] = {{0, 0, 0}, {63, 63, 63}, {63, 0, 63}, {0, 63, 0}, {1, 62, 32}};
  for (const Palette_Color& c : limits) {
    Set_Palette_Register(255, &c);
    Palette_Color got{};
    Get_Palette_Register(255, &got);
    EXPECT_EQ((std::vector<int>{got.red, got.green, got.blue}),
              (std::vector<int>{c.red, c.green, c.blue}));
  }
}

TEST_F(Screen, SettingOneEntryLeavesTheOthersAtTheDefaultPalette) {
  const Palette_Color c{1, 2, 3};
  Set_Palette_Register(200, &c);
  uint8_t shown[256][3];
  plat_dac_palette(shown);
  const uint8_t* defaults = plat_default_palette();
  for (int i = 0; i < 256; ++i) {
    if (i == 200) continue;
    EXPECT_EQ(std::memcmp(shown[i], defaults + 3 * i, 3), 0) << "entry " << i;
  }
}

TEST_F(Screen, PaletteRoutinesOpenThePixelMask) {
  // A mask left narrowed by someone else would show entry 200 as entry 8.
  const Palette_Color c{10, 20, 30};
  plat_outportb(0x3C6, 0x0F);
  Set_Palette_Register(200, &c);
  EXPECT_EQ(plat_inportb(0x3C6), 0xFF);

  plat_outportb(0x3C6, 0x0F);
  Palette_Color got{};
  Get_Palette_Register(200, &got);
  EXPECT_EQ(plat_inportb(0x3C6), 0xFF);
  uint8_t shown[256][3];
  plat_dac_palette(shown);
  EXPECT_EQ((std::vector<int>{shown[200][0], shown[200][1], shown[200][2]}),
            (std::vector<int>{10, 20, 30}));
}

TEST_F(Screen, ModeSwitchBringsBackTheDefaultPaletteAndClearsTheScreen) {
  const Palette_Color c{1, 2, 3};
  Set_Palette_Register(9, &c);
  std::memset(plat_video_memory(), 7, kVideoBytes);
  Set_Video_Mode(0x0113);  // only the low byte is the mode
  Palette_Color got{};
  Get_Palette_Register(9, &got);
  const uint8_t* sky = plat_default_palette() + 3 * 9;
  EXPECT_EQ((std::vector<int>{got.red, got.green, got.blue}),
            (std::vector<int>{sky[0], sky[1], sky[2]}));
  EXPECT_EQ(std::count(plat_video_memory(), plat_video_memory() + kVideoBytes, 0), kVideoBytes);
}

// ---- Double2Video -------------------------------------------------------------

TEST_F(Screen, PresentShowsTheFramePixelForPixel) {
  for (int i = 0; i < kFrameBytes; ++i)
    double_buffer[i] = static_cast<uint8_t>(i * 31 + i / kScreenWidth);
  const std::vector<uint8_t> frame(double_buffer, double_buffer + kFrameBytes);
  EXPECT_EQ(video_buffer, plat_video_memory());
  Double2Video();
  EXPECT_EQ(std::memcmp(plat_video_memory(), frame.data(), kFrameBytes), 0);
  EXPECT_EQ(std::memcmp(double_buffer, frame.data(), kFrameBytes), 0) << "the frame changed";
}

}  // namespace
