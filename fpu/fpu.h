// The machine's floating-point unit: the few operations on reals that IEEE
// arithmetic does not already fix bit for bit. Addition, subtraction,
// multiplication, division and the square root are correctly rounded by
// every IEEE double unit, so with contraction off the game's reals come out
// the same on every processor and in every browser; sine and cosine are not
// fixed by IEEE and differ between C libraries in the last bit, and C++
// leaves the truncation of a real beyond the integer range undefined. These
// are the game's own, the same everywhere. The game, the view and the tools
// call them and never the C library's sin and cos.
#pragma once

#include <cstdint>

// The sine and cosine of x in radians, correctly rounded: the exact value
// rounded once to the nearest double. Every double is an argument: large ones
// are reduced by the exact multiple of pi / 2, sin keeps the sign of a zero,
// and NaN or an infinity gives NaN. Called by the car step, the ground
// projection, the car's placement on screen and start-up; no state, safe
// from any thread. Their results depend on x alone, so the compiler may
// share one call among equal arguments.
[[gnu::const]] double fpu_sin(double x);
[[gnu::const]] double fpu_cos(double x);

// Both of one argument, exactly fpu_sin(x) and fpu_cos(x), for the price of
// little more than one: where the game needs the two of a heading or an
// angle.
struct fpu_sin_cos {
  double sin, cos;
};
[[gnu::const]] fpu_sin_cos fpu_sincos(double x);

// A real becomes a 16-bit screen, texel or degree number by truncation
// toward zero. A real beyond the 16-bit range, or NaN, becomes -32768, what
// the PC's maths unit stores for it: far off the screen and off the map, so
// a wild value draws nothing rather than wrapping back into view. In play no
// value comes near the limits. Called wherever the game turns a real into an
// integer.
inline int16_t trunc16(double v) {
  if (!(v > -32769.0 && v < 32768.0)) return INT16_MIN;
  return static_cast<int16_t>(v);
}
