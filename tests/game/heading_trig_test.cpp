// The sine and cosine a body keeps beside its heading: read back only while
// they are of that very heading, bit for bit, and worked out again whenever
// the heading was set some other way, so that a body steps the same whatever
// its kept values say.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

#include "fpu/fpu.h"
#include "game/car_state.h"
#include "game/car_step.h"
#include "input/keyboard.h"

namespace {

constexpr uint8_t kIce = 7;  // plain ground: neither wall nor finish line

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A moving car at heading 1.2 whose kept values are right.
car_state moving_car() {
  car_state car{};
  car.x = 100.0, car.y = 100.0, car.z = kCarHeight;
  car.vx = 0.3, car.vy = -0.2, car.throttle = 0.02, car.turn_rate = 0.01;
  car.heading = 1.2;
  const fpu_sin_cos along = fpu_sincos(car.heading);
  car.trig = {car.heading, along.sin, along.cos};
  return car;
}

struct kept_case {
  const char* name;
  double heading;
  heading_trig kept;  // what the body says it keeps
};
std::ostream& operator<<(std::ostream& os, const kept_case& c) { return os << c.name; }

const kept_case kKeptCases[] = {
    {"as_a_body_starts", 1.2, heading_trig{}},
    {"of_the_heading_before", 1.2, {1.19, fpu_sin(1.19), fpu_cos(1.19)}},
    {"wrong_values_of_another_heading", 1.2, {2.5, 0.25, 0.75}},
    {"of_plus_zero_for_minus_zero", -0.0, heading_trig{}},
    {"of_minus_zero_for_plus_zero", 0.0, {-0.0, -0.0, 1.0}},
    {"nearest_double_above", 1.2, {std::nextafter(1.2, 2.0), 0.5, 0.5}},
    {"at_the_heading_period", kHeadingPeriod, {0.0, 0.0, 1.0}},
};

class KeptTrig : public testing::TestWithParam<kept_case> {};

// What the body reads of its heading is the heading's own.
TEST_P(KeptTrig, AreReadOnlyForTheirOwnHeading) {
  const kept_case& c = GetParam();
  car_state body{};
  body.heading = c.heading;
  body.trig = c.kept;
  const fpu_sin_cos got = heading_sin_cos(body);
  EXPECT_TRUE(same_bits(got.sin, fpu_sin(c.heading))) << got.sin;
  EXPECT_TRUE(same_bits(got.cos, fpu_cos(c.heading))) << got.cos;
}

// A car whose kept values are not of its heading steps exactly as the same
// car with the right ones, steering both ways, and keeps the right ones after.
TEST_P(KeptTrig, DoNotChangeTheStep) {
  const kept_case& c = GetParam();
  car_state right = moving_car(), stale = moving_car();
  right.heading = stale.heading = c.heading;
  const fpu_sin_cos along = fpu_sincos(c.heading);
  right.trig = {c.heading, along.sin, along.cos};
  stale.trig = c.kept;
  const std::vector<uint8_t> map(kTrackTexels, kIce);
  uint8_t keys[kKeyTableSize] = {};
  car_state right_camera{}, stale_camera{};
  for (int frame = 0; frame < 40; ++frame) {
    keys[kKeyUp] = 1;
    keys[kKeyLeft] = frame < 20;
    keys[kKeyRight] = frame >= 30;
    car_step(&right, &right_camera, keys, map.data());
    car_step(&stale, &stale_camera, keys, map.data());
    ASSERT_EQ(std::memcmp(&right, &stale, sizeof right), 0) << "frame " << frame;
    ASSERT_EQ(std::memcmp(&right_camera, &stale_camera, sizeof right_camera), 0)
        << "frame " << frame;
    ASSERT_TRUE(same_bits(stale.trig.heading, stale.heading)) << "frame " << frame;
    ASSERT_TRUE(same_bits(stale.trig.sin, fpu_sin(stale.heading))) << "frame " << frame;
    ASSERT_TRUE(same_bits(stale.trig.cos, fpu_cos(stale.heading))) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(Bodies, KeptTrig, testing::ValuesIn(kKeptCases),
                         [](const testing::TestParamInfo<kept_case>& info) {
                           return std::string(info.param.name);
                         });

// The start: car and camera keep the values of the start heading.
TEST(KeptTrig, StartWithTheStartHeadings) {
  track_pose start{};
  start.x = 75.5, start.y = 182.5, start.heading = 1.571;
  car_state car, camera;
  init_car_states(start, &car, &camera);
  for (const car_state* body : {&car, &camera}) {
    EXPECT_TRUE(same_bits(body->trig.heading, 1.571));
    EXPECT_TRUE(same_bits(body->trig.sin, fpu_sin(1.571)));
    EXPECT_TRUE(same_bits(body->trig.cos, fpu_cos(1.571)));
  }
}

}  // namespace
