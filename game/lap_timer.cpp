// The lap timer: units of 18 frames, about a second at one frame a tick. Both
// times stand still on the finish line; the lap restarts as the car leaves it.
#include "game/lap_timer.h"

#include "platform/platform.h"
#include "track/track.h"

namespace {
constexpr int16_t kFramesPerUnit = 18;
}  // namespace

void lap_timer_step(lap_timer* t, int16_t ground_colour) {
  if (is_finish_line(ground_colour)) {
    t->on_finish_line = 1;
  } else {
    if (t->on_finish_line == 1) t->lap_time = 0;
    t->on_finish_line = 0;
  }
  t->frame_count = static_cast<int16_t>(t->frame_count + 1);
  if (t->frame_count >= kFramesPerUnit) {
    t->frame_count = 0;
    if (t->on_finish_line == 0) {
      // 16-bit counters: after 32,767 units they wrap, as the original did.
      t->total_time = static_cast<int16_t>(static_cast<uint16_t>(t->total_time) + 1);
      t->lap_time = static_cast<int16_t>(static_cast<uint16_t>(t->lap_time) + 1);
    }
  }
}

void draw_status_line(const lap_timer* t) {
  plat_gotoxy(1, 1);
  plat_cprintf("Lap: %d  Total: %d", t->lap_time, t->total_time);
}
