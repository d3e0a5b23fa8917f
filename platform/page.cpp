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
#include "platform/sound_queue.h"
#include "system/system.h"

namespace {
// 4:3, as a VGA monitor shows mode 13h.
uint8_t rgba[kScreenWidth * kShownHeight * 4];
uint8_t shown[kVideoBytes];  // video memory with the game's layer over it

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

namespace {
// Screen pixels through the DAC, red, green, blue, alpha a pixel, 320 x 240
// when tall (each picture row the screen row under its centre, so every
// fifth row shows twice) or 320 x 200 as it is.
const uint8_t* to_rgba(const uint8_t* screen, int tall) {
  uint8_t dac[256][3];
  plat_dac_palette(dac);
  uint32_t colour[256];
  for (int i = 0; i < 256; ++i) {
    // Bytes in memory red, green, blue, alpha (WebAssembly is little-endian).
    const uint32_t r = plat_dac_to_8bit(dac[i][0]), g = plat_dac_to_8bit(dac[i][1]),
                   b = plat_dac_to_8bit(dac[i][2]);
    colour[i] = 0xFF000000u | b << 16 | g << 8 | r;
  }
  const int height = tall ? kShownHeight : kScreenHeight;
  uint32_t* out = reinterpret_cast<uint32_t*>(rgba);
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = screen + (2 * y + 1) * kScreenHeight / (2 * height) * kScreenWidth;
    for (int x = 0; x < kScreenWidth; ++x) *out++ = colour[from[x]];
  }
  return rgba;
}
}  // namespace

// The game's screen, video memory as it drew it (what the runner's pictures
// are), 320 x 240 when tall or 320 x 200.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* page_screen(int tall) {
  return to_rgba(plat_video_memory(), tall);
}

// What the canvas shows: video memory with the game's layer over it (the
// map: machine/machine.h). Called by the page's script after each frame; the
// page scales it by a whole factor.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* page_shown(int tall) {
  plat_compose_overlay(plat_video_memory(), shown);
  return to_rgba(shown, tall);
}

// ---- Sound ---------------------------------------------------------------
// A browser lets a page make sound only after the player's first key or
// touch: the page's script then opens its output at 44,100 Hz and calls
// page_sound_start. From then on each frame's samples wait in a ring until
// the output's node takes a buffer of them (page_sound_take), on the page's
// one thread like everything else here. A cushion goes ahead of the sound
// when it starts or ran dry; more than a few buffers waiting, and the new
// frame's first samples go, so the sound never falls far behind the frames
// (platform/sound_queue.h, the window's rule too).
namespace {
constexpr uint32_t kSoundRing = 16384;    // a power of two, far more than ever waits
constexpr uint32_t kSoundCushion = 2048;  // one output buffer and the animation callback's jitter
constexpr uint32_t kSoundMostAhead = kSoundCushion + 2 * 2048;
int16_t sound_ring[kSoundRing], sound_buffer[kSoundRing];
uint32_t sound_in = 0, sound_out = 0;  // samples in and taken, counting on
bool sound_on = false;
int16_t sound_last = 0;  // the last sample taken: a dry ring fades from it
}  // namespace

bool plat_sound_playing() { return sound_on; }

void plat_sound_frame(const int16_t* samples, int count) {
  if (!sound_on || count <= 0) return;
  // A page in the background, or a slow output: the frame's first samples go.
  const sound_admission in = sound_admit(sound_in - sound_out, static_cast<uint32_t>(count),
                                         kSoundCushion, kSoundMostAhead, kSoundRing);
  for (uint32_t i = 0; i < in.silence; ++i) sound_ring[(sound_in + i) & (kSoundRing - 1)] = 0;
  sound_in += in.silence;
  for (uint32_t i = 0; i < in.taken; ++i)
    sound_ring[(sound_in + i) & (kSoundRing - 1)] = samples[in.skipped + i];
  sound_in += in.taken;
}

extern "C" EMSCRIPTEN_KEEPALIVE void page_sound_start() {
  sound_on = true;
  sound_in = sound_out = 0;
}

// The next n samples for the output (n at most 16,384), as 16-bit integers.
extern "C" EMSCRIPTEN_KEEPALIVE const int16_t* page_sound_take(int n) {
  const uint32_t want = n < 0 ? 0 : n > static_cast<int>(kSoundRing) ? kSoundRing : n;
  for (uint32_t i = 0; i < want; ++i) {
    if (sound_out != sound_in)
      sound_last = sound_ring[sound_out++ & (kSoundRing - 1)];
    else
      sound_last = static_cast<int16_t>(sound_last - sound_last / 32);
    sound_buffer[i] = sound_last;
  }
  return sound_buffer;
}

// Samples waiting for the output: the page's tests watch it.
extern "C" EMSCRIPTEN_KEEPALIVE int page_sound_waiting() {
  return static_cast<int>(sound_in - sound_out);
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
  plat_fatal_end(nullptr, format, args);
}
