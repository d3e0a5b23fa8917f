// The perspective ground: the row distance table, the edge rays and their
// wrap, the edge points of the rows, and what draw_track writes.
#include "view/ground.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "gfx/screen.h"
#include "tests/view/view_reference.h"
#include "view/view_pose.h"

namespace {

constexpr double kHalfView = kHalfViewAngle, kRowStep = kRowAngleStep, kCameraHeight = 1.8;

std::vector<double> row_table() {
  std::vector<double> table(kGroundRows);
  build_row_distance(table.data(), kHalfView, kRowStep, kCameraHeight);
  return table;
}

struct row_case {
  int i;
  double distance;
};
void PrintTo(const row_case& c, std::ostream* os) { *os << "i = " << c.i; }

class RowDistance : public testing::TestWithParam<row_case> {};

TEST_P(RowDistance, DistanceToTheEdgePoints) {
  EXPECT_NEAR(row_table()[GetParam().i], GetParam().distance, 5e-5);
}

// The farthest row looks down 0.01225 rad, the nearest 0.2548 rad.
INSTANTIATE_TEST_SUITE_P(Cases, RowDistance,
                         testing::Values(row_case{0, 158.4724}, row_case{1, 132.0574},
                                         row_case{99, 7.45364}));

TEST(RowDistance, FallsStrictlyFromFarToNear) {
  const std::vector<double> table = row_table();
  for (int i = 1; i < 100; ++i) EXPECT_LT(table[i], table[i - 1]) << "i = " << i;
}

// The rays at columns 0 and 319: heading + and - half the view, one wrapped
// by 6.283 (not 2 pi) when the heading lies within half the view of either
// end of the turn. Both tests are strict.
struct angle_case {
  const char* name;
  double heading, column0, column319;
};
void PrintTo(const angle_case& c, std::ostream* os) { *os << c.name; }

class EdgeAngles : public testing::TestWithParam<angle_case> {};

TEST_P(EdgeAngles, RaysAtBothEdges) {
  const angle_case& c = GetParam();
  double a0 = -1, a1 = -1;
  ground_edge_angles(c.heading, kHalfView, &a0, &a1);
  EXPECT_NEAR(a0, c.column0, 1e-12);
  EXPECT_NEAR(a1, c.column319, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeAngles,
    testing::Values(angle_case{"heading 0: column 319 wrapped", 0.0, 0.384, 5.899},
                    angle_case{"heading 0.2: column 319 wrapped", 0.2, 0.584, 6.099},
                    angle_case{"heading exactly 0.384: no wrap", 0.384, 0.768, 0.0},
                    angle_case{"heading 3.0: no wrap", 3.0, 3.384, 2.616},
                    angle_case{"heading exactly 6.283 - 0.384: no wrap", 6.283 - 0.384, 6.283,
                               5.515},
                    angle_case{"heading 6.0: column 0 wrapped", 6.0, 0.101, 5.616},
                    angle_case{"heading 6.283: column 0 wrapped", 6.283, 0.384, 5.899}));

// The ground points a row's span runs between, in texels (the span carries
// them in 1/32 texel).
struct edge_case {
  const char* name;
  double camera_x, camera_y, heading;
  int row;
  double x_first, y_first, x_last, y_last, tolerance;
};
void PrintTo(const edge_case& c, std::ostream* os) { *os << c.name; }

class EdgePoints : public testing::TestWithParam<edge_case> {};

TEST_P(EdgePoints, RowRunsBetween) {
  const edge_case& c = GetParam();
  const std::vector<double> table = row_table();
  view_pose camera{};
  camera.x = c.camera_x, camera.y = c.camera_y, camera.z = kCameraHeight;
  camera.heading = c.heading;
  ground_span spans[kGroundRows];
  project_ground_rows(kHalfView, table.data(), &camera, spans);
  const ground_span& s = spans[c.row - 100];
  EXPECT_EQ(s.first_column, 0);
  EXPECT_EQ(s.last_column, 319);
  EXPECT_NEAR(s.x_first / 32.0, c.x_first, c.tolerance);
  EXPECT_NEAR(s.y_first / 32.0, c.y_first, c.tolerance);
  EXPECT_NEAR(s.x_last / 32.0, c.x_last, c.tolerance);
  EXPECT_NEAR(s.y_last / 32.0, c.y_last, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, EdgePoints,
                         testing::Values(
                             // Looking toward increasing rows, column 0 lies toward increasing x;
                             // the column-319 point comes from the wrapped ray 5.899, which sits
                             // 0.0005 lower in y than -0.384 would put it.
                             edge_case{"heading 0, nearest row", 100, 100, 0.0, 199, 102.7924,
                                       106.9108, 97.2063, 106.9103, 5e-5},
                             // The starting view: the farthest row lies beyond the map's last
                             // column, the nearest runs across the rows at x 72.9.
                             edge_case{"start, farthest row", 66.0, 182.002, 1.571, 100, 212.92,
                                       122.60, 212.94, 241.34, 0.01},
                             edge_case{"start, nearest row", 66.0, 182.002, 1.571, 199, 72.91,
                                       179.21, 72.91, 184.79, 0.01}));

// What draw_track writes: every pixel of rows 100..199 and nothing above,
// each row as its span draws it.
struct camera_case {
  double x, y, heading;
};
void PrintTo(const camera_case& c, std::ostream* os) {
  *os << "camera (" << c.x << ", " << c.y << ") heading " << c.heading;
}

class DrawTrack : public testing::TestWithParam<camera_case> {};

TEST_P(DrawTrack, RewritesTheLowerHalfOnly) {
  const std::vector<double> table = row_table();
  std::vector<uint8_t> map(200 * 200);
  for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint8_t>(16 + i * 13 % 200);
  view_pose camera{};
  camera.x = GetParam().x, camera.y = GetParam().y, camera.z = kCameraHeight;
  camera.heading = GetParam().heading;

  std::vector<uint8_t> expected(kFrameBytes, 250);
  ground_span spans[kGroundRows];
  project_ground_rows(kHalfView, table.data(), &camera, spans);
  for (int16_t i = 0; i < 100; ++i)
    reference_tex_hline(expected.data(), 100 + i, 5, spans[i], map.data());

  std::memset(double_buffer, 250, kFrameBytes);
  draw_track(kHalfView, table.data(), &camera, map.data());
  for (int i = 0; i < kFrameBytes; ++i) {
    ASSERT_EQ(double_buffer[i] != 250, i >= 100 * kScreenWidth)
        << "pixel " << i % kScreenWidth << ", " << i / kScreenWidth;
    ASSERT_EQ(double_buffer[i], expected[i])
        << "pixel " << i % kScreenWidth << ", " << i / kScreenWidth;
  }
}

INSTANTIATE_TEST_SUITE_P(Cameras, DrawTrack,
                         testing::Values(camera_case{66.0, 182.002, 1.571},
                                         camera_case{100, 100, 0.0}, camera_case{100, 100, 0.785},
                                         camera_case{150, 20, 3.3}, camera_case{20, 150, 6.2},
                                         camera_case{-300, 500, 2.0}, camera_case{860, -860, 4.0}));

}  // namespace
