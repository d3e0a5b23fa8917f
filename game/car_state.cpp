/*
 * Stands the car still at the start pose and sets the camera kCameraBehind texels back along the
 * same heading, both facing alike.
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
  *camera = car_state{};
  camera->x = start.x - kCameraBehind * fpu_sin(start.heading);
  camera->y = start.y - kCameraBehind * fpu_cos(start.heading);
  camera->z = kCameraHeight;
  camera->heading = start.heading;
}
