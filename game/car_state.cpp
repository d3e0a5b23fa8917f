/*
 * Places a car at rest on the start and the chase camera behind it.
 */
#include "game/car_state.h"

#include "fpu/fpu.h"
#include "game/car_step.h"

void init_car_states(const track_pose& start, car_state* car, car_state* camera) {
  *car = car_state{};
  car->x = start.x;
  car->y = start.y;
  car->z = kCarHeight;
  car->heading = start.heading;
  const fpu_sin_cos along = fpu_sincos(start.heading);
  car->trig = {start.heading, along.sin, along.cos};
  *camera = car_state{};
  // With heading 0, sin 0 and cos 1, the camera stands at start.y - 9.
  camera->x = start.x - kCameraBehind * along.sin;
  camera->y = start.y - kCameraBehind * along.cos;
  camera->z = kCameraHeight;
  camera->heading = start.heading;
  camera->trig = car->trig;
}
