// A player's track for the board's and the clients' tests: a small sound
// ring road, which the board's track check passes.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "gfx/pcx_writer.h"
#include "platform/platform.h"
#include "track/track.h"

// A small sound track of the test's own: a ring road round a block, the
// finish line across its bottom stretch under the car's start. Each variant
// (0 to 119) is another track: its block a little narrower or lower.
inline std::string ring_track_picture(int variant = 0) {
  std::vector<uint8_t> pixels(64000, 2);  // plain ground
  auto put = [&](int x, int y, uint8_t c) { pixels[y * 320 + x] = c; };
  // The outer wall's corners cut at 45 degrees, so that no corner traps a car.
  constexpr int kLeft = 40, kRight = 160, kTop = 100, kBottom = 196, kCut = 12;
  for (int y = kTop; y <= kBottom; ++y)
    for (int x = kLeft; x <= kRight; ++x) {
      const int in_x = std::min(x - kLeft, kRight - x), in_y = std::min(y - kTop, kBottom - y);
      const bool outer = (in_x == 0 || in_y == 0) && in_x + in_y >= kCut;
      const bool corner = in_x + in_y == kCut || in_x + in_y == kCut + 1;
      const bool inner = x >= 62 && x <= 118 - variant % 40 && y >= 135 + variant / 40 && y <= 160;
      if (outer || (corner && in_x <= kCut && in_y <= kCut) || inner) put(x, y, kWallBlue);
    }
  for (int y = 161; y < kBottom; ++y)
    for (int x = 74; x <= 75; ++x) put(x, y, kFinishFirst + (y & 1));
  const std::vector<uint8_t> pcx = pcx_encode(pixels.data(), plat_default_palette());
  return std::string(pcx.begin(), pcx.end());
}
