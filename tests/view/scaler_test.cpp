// The sprite scaler: size and placement, which source pixel each screen pixel
// shows, transparency, clipping, and the fast walk held pixel for pixel
// against the plain accumulator walk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

#include "gfx/screen.h"
#include "tests/view/view_reference.h"
#include "view/sprite.h"

namespace {

constexpr uint8_t kUnwritten = 250;

// A 40 x 20 bitmap whose every pixel shows its column (1 + column) or its
// row (1 + row), so the frame tells which source pixel landed where.
std::vector<uint8_t> coded_bitmap(bool show_column) {
  std::vector<uint8_t> b(40 * 20);
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 40; ++c) b[r * 40 + c] = static_cast<uint8_t>(1 + (show_column ? c : r));
  return b;
}

// What a 40 x 20 sprite drawn at (x, y) with this scale puts on the screen:
// for every screen pixel, the source column and row it shows, or -1.
struct shown {
  std::vector<int> column, row;
  int at(const std::vector<int>& v, int x, int y) const { return v[y * kScreenWidth + x]; }
};

shown draw_coded(int16_t x, int16_t y, double scale) {
  shown s;
  for (bool columns : {true, false}) {
    const std::vector<uint8_t> b = coded_bitmap(columns);
    std::memset(double_buffer, kUnwritten, kFrameBytes);
    draw_scaled_bitmap(x, y, 40, 20, b.data(), scale, 1, 1);
    std::vector<int>& out = columns ? s.column : s.row;
    out.resize(kFrameBytes);
    for (int i = 0; i < kFrameBytes; ++i)
      out[i] = double_buffer[i] == kUnwritten ? -1 : double_buffer[i] - 1;
  }
  return s;
}

struct scaler_case {
  const char* name;
  int16_t x, y;
  double scale;
  int left, top, right, bottom;  // the screen pixels written; left > right: none
  // Screen column -> source column shown there, screen row -> source row.
  std::vector<std::pair<int, int>> columns, rows;
};
void PrintTo(const scaler_case& c, std::ostream* os) { *os << c.name; }

class Scaler : public testing::TestWithParam<scaler_case> {};

TEST_P(Scaler, CoversAndShows) {
  const scaler_case& c = GetParam();
  const shown s = draw_coded(c.x, c.y, c.scale);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
      ASSERT_EQ(s.at(s.column, x, y) >= 0, inside) << "pixel (" << x << ", " << y << ")";
    }
  for (auto [x, source] : c.columns)
    EXPECT_EQ(s.at(s.column, x, c.top), source) << "screen column " << x;
  for (auto [y, source] : c.rows) EXPECT_EQ(s.at(s.row, c.left, y), source) << "screen row " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Scaler,
    testing::Values(
        // At its own size the first source column and row show twice and
        // the last ones not at all.
        scaler_case{"scale 1.0",
                    160,
                    100,
                    1.0,
                    140,
                    90,
                    179,
                    109,
                    {{140, 0}, {141, 0}, {142, 1}, {178, 37}, {179, 38}},
                    {{90, 0}, {91, 0}, {92, 1}, {109, 18}}},
        // 120 x 60 from column 100 and row 70: source column 0 fills four
        // screen columns, 1..38 three each, 39 the last two.
        scaler_case{"scale 3.0",
                    160,
                    100,
                    3.0,
                    100,
                    70,
                    219,
                    129,
                    {{100, 0},
                     {103, 0},
                     {104, 1},
                     {106, 1},
                     {107, 2},
                     {215, 38},
                     {217, 38},
                     {218, 39},
                     {219, 39}},
                    {{70, 0}, {73, 0}, {74, 1}, {76, 1}, {77, 2}, {127, 18}, {128, 19}, {129, 19}}},
        // 2 x 1: the first pixel and the middle of the top row.
        scaler_case{
            "scale 0.05", 160, 100, 0.05, 159, 100, 160, 100, {{159, 0}, {160, 19}}, {{100, 0}}},
        scaler_case{"scale 0.02: under a pixel", 160, 100, 0.02, 1, 1, 0, 0, {}, {}},
        // Centred on the corner: the lower right quarter, less the last
        // column and row, which never show at scale 1.
        scaler_case{
            "scale 1.0 at (0, 0)", 0, 0, 1.0, 0, 0, 19, 9, {{0, 19}, {19, 38}}, {{0, 9}, {9, 18}}},
        scaler_case{"far off the screen", -5000, 3000, 2.0, 1, 1, 0, 0, {}, {}},
        scaler_case{"just off the right edge", 340, 100, 1.0, 1, 1, 0, 0, {}, {}},
        // An odd size has its middle pixel on the centre: 133 wide reaches
        // 66 to either side; 66 high starts 33 above.
        scaler_case{"scaled width 133", 160, 149, 30.0 / 9.0, 94, 116, 226, 181, {}, {}}));

TEST(ScalerTransparency, ColourZeroIsLeftOutOnlyWhenAsked) {
  std::vector<uint8_t> b(40 * 20, 0);
  b[0] = 7;  // one coloured pixel in the corner; at scale 1 it shows twice across and down
  for (int16_t transparent : {0, 1}) {
    std::memset(double_buffer, kUnwritten, kFrameBytes);
    draw_scaled_bitmap(160, 100, 40, 20, b.data(), 1.0, transparent, 1);
    EXPECT_EQ(double_buffer[90 * kScreenWidth + 140], 7);
    EXPECT_EQ(double_buffer[91 * kScreenWidth + 141], 7);
    EXPECT_EQ(double_buffer[100 * kScreenWidth + 160], transparent ? kUnwritten : 0);
    EXPECT_EQ(double_buffer[109 * kScreenWidth + 179], transparent ? kUnwritten : 0);
  }
}

TEST(ScalerNonsense, DrawsNothing) {
  // Sizes and scales that make no image, and a bitmap the scaler must not
  // read: nothing is drawn.
  const std::vector<uint8_t> b = coded_bitmap(true);
  const struct {
    int16_t width, height;
    double scale;
  } cases[] = {{40, 20, 0.0},    {40, 20, -1.0}, {40, 20, NAN}, {40, 20, 1e9},
               {-40, -20, -1.0}, {0, 20, 5.0},   {40, 0, 5.0}};
  for (const auto& c : cases) {
    std::memset(double_buffer, kUnwritten, kFrameBytes);
    draw_scaled_bitmap(160, 100, c.width, c.height, b.data(), c.scale, 1, 1);
    for (int i = 0; i < kFrameBytes; ++i)
      ASSERT_EQ(double_buffer[i], kUnwritten) << c.width << " x " << c.height << " at " << c.scale;
  }
}

TEST(ScalerAgainstReference, AnySizeScaleAndPlace) {
  // Bitmaps of many sizes with a third of their pixels colour 0, scales from
  // 0.01 to 40, centres on and well off the screen, with and without
  // transparency and clipping, drawn both ways into whole frames.
  std::mt19937 rng(11);
  const auto integer = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  };
  std::vector<uint8_t> expected(kFrameBytes);
  for (int n = 0; n < 3000; ++n) {
    const int16_t width = static_cast<int16_t>(n % 2 ? 40 : integer(1, 90));
    const int16_t height = static_cast<int16_t>(n % 2 ? 20 : integer(1, 90));
    std::vector<uint8_t> b(width * height);
    for (uint8_t& p : b) p = integer(0, 2) == 0 ? 0 : static_cast<uint8_t>(integer(1, 240));
    const double scale =
        std::exp(std::uniform_real_distribution<double>(std::log(0.01), std::log(40.0))(rng));
    const int16_t x = static_cast<int16_t>(integer(-900, 1200)),
                  y = static_cast<int16_t>(integer(-600, 800));
    const int16_t transparent = static_cast<int16_t>(integer(0, 1)),
                  clip = static_cast<int16_t>(integer(0, 1));

    for (int i = 0; i < kFrameBytes; ++i) double_buffer[i] = static_cast<uint8_t>(i * 7);
    std::memcpy(expected.data(), double_buffer, kFrameBytes);
    reference_scaled_bitmap(expected.data(), x, y, width, height, b.data(), scale, transparent);
    draw_scaled_bitmap(x, y, width, height, b.data(), scale, transparent, clip);
    if (std::memcmp(expected.data(), double_buffer, kFrameBytes) != 0) {
      int at = 0;
      while (expected[at] == double_buffer[at]) ++at;
      FAIL() << "case " << n << ": " << width << " x " << height << " at (" << x << ", " << y
             << ") scale " << scale << " transparent " << transparent << ": pixel ("
             << at % kScreenWidth << ", " << at / kScreenWidth << ") is " << int(double_buffer[at])
             << ", not " << int(expected[at]);
    }
  }
}

}  // namespace
