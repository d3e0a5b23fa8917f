// What the track map's colours mean to the car and the lap timer, for the
// track tool: the track value's own rules.
#pragma once

#include <cstdint>

#include "track/track.h"

inline constexpr int kMapSide = kTrackSize;

inline bool is_wall_colour(uint8_t c) { return is_wall(c); }
inline bool is_finish_colour(uint8_t c) { return is_finish_line(c); }
