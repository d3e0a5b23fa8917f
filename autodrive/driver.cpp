// Driving on ice by the keys alone. The throttle pushes along the heading and
// the velocity follows only through that push, so the driver points the car
// where the velocity has to change: toward the velocity it wants (along the
// route, at a speed the bends ahead allow) minus the one it has. The heading
// itself has momentum (the turn rate fades by only 2.2 % a frame), so it is
// steered like a flywheel: the turn rate is driven toward one that can still
// be stopped in time.
#include "autodrive/driver.h"

#include <algorithm>
#include <cmath>

#include "fpu/fpu.h"
#include "game/car_step.h"
#include "input/keyboard.h"

namespace {

constexpr double kPi = 3.14159265358979;

// An angle folded into -pi..pi.
double fold(double a) {
  while (a > kPi) a -= 2 * kPi;
  while (a < -kPi) a += 2 * kPi;
  return a;
}

// Direction of travel of a step (dx, dy), as a heading.
double heading_of(double dx, double dy) { return std::atan2(dx, dy); }

// Moves `at` on to the route point nearest the car, searching a little back
// and a good way ahead, so the driver never jumps to another part of the lap.
void follow(driver* d, const car_state& car) {
  long best = d->at;
  double best_d = 1e18;
  for (long i = -5; i <= 40; ++i) {
    const route_point& p = route_at(*d->way, d->at, i);
    const double dist = std::hypot(p.x - car.x, p.y - car.y);
    if (dist < best_d) best_d = dist, best = d->at + i;
  }
  const long n = static_cast<long>(d->way->points.size());
  d->at = (best % n + n) % n;
}

// How far the route turns within `reach` points ahead, in radians.
double bend_ahead(const driver& d, long reach) {
  const route_point& a = route_at(*d.way, d.at, 0);
  const route_point& b = route_at(*d.way, d.at, 3);
  const double first = heading_of(b.x - a.x, b.y - a.y);
  double most = 0.0;
  for (long i = 3; i < reach; i += 2) {
    const route_point& p = route_at(*d.way, d.at, i);
    const route_point& q = route_at(*d.way, d.at, i + 3);
    most = std::max(most, std::fabs(fold(heading_of(q.x - p.x, q.y - p.y) - first)));
  }
  return most;
}

}  // namespace

unsigned drive(driver* d, const car_state& car) {
  follow(d, car);
  const double speed = std::hypot(car.vx, car.vy);

  // Aim at a point further along the road the faster the car goes.
  const long look = 5 + static_cast<long>(10.0 * speed);
  const route_point& target = route_at(*d->way, d->at, look);
  const double tx = target.x - car.x, ty = target.y - car.y;
  const double bend = bend_ahead(*d, 20 + static_cast<long>(45.0 * speed));
  const double wanted_speed = std::clamp(d->top_speed - d->bend_slowing * bend, 0.25, 0.7);
  // Point the nose where the road goes, and further round by the angle the
  // slide is behind it, so that the push bends the path back onto the road.
  const double road = heading_of(tx, ty);
  const double slip = speed > 0.05 ? fold(road - heading_of(car.vx, car.vy)) : 0.0;
  const double wanted_heading = road + std::clamp(d->slip_gain * slip, -0.7, 0.7);
  const double error = fold(wanted_heading - car.heading);

  unsigned keys = 0;
  const bool aligned = fpu_cos(error) > 0.8;
  if (aligned && speed < wanted_speed)
    keys |= kHoldUp;
  else if (aligned && std::fabs(slip) < 0.3 && speed > wanted_speed + 0.04)
    keys |= kHoldDown;  // braking is a push against the heading

  // What one frame of Left adds to the turn rate, with the throttle the car
  // will have after this frame's keys.
  double throttle_next = decayed_throttle(car.throttle);
  if (keys & kHoldUp) throttle_next = throttle_next + kThrottleStep;
  if (keys & kHoldDown) throttle_next = throttle_next - kThrottleStep;
  const double grip = steering_grip(forward_speed(car), throttle_next);
  if (std::fabs(grip) < 1e-5) return keys;

  // The turn rate that still stops on the wanted heading with the grip there
  // is, and no faster than a tenth of the error a frame.
  const double reach = std::fabs(grip);
  const double wanted_rate = std::copysign(
      std::min(0.12 * std::fabs(error), std::sqrt(2.0 * reach * std::fabs(error))), error);
  const double rate_after_decay = car.turn_rate * kTurnDecay;
  const double gap = wanted_rate - rate_after_decay;
  if (std::fabs(gap) > reach * 0.5) {
    const bool raise = gap > 0;
    // Left raises the rate when the grip is positive and lowers it when not.
    keys |= (raise == (grip > 0)) ? kHoldLeft : kHoldRight;
  }
  return keys;
}

void hold_keys(unsigned held, uint8_t* keys) {
  keys[kKeyUp] = (held & kHoldUp) ? 1 : 0;
  keys[kKeyDown] = (held & kHoldDown) ? 1 : 0;
  keys[kKeyLeft] = (held & kHoldLeft) ? 1 : 0;
  keys[kKeyRight] = (held & kHoldRight) ? 1 : 0;
}

void change_keys(long frame, unsigned before, unsigned now, std::vector<key_event>* events) {
  static constexpr struct {
    unsigned bit;
    uint8_t make;
  } kKeys[] = {
      {kHoldUp, kKeyUp}, {kHoldDown, kKeyDown}, {kHoldLeft, kKeyLeft}, {kHoldRight, kKeyRight}};
  for (const auto& k : kKeys) {
    if ((before & k.bit) && !(now & k.bit))
      events->push_back({frame, uint8_t(k.make + kKeyReleased)});
    if (!(before & k.bit) && (now & k.bit)) events->push_back({frame, k.make});
  }
}
