// The textured span: where each pixel samples, the colour off the map, the
// pixels it writes, and the fast walk held pixel for pixel against the plain
// accumulator walk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

#include "gfx/screen.h"
#include "tests/view/view_reference.h"
#include "view/ground.h"

namespace {

constexpr uint8_t kUnwritten = 250;  // in no texture below, never colour 15

// Every texel shows its column (50 + column) or its row (50 + row), so a
// pixel tells which coordinate it sampled; 15 never occurs on the map.
std::vector<uint8_t> coordinate_texture(bool show_column) {
  std::vector<uint8_t> t(200 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) t[y * 200 + x] = static_cast<uint8_t>(50 + (show_column ? x : y));
  return t;
}

ground_span span(int first, int last, double x_first, double x_last, double y_first,
                 double y_last) {
  return ground_span{
      static_cast<int16_t>(first), static_cast<int16_t>(last), x_first, x_last, y_first, y_last};
}

// The offset from its start point that pixel k of a run over columns
// 0..length samples along one axis, for a change of `change`, in the game's
// 1/32 texel. The start is moved a unit at a time around 3200 - guess; the
// first start at which pixel k reaches texel 100 (colour 150) puts its
// sample exactly on 3200.
int sampled_offset(bool along_u, int length, int change, int k, int guess) {
  const std::vector<uint8_t> t = coordinate_texture(along_u);
  for (int j = -31; j < 32; ++j) {
    const double start = 3200 - guess + j;
    const ground_span s = along_u ? span(0, length, start, start + change, 3200, 3200)
                                  : span(0, length, 3200, 3200, start, start + change);
    draw_tex_hline(150, 5, s, t.data());
    if (double_buffer[150 * kScreenWidth + k] == 150) return j == -31 ? INT32_MIN : guess - j;
  }
  return INT32_MAX;
}

struct sampling_case {
  const char* name;
  bool along_u;
  int length, change;
  std::vector<std::pair<int, int>> pixel_offsets;  // pixel k, offset it samples
};

void PrintTo(const sampling_case& c, std::ostream* os) { *os << c.name; }

class SpanSampling : public testing::TestWithParam<sampling_case> {};

TEST_P(SpanSampling, PixelSamplesOffset) {
  const sampling_case& c = GetParam();
  for (auto [k, offset] : c.pixel_offsets)
    EXPECT_EQ(sampled_offset(c.along_u, c.length, c.change, k, offset), offset)
        << c.name << ", pixel " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpanSampling,
    testing::Values(
        // The accumulator steps only once it is strictly past the length: the
        // first texel is shown twice and the last pixel stops one short.
        sampling_case{"du = S = 319", true, 319, 319, {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {319, 318}}},
        sampling_case{"du = -319", true, 319, -319, {{0, 0}, {1, 0}, {2, -1}, {319, -318}}},
        sampling_case{"du = 0", true, 319, 0, {{0, 0}, {1, 0}, {160, 0}, {319, 0}}},
        // The farthest ground row of the starting view: several steps a pixel.
        sampling_case{"dv = 3799",
                      false,
                      319,
                      3799,
                      {{0, 0}, {1, 11}, {2, 23}, {3, 35}, {318, 3787}, {319, 3798}}},
        // The nearest row of the starting view: two pixels a step.
        sampling_case{
            "dv = 178", false, 319, 178, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {319, 177}}},
        sampling_case{"dv = -3799", false, 319, -3799, {{1, -11}, {319, -3798}}},
        // A short run with a change larger than itself.
        sampling_case{"S = 3, du = 100", true, 3, 100, {{0, 0}, {1, 33}, {2, 66}, {3, 99}}}));

// Shift 5: 32 units a texel, negative coordinates shift toward minus infinity.
struct boundary_case {
  double coordinate;
  int texel;  // -1 or 200: off the map, colour 15
};

void PrintTo(const boundary_case& c, std::ostream* os) { *os << "coordinate " << c.coordinate; }

class ShiftFiveTexels : public testing::TestWithParam<boundary_case> {};

TEST_P(ShiftFiveTexels, CoordinateLandsOnTexel) {
  const boundary_case& c = GetParam();
  const std::vector<uint8_t> columns = coordinate_texture(true), rows = coordinate_texture(false);
  const uint8_t expected = c.texel < 0 || c.texel > 199 ? 15 : static_cast<uint8_t>(50 + c.texel);
  // The same coordinate across the whole run, as x and then as y.
  draw_tex_hline(120, 5, span(0, 319, c.coordinate, c.coordinate, 3200, 3200), columns.data());
  for (int x = 0; x < kScreenWidth; ++x)
    ASSERT_EQ(double_buffer[120 * kScreenWidth + x], expected) << "x " << x;
  draw_tex_hline(121, 5, span(0, 319, 3200, 3200, c.coordinate, c.coordinate), rows.data());
  for (int x = 0; x < kScreenWidth; ++x)
    ASSERT_EQ(double_buffer[121 * kScreenWidth + x], expected) << "y, x " << x;
}

INSTANTIATE_TEST_SUITE_P(Cases, ShiftFiveTexels,
                         testing::Values(boundary_case{-33, -2}, boundary_case{-32, -1},
                                         boundary_case{-1, -1}, boundary_case{-0.75, 0},
                                         boundary_case{0, 0}, boundary_case{31, 0},
                                         boundary_case{31.99, 0}, boundary_case{32, 1},
                                         boundary_case{6399, 199}, boundary_case{6399.9, 199},
                                         boundary_case{6400, 200}));

// Which pixels a call writes, for runs of every kind.
struct coverage_case {
  const char* name;
  int row, first, last;
  int written_first, written_last;  // columns written on that row; first > last: none
};

void PrintTo(const coverage_case& c, std::ostream* os) { *os << c.name; }

class SpanCoverage : public testing::TestWithParam<coverage_case> {};

TEST_P(SpanCoverage, WritesOnlyItsVisiblePixels) {
  const coverage_case& c = GetParam();
  const std::vector<uint8_t> t = coordinate_texture(true);
  std::memset(double_buffer, kUnwritten, kFrameBytes);
  draw_tex_hline(static_cast<int16_t>(c.row), 5, span(c.first, c.last, 320, 5000, 320, 320),
                 t.data());
  for (int i = 0; i < kFrameBytes; ++i) {
    const int x = i % kScreenWidth, y = i / kScreenWidth;
    const bool inside = y == c.row && x >= c.written_first && x <= c.written_last;
    ASSERT_EQ(double_buffer[i] != kUnwritten, inside)
        << c.name << ": pixel (" << x << ", " << y << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SpanCoverage,
                         testing::Values(coverage_case{"a ground row", 100, 0, 319, 0, 319},
                                         coverage_case{"the last row", 199, 0, 319, 0, 319},
                                         coverage_case{"backwards", 150, 200, 100, 1, 0},
                                         coverage_case{"one column", 150, 17, 17, 17, 17},
                                         coverage_case{"past both edges", 150, -500, 900, 0, 319},
                                         coverage_case{"left of the screen", 150, -500, -1, 1, 0},
                                         coverage_case{"right of the screen", 150, 320, 900, 1, 0},
                                         coverage_case{"row above the frame", -1, 0, 319, 1, 0},
                                         coverage_case{"row below the frame", 200, 0, 319, 1, 0},
                                         coverage_case{"longer than 16 bits", 150, -32768, 32767, 1,
                                                       0}));

TEST(SpanSingleColumn, ShowsItsStartPointAndReturns) {
  // One column with a change: the accumulator could never step below its
  // length of 0, so the pixel shows the start point and the call returns.
  const std::vector<uint8_t> t = coordinate_texture(true);
  draw_tex_hline(150, 0, span(40, 40, 77.5, 3000, 10, -2000), t.data());
  EXPECT_EQ(double_buffer[150 * kScreenWidth + 40], 50 + 77);
}

// Random spans of every sort, drawn both ways into whole frames.
struct random_spans {
  std::mt19937 rng;
  explicit random_spans(unsigned seed) : rng(seed) {}
  int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
};

void expect_same_as_reference(int16_t row, int16_t shift, const ground_span& s,
                              const uint8_t* texture, std::vector<uint8_t>& expected,
                              int case_number) {
  std::memset(double_buffer, kUnwritten, kFrameBytes);
  expected.assign(double_buffer, double_buffer + kFrameBytes);
  reference_tex_hline(expected.data(), row, shift, s, texture);
  draw_tex_hline(row, shift, s, texture);
  const int differ = std::memcmp(expected.data(), double_buffer, kFrameBytes);
  if (differ == 0) return;
  int at = 0;
  while (expected[at] == double_buffer[at]) ++at;
  ADD_FAILURE() << "case " << case_number << ": row " << row << " shift " << shift << " columns "
                << s.first_column << ".." << s.last_column << " x " << s.x_first << ".." << s.x_last
                << " y " << s.y_first << ".." << s.y_last << ": pixel (" << at % kScreenWidth
                << ", " << at / kScreenWidth << ") is " << int(double_buffer[at]) << ", not "
                << int(expected[at]);
}

std::vector<uint8_t> noise_texture(unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> t(200 * 200);
  // No colour 15 and no kUnwritten, so every fault shows.
  for (uint8_t& b : t) b = static_cast<uint8_t>(16 + rng() % 200);
  return t;
}

TEST(SpanAgainstReference, GroundRowsFromAnywhere) {
  // Rows as the camera makes them: 0..319, the end points anywhere within a
  // map length around the map, in 1/32 texel with any fraction.
  const std::vector<uint8_t> t = noise_texture(1);
  std::vector<uint8_t> expected;
  random_spans r(2);
  for (int n = 0; n < 6000; ++n) {
    const double x0 = r.real(-5200, 11600), y0 = r.real(-5200, 11600);
    const double reach = r.real(0, 4000);
    const double a = r.real(0, 6.283);
    const ground_span s = span(0, 319, x0, x0 + reach * std::sin(a), y0, y0 + reach * std::cos(a));
    expect_same_as_reference(static_cast<int16_t>(r.integer(100, 199)), 5, s, t.data(), expected,
                             n);
    if (HasFailure()) return;
  }
}

TEST(SpanAgainstReference, ShortRunsLongChangesAnyShift) {
  // Short runs with changes up to what the 16-bit accumulators hold, both
  // signs, coordinates across the whole 16-bit range, shifts 0 to 15.
  const std::vector<uint8_t> t = noise_texture(3);
  std::vector<uint8_t> expected;
  random_spans r(4);
  for (int n = 0; n < 6000; ++n) {
    const int length = r.integer(1, n % 3 == 0 ? 12 : 400);
    const int first = r.integer(-40, 300);
    const int16_t shift = static_cast<int16_t>(r.integer(0, 15));
    const int limit = 32767 - length;
    const double x0 = r.real(-32767, 32767), y0 = r.real(-32767, 32767);
    const ground_span s =
        span(first, first + length, x0, x0 + r.integer(-limit, limit) + r.real(0, 1), y0,
             y0 + r.integer(-limit, limit) + r.real(0, 1));
    expect_same_as_reference(static_cast<int16_t>(r.integer(0, 199)), shift, s, t.data(), expected,
                             n);
    if (HasFailure()) return;
  }
}

TEST(SpanAgainstReference, RunsPartlyOffScreenAndOffMap) {
  // Runs reaching past the screen's edges, coordinates off the map in every
  // direction, small and large changes.
  const std::vector<uint8_t> t = noise_texture(5);
  std::vector<uint8_t> expected;
  random_spans r(6);
  for (int n = 0; n < 6000; ++n) {
    const int first = r.integer(-700, 330), last = first + r.integer(1, 1400);
    const double scale = n % 2 ? 32.0 : 1.0;
    const double x0 = r.real(-300, 500) * scale, y0 = r.real(-300, 500) * scale;
    const ground_span s =
        span(first, last, x0, x0 + r.real(-600, 600) * scale, y0, y0 + r.real(-600, 600) * scale);
    expect_same_as_reference(static_cast<int16_t>(r.integer(0, 199)), n % 2 ? 5 : 0, s, t.data(),
                             expected, n);
    if (HasFailure()) return;
  }
}

TEST(SpanAgainstReference, WildArgumentsStayInTheFrame) {
  // Nonsense the game never passes: coordinates beyond 16 bits or not
  // numbers, changes that wrap the accumulators, shifts out of range, rows
  // off the screen. Both walks agree, and nothing lands outside the frame
  // (the sanitizer build watches the bytes around it).
  const std::vector<uint8_t> t = noise_texture(7);
  std::vector<uint8_t> expected;
  random_spans r(8);
  const double wild[] = {0.0, -1e9, 1e9, 40000.0, -40000.0, 32767.5, -32768.5, NAN, 65535.0};
  for (int n = 0; n < 3000; ++n) {
    const int first = r.integer(-40000, 400);
    const int last = n % 4 == 0 ? r.integer(-40000, 40000) : first + r.integer(0, 3000);
    const auto coordinate = [&] {
      return r.integer(0, 3) == 0 ? wild[r.integer(0, 8)] : r.real(-70000, 70000);
    };
    const ground_span s = span(first, last, coordinate(), coordinate(), coordinate(), coordinate());
    const int16_t shift = static_cast<int16_t>(r.integer(-40, 40));
    expect_same_as_reference(static_cast<int16_t>(r.integer(-300, 500)), shift, s, t.data(),
                             expected, n);
    if (HasFailure()) return;
  }
}

}  // namespace
