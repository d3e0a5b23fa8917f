// The machine in a web page: video memory shown through the DAC in a canvas,
// a BIOS tick that the page's script sets from its clock, and the browser's
// keys turned into PC scan-code bytes by that script (web/keys.js). A page
// must never block, so there is no frame loop here: plat_run_frames keeps the
// frame step, and the page's animation callback runs it (page_frame) whenever
// the tick has moved on since the last frame began.
#include <emscripten/emscripten.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace {
// 4:3, as a VGA monitor shows mode 13h: 200 rows as tall as 240 square ones.
constexpr int kShownWidth = 320, kShownHeight = 240;
uint8_t rgba[kShownWidth * kShownHeight * 4];

struct frame_loop {
  plat_frame_step step = nullptr;  // nullptr: no run, or its last frame is done
  void* context = nullptr;
  bool began = false;  // a frame has run, at start_tick
  uint16_t start_tick = 0;
};
frame_loop loop;
}  // namespace

void plat_run_frames(plat_frame_step frame, void* context) { loop = frame_loop{frame, context}; }

// Called from every animation callback with the BIOS tick of now. Runs the
// frame step once if the tick has moved on since the last frame began (the
// first frame at once): at most one frame a callback, so a page in the
// background pauses the game instead of racing to catch up. Returns 1 if a
// frame ran, 0 if it is not yet due, 2 once the step has returned false (or
// there is none).
extern "C" EMSCRIPTEN_KEEPALIVE int page_frame(int tick) {
  if (!loop.step) return 2;
  plat_set_tick(static_cast<uint16_t>(tick));
  if (loop.began && *plat_tick_word() == loop.start_tick) return 0;
  loop.began = true;
  loop.start_tick = *plat_tick_word();
  if (loop.step(loop.context)) return 1;
  loop = frame_loop{};
  return 2;
}

// What the canvas shows: video memory through the DAC, red, green, blue,
// alpha a pixel, 320 x 240 when tall (each picture row the screen row under
// its centre, so every fifth row shows twice) or 320 x 200 as it is. Called
// by the page's script after each frame; the page scales it by a whole factor.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* page_screen(int tall) {
  uint8_t dac[256][3];
  plat_dac_palette(dac);
  uint32_t colour[256];
  for (int i = 0; i < 256; ++i) {
    // Bytes in memory red, green, blue, alpha (WebAssembly is little-endian).
    const uint32_t r = plat_dac_to_8bit(dac[i][0]), g = plat_dac_to_8bit(dac[i][1]),
                   b = plat_dac_to_8bit(dac[i][2]);
    colour[i] = 0xFF000000u | b << 16 | g << 8 | r;
  }
  const uint8_t* video = plat_video_memory();
  const int height = tall ? kShownHeight : 200;
  uint32_t* out = reinterpret_cast<uint32_t*>(rgba);
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = video + (2 * y + 1) * 200 / (2 * height) * 320;
    for (int x = 0; x < kShownWidth; ++x) *out++ = colour[from[x]];
  }
  return rgba;
}

void plat_set_video_mode(uint8_t mode) {
  // Mode 3 leaves the last frame in video memory, so the page keeps showing
  // it after the run ends.
  if (mode == 0x13) plat_machine_enter_mode13();
}

void plat_fatal(const char* format, ...) {
  loop = frame_loop{};
  va_list args;
  va_start(args, format);
  plat_machine_fatal(nullptr, format, args);
}
