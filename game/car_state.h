// A body on the track: a car, or the chase camera.
#pragma once

#include "track/track.h"
#include "view/view_pose.h"

struct car_state {
  double x, y;       // texels: x along the map's columns, y along its rows
  double vx, vy;     // texels per frame
  double ax, ay;     // change of vx, vy in the current frame
  double throttle;   // push along the heading per frame, -0.025..0.05
  double z;          // height above the ground: car 0.6, camera 1.8
  double heading;    // radians, 0..6.283; points along (sin, cos)
  double turn_rate;  // radians per frame, -2.0..2.0
};

// Start values: the car at rest at the track's start, the camera behind it
// and above it as the car step places it.
void init_car_states(const track_pose& start, car_state* car, car_state* camera);

// The body as the view takes it.
inline view_pose pose_of(const car_state& body) { return {body.x, body.y, body.z, body.heading}; }
