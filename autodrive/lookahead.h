// Trying the keys out before pressing them: each choice of keys is driven on
// ahead by the race step itself, and the one that gets furthest round the
// route without touching a wall wins.
#pragma once

#include <cstdint>

#include "autodrive/driver.h"
#include "game/race.h"

struct lookahead {
  int hold;     // frames each choice is held before the driver takes over
  int horizon;  // frames driven ahead in all
  // The slide angle, radians, allowed for free, and the price of each radian
  // beyond it per frame, in texels of the way round.
  double free_slip, slip_price;
};

// The keys for the next frame of the race's player.
unsigned choose_keys(const lookahead& look, const driver& d, const race_state& race);
