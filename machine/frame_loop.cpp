// The frame loop and its wait, the same on every machine that has a loop: a
// frame, then the wait for the tick to move on from where it stood when the
// frame began. A frame that took a tick or more does not wait at all.
#include <cstdlib>

#include "machine/machine.h"

void plat_machine_run_frames(plat_frame_step frame, void* context, void (*idle)()) {
  for (;;) {
    const uint16_t start = *plat_tick_word();
    const bool go_on = frame(context);
    for (;;) {
      const int16_t elapsed =
          static_cast<int16_t>(static_cast<uint16_t>(*plat_tick_word() - start));
      if (std::abs(elapsed) >= 1) break;
      idle();
    }
    if (!go_on) return;
  }
}
