// The window's picture: where it goes in the drawable, and how tall and wide
// every screen row and column comes out, at the sizes players' windows and
// screens have.
#include "picture/picture_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "machine/mode13.h"

namespace {

struct layout_case {
  int width, height;
  scaling_mode mode;
  picture_rect expected;
};

class Layout : public testing::TestWithParam<layout_case> {};

TEST_P(Layout, CentresTheLargestPictureThatFits) {
  const layout_case c = GetParam();
  const picture_rect r = picture_layout(c.width, c.height, c.mode);
  EXPECT_EQ(r.x, c.expected.x);
  EXPECT_EQ(r.y, c.expected.y);
  EXPECT_EQ(r.width, c.expected.width);
  EXPECT_EQ(r.height, c.expected.height);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Layout,
    testing::Values(layout_case{960, 720, scaling_mode::sharp, {0, 0, 960, 720}},
                    layout_case{1000, 500, scaling_mode::sharp, {167, 0, 666, 500}},
                    layout_case{1920, 1080, scaling_mode::sharp, {240, 0, 1440, 1080}},
                    layout_case{640, 1000, scaling_mode::sharp, {0, 260, 640, 480}},
                    layout_case{320, 240, scaling_mode::sharp, {0, 0, 320, 240}},
                    // Whole blocks: 3 x 3 at 960 x 720, 4 x 5 at 1080 rows,
                    // 5 x 6 (exactly 4:3) at 1200 rows.
                    layout_case{960, 720, scaling_mode::whole, {0, 60, 960, 600}},
                    layout_case{1920, 1080, scaling_mode::whole, {320, 40, 1280, 1000}},
                    layout_case{1600, 1200, scaling_mode::whole, {0, 0, 1600, 1200}},
                    layout_case{1000, 1200, scaling_mode::whole, {20, 0, 960, 1200}},
                    layout_case{320, 240, scaling_mode::whole, {0, 20, 320, 200}},
                    // Smaller than the screen: whole blocks cannot be, 4:3 is.
                    layout_case{200, 150, scaling_mode::whole, {0, 0, 200, 150}},
                    layout_case{0, 720, scaling_mode::sharp, {0, 0, 0, 0}}));

// How much of each screen line the picture shows (in picture lines, blended
// lines counted by their share), and the most blended lines at one edge.
struct coverage {
  std::vector<double> lines;
  int most_blended_at_an_edge = 0;
};

coverage measure(int source, int size) {
  std::vector<line_source> s(size);
  line_sources(source, size, s.data());
  coverage c;
  c.lines.assign(source, 0.0);
  std::vector<int> blended(source, 0);
  for (int i = 0; i < size; ++i) {
    EXPECT_GE(s[i].line, 0);
    EXPECT_LT(s[i].line + (s[i].next > 0), source) << "picture line " << i;
    c.lines[s[i].line] += (256 - s[i].next) / 256.0;
    if (s[i].next) {
      c.lines[s[i].line + 1] += s[i].next / 256.0;
      ++blended[s[i].line];
    }
  }
  for (int b : blended) c.most_blended_at_an_edge = std::max(c.most_blended_at_an_edge, b);
  return c;
}

struct axis_case {
  int source, size;
};

class Lines : public testing::TestWithParam<axis_case> {};

TEST_P(Lines, EveryScreenLineEqualUpToOneBlendedLine) {
  const axis_case c = GetParam();
  const coverage got = measure(c.source, c.size);
  const double each = static_cast<double>(c.size) / c.source;
  for (int line = 0; line < c.source; ++line)
    ASSERT_NEAR(got.lines[line], each, 1.5 / 256) << "screen line " << line;
  EXPECT_LE(got.most_blended_at_an_edge, 1);
  if (c.size % c.source == 0) {
    EXPECT_EQ(got.most_blended_at_an_edge, 0) << "a whole multiple";
  }
}

// Rows at 720, 500, 1080, 600 (whole) and 240; columns at 960, 666, 1440, 320.
INSTANTIATE_TEST_SUITE_P(Sizes, Lines,
                         testing::Values(axis_case{200, 720}, axis_case{200, 500},
                                         axis_case{200, 1080}, axis_case{200, 600},
                                         axis_case{200, 240}, axis_case{320, 960},
                                         axis_case{320, 666}, axis_case{320, 1440},
                                         axis_case{320, 320}, axis_case{320, 8192}));

TEST(Lines, SmallerThanTheScreenShowsTheLineUnderEachCentre) {
  std::vector<line_source> s(100);
  line_sources(200, 100, s.data());
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(s[i].line, 2 * i + 1);
    EXPECT_EQ(s[i].next, 0);
  }
}

// The screen in two colours by row parity, white 0xFFFFFF on black, scaled to
// the picture: each row's height read back from the pixels.
TEST(Picture, RowHeightsReadBackFromThePixels) {
  uint8_t screen[kVideoBytes];
  for (int r = 0; r < kScreenHeight; ++r)
    for (int c = 0; c < kScreenWidth; ++c)
      screen[r * kScreenWidth + c] = static_cast<uint8_t>(r & 1);
  uint32_t colour[256] = {0xFF000000u, 0xFFFFFFFFu};
  for (int height : {720, 500, 1080}) {
    const int width = height * 4 / 3;
    std::vector<uint32_t> out(width * height, 0x12345678u);
    scale_picture(screen, colour, width, height, out.data(), width * 4);
    // Down the middle column: a white row's height is the white in the lines.
    std::vector<double> row_height(kScreenHeight, 0.0);
    for (int y = 0; y < height; ++y) {
      const uint32_t p = out[y * width + width / 2];
      const double white = (p & 0xFF) / 255.0;
      EXPECT_EQ(p >> 24, 0xFFu);
      EXPECT_EQ(p & 0xFF, p >> 8 & 0xFF);
      // Which rows this line lies across: the one under its top edge, and
      // the next if a row ends inside it.
      const int top = y * kScreenHeight / height, bottom = ((y + 1) * kScreenHeight - 1) / height;
      const double odd_share = top & 1 ? white : 1 - white;
      row_height[top] += top == bottom ? 1 : odd_share;
      if (bottom != top) row_height[bottom] += 1 - odd_share;
    }
    for (int r = 0; r < kScreenHeight; ++r)
      ASSERT_NEAR(row_height[r], height / double{kScreenHeight}, 0.02)
          << "row " << r << " at " << height;
  }
}

TEST(Picture, ColumnsBlendChannelByChannel) {
  uint8_t screen[kVideoBytes] = {};
  for (int r = 0; r < kScreenHeight; ++r) screen[r * kScreenWidth + 1] = 1;
  uint32_t colour[256] = {0x00FF0080u, 0xFF00FF00u};
  // 480 picture columns over 320: column 1 of the screen is under picture
  // columns 1.5..3; picture column 1 is half column 0, half column 1.
  std::vector<uint32_t> out(480 * 300);
  scale_picture(screen, colour, 480, 300, out.data(), 480 * 4);
  EXPECT_EQ(out[0], 0x00FF0080u);
  EXPECT_EQ(out[1], 0x7F7F7F40u);
  EXPECT_EQ(out[2], 0xFF00FF00u);
}

}  // namespace
