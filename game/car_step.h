// Driving on ice: one frame of a car, and the camera behind it. The car's
// constants live here and nowhere else; the auto-driver reckons with them.
#pragma once

#include <cmath>
#include <cstdint>

#include "fpu/fpu.h"
#include "game/car_state.h"
#include "view/view_pose.h"

inline constexpr double kThrottleDecay = 0.005;  // per frame, and the dead band around 0
inline constexpr double kTurnDeadBand = 0.0005;
inline constexpr double kTurnDecay = 0.978;    // the steering straightens by 2.2 % a frame
inline constexpr double kThrottleStep = 0.01;  // Up and Down; also the steering gain on throttle
inline constexpr double kSteerGain = 0.004;    // steering gain on the forward speed
inline constexpr double kTurnLimit = 2.0;
inline constexpr double kHeadingPeriod = kFullTurn;  // where a car's heading wraps
inline constexpr double kThrottleMax = 0.05, kThrottleMin = -0.025;
inline constexpr double kSpeedCap = 0.65;  // texels per frame
inline constexpr double kDrag = 0.015;
inline constexpr double kCameraBehind = 9.0;  // texels behind the car, along its heading
inline constexpr double kCarHeight = 0.6, kCameraHeight = 1.8;

// Steps the car by the held keys of its table, places the camera behind it
// (none: nullptr), moves the car and undoes the move on a wall. Returns the
// track-map colour under the moved car (the wall colour after a wall hit).
// Called by the race step for every car, once a frame.
int16_t car_step(car_state* car, car_state* camera, const volatile uint8_t* keys,
                 const uint8_t* track_map);
// The texel under a position, as an index into the map; -1 off the map.
// Checked on the reals, so that positions too far out to truncate into 16
// bits stay off the map too. The ground lookup and the lap course's
// distances both read the map here.
inline int texel_under(double x, double y) {
  if (!(x > -1.0 && x < kTrackSize && y > -1.0 && y < kTrackSize)) return -1;
  return trunc16(y) * kTrackSize + trunc16(x);
}
// The map colour at a position; beyond the map the ground is the plain
// colour the view shows there: neither wall nor finish line.
inline int16_t ground_lookup(const uint8_t* track_map, double x, double y) {
  const int texel = texel_under(x, y);
  return texel < 0 ? kOffMapColour : track_map[texel];
}

// Pieces of the step, for those who plan a drive by it.

// The throttle after this frame's decay, before the pedals.
inline double decayed_throttle(double throttle) {
  if (throttle > kThrottleDecay) return throttle - kThrottleDecay;
  if (throttle < -kThrottleDecay) return throttle + kThrottleDecay;
  return 0;
}
// The velocity along the heading, as the steering takes it.
inline double forward_speed(const car_state& car) {
  const fpu_sin_cos along = heading_sin_cos(car);
  return along.sin * car.vx + along.cos * car.vy;
}
// What a frame of Left adds to the turn rate (Right takes it off), with the
// throttle as the pedals of that frame leave it, before its clamp.
inline double steering_grip(double forward, double throttle) {
  return kSteerGain * forward + kThrottleStep * throttle;
}
