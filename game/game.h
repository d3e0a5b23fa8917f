// The game's state for a run: start-up, the cars the race holds, the frame's
// drawing, shutdown. A program never steps it by hand: its drive
// (game/drive.h) puts each frame together from these parts.
#pragma once

#include <cstdint>

#include "game/race.h"
#include "game/track_choice.h"
#include "input/key_feed.h"
#include "input/keyboard.h"
#include "track/track.h"
#include "view/lens.h"
#include "view/sprite.h"

inline constexpr uint8_t kSkyColour = 9;  // the sky, and the band under the horizon

// How the frame draws a car: solid (the player's, and any other by default),
// see-through (a ghost), or not at all.
enum car_look : uint8_t { kCarSolid, kCarSeeThrough, kCarHidden };

// Everything the game owns for the run, set up by game_start.
struct game_state {
  track course;
  track_choice chosen;  // the track as the program chose it, for the lines that name it
  uint8_t car_sprites[kCarSheetBytes];
  double row_distance[kGroundRows];
  double half_view_angle, row_angle_step;
  race_state race;
  long frame;  // frames run so far: the number of the next one
  // Nothing will look at the pictures: each frame runs the race step and
  // skips the drawing and the screen's lines. The race goes exactly as it
  // does drawn.
  bool rules_only;
  uint16_t frame_start_tick;
  // The cars other than the player's: their own key tables, and the key
  // scripts that fill them, by the cars' indices in the race.
  uint8_t car_keys[kMaxCars][kKeyTableSize];
  key_feed car_feeds[kMaxCars];
  uint8_t car_look[kMaxCars];  // by the cars' indices; solid from start-up
};

// Start-up, in the game's order: the race at the track's start, the view's
// table, the mode switch, the two pictures (from asset_dir; nullptr or "":
// the current folder) captured into the sprites and the track, the sky, the
// keyboard handler. The track is the chosen one (nullptr: track 1, as the
// game always played). Called once, before the frame loop.
void game_start(game_state* g, const char* asset_dir, const track_choice* track = nullptr);

// Adds a car at the start driven by a key script (a ghost): its keys come
// from events, which must outlive the run, by the same delivery a runner
// uses for the player, into a table of its own. Returns its index in the
// race, or -1 when the race is full. Called after game_start.
int game_add_scripted_car(game_state* g, const key_event* events, size_t count);

// The frame's drawing, from the race as its step left it: the band under the
// horizon, the ground, the cars (the farthest first, so the nearer is in
// front; the player's last of equals), then the copy to the screen (the
// present). Called by drive_frame after the race step; reads the race,
// writes pixels.
void draw_frame(const game_state* g);

// Shutdown: the keyboard handler given back, text mode. Called once, after
// the frame loop.
void game_end(game_state* g);
