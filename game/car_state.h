// A body on the track: a car, or the chase camera.
#pragma once

#include <cstdint>
#include <cstring>

#include "fpu/fpu.h"
#include "track/track.h"
#include "view/view_pose.h"

// The sine and cosine of a heading, kept beside it. A car's heading changes
// in its step, which leaves them here for the next step to read back instead
// of working them out again; a body whose heading was set any other way finds
// them not of its heading (compared bit for bit) and works them out. The
// values as a body starts out are those of heading +0.
struct heading_trig {
  double heading = 0.0;
  double sin = 0.0, cos = 1.0;
};

struct car_state {
  double x, y;        // texels: x along the map's columns, y along its rows
  double vx, vy;      // texels per frame
  double ax, ay;      // change of vx, vy in the current frame
  double throttle;    // push along the heading per frame, -0.025..0.05
  double z;           // height above the ground: car 0.6, camera 1.8
  double heading;     // radians, 0..6.283; points along (sin, cos)
  double turn_rate;   // radians per frame, -2.0..2.0
  heading_trig trig;  // sin and cos of the heading, when trig.heading is it
};

// sin and cos of the body's heading, exactly fpu_sincos(body.heading).
inline bool same_heading(double a, double b) {
  uint64_t a_bits, b_bits;
  std::memcpy(&a_bits, &a, sizeof a_bits);
  std::memcpy(&b_bits, &b, sizeof b_bits);
  return a_bits == b_bits;
}
inline fpu_sin_cos heading_sin_cos(const car_state& body) {
  if (same_heading(body.trig.heading, body.heading)) return {body.trig.sin, body.trig.cos};
  return fpu_sincos(body.heading);
}

// Start values: the car at rest at the track's start, the camera behind it
// and above it as the car step places it.
void init_car_states(const track_pose& start, car_state* car, car_state* camera);

// The body as the view takes it.
inline view_pose pose_of(const car_state& body) { return {body.x, body.y, body.z, body.heading}; }
