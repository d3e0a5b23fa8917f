// Driving on ice: one frame of the player's car, and the camera behind it.
#pragma once

#include <cstdint>

#include "game/car_state.h"

// Steps the car by the held keys, places the camera, moves the car and undoes
// the move on a wall. Sets *quit_requested when Esc is held. Returns the
// track-map colour under the moved car (the wall colour after a wall hit).
int16_t car_step(car_state* player, car_state* camera, const volatile uint8_t* keys,
                 const uint8_t* track_map, int16_t* quit_requested);
// The map colour at a position; 15, the ground beyond the map, off it.
int16_t ground_lookup(const uint8_t* track_map, double x, double y);
