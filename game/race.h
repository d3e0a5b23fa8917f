// The race: the cars on a track, each driven by its own table of held keys,
// and the one step that moves them all. The race draws nothing and knows no
// screen; the frame (game/game.h) draws it.
#pragma once

#include <cstdint>

#include "game/car_state.h"
#include "game/lap_timer.h"
#include "track/track.h"

// The player and, beside it, cars driven from key scripts (a ghost).
inline constexpr int kMaxCars = 4;

struct race_car {
  car_state body;
  // The keys the car step reads: for the player the table the keyboard
  // handler writes (key_table), for any other car a table of its own.
  const volatile uint8_t* keys;
  int16_t ground_colour;  // the map colour under the car after the latest step
};

struct race_state {
  const track* course;
  race_car cars[kMaxCars];  // cars[0] is the player
  int car_count;
  // The player's alone: the chase camera behind it, its lap timer, its Esc.
  car_state camera;
  lap_timer timer;
  int16_t quit_requested;
};

// A race with the player alone, at the track's start, its keys read from
// player_keys; the camera behind it, the lap timer cleared. Called once at
// start-up, before anything else is set up.
void race_start(race_state* race, const track* course, const volatile uint8_t* player_keys);

// Another car at the start beside the player, driven by the keys in `keys`
// (which the caller owns and fills). Returns its index, or -1 when the race
// is full. Called at start-up, after race_start.
int race_add_car(race_state* race, const volatile uint8_t* keys);

// One step of the race, once a frame before anything is drawn: the player's
// Esc sets quit_requested, the car step runs for every car in order (only
// the player's places the camera), then the player's lap-timer counters
// advance from the colour under it.
void race_step(race_state* race);
