// A track: the 200 x 200 map the car drives on and everything the game knows
// of it. The car step, the lap timer, the view, the picture capture, the
// auto-driver, the picture generator and the tests all ask this header; no
// other file writes down a wall colour, the finish line, the ground beyond
// the map, the map's size or where the car starts.
//
// It depends on nothing, so every layer may include it.
#pragma once

#include <cstdint>

// The map is kTrackSize texels a side, row-major: the texel in column x and
// row y is byte y * kTrackSize + x. It is the top-left square of the track
// picture.
inline constexpr int16_t kTrackSize = 200;
inline constexpr int kTrackTexels = kTrackSize * kTrackSize;

// Colours of the map that carry meaning; every other colour is plain ground.
inline constexpr uint8_t kWallBlue = 1, kWallYellow = 14;      // stop the car dead
inline constexpr uint8_t kFinishFirst = 16, kFinishLast = 31;  // the finish line, inclusive
inline constexpr uint8_t kOffMapColour = 15;  // the ground beyond the map's edge: neither

constexpr bool is_wall(int colour) { return colour == kWallBlue || colour == kWallYellow; }
constexpr bool is_finish_line(int colour) {
  return colour >= kFinishFirst && colour <= kFinishLast;
}

// Where a body stands on the track and which way it points: texels, and a
// heading in radians along (sin, cos).
struct track_pose {
  double x, y, heading;
};

// The car starts on the finish line at column 75, row 182, facing along the
// columns (1.571, very slightly toward row 0: not pi / 2). The camera starts
// as the car step places it, behind the car along that heading.
inline constexpr track_pose kTrackStart{75.0, 182.0, 1.571};

struct track {
  uint8_t map[kTrackTexels];
  track_pose start = kTrackStart;
};

// The map colour in column x, row y, or the ground beyond the map outside it.
inline uint8_t map_texel(const uint8_t* map, int x, int y) {
  if (x < 0 || y < 0 || x >= kTrackSize || y >= kTrackSize) return kOffMapColour;
  return map[y * kTrackSize + x];
}
