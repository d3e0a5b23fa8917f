// A driver for the icy car: from the car as the last frame left it, the keys
// to hold in the next frame to follow a route.
#pragma once

#include <cstdint>
#include <vector>

#include "autodrive/route.h"
#include "game/car_state.h"
#include "input/key_feed.h"

enum : unsigned { kHoldUp = 1, kHoldDown = 2, kHoldLeft = 4, kHoldRight = 8 };

struct driver {
  const route* way;
  long at;  // the route point the car was last nearest
  // How hard it drives: the speed it aims at on a straight and how much a
  // bend ahead takes off it.
  double top_speed, bend_slowing;
  // How far past the road's direction the nose is turned per radian of slide.
  double slip_gain;
};

// The keys (kHold... bits) for the next frame.
unsigned drive(driver* d, const car_state& car);

// Sets the four arrow keys of a key table as the kHold... bits say.
void hold_keys(unsigned held, uint8_t* keys);

// The presses and releases, in frame `frame`, that turn the keys held so far
// (kHold... bits) into `now`.
void change_keys(long frame, unsigned before, unsigned now, std::vector<key_event>* events);
