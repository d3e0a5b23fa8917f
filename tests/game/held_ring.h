// A ring the car laps for ever with Up and Left held from the start: its
// road round a small island, the finish line across the road below the
// island. Keys {W Up, W Left} drive a first lap from frame W + 41 to W + 142
// (101 frames), then one every 105 or 106 frames, so a test can put a lap's
// end where it likes by when the keys come, and nothing need be pressed
// after them.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "input/key_feed.h"
#include "input/key_script.h"
#include "machine/scan_codes.h"
#include "track/track.h"

inline std::unique_ptr<track> held_ring() {
  // The car's circle with both keys held is about 11 texels round (95, 170);
  // the road takes in its way there from the start too.
  constexpr double kX = 95, kY = 170, kIsland = 4, kOuter = 26;
  constexpr uint8_t kIce = 78;
  auto t = std::make_unique<track>();
  for (int y = 0; y < kTrackSize; ++y)
    for (int x = 0; x < kTrackSize; ++x) {
      const double d = std::hypot(x - kX, y - kY);
      uint8_t c = d < kIsland || d > kOuter ? kWallBlue : kIce;
      if ((x == 94 || x == 95) && y > kY && c == kIce) c = kFinishFirst + (y & 1);
      t->map[y * kTrackSize + x] = c;
    }
  return t;
}

// Up and Left pressed at frame `at`, and held.
inline std::vector<key_event> held_from(long at) { return {{at, kKeyUp}, {at, kKeyLeft}}; }

// Keys held from this frame on end the ring's first lap on frame 99,999, the
// last a key script's laps are looked for in (kMaxScriptFrames).
inline constexpr long kEndsOnTheLastFrame = kMaxScriptFrames - 143;

// The keys and one more event after them: N, which the rules drive reads
// not, moves the keys' last event alone; Esc ends the drive.
inline std::vector<key_event> then(std::vector<key_event> keys, long frame, uint8_t byte) {
  keys.push_back({frame, byte});
  return keys;
}
