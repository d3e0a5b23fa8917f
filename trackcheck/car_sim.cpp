/*
 * Turns the held bits into a key table built afresh each frame, so no press outlasts its call.
 */
#include "trackcheck/car_sim.h"

#include "game/car_step.h"
#include "input/keyboard.h"

int16_t sim_frame(car_state* car, unsigned held, const uint8_t* map) {
  uint8_t keys[kKeyTableSize] = {};
  keys[kKeyUp] = (held & kSimUp) ? 1 : 0;
  keys[kKeyDown] = (held & kSimDown) ? 1 : 0;
  keys[kKeyLeft] = (held & kSimLeft) ? 1 : 0;
  keys[kKeyRight] = (held & kSimRight) ? 1 : 0;
  return car_step(car, nullptr, keys, map);
}
