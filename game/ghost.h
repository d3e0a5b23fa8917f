// The ghost: a second car in the race, driven by the key script of a lap
// through a key table of its own by the same race step as the player's car,
// so it drives exactly as that lap went. It leaves the finish line when the
// player does: each time the player starts a lap the ghost is set down just
// past the line as its own lap left it, and its keys are moved to the
// player's frames. It shows see-through while its lap runs, and never
// touches the player's car.
#pragma once

#include <cstdint>
#include <vector>

#include "game/car_state.h"
#include "game/game.h"
#include "game/lap_clock.h"
#include "input/key_feed.h"
#include "input/keyboard.h"

struct ghost_car {
  int car = -1;                       // its index in the race; -1: no ghost
  lap_result lap;                     // its lap, in the frames of the run that drove it
  std::vector<key_event> lap_keys;    // that run's keys after the lap's first frame
  std::vector<key_event> moved;       // the same, moved to the player's frames
  car_state start;                    // the ghost after its lap's first frame
  uint8_t start_keys[kKeyTableSize];  // the keys it held then
  // The farthest road distance (game/lap_course.h) the ghost has reached k
  // frames after its lap's first frame (0: that frame), for k from 0 to the lap's length:
  // where it was at each frame of its lap, for the live gap.
  std::vector<uint16_t> reach;
  long ends_after = -1;  // the player's frame in which the ghost's lap ends; -1: not running
  bool shown = true;     // G
  bool g_held = false;
};

// Adds the ghost of `lap`, driven on the game's track (road its lap course) by
// `keys` (the whole run that drove it, from frame 0), hidden until the player
// leaves the line;
// a ghost already in the race races this lap instead from then on. False
// when the race has no room for it.
bool ghost_prepare(ghost_car* ghost, game_state* g, const lap_course& road,
                   const std::vector<key_event>& keys, const lap_result& lap);
// The player left the line in `frame` (the frame just run): the ghost sets
// off on its lap from the next frame, as if it had left in the same frame.
void ghost_start_lap(ghost_car* ghost, game_state* g, long frame);
// The live gap of a car that first got to road distance `distance` `frames`
// frames after it left the line as the ghost did: how many frames after the
// ghost it got there (below 0: before it). False when the ghost never got there (or the
// distance is no road's).
bool ghost_gap(const ghost_car& ghost, long frames, uint16_t distance, long* gap);

// After every frame: each press of G since the last frame (g_presses, as the
// drive's key filter counts them, however short) shows or hides it; -1:
// none counted, G held now and not before is one. It shows while its lap runs.
void ghost_after_frame(ghost_car* ghost, game_state* g, int g_presses = -1);
