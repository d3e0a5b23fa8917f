// A body on the track: the player's car, or the chase camera.
#pragma once

struct car_state {
  double x, y;       // texels: x along the map's columns, y along its rows
  double vx, vy;     // texels per frame
  double ax, ay;     // change of vx, vy in the current frame
  double throttle;   // push along the heading per frame, -0.025..0.05
  double z;          // height above the ground: car 0.6, camera 1.8
  double heading;    // radians, 0..6.283; points along (sin, cos)
  double turn_rate;  // radians per frame, -2.0..2.0
};

// Start values: the car on the finish line at (75, 182) pointing along the
// columns, the camera 9 texels behind it and 1.8 up.
void init_car_states(car_state* player, car_state* camera);
