// The headless machine: video memory in plain memory, no display, and a
// virtual tick that moves on by one each time the frame waits, so a run goes
// as fast as the CPU allows and every run of the same keys is the same.
#include <cstdarg>

#include "platform/platform.h"
#include "system/system.h"

void plat_set_video_mode(uint8_t mode) {
  if (mode == 0x13) {
    plat_machine_enter_mode13();
    // Ctrl+C ends a long run the way Esc ends the game: the frame completes
    // and the run shuts down in order, so traces and dumps are whole.
    plat_catch_stop_signals();
  }
}

// No device: a runner that wants the sound makes it itself (--wav).
bool plat_sound_playing() { return false; }
void plat_sound_frame(const int16_t*, int) {}

namespace {
// The frame wait's idle: the next tick comes at once.
void next_tick() {
  plat_set_tick(static_cast<uint16_t>(*plat_tick_word() + 1));
  if (plat_take_stop_request()) plat_key_byte(kKeyEsc);  // Esc pressed
}
}  // namespace

void plat_run_frames(plat_frame_step frame, void* context) {
  plat_machine_run_frames(frame, context, next_tick);
}

void plat_fatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  plat_fatal_end(nullptr, format, args);
}
