// The checks a track map must pass before anyone drives it: where the car
// starts, whether the walls hold it on the map, whether the road leads round,
// and whether the finish line is a line the car must cross.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "track/track.h"

struct map_point {
  int x, y;  // column, row
};

// One finding of the checker: a check that passed or a problem it found.
struct finding {
  std::string check;  // a short name: "picture", "start", "walls", "loop", "finish", ...
  bool ok;
  std::string text;              // a sentence with map coordinates
  std::vector<map_point> marks;  // places to mark on a picture of the map
  std::vector<map_point> path;   // a way to draw (a leak, a way round the line, the loop)
  long count = 1;                // the problems it stands for: a line counting the rest, more
};

// Runs the map checks on a track map (track/track.h), in order: the start, the walls,
// the loop, the finish line.
std::vector<finding> check_map(const uint8_t* map, const track_pose& start);

// The texels a car can reach from texel `from` (row-major) without crossing
// a wall, the texel itself included.
std::vector<bool> reachable_texels(const uint8_t* map, int from);
