// One frame of driving on ice. The velocity changes only by the push along the
// heading and by drag, so a turned car goes on sliding the old way until the
// throttle bends its path.
#include "game/car_step.h"

#include <cmath>

#include "fpu/fpu.h"
#include "input/keyboard.h"

int16_t car_step(car_state* p, car_state* camera, const volatile uint8_t* keys,
                 const uint8_t* track_map) {
  p->throttle = decayed_throttle(p->throttle);

  if (p->turn_rate > kTurnDeadBand || p->turn_rate < -kTurnDeadBand)
    p->turn_rate = p->turn_rate * kTurnDecay;
  else
    p->turn_rate = 0;

  const double forward = forward_speed(*p);

  if (keys[kKeyUp]) p->throttle = p->throttle + kThrottleStep;
  if (keys[kKeyDown]) p->throttle = p->throttle - kThrottleStep;
  if (keys[kKeyLeft]) p->turn_rate = p->turn_rate + steering_grip(forward, p->throttle);
  if (keys[kKeyRight]) p->turn_rate = p->turn_rate - steering_grip(forward, p->throttle);

  if (p->turn_rate > kTurnLimit)
    p->turn_rate = kTurnLimit;
  else if (p->turn_rate < -kTurnLimit)
    p->turn_rate = -kTurnLimit;

  double h = p->heading + p->turn_rate;
  if (h < 0)
    h = h + kHeadingPeriod;
  else if (h >= kHeadingPeriod)
    h = h - kHeadingPeriod;
  p->heading = h;
  // Once a frame for both: what the next frame's forward speed reads back,
  // and nothing new when the heading did not change.
  fpu_sin_cos along;
  if (same_heading(p->trig.heading, h)) {
    along.sin = p->trig.sin, along.cos = p->trig.cos;
  } else {
    along = fpu_sincos(h);
    p->trig = {h, along.sin, along.cos};
  }

  if (p->throttle > kThrottleMax)
    p->throttle = kThrottleMax;
  else if (p->throttle < kThrottleMin)
    p->throttle = kThrottleMin;

  p->ax = along.sin * p->throttle;
  p->ay = along.cos * p->throttle;

  // The cap withholds the push only from a car already over it that the push
  // would leave over it; a car at or under the cap always gets its push.
  const double speed = std::sqrt(p->vx * p->vx + p->vy * p->vy);
  if (speed > kSpeedCap) {
    p->vx = p->vx + p->ax;
    p->vy = p->vy + p->ay;
    const double trial = std::sqrt(p->vx * p->vx + p->vy * p->vy);
    p->vx = p->vx - p->ax;
    p->vy = p->vy - p->ay;
    if (trial > kSpeedCap) p->ax = 0, p->ay = 0;
  }

  // The camera stands behind where the car was before this frame's move,
  // along its new heading.
  if (camera) {
    camera->x = p->x - kCameraBehind * along.sin;
    camera->y = p->y - kCameraBehind * along.cos;
    camera->heading = h;
    camera->trig = p->trig;
  }

  p->ax = p->ax - kDrag * p->vx;
  p->ay = p->ay - kDrag * p->vy;
  p->vx = p->vx + p->ax;
  p->vy = p->vy + p->ay;
  p->x = p->x + p->vx;
  p->y = p->y + p->vy;

  const int16_t ground_colour = ground_lookup(track_map, p->x, p->y);
  if (is_wall(ground_colour)) {
    // Walls stop the car dead where it was; heading and turn rate stay, so it
    // can turn away.
    p->x = p->x - p->vx;
    p->y = p->y - p->vy;
    p->vx = 0;
    p->vy = 0;
    p->throttle = 0;
  }
  return ground_colour;
}
