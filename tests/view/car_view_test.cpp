// The car in view: where it lands on the screen, how large, which image, the
// culls in front, behind and beside, and what draw_car puts in the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

#include "gfx/screen.h"
#include "view/lens.h"
#include "view/sprite.h"
#include "view/view_pose.h"

namespace {

constexpr double kHalfView = kHalfViewAngle, kRowStep = kRowAngleStep;

view_pose body(double x, double y, double z, double heading) {
  view_pose b{};
  b.x = x, b.y = y, b.z = z, b.heading = heading;
  return b;
}

struct placement_case {
  const char* name;
  view_pose camera, car;
  bool drawn;
  int16_t column = 0, row = 0, sprite = 0;
  double scale = 0;
};
void PrintTo(const placement_case& c, std::ostream* os) { *os << c.name; }

class Placement : public testing::TestWithParam<placement_case> {};

TEST_P(Placement, LandsWhereItShould) {
  const placement_case& c = GetParam();
  car_placement p{-1, -1, -1, -1.0};
  ASSERT_EQ(place_car(kHalfView, kRowStep, &c.car, &c.camera, &p), c.drawn);
  if (!c.drawn) return;
  EXPECT_EQ(p.column, c.column);
  EXPECT_EQ(p.row, c.row);
  EXPECT_EQ(p.sprite, c.sprite);
  EXPECT_NEAR(p.scale, c.scale, 1e-9);
}

// The camera looks along heading 0, toward increasing rows, from (100, 100),
// 1.8 up; the car is 0.6 up. A larger x is to the camera's left.
const view_pose kCamera = body(100, 100, 1.8, 0.0);

INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    testing::Values(
        // As in play: 9 behind, same heading.
        placement_case{"9 ahead", kCamera, body(100, 109, 0.6, 0.0), true, 160, 149, 0, 30.0 / 9.0},
        placement_case{
            "the start",
            body(75.0 - 9.0 * std::sin(1.571), 182.0 - 9.0 * std::cos(1.571), 1.8, 1.571),
            body(75, 182, 0.6, 1.571), true, 160, 149, 0, 30.0 / 9.0},
        placement_case{"10 ahead, 2 left", kCamera, body(102, 110, 0.6, 0.0), true, 81, 143, 0,
                       3.0},
        placement_case{"10 ahead, 2 right", kCamera, body(98, 110, 0.6, 0.0), true, 239, 143, 0,
                       3.0},
        placement_case{"30 ahead: its own size", kCamera, body(100, 130, 0.6, 0.0), true, 160, 111,
                       0, 1.0},
        placement_case{"depth exactly 1.0", kCamera, body(100, 101, 0.6, 0.0), false},
        placement_case{"depth just over 1.0", kCamera, body(100, 101.0001, 0.6, 0.0), true, 160,
                       584, 0, 30.0 / 1.0001},
        placement_case{"depth exactly 50.0", kCamera, body(100, 150, 0.6, 0.0), false},
        placement_case{"depth 49.999", kCamera, body(100, 149.999, 0.6, 0.0), true, 160, 104, 0,
                       30.0 / 49.999},
        placement_case{"level with the camera", kCamera, body(105, 100, 0.6, 0.0), false},
        placement_case{"behind the camera", kCamera, body(100, 90, 0.6, 0.0), false},
        // The side bound is tan(0.384), about 0.404, of the depth.
        placement_case{"4.0 left at depth 10", kCamera, body(104, 110, 0.6, 0.0), true, 2, 143, 0,
                       3.0},
        placement_case{"5.0 left at depth 10", kCamera, body(105, 110, 0.6, 0.0), false},
        placement_case{"5.0 right at depth 10", kCamera, body(95, 110, 0.6, 0.0), false},
        // Looking along the columns, a larger y is to the right.
        placement_case{"heading 1.571, 2 toward larger y", body(100, 100, 1.8, 1.571),
                       body(110, 102, 0.6, 1.571), true, 239, 143, 0,
                       30.0 / (10 * std::sin(1.571) + 2 * std::cos(1.571))}));

// Which of the eight images: camera heading minus car heading, truncated to
// whole degrees at 57.296 a radian, brought into 0..359, 45 degrees an image
// with image 0 centred on 0.
struct heading_case {
  double camera, car;
  int16_t sprite;
};
void PrintTo(const heading_case& c, std::ostream* os) {
  *os << "camera " << c.camera << ", car " << c.car;
}

class SpriteChoice : public testing::TestWithParam<heading_case> {};

TEST_P(SpriteChoice, ByRelativeHeading) {
  const heading_case& c = GetParam();
  // Straight ahead of the camera, whatever way the camera looks.
  const view_pose camera = body(100, 100, 1.8, c.camera);
  const view_pose car =
      body(100 + 10 * std::sin(c.camera), 100 + 10 * std::cos(c.camera), 0.6, c.car);
  car_placement p{};
  ASSERT_TRUE(place_car(kHalfView, kRowStep, &car, &camera, &p));
  EXPECT_EQ(p.sprite, c.sprite);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteChoice,
    testing::Values(heading_case{0, 0, 0}, heading_case{0, 0.5, 7},  // -28.6: -28, brought to 332
                    heading_case{0, -1.0, 1},                        // 57
                    heading_case{0, 3.1, 4},                         // -177.6: -177, brought to 183
                    // 23.00005 degrees: 23, image 1; with 180 / pi it would be 22.
                    heading_case{0.401425, 0, 1}, heading_case{0.3839, 0, 0},  // 21.99: 21
                    heading_case{6.283, 0, 0},                                 // 359.99: 359
                    heading_case{3.1416, 0, 4},                                // 180
                    heading_case{0, 0.401425, 7},                              // -23: 337
                    heading_case{2.0, 6.0, 3},  // -229.2: -229, brought to 131
                    heading_case{0, 20.0, 7},   // -1145.9: -1145, brought to 295
                    heading_case{1.2, 0, 2}));  // 68.75: 68

// What draw_car puts into the frame: the chosen image, scaled, transparent
// where it is colour 0, or nothing at all.
TEST(DrawCar, DrawsTheChosenImageOrNothing) {
  std::vector<uint8_t> sprites(kCarSheetBytes);
  for (int k = 0; k < kCarViews; ++k)
    for (int i = 0; i < kCarSpriteBytes; ++i)
      sprites[k * kCarSpriteBytes + i] =
          static_cast<uint8_t>(i % kCarSpriteWidth == 0 ? 0 : 100 + k);
  const struct {
    const char* name;
    view_pose car;
    int colour;  // the one colour drawn, or -1 for nothing
    int left = 0, top = 0, right = -1, bottom = -1;
  } cases[] = {
      {"9 ahead", body(100, 109, 0.6, 0.0), 100, 94, 116, 226, 181},
      {"30 ahead", body(100, 130, 0.6, 0.5), 107, 140, 101, 179, 120},
      {"49.999 ahead", body(100, 149.999, 0.6, -1.0), 101, 148, 98, 171, 109},
      {"depth 1.0", body(100, 101, 0.6, 0.0), -1},
      {"beside the view", body(105, 110, 0.6, 0.0), -1},
  };
  for (const auto& c : cases) {
    std::memset(double_buffer, 250, kFrameBytes);
    draw_car(kHalfView, kRowStep, &c.car, &kCamera, sprites.data());
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        const uint8_t p = double_buffer[y * kScreenWidth + x];
        const bool inside =
            c.colour >= 0 && x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
        if (!inside)
          ASSERT_EQ(p, 250) << c.name << ": pixel (" << x << ", " << y << ")";
        else
          ASSERT_TRUE(p == c.colour || p == 250) << c.name << ": pixel (" << x << ", " << y << ")";
      }
    if (c.colour >= 0) {
      // The image's first column is colour 0: the frame shows through it.
      EXPECT_EQ(double_buffer[c.top * kScreenWidth + c.left], 250) << c.name;
      EXPECT_EQ(double_buffer[c.bottom * kScreenWidth + c.right], c.colour) << c.name;
    }
  }
}

}  // namespace
