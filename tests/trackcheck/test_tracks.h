// Small tracks made in the tests: a plain rectangular ring that is sound,
// for the checker's tests to spoil, and a serpentine that is all traps.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/pcx_writer.h"
#include "platform/platform.h"

namespace test_tracks {

inline constexpr uint8_t kSnow = 15, kRoad = 78, kBlue = 1, kYellow = 14, kDark = 16, kLight = 31;

using picture = std::vector<uint8_t>;  // 320 x 200 colour indices
inline void put(picture* p, int x, int y, uint8_t c) { (*p)[y * kScreenWidth + x] = c; }
inline void fill(picture* p, int x0, int y0, int x1, int y1, uint8_t c) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) put(p, x, y, c);
}

// A rectangular ring of road with rounded corners round a walled island, the finish line a
// three-texel chequered band across the bottom straight at column 74..76,
// where the car starts at (75, 182).
inline picture ring() {
  picture p(kVideoBytes, kSnow);
  fill(&p, 0, 0, 200, 200, kBlue);
  fill(&p, 12, 12, 188, 192, kRoad);
  // The outer corners rounded to a radius of 20: a square corner is a
  // pocket that holds a car nosed into it.
  for (int y = 12; y < 192; ++y)
    for (int x = 12; x < 188; ++x) {
      const int cx = x < 32 ? 32 : x > 167 ? 167 : x, cy = y < 32 ? 32 : y > 171 ? 171 : y;
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > 20 * 20) put(&p, x, y, kBlue);
    }
  fill(&p, 40, 40, 160, 164, kYellow);
  fill(&p, 42, 42, 158, 162, kSnow);
  for (int y = 164; y < 192; ++y)
    for (int x = 74; x < 77; ++x) put(&p, x, y, ((x + y) & 1) ? kLight : kDark);
  return p;
}

// Spoils the ring: its east wall a kerb three texels thick at columns
// 174-176, snow beyond it to the map's edge, with a gap in it at rows
// 105-109; and a post in the road at the south-east bend, which the way off
// the map squeezes past on its way to the gap.
inline void open_the_east_wall(picture* p) {
  fill(p, 177, 0, 200, 200, kSnow);
  fill(p, 174, 0, 177, 200, kBlue);
  fill(p, 174, 105, 177, 110, kRoad);
  fill(p, 162, 166, 164, 168, kBlue);
}

// One texel of road snaking over the whole map, its rows a texel of wall
// apart: from the finish line on a two-texel straight along row 181-182
// east, up and back 88 times to row 3, and down the west edge to the line.
// Every texel of it is beside a wall; a car nosed into most of them stays.
inline picture serpentine() {
  picture p(kVideoBytes, kSnow);
  fill(&p, 0, 0, 200, 200, kBlue);
  fill(&p, 2, 181, 197, 183, kRoad);
  for (int y = 181; y < 183; ++y)
    for (int x = 74; x < 77; ++x) put(&p, x, y, ((x + y) & 1) ? kLight : kDark);
  put(&p, 196, 180, kRoad);
  for (int k = 0, y = 179; y >= 3; ++k, y -= 2) {
    fill(&p, y == 3 ? 2 : 4, y, 197, y + 1, kRoad);
    if (y > 3)
      put(&p, k % 2 == 0 ? 4 : 196, y - 1, kRoad);  // up to the next row, at alternate ends
  }
  fill(&p, 2, 3, 3, 183, kRoad);
  return p;
}

inline std::vector<uint8_t> as_pcx(const picture& p) {
  return pcx_encode(p.data(), plat_default_palette());
}

}  // namespace test_tracks
