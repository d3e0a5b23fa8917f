// One lap driven by the auto-driver through the game's own race step: the
// keys it held, and how the lap went or where it got stuck.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "autodrive/options.h"
#include "autodrive/route.h"
#include "input/key_feed.h"
#include "track/track.h"

struct lap_drive {
  bool lapped = false;
  long left_line = -1;            // the frame the car left the finish line
  long arrived = -1;              // the frame it was back on it, having gone round
  long esc_frame = 0;             // the frame Esc ends the run, o.tail frames after
  int16_t lap_time = 0;           // the game's lap timer on arrival, units of 18 frames
  long wall_frames = 0;           // frames the car spent against a wall
  double top_speed = 0;           // texels a frame
  std::vector<key_event> events;  // the key script of the run
  std::vector<route_point> path;  // the car after each frame
  // Without a lap: the place the car got furthest round the route, and the
  // frame it was there.
  route_point stuck{0, 0};
  long stuck_frame = 0;
};

// Plans the way round from the track's start and drives it with the options'
// driver, for at most o.max_frames frames. Writes the route and every frame
// to log when it is not nullptr. Returns false with *error when there is no
// way round to plan; a drive that never laps returns true with lapped false.
bool drive_lap(const track& course, const autodrive_options& o, std::FILE* log, lap_drive* out,
               std::string* error);
