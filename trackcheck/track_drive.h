// The drive of the check: the auto-driver takes the car round the track by
// the game's own race step, as a player would, and the checker reports the
// lap it found, or where it got stuck.
#pragma once

#include <vector>

#include "input/key_feed.h"
#include "track/track.h"
#include "trackcheck/map_checks.h"

// One finding: the lap in frames and seconds with its frames against a
// wall, or the place the car got furthest to. The driven way is its path.
// When it laps, *keys (if given) gets the keys the auto-driver held: the
// board keeps them as the track's author lap.
finding drive_finding(const uint8_t* map, std::vector<key_event>* keys = nullptr);
