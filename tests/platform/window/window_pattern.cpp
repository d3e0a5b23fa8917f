// A test pattern in the game's window, for the window tests to read the
// scaling back from screenshots: on the upper half every screen row in turn
// red and white, on the lower half every column blue and green. Runs until Esc, a closed
// window or a signal.
#include <cstring>

#include "desktop/controls.h"
#include "platform/platform.h"

namespace {

bool quit = false;

bool watch(void*, uint8_t byte) {
  if (byte == 0x01) quit = true;
  return false;
}

// The pattern stays as it is; only the window's wait runs between frames.
bool still_frame(void*) { return !quit; }

}  // namespace

int main() {
  constexpr uint8_t kBlue = 1, kGreen = 2, kRed = 4, kWhite = 15;  // in the default palette
  // The game's own window, as the player's settings make it.
  window_configure(desktop_window_config(load_player_settings()));
  plat_set_video_mode(0x13);
  uint8_t* screen = plat_video_memory();
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      if (y < 100)
        screen[y * kScreenWidth + x] = y & 1 ? kWhite : kRed;
      else
        screen[y * kScreenWidth + x] = x & 1 ? kGreen : kBlue;
    }
  plat_set_key_filter(watch, nullptr);
  plat_run_frames(still_frame, nullptr);
  plat_set_key_filter(nullptr, nullptr);
  plat_set_video_mode(3);
  return 0;
}
