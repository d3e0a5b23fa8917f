// The game: start-up, the frame loop and shutdown. One loop serves every
// program: the game itself passes no hooks; the runner watches and steers.
#pragma once

#include <cstdint>

#include "game/car_state.h"
#include "game/lap_timer.h"
#include "track/track.h"

// Everything main owns for the run.
struct game_state {
  track course;
  uint8_t car_sprites[8 * 40 * 20];
  double row_distance[100];
  car_state player, camera;
  double half_view_angle, row_angle_step;
  int16_t quit_requested;
  uint16_t frame_start_tick;
  int16_t ground_colour;
  lap_timer timer;
};

struct frame_hooks {
  void* context;
  // Folder the two pictures are read from; nullptr: the current directory.
  const char* asset_dir;
  // Before frame f reads the tick: the runner delivers that frame's keys.
  void (*before_frame)(void* context, long frame);
  // After frame f's lap-timer step, before its wait. Returning true ends the
  // run after this frame, as Esc would.
  bool (*after_frame)(void* context, long frame, const game_state& state);
  // Nothing will look at the pictures: the frame runs the rules and skips the
  // drawing, the status line with it.
  bool rules_only = false;
};

// Runs the game from start-up to shutdown. hooks may be nullptr.
void run_game(const frame_hooks* hooks);

// The frame wait: returns once the tick word differs from start_tick.
void wait_for_tick(uint16_t start_tick);
