// The one rule of a backend's sound queue, the window's and the page's: each
// frame's samples join a ring that the output empties at its own pace, and the
// ring is kept short, so a frame is heard soon after it ran. A cushion of
// silence goes ahead of the sound when it starts (or ran dry), so the frames
// after it have a little slack; when more than most_ahead samples already
// wait (the output runs slower than the frames), the new frame's first
// samples are dropped, so it goes in as if it came a cushion ahead.
//
// The new frame's, never the oldest: dropping the oldest would move the
// output's read position from the frame's side, and the window's output reads
// on a thread of its own that owns that position. This way the frame only
// ever writes and the output only ever reads, and neither waits for the
// other. Each backend picks its own cushion from its output's buffer.
#pragma once

#include <cstdint>

struct sound_admission {
  uint32_t silence;  // samples of silence put in first (the cushion)
  uint32_t skipped;  // the frame's first samples dropped
  uint32_t taken;    // the frame's samples after those that go in
};

// A frame of `count` samples for a ring of `capacity` samples that holds
// `ahead` not yet played.
constexpr sound_admission sound_admit(uint32_t ahead, uint32_t count, uint32_t cushion,
                                      uint32_t most_ahead, uint32_t capacity) {
  sound_admission a{0, 0, 0};
  if (ahead == 0) {
    a.silence = cushion < capacity ? cushion : capacity;
    ahead = a.silence;
  } else if (ahead > most_ahead) {
    const uint32_t over = ahead > cushion ? ahead - cushion : 0;
    a.skipped = over < count ? over : count;
  }
  const uint32_t left = count - a.skipped, room = capacity > ahead ? capacity - ahead : 0;
  a.taken = left < room ? left : room;
  return a;
}
