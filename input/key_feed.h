// Keys from a script rather than a keyboard: each scan-code byte with the
// frame it belongs to, and the feed that hands them over frame by frame. The
// runner feeds the player's keys through the machine's keyboard this way, and
// a car with a key table of its own (a ghost) is fed the same way straight
// into its table.
#pragma once

#include <cstddef>
#include <cstdint>

struct key_event {
  long frame;    // delivered before this frame's car step
  uint8_t byte;  // the scan-code byte, as the keyboard controller sends it
};

// A key script on its way in: `next` is the first event not yet handed over.
struct key_feed {
  const key_event* events = nullptr;
  size_t count = 0;
  size_t next = 0;
};

// Hands deliver(byte) every byte of the frames up to `frame` not yet handed
// over, in order. Called before that frame's car step.
template <typename Deliver>
void feed_keys(key_feed* feed, long frame, Deliver deliver) {
  while (feed->next < feed->count && feed->events[feed->next].frame <= frame)
    deliver(feed->events[feed->next++].byte);
}
