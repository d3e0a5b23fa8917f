// Whether a lap can be timed on a track: the one rule that the game's start
// and the track tool's check both ask. The car must start on the finish
// line, and the road must lead from just ahead of the line round to it from
// behind (the lap course has a length); otherwise the game plays on, but no
// lap it drives is ever timed.
#pragma once

#include <cstdint>
#include <string>

#include "game/lap_course.h"
#include "track/track.h"

enum class lap_fault {
  none,            // a lap can be timed
  start_off_map,   // the start is not on the map at all
  start_on_wall,   // the car stands on a wall and cannot move
  start_off_line,  // no finish line under the start
  no_way_round,    // no road from ahead of the line round to it from behind
  way_too_short,   // the road from ahead comes back to the line from behind at once
};

// The fault of a map whose car starts at `start`, with `course` built for it
// (build_lap_course with the start's heading).
lap_fault lap_fault_of(const uint8_t* map, const track_pose& start, const lap_course& course);

// The fault in words a track's painter knows, the colour key's: "no black
// finish line under the start at (75, 182)". Empty for lap_fault::none.
std::string lap_fault_words(lap_fault fault, const track_pose& start);
