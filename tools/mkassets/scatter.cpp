/*
 * Makes repeatable pseudo-random numbers in two ways. Hashing a seed with three integers depends
 * on nothing else, so values can be asked for in any order, and value_noise blends four of them
 * into a smooth field. The stepping generator takes its first state from the same hash and changes
 * it with each pick, so there the order of calls decides the results.
 */
#include "tools/mkassets/scatter.h"

#include <cmath>
#include <initializer_list>

uint32_t scatter_hash(uint32_t seed, int32_t a, int32_t b, int32_t c) {
  uint32_t h = seed * 0x9E3779B1u;
  for (uint32_t v :
       {static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c)}) {
    h ^= v + 0x7F4A7C15u + (h << 6) + (h >> 2);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
  }
  return h;
}

double scatter_unit(uint32_t seed, int32_t a, int32_t b, int32_t c) {
  // The top 24 bits divided by 2^24 give a value from 0 up to but not including 1.
  return (scatter_hash(seed, a, b, c) >> 8) / 16777216.0;
}

double value_noise(uint32_t seed, int32_t channel, double x, double y) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
  double u = x - fx, v = y - fy;
  // Flattens the blend at the cell edges, so that no creases show along the grid lines.
  u = u * u * (3 - 2 * u);
  v = v * v * (3 - 2 * v);
  const double a = scatter_unit(seed, channel, ix, iy), b = scatter_unit(seed, channel, ix + 1, iy);
  const double c = scatter_unit(seed, channel, ix, iy + 1),
               d = scatter_unit(seed, channel, ix + 1, iy + 1);
  const double top = a + (b - a) * u, bottom = c + (d - c) * u;
  return top + (bottom - top) * v;
}

scatter_rng scatter_start(uint32_t seed, uint32_t stream) {
  uint32_t s = scatter_hash(seed, static_cast<int32_t>(stream), 0x51, 0x7A);
  // A state of zero would stay zero through all the shifts in scatter_pick.
  return {s ? s : 1u};
}

int scatter_pick(scatter_rng* rng, int low, int high) {
  uint32_t x = rng->state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  rng->state = x;
  // Both ends are included, and high must not be below low: for 2 to 5, x % 4 adds 0 to 3.
  return low + static_cast<int>(x % static_cast<uint32_t>(high - low + 1));
}
