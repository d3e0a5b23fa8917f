// Wall traps: places where a car that a wall has stopped cannot get free
// within three seconds (55 frames at the game's 18.2 a second) however it
// reverses and steers. A wall stops the car dead and the steering needs
// speed to bite, so a notch that catches the nose and holds the tail can
// keep a car for a minute.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/track/map_checks.h"
#include "track/track.h"

inline constexpr int kEscapeFrames = 55;

struct wall_trap {
  map_point at;    // the texel the stopped car stands on
  double heading;  // a heading it is caught at, radians
};

// Sets a car off from every texel of road beside a wall that the start can
// reach, at 16 headings, crawling and at the speed cap; where the wall
// stops it, tries every way of reversing and steering out. Returns the
// places where none frees it, trapped texels within three of each other
// merged into one.
std::vector<wall_trap> find_wall_traps(const uint8_t* map, const track_pose& start);

// The checker's findings from the traps: one line each, or one that there
// are none.
std::vector<finding> wall_trap_findings(const std::vector<wall_trap>& traps);
