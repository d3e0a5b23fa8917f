// A lone car on a track map, stepped by the game's own car step with keys
// held as bits: what the trap finder tries its escapes with.
#pragma once

#include <cstdint>

#include "game/car_state.h"

enum : unsigned { kSimUp = 1, kSimDown = 2, kSimLeft = 4, kSimRight = 8 };

// One frame of the car with the held keys. Returns the map colour under it
// after the move (a wall colour when the wall stopped it).
int16_t sim_frame(car_state* car, unsigned held, const uint8_t* map);
