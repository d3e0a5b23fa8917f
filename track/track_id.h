// What a track is known by: the FNV-1a 64 checksum of its 200 x 200 map (the
// checksum the runner uses for its frames), so a best lap is kept for the
// very map it was driven on.
#pragma once

#include <cstdint>

#include "track/track.h"

inline uint64_t track_id(const uint8_t* map) {
  uint64_t sum = 14695981039346656037ull;
  for (int i = 0; i < kTrackTexels; ++i) sum = (sum ^ map[i]) * 1099511628211ull;
  return sum;
}
