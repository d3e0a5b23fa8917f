// Repeatable scatter for the ground: integer hashing and smooth value noise.
// No library randomness and no transcendental functions, so every machine
// paints the same texels.
#pragma once

#include <cstdint>

// A well-mixed 32-bit hash of three integers and a seed.
uint32_t scatter_hash(uint32_t seed, int32_t a, int32_t b, int32_t c);
// The hash as a real in [0, 1).
double scatter_unit(uint32_t seed, int32_t a, int32_t b, int32_t c);
// Smooth noise in [0, 1) over the plane, one random value at each whole
// (x, y) and eased in between. channel picks an independent field.
double value_noise(uint32_t seed, int32_t channel, double x, double y);

// A small random number generator for placing things: xorshift32.
struct scatter_rng {
  uint32_t state;
};
scatter_rng scatter_start(uint32_t seed, uint32_t stream);
// A whole number from low to high inclusive.
int scatter_pick(scatter_rng* rng, int low, int high);
