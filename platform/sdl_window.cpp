// The machine in a window: video memory shown through the DAC at 4:3, as a VGA
// monitor shows mode 13h, a BIOS tick from the monotonic clock, and the host's
// keys turned into the scan-code bytes a PC keyboard sends.
#include <SDL.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/platform.h"
#include "platform/sdl_keys.h"

namespace {

// The PC's timer runs at 1,193,182 Hz and the BIOS counts every 65,536th
// pulse: about 18.2065 ticks a second.
constexpr uint64_t kTimerHz = 1193182, kPulsesPerTick = 65536;

struct window_state {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* frame = nullptr;     // 320 x 200, the DAC's colours
  SDL_Texture* enlarged = nullptr;  // the frame at a whole multiple, nearest-neighbour
  int enlarged_factor = 0;
  uint8_t shown[kVideoBytes];       // video memory as last presented
  uint8_t shown_palette[256][3];
  bool must_present = true;
  bool fullscreen = false;
  bool close_requested = false;
  uint64_t start_ns = 0;
  uint64_t ticks_since_start = 0;
  uint16_t first_tick = 0;
  // Host keys currently held, by [extended][make code]; the fullscreen keys
  // are kept from the game, press and release alike.
  bool held[2][128] = {};
  bool swallowed[SDL_NUM_SCANCODES] = {};
};
window_state w;

volatile std::sig_atomic_t signal_received = 0;
void on_signal(int) { signal_received = 1; }

uint64_t now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

uint64_t ticks_at(uint64_t ns) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(ns - w.start_ns) * kTimerHz /
                               (kPulsesPerTick * 1000000000ull));
}

// The BIOS's timer interrupt, caught up with the clock.
void update_tick() {
  const uint64_t ticks = ticks_at(now_ns());
  if (ticks != w.ticks_since_start) {
    w.ticks_since_start = ticks;
    plat_set_tick(static_cast<uint16_t>(w.first_tick + ticks));
  }
}

void close_display() {
  if (w.enlarged) SDL_DestroyTexture(w.enlarged);
  if (w.frame) SDL_DestroyTexture(w.frame);
  if (w.renderer) SDL_DestroyRenderer(w.renderer);
  if (w.window) SDL_DestroyWindow(w.window);
  w.enlarged = w.frame = nullptr;
  w.renderer = nullptr;
  w.window = nullptr;
  w.enlarged_factor = 0;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void open_display() {
  if (w.window) return;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    plat_fatal("cannot open a window: %s (no display? run it on a desktop, or under xvfb-run)",
               SDL_GetError());
  w.window = SDL_CreateWindow("Vantrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w.window) plat_fatal("cannot open a window: %s", SDL_GetError());
  SDL_SetWindowMinimumSize(w.window, 320, 240);
  w.renderer = SDL_CreateRenderer(w.window, -1, 0);
  if (!w.renderer) plat_fatal("cannot draw in the window: %s", SDL_GetError());
  w.frame = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              320, 200);
  if (!w.frame) plat_fatal("cannot make the screen texture: %s", SDL_GetError());
  SDL_SetTextureScaleMode(w.frame, SDL_ScaleModeNearest);
  w.must_present = true;
}

// Where the 4:3 picture goes in the window's drawable, in real pixels.
SDL_Rect letterbox() {
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(w.renderer, &width, &height);
  SDL_Rect r{0, 0, width, height};
  if (width * 3 > height * 4)
    r.w = height * 4 / 3;
  else
    r.h = width * 3 / 4;
  r.x = (width - r.w) / 2;
  r.y = (height - r.h) / 2;
  return r;
}

// Sharp scaling: nearest-neighbour up to a whole multiple at least as large as
// the picture, then a smooth step down to it. Pixels stay crisp and rows stay
// even, though 1.2 x taller pixels do not land on whole screen rows.
SDL_Texture* enlarged_for(const SDL_Rect& to) {
  const int factor = SDL_max(1, SDL_max((to.w + 319) / 320, (to.h + 199) / 200));
  if (factor == 1) return nullptr;
  if (factor != w.enlarged_factor) {
    if (w.enlarged) SDL_DestroyTexture(w.enlarged);
    w.enlarged = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   320 * factor, 200 * factor);
    if (w.enlarged) SDL_SetTextureScaleMode(w.enlarged, SDL_ScaleModeLinear);
    w.enlarged_factor = w.enlarged ? factor : 0;
  }
  return w.enlarged;
}

void present() {
  uint8_t palette[256][3];
  plat_dac_palette(palette);
  const uint8_t* video = plat_video_memory();
  if (!w.must_present && std::memcmp(video, w.shown, kVideoBytes) == 0 &&
      std::memcmp(palette, w.shown_palette, sizeof palette) == 0)
    return;
  std::memcpy(w.shown, video, kVideoBytes);
  std::memcpy(w.shown_palette, palette, sizeof palette);
  w.must_present = false;

  uint32_t argb[256];
  for (int i = 0; i < 256; ++i) {
    // 6-bit DAC components to 8 bits, 63 reaching full 255.
    const uint32_t r = palette[i][0] << 2 | palette[i][0] >> 4;
    const uint32_t g = palette[i][1] << 2 | palette[i][1] >> 4;
    const uint32_t b = palette[i][2] << 2 | palette[i][2] >> 4;
    argb[i] = 0xFF000000u | r << 16 | g << 8 | b;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(w.frame, nullptr, &pixels, &pitch) != 0) return;
  for (int y = 0; y < 200; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
    const uint8_t* from = video + y * 320;
    for (int x = 0; x < 320; ++x) row[x] = argb[from[x]];
  }
  SDL_UnlockTexture(w.frame);

  const SDL_Rect to = letterbox();
  SDL_Texture* picture = w.frame;
  if (SDL_Texture* big = enlarged_for(to)) {
    if (SDL_SetRenderTarget(w.renderer, big) == 0 &&
        SDL_RenderCopy(w.renderer, w.frame, nullptr, nullptr) == 0)
      picture = big;
    SDL_SetRenderTarget(w.renderer, nullptr);
  }
  SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
  SDL_RenderClear(w.renderer);
  SDL_RenderCopy(w.renderer, picture, nullptr, &to);
  SDL_RenderPresent(w.renderer);
}

void send_key(bool extended, uint8_t make, bool down) {
  if (extended) plat_key_byte(0xE0);
  plat_key_byte(down ? make : static_cast<uint8_t>(make | 0x80));
  w.held[extended][make] = down;
}

// Every held key let go, so none sticks while the window is not looking.
void release_all_keys() {
  for (int e = 0; e < 2; ++e)
    for (int code = 0; code < 128; ++code)
      if (w.held[e][code]) send_key(e, static_cast<uint8_t>(code), false);
}

void on_key(const SDL_KeyboardEvent& key) {
  const SDL_Scancode sc = key.keysym.scancode;
  const bool down = key.state == SDL_PRESSED;
  if (sc < 0 || sc >= SDL_NUM_SCANCODES) return;
  const bool toggle = sc == SDL_SCANCODE_F11 ||
                      ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) &&
                       (key.keysym.mod & KMOD_ALT));
  if (down && toggle && !key.repeat) {
    w.fullscreen = !w.fullscreen;
    SDL_SetWindowFullscreen(w.window, w.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    w.must_present = true;
  }
  if (down && toggle) w.swallowed[sc] = true;
  if (w.swallowed[sc]) {
    if (!down) w.swallowed[sc] = false;
    return;
  }
  const pc_key pc = pc_key_for(sc);
  if (!pc.make) return;
  // A typematic repeat arrives as the make code again, as from a PC keyboard.
  if (down || w.held[pc.extended][pc.make]) send_key(pc.extended, pc.make, down);
}

void handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: w.close_requested = true; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: on_key(e.key); break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) release_all_keys();
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        w.must_present = true;
      break;
    default: break;
  }
}

}  // namespace

void plat_set_video_mode(uint8_t mode) {
  if (mode == 0x13) {
    if (!w.start_ns) {
      w.start_ns = now_ns();
      w.first_tick = *plat_tick_word();
      std::signal(SIGINT, on_signal);
      std::signal(SIGTERM, on_signal);
    }
    open_display();
    plat_machine_enter_mode13();
  } else if (w.window) {
    close_display();
  }
}

void plat_idle() {
  if (w.window) present();
  const uint16_t before = *plat_tick_word();
  update_tick();
  if (*plat_tick_word() == before) {
    // Sleep until the next tick is due, or a host event wakes us sooner.
    const uint64_t due_ns =
        w.start_ns + (w.ticks_since_start + 1) * kPulsesPerTick * 1000000000ull / kTimerHz;
    const uint64_t now = now_ns();
    const int wait_ms = due_ns > now ? static_cast<int>((due_ns - now + 999999) / 1000000) : 0;
    SDL_Event e;
    if (w.window && (wait_ms > 0 ? SDL_WaitEventTimeout(&e, wait_ms) : SDL_PollEvent(&e)))
      handle(e);
    else if (!w.window) SDL_Delay(static_cast<uint32_t>(wait_ms));
    update_tick();
  }
  SDL_Event e;
  while (w.window && SDL_PollEvent(&e)) handle(e);
  // Closing the window or a signal ends the game as Esc does.
  if (w.close_requested || signal_received) plat_key_byte(0x01);
}

void plat_fatal(const char* format, ...) {
  plat_set_vector(9, nullptr);
  if (w.window) close_display();
  SDL_Quit();
  std::fputs("vantrel: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::exit(1);
}
