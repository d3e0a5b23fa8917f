// The car on ice: throttle and steering, the speed cap, drag, walls and the
// chase camera, one frame at a time on small made-up maps.
#include "game/car_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

#include "input/keyboard.h"

namespace {

constexpr uint8_t kIce = 7;  // plain ground: neither wall nor finish line

enum : unsigned { kUp = 1, kDown = 2, kLeft = 4, kRight = 8 };

// A car, its camera, the held keys and a 200 x 200 map of plain ice.
struct Rig {
  car_state car{};
  car_state camera{};
  uint8_t keys[kKeyTableSize] = {};
  std::vector<uint8_t> map = std::vector<uint8_t>(200 * 200, kIce);

  Rig() {
    car.x = 100.0, car.y = 100.0, car.z = 0.6, car.heading = 1.571;
    camera.z = 1.8;
  }
  void hold(unsigned held) {
    keys[kKeyUp] = (held & kUp) ? 1 : 0;
    keys[kKeyDown] = (held & kDown) ? 1 : 0;
    keys[kKeyLeft] = (held & kLeft) ? 1 : 0;
    keys[kKeyRight] = (held & kRight) ? 1 : 0;
  }
  int16_t step() { return car_step(&car, &camera, keys, map.data()); }
  double speed() const { return std::sqrt(car.vx * car.vx + car.vy * car.vy); }
};

// ---- Throttle ---------------------------------------------------------------

struct ThrottleCase {
  const char* name;
  double start;
  unsigned held;
  std::vector<double> expected;  // throttle after each frame
};
std::ostream& operator<<(std::ostream& os, const ThrottleCase& c) { return os << c.name; }

class ThrottleSequence : public ::testing::TestWithParam<ThrottleCase> {};

TEST_P(ThrottleSequence, FollowsKeysDecayAndLimits) {
  const ThrottleCase& c = GetParam();
  Rig rig;
  rig.car.throttle = c.start;
  rig.hold(c.held);
  for (size_t i = 0; i < c.expected.size(); ++i) {
    rig.step();
    EXPECT_NEAR(rig.car.throttle, c.expected[i], 1e-12) << "after frame " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ThrottleSequence,
    ::testing::Values(
        // Up from rest: 0.01 at once, then +0.005 a frame (decay 0.005, key
        // 0.01) until held at the forward limit.
        ThrottleCase{"UpFromRest",
                     0.0,
                     kUp,
                     {0.01, 0.015, 0.02, 0.025, 0.03, 0.035, 0.04, 0.045, 0.05, 0.05, 0.05}},
        // Reverse stops at -0.025, half the forward limit.
        ThrottleCase{"DownFromRest", 0.0, kDown, {-0.01, -0.015, -0.02, -0.025, -0.025, -0.025}},
        ThrottleCase{"ReleasedFromFull",
                     0.05,
                     0,
                     {0.045, 0.04, 0.035, 0.03, 0.025, 0.02, 0.015, 0.01, 0.005, 0.0, 0.0}},
        ThrottleCase{"ReleasedFromReverse", -0.025, 0, {-0.02, -0.015, -0.01, -0.005, 0.0, 0.0}},
        // Within 0.005 of zero the throttle drops to zero at once.
        ThrottleCase{"ReleasedNearZero", 0.003, 0, {0.0}},
        ThrottleCase{"ReleasedFromOddValue", 0.012, 0, {0.007, 0.002, 0.0}},
        // Up and Down cancel; only the decay is left.
        ThrottleCase{"BothHeld", 0.03, kUp | kDown, {0.025, 0.02, 0.015, 0.01, 0.005, 0.0, 0.0}},
        ThrottleCase{"BothHeldFromRest", 0.0, kUp | kDown, {0.0, 0.0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The dead bands are closed: exactly 0.005 and 0.0005 count as zero.
struct DeadBandCase {
  double throttle, turn_rate;
  double throttle_after, turn_rate_after;
};
std::ostream& operator<<(std::ostream& os, const DeadBandCase& c) {
  return os << "throttle " << c.throttle << ", turn rate " << c.turn_rate;
}

class DeadBands : public ::testing::TestWithParam<DeadBandCase> {};

TEST_P(DeadBands, EdgesCountAsZero) {
  const DeadBandCase& c = GetParam();
  Rig rig;
  rig.car.throttle = c.throttle;
  rig.car.turn_rate = c.turn_rate;
  rig.step();
  EXPECT_NEAR(rig.car.throttle, c.throttle_after, 1e-15);
  EXPECT_NEAR(rig.car.turn_rate, c.turn_rate_after, 1e-15);
  if (c.throttle_after == 0.0) {
    EXPECT_EQ(rig.car.throttle, 0.0);
  }
  if (c.turn_rate_after == 0.0) {
    EXPECT_EQ(rig.car.turn_rate, 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, DeadBands,
    ::testing::Values(DeadBandCase{0.005, 0.0005, 0.0, 0.0},
                      DeadBandCase{-0.005, -0.0005, 0.0, 0.0},
                      DeadBandCase{0.0051, 0.00051, 0.0001, 0.00051 * 0.978},
                      DeadBandCase{-0.0051, -0.00051, -0.0001, -0.00051 * 0.978},
                      DeadBandCase{0.0, 0.1, 0.0, 0.0978}, DeadBandCase{0.0, -2.0, 0.0, -1.956}));

// ---- Steering ---------------------------------------------------------------

struct SteerCase {
  const char* name;
  double vx, vy, heading, throttle, turn_rate;
  unsigned held;
  double turn_rate_after;
};
std::ostream& operator<<(std::ostream& os, const SteerCase& c) { return os << c.name; }

class Steering : public ::testing::TestWithParam<SteerCase> {};

TEST_P(Steering, TurnRateAndHeading) {
  const SteerCase& c = GetParam();
  Rig rig;
  rig.car.vx = c.vx, rig.car.vy = c.vy;
  rig.car.heading = c.heading, rig.car.throttle = c.throttle, rig.car.turn_rate = c.turn_rate;
  rig.hold(c.held);
  rig.step();
  EXPECT_NEAR(rig.car.turn_rate, c.turn_rate_after, 1e-15);
  EXPECT_NEAR(rig.car.heading, c.heading + c.turn_rate_after, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Steering,
    ::testing::Values(
        // At rest with no throttle the steering has nothing to work with.
        SteerCase{"LeftAtRest", 0, 0, 1.0, 0, 0, kLeft, 0.0},
        SteerCase{"RightAtRest", 0, 0, 1.0, 0, 0, kRight, 0.0},
        // With throttle it turns through the throttle term, even standing.
        SteerCase{"UpLeftAtRest", 0, 0, 1.0, 0, 0, kUp | kLeft, 0.0001},
        SteerCase{"UpRightAtRest", 0, 0, 1.0, 0, 0, kUp | kRight, -0.0001},
        // Reverse throttle turns the other way.
        SteerCase{"DownLeftAtRest", 0, 0, 1.0, 0, 0, kDown | kLeft, -0.0001},
        // The throttle term takes the throttle after its decay...
        SteerCase{"LeftWithDecayedThrottle", 0, 0, 1.0, 0.02, 0, kLeft, 0.00015},
        // ...and after Up, before the limit: 0.05 - 0.005 + 0.01 = 0.055.
        SteerCase{"LeftWithUnclampedThrottle", 0, 0, 1.0, 0.05, 0, kUp | kLeft, 0.00055},
        // Rolling backward with no throttle, Left lowers the heading.
        SteerCase{"RollingBackwardLeft", 0, -0.5, 1.0, 0, 0, kLeft, -0.004 * 0.5 * std::cos(1.0)},
        SteerCase{"RollingBackwardRight", 0, -0.5, 1.0, 0, 0, kRight, 0.004 * 0.5 * std::cos(1.0)},
        // The forward speed is taken along the heading before this frame's
        // turn: (0, 0.5) along heading 0 is 0.5, whatever the turn.
        SteerCase{"ForwardSpeedBeforeTurn", 0, 0.5, 0.0, 0, 1.0, kLeft, 0.978 + 0.002},
        // Sideways motion does not steer.
        SteerCase{"SlidingSideways", 0.5, 0, 0.0, 0, 0, kLeft, 0.0},
        SteerCase{"LeftAndRightCancel", 0, 0.5, 0.0, 0.02, 0.1, kLeft | kRight, 0.0978},
        // The turn rate is held within +-2.0 after the keys.
        SteerCase{"TurnClampLeft", 0, 100.0, 0.0, 0, 2.0, kLeft, 2.0},
        SteerCase{"TurnClampRight", 0, -100.0, 4.0, 0, -2.0, kRight, -2.0}),
    [](const auto& info) { return std::string(info.param.name); });

struct WrapCase {
  double heading, turn_rate, heading_after;
};
std::ostream& operator<<(std::ostream& os, const WrapCase& c) {
  return os << "heading " << c.heading << ", turn rate " << c.turn_rate;
}

class HeadingWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(HeadingWrap, PeriodIs6283) {
  const WrapCase& c = GetParam();
  Rig rig;
  rig.car.heading = c.heading;
  rig.car.turn_rate = c.turn_rate;
  rig.step();
  EXPECT_NEAR(rig.car.heading, c.heading_after, 1e-12);
  EXPECT_EQ(rig.camera.heading, rig.car.heading);
}

INSTANTIATE_TEST_SUITE_P(Edges, HeadingWrap,
                         ::testing::Values(WrapCase{-0.01, 0, 6.273},  // not 2 pi - 0.01
                                           WrapCase{6.283, 0, 0.0}, WrapCase{6.2829, 0, 6.2829},
                                           WrapCase{0.0, 0, 0.0},
                                           // 0.01 - 0.0978 < 0: one wrap up.
                                           WrapCase{0.01, -0.1, 6.283 + 0.01 - 0.0978},
                                           WrapCase{6.2, 0.1, 6.2 + 0.0978 - 6.283},
                                           // A full-lock turn still needs one correction only.
                                           WrapCase{6.28, 2.0, 6.28 + 1.956 - 6.283}));

TEST(HeadingWrapExact, ExactPeriodBecomesZero) {
  Rig rig;
  rig.car.heading = 6.283;
  rig.step();
  EXPECT_EQ(rig.car.heading, 0.0);
}

// ---- Speed cap and drag -----------------------------------------------------

struct CapCase {
  const char* name;
  double vx, vy, heading;
  bool pushed;  // whether this frame's push reaches the velocity
};
std::ostream& operator<<(std::ostream& os, const CapCase& c) { return os << c.name; }

class SpeedCap : public ::testing::TestWithParam<CapCase> {};

// Full throttle (0.05 after the limit) into cars of various speeds and
// directions. Either the push lands, or only the drag does.
TEST_P(SpeedCap, WithholdsThePushOnlyFromACarOverTheCapThatWouldStayOver) {
  const CapCase& c = GetParam();
  Rig rig;
  rig.car.vx = c.vx, rig.car.vy = c.vy, rig.car.heading = c.heading, rig.car.throttle = 0.05;
  rig.hold(kUp);
  rig.step();
  ASSERT_EQ(rig.car.throttle, 0.05);
  const double push = c.pushed ? 0.05 : 0.0;
  EXPECT_NEAR(rig.car.vx, c.vx + push * std::sin(c.heading) - 0.015 * c.vx, 1e-15);
  EXPECT_NEAR(rig.car.vy, c.vy + push * std::cos(c.heading) - 0.015 * c.vy, 1e-15);
  EXPECT_NEAR(rig.car.x, 100.0 + rig.car.vx, 1e-12);
  EXPECT_NEAR(rig.car.y, 100.0 + rig.car.vy, 1e-12);
}

constexpr double kHalfPi = 1.5707963267948966;

INSTANTIATE_TEST_SUITE_P(
    Cases, SpeedCap,
    ::testing::Values(
        // Exactly at the cap is not over it: the push lands and takes the
        // car past 0.65.
        CapCase{"ExactlyAtCap", 0.65, 0.0, kHalfPi, true},
        CapCase{"ExactlyAtCapDiagonal", 0.39, 0.52, 1.0, true},  // 0.39, 0.52: a 3-4-5 of 0.65
        CapCase{"UnderCap", 0.6, 0.0, kHalfPi, true},
        CapCase{"OverCapPushingOn", 0.66, 0.0, kHalfPi, false},
        // A push across the motion only adds speed: withheld.
        CapCase{"OverCapPushingSideways", 0.66, 0.0, 0.0, false},
        // Braking against the motion brings it under: allowed.
        CapCase{"OverCapPushingBack", 0.66, 0.0, 3 * kHalfPi, true},
        // Pushing back from just over the cap leaves it just under: allowed.
        CapCase{"OverCapPushingBackFromFast", 0.699, 0.0, 3 * kHalfPi, true},
        // Pushing back to exactly 0.65 is not over the cap either.
        CapCase{"OverCapPushingBackToExactlyCap", 0.65 + 0.05, 0.0, 3 * kHalfPi, true},
        // Pushing back from far over leaves it over: withheld.
        CapCase{"FarOverCapPushingBack", 0.75, 0.0, 3 * kHalfPi, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpeedCapExact, SpeedOfExactly065IsNotCapped) {
  Rig rig;
  rig.car.vx = 0.65, rig.car.heading = kHalfPi, rig.car.throttle = 0.05;
  rig.hold(kUp);
  rig.step();
  EXPECT_GT(rig.speed(), 0.68);
}

// Full throttle down a long straight: the speed climbs to the cap in about 20
// frames, then saws with a period of five frames: one push from just under
// 0.65, then drag only while it is over. The teeth settle slowly toward
// 0.647..0.687.
TEST(FullThrottle, SawsJustAboveTheCap) {
  Rig rig;
  rig.car.x = 5.0;
  rig.hold(kUp);
  double low = 1.0, high = 0.0;
  int pushes = 0;
  double previous = 0.0;
  for (int frame = 0; frame < 250; ++frame) {
    rig.step();
    const double speed = rig.speed();
    if (frame >= 50) {
      low = std::min(low, speed);
      high = std::max(high, speed);
      if (speed > previous) ++pushes;
    }
    previous = speed;
  }
  EXPECT_GT(low, 0.646);
  EXPECT_LE(low, 0.65);
  EXPECT_GT(high, 0.686);
  EXPECT_LT(high, 0.689);
  EXPECT_EQ(pushes, 40);  // 200 frames, one push in five
  EXPECT_GT(rig.car.x, 150.0);
  EXPECT_LT(rig.car.x, 200.0);
}

TEST(FullThrottle, ClimbsByThePushLessDrag) {
  Rig rig;
  rig.car.heading = kHalfPi;
  rig.hold(kUp);
  double expected_speed = 0.0;
  for (int frame = 0; frame < 12; ++frame) {
    rig.step();
    expected_speed = expected_speed + rig.car.throttle - 0.015 * expected_speed;
    EXPECT_NEAR(rig.speed(), expected_speed, 1e-12) << "frame " << frame;
  }
  EXPECT_LT(rig.speed(), 0.65);
}

// Coasting: 1.5 % of the speed goes each frame and the car keeps sliding the
// way it was going, however the heading turns.
TEST(Coasting, KeepsItsDirectionAndLosesOnePointFivePercent) {
  Rig rig;
  rig.car.vx = 0.3, rig.car.vy = 0.4, rig.car.heading = 0.0, rig.car.turn_rate = 0.1;
  double x = rig.car.x, y = rig.car.y;
  for (int frame = 1; frame <= 30; ++frame) {
    rig.step();
    const double factor = std::pow(0.985, frame);
    EXPECT_NEAR(rig.car.vx, 0.3 * factor, 1e-12);
    EXPECT_NEAR(rig.car.vy, 0.4 * factor, 1e-12);
    x += 0.3 * factor, y += 0.4 * factor;
  }
  EXPECT_NEAR(rig.car.x, x, 1e-9);
  EXPECT_NEAR(rig.car.y, y, 1e-9);
  EXPECT_GT(rig.car.heading, 2.0);  // it has turned well away from its path
}

// ---- Camera -----------------------------------------------------------------

// The camera stands 9 behind the car's position before the move, along the
// heading after the turn; the car is displaced from it by the move.
TEST(Camera, NineBehindTheUnmovedCarAlongTheNewHeading) {
  Rig rig;
  rig.car.vx = 0.3, rig.car.vy = -0.2, rig.car.heading = 1.0, rig.car.turn_rate = 0.1;
  rig.camera.vx = 123.0;  // fields the camera does not use are left alone
  rig.step();
  const double h = 1.0 + 0.0978;
  EXPECT_NEAR(rig.car.heading, h, 1e-15);
  EXPECT_NEAR(rig.camera.x, 100.0 - 9.0 * std::sin(h), 1e-12);
  EXPECT_NEAR(rig.camera.y, 100.0 - 9.0 * std::cos(h), 1e-12);
  EXPECT_EQ(rig.camera.heading, rig.car.heading);
  EXPECT_EQ(rig.camera.z, 1.8);
  EXPECT_EQ(rig.camera.vx, 123.0);
  EXPECT_EQ(rig.car.z, 0.6);
  EXPECT_NEAR(rig.car.x, 100.0 + 0.3 * 0.985, 1e-12);
}

TEST(Camera, PushGoesAlongTheNewHeading) {
  Rig rig;
  rig.car.heading = 0.0, rig.car.turn_rate = 1.0, rig.car.throttle = 0.03;
  rig.step();
  EXPECT_NEAR(rig.car.ax, std::sin(0.978) * 0.025, 1e-15);
  EXPECT_NEAR(rig.car.ay, std::cos(0.978) * 0.025, 1e-15);
  EXPECT_NEAR(rig.car.vx, std::sin(0.978) * 0.025, 1e-15);
}

// ---- Walls and the ground under the car -------------------------------------

struct GroundCase {
  uint8_t colour;
  bool wall;
};
std::ostream& operator<<(std::ostream& os, const GroundCase& c) {
  return os << "colour " << int{c.colour};
}

class GroundColour : public ::testing::TestWithParam<GroundCase> {};

// The car runs toward a band of one colour at columns 101 and on; colours 1
// and 14 stop it dead where it was, every other colour lets it on.
TEST_P(GroundColour, WallsStopTheCarAndNothingElseDoes) {
  const GroundCase& c = GetParam();
  Rig rig, open;
  for (int row = 0; row < 200; ++row)
    for (int column = 101; column < 200; ++column) rig.map[row * 200 + column] = c.colour;
  for (Rig* r : {&rig, &open}) {
    r->car.x = 100.5, r->car.y = 50.5, r->car.vx = 0.6, r->car.vy = 0.1;
    r->car.heading = 1.2, r->car.throttle = 0.04, r->car.turn_rate = 0.05;
    r->hold(kUp | kLeft);
  }
  const int16_t ground = rig.step();
  open.step();
  EXPECT_EQ(ground, c.colour);  // the wall colour too, for the lap timer
  // The turn, the push and the camera are those of the open map either way.
  EXPECT_EQ(rig.car.heading, open.car.heading);
  EXPECT_EQ(rig.car.turn_rate, open.car.turn_rate);
  EXPECT_EQ(rig.car.ax, open.car.ax);
  EXPECT_EQ(rig.car.ay, open.car.ay);
  EXPECT_EQ(rig.camera.x, open.camera.x);
  EXPECT_EQ(rig.camera.y, open.camera.y);
  if (c.wall) {
    EXPECT_NEAR(rig.car.x, 100.5, 1e-12);
    EXPECT_NEAR(rig.car.y, 50.5, 1e-12);
    EXPECT_EQ(rig.car.vx, 0.0);
    EXPECT_EQ(rig.car.vy, 0.0);
    EXPECT_EQ(rig.car.throttle, 0.0);
  } else {
    EXPECT_EQ(rig.car.x, open.car.x);
    EXPECT_EQ(rig.car.y, open.car.y);
    EXPECT_EQ(rig.car.vx, open.car.vx);
    EXPECT_EQ(rig.car.throttle, open.car.throttle);
  }
}

INSTANTIATE_TEST_SUITE_P(Colours, GroundColour,
                         ::testing::Values(GroundCase{1, true}, GroundCase{14, true},
                                           GroundCase{0, false}, GroundCase{2, false},
                                           GroundCase{13, false}, GroundCase{15, false},
                                           GroundCase{16, false}, GroundCase{31, false},
                                           GroundCase{255, false}));

// Stopped at a wall, the car keeps its turn and can steer and drive away.
TEST(Wall, CarTurnsAwayAndDrivesOff) {
  Rig rig;
  for (int row = 0; row < 200; ++row) rig.map[row * 200 + 101] = 1;
  rig.car.x = 100.5, rig.car.vx = 0.6, rig.car.heading = kHalfPi, rig.car.turn_rate = 0.05;
  rig.hold(kUp | kLeft);
  ASSERT_EQ(rig.step(), 1);
  ASSERT_EQ(rig.car.vx, 0.0);
  const double heading_at_wall = rig.car.heading;
  // Keep turning left until the car points away from the wall, then drive.
  int frames = 0;
  while (std::sin(rig.car.heading) > -0.5 && frames < 400) rig.step(), ++frames;
  ASSERT_LT(frames, 400) << "the car never turned away from the wall";
  EXPECT_NE(rig.car.heading, heading_at_wall);
  rig.hold(kUp);
  for (int i = 0; i < 60; ++i) rig.step();
  EXPECT_LT(rig.car.x, 95.0);
}

struct LookupCase {
  double x, y;
  int column, row;  // -1: off the map
};
std::ostream& operator<<(std::ostream& os, const LookupCase& c) {
  return os << "(" << c.x << ", " << c.y << ")";
}

class GroundLookup : public ::testing::TestWithParam<LookupCase> {};

// Each texel of the map holds its own colour; off the map reads 15.
TEST_P(GroundLookup, TruncatesTowardZeroAndReads15OffTheMap) {
  const LookupCase& c = GetParam();
  std::vector<uint8_t> map(200 * 200, kIce);
  map[0] = 40, map[3 * 200] = 41, map[3] = 42, map[199 * 200 + 199] = 43, map[0 * 200 + 199] = 44;
  map[199 * 200] = 45, map[3 * 200 + 5] = 46;
  const int expected = c.column < 0 ? 15 : map[c.row * 200 + c.column];
  EXPECT_EQ(ground_lookup(map.data(), c.x, c.y), expected);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Positions, GroundLookup,
    ::testing::Values(LookupCase{5.9, 3.2, 5, 3}, LookupCase{0.0, 0.0, 0, 0},
                      // Between -1 and 0 the position still reads column or row 0.
                      LookupCase{-0.5, 3.5, 0, 3}, LookupCase{3.5, -0.5, 3, 0},
                      LookupCase{-0.999, -0.999, 0, 0}, LookupCase{199.999, 199.999, 199, 199},
                      LookupCase{199.5, 0.5, 199, 0}, LookupCase{0.5, 199.5, 0, 199},
                      LookupCase{-1.0, 3.0, -1, -1}, LookupCase{3.0, -1.0, -1, -1},
                      LookupCase{200.0, 3.0, -1, -1}, LookupCase{3.0, 200.0, -1, -1},
                      LookupCase{-1e9, 3.0, -1, -1}, LookupCase{3.0, 1e300, -1, -1},
                      // Out past 16 bits: must not wrap back onto the map.
                      LookupCase{65536.0 + 5.0, 3.0, -1, -1}, LookupCase{kNaN, 3.0, -1, -1},
                      LookupCase{3.0, kInf, -1, -1}, LookupCase{-kInf, 3.0, -1, -1}));

// The same through the car step: a car between -1 and 0 stands on column 0,
// and a car that slides off the map meets plain ground, not a wall.
TEST(GroundUnderTheCar, EdgeOfTheMap) {
  Rig rig;
  rig.map[10 * 200 + 0] = 1;  // a wall block at column 0, row 10
  rig.car.x = 0.3, rig.car.y = 10.5, rig.car.vx = -0.5;
  EXPECT_EQ(rig.step(), 1) << "x = -0.2 must read column 0";
  EXPECT_NEAR(rig.car.x, 0.3, 1e-12);

  Rig off;
  off.car.x = 0.3, off.car.y = 10.5, off.car.vx = -2.0;
  EXPECT_EQ(off.step(), 15);
  EXPECT_LT(off.car.x, -1.0);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(off.step(), 15);
}

}  // namespace
