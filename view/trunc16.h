// Reals become 16-bit screen, texel and degree numbers by truncation toward
// zero.
#pragma once

#include <cstdint>

// A real beyond the 16-bit range, or not a number, becomes -32768, what the
// PC's maths unit stores for it: far off the screen and off the map, so a
// wild value draws nothing rather than wrapping back into view. In play no
// value comes near the limits.
inline int16_t trunc16(double v) {
  if (!(v > -32769.0 && v < 32768.0)) return INT16_MIN;
  return static_cast<int16_t>(v);
}
