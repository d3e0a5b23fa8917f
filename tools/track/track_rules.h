// What the track map's colours mean to the car and the lap timer, for the
// track tool.
#pragma once

#include <cstdint>

inline constexpr int kMapSide = 200;

inline bool is_wall_colour(uint8_t c) { return c == 1 || c == 14; }
inline bool is_finish_colour(uint8_t c) { return c >= 16 && c <= 31; }
