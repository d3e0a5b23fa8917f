#include "game/car_state.h"

#include <cmath>

void init_car_states(car_state* player, car_state* camera) {
  *player = car_state{};
  player->x = 75.0;
  player->y = 182.0;
  player->z = 0.6;
  player->heading = 1.571;  // along the columns, very slightly toward row 0
  *camera = car_state{};
  camera->x = 75.0 - 9.0 * std::sin(1.571);
  camera->y = 182.0 - 9.0 * std::cos(1.571);
  camera->z = 1.8;
  camera->heading = 1.571;
}
