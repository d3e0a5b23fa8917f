// Wall traps: places where a car that a wall has stopped cannot get free
// within three seconds (55 frames at the game's 18.2 a second) however it
// reverses and steers. A wall stops the car dead and the steering needs
// speed to bite, so a notch that catches the nose and holds the tail can
// keep a car for a minute.
#pragma once

#include <cstdint>
#include <vector>

#include "track/track.h"
#include "trackcheck/map_checks.h"

inline constexpr int kEscapeFrames = 55;
// The most frames of driving the search spends on one picture: the built-in
// tracks need under a tenth of it, so only a picture that is nearly all
// traps runs out (then the rest of it is left untried and said to be).
inline constexpr long kTrapSearchFrames = 20'000'000;
// Trap lines a report shows; the rest are counted in one more line.
inline constexpr int kShownTraps = 8;

struct wall_trap {
  map_point at;    // the texel the stopped car stands on
  double heading;  // a heading it is caught at, radians
};

struct wall_trap_search {
  std::vector<wall_trap> traps;  // trapped texels within three of each other merged into one
  long frames = 0;               // frames of driving spent
  int places = 0;                // texels of reachable road beside a wall
  int places_tried = 0;          // of them, those the search got to, in row order
};

// Sets a car off from every texel of road beside a wall that the start can
// reach, at 16 headings, crawling and at the speed cap; where the wall
// stops it, tries every way of reversing and steering out, and records the
// places where none frees it. Stops at the first place after `budget`
// frames of driving are spent.
wall_trap_search find_wall_traps(const uint8_t* map, const track_pose& start,
                                 long budget = kTrapSearchFrames);

// The checker's findings from the search: a line for each of the first
// kShownTraps traps, one counting the rest, one if the search ran out, or
// one that there are none.
std::vector<finding> wall_trap_findings(const wall_trap_search& search);
