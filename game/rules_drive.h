// A drive by the rules alone: the player's car on a track, its keys from a
// script straight into a table of its own, the race step and the lap clock;
// nothing drawn, no keyboard, no screen, no sound. Its frame is the rules
// part of drive_frame (game/drive.h), so a lap it drives is the lap the game
// times. It touches no shared state: any number may run at once, on any
// thread, over one lap course built once for their track.
#pragma once

#include <cstdint>
#include <vector>

#include "game/lap_clock.h"
#include "game/lap_course.h"
#include "game/race.h"
#include "input/key_feed.h"
#include "input/key_script.h"
#include "input/keyboard.h"
#include "track/track.h"

// The longest drive replayed to prove a lap or to find a ghost's: 76 hours
// at the game's pace, about a second by the rules alone. A lap claimed past
// it is not believed, so no file can hold the game up for long.
inline constexpr long kMaxDriveFrames = 5000000;

// One frame of the rules after the keys are in: the race step, then the
// player's lap clock. Returns the clock's event; a lap done is in *lap. Every
// drive's frame goes through here, the game's and the rules-only one alike.
lap_event rules_step(race_state* race, lap_clock* clock, const lap_course& road, lap_result* lap);

struct rules_drive {
  uint8_t held[kKeyTableSize];  // the player's keys; race.cars[0] reads them here
  race_state race;
  lap_clock clock;
  const lap_course* road;
  key_feed feed;
  long frame;  // frames run so far: the number of the next one
};

// A drive of these keys (which must outlive it) on track t, whose lap course
// is road (built by build_lap_course for t). The record holds pointers into
// itself: it stays where it was started.
void rules_drive_start(rules_drive* r, const track& t, const lap_course& road,
                       const std::vector<key_event>& keys);

// One frame: the keys of this frame into the table, then rules_step.
lap_event rules_drive_frame(rules_drive* r, lap_result* lap);

// The laps the keys drive on track t (road its lap course) over at most
// `frames` frames, and never more than kMaxDriveFrames; the
// drive also ends after a frame in which Esc is held, as the game does.
std::vector<lap_result> rules_drive_laps(const track& t, const lap_course& road,
                                         const std::vector<key_event>& keys, long frames);

// The one rule for the fastest lap of keys, which the trial races as a ghost
// or believes as a best and the board proves: the frames driven to find it.
// A lap counts when it ends within kMaxScriptFrames frames (the car rolls on
// with the keys still held after their last event), or before the keys' last
// event when they go on longer (a long run of the player's own, which the
// board would refuse); never past kMaxDriveFrames.
long rules_lap_horizon(const std::vector<key_event>& keys);

// The fastest of these laps, the earliest among equals (the first driven
// keeps its place); false if there are none.
bool rules_fastest_of(const std::vector<lap_result>& laps, lap_result* fastest);

// The fastest lap the keys drive on track t (road its lap course) within
// rules_lap_horizon, the earliest among equals; false when they drive none.
bool rules_fastest_lap(const track& t, const lap_course& road, const std::vector<key_event>& keys,
                       lap_result* fastest);
