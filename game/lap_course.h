// The course of a lap, derived from the track itself: how far along the road
// every texel of the map is from the finish line, and the three split points.
#pragma once

#include <cstdint>

#include "track/track.h"

inline constexpr uint16_t kNoRoad = 0xFFFF;  // a wall, the line itself, or cut off from it

struct lap_course {
  // Texels driven from the line's forward edge, in steps to any of the eight
  // neighbours (the car moves under a texel a frame along each axis, so it
  // slips between two walls that touch only at a corner) over everything that
  // is not a wall, never across the line; kNoRoad where the car cannot get
  // that way. A car's distance changes by at most one a frame.
  uint16_t distance[kTrackTexels];
  // The road distance from the forward edge round to the line's back edge;
  // 0 when the road does not lead back (no lap is possible then).
  int32_t length;
  // The same distance however short: 0 only when the road does not lead back.
  int32_t way_back;
  // Split k is passed on reaching distance split_at[k]: a quarter, a half and
  // three quarters of the way round.
  int32_t split_at[3];
};

// Builds the course for a map whose car starts on the line at heading
// start_heading (radians; the direction (sin, cos) along x, y). The line's
// forward edge is its side that the start heading points to, taken along the
// nearer axis: the texels just past the line that way.
void build_lap_course(lap_course* course, const uint8_t* track_map, double start_heading);

// The road distance of the texel under (x, y), as the ground lookup picks it;
// kNoRoad off the map.
uint16_t course_distance(const lap_course& course, double x, double y);
