// The machine in a window: video memory shown through the DAC at 4:3, as a VGA
// monitor shows mode 13h, a BIOS tick from the monotonic clock, and the host's
// keys turned into the scan-code bytes a PC keyboard sends.
#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/whole_number.h"
#include "machine/pc_timer.h"
#include "picture/picture_scale.h"
#include "platform/platform.h"
#include "platform/window/sdl_audio.h"
#include "platform/window/sdl_input.h"
#include "platform/window/sdl_renderer_probe.h"
#include "platform/window/sdl_x11.h"
#include "platform/window/window.h"
#include "system/system.h"

namespace {

struct window_state {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* picture = nullptr;  // the 4:3 picture at the window's real pixel size
  int picture_w = 0, picture_h = 0;
  uint8_t shown[kVideoBytes];  // video memory as last presented
  uint8_t shown_palette[256][3];
  bool must_present = true;
  bool fullscreen = false;
  SDL_Rect windowed{0, 0, 0, 0};  // where the window was before it filled the screen by itself
  scaling_mode scaling = scaling_mode::sharp;
  bool close_requested = false;
  uint64_t start_ns = 0;
  uint64_t clock_speed = 1;  // the timer's ticks for each of the host's (kClockSpeedVariable)
  uint64_t ticks_since_start = 0;
  uint16_t first_tick = 0;
  // Paused, the tick stands still, so no frame runs; the clock the tick
  // follows is set on by the time spent paused.
  bool paused = false;
  uint64_t paused_at_ns = 0;
  bool key_pressed = false;  // the lines of keys show until the first
  // The window's own keys (full screen, pause, screenshot) are kept from the
  // game, press and release alike.
  bool swallowed[SDL_NUM_SCANCODES] = {};
  uint8_t composed[kVideoBytes];  // video memory with the window's own lines over it
};
window_state display;  // the one window, and what the backend keeps of it

window_config config;  // what the program asked for
// What the program draws again while paused, and its context.
void (*paused_redraw)(void*) = nullptr;
void* paused_context = nullptr;

// A test of the whole that is not about timing runs the window's clock this
// many times as fast (1 to kMostClockSpeed): the same frames, sooner.
constexpr const char* kClockSpeedVariable = "VANTREL_CLOCK_SPEED";
constexpr long kMostClockSpeed = 64;

uint64_t ticks_at(uint64_t ns) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(ns - display.start_ns) * kTimerHz *
                               display.clock_speed / (kPulsesPerTick * 1000000000ull));
}

// When tick number ticks since the start is due.
uint64_t tick_due_ns(uint64_t ticks) {
  return display.start_ns +
         static_cast<uint64_t>(static_cast<unsigned __int128>(ticks) * kPulsesPerTick *
                               1000000000ull / (kTimerHz * display.clock_speed));
}

void read_clock_speed() {
  const char* text = std::getenv(kClockSpeedVariable);
  if (!text) return;
  long speed = 1;
  std::string why;
  if (!parse_whole(text, 1, kMostClockSpeed, &speed, &why))
    plat_fatal("%s: %s", kClockSpeedVariable, why.c_str());
  display.clock_speed = static_cast<uint64_t>(speed);
}

// The BIOS's timer interrupt, caught up with the clock.
void update_tick() {
  const uint64_t ticks = ticks_at(plat_clock_ns());
  if (ticks != display.ticks_since_start) {
    display.ticks_since_start = ticks;
    plat_set_tick(static_cast<uint16_t>(display.first_tick + ticks));
  }
}

void close_display() {
  input_close();
  sdl_audio_close();
  if (display.picture) SDL_DestroyTexture(display.picture);
  if (display.renderer) SDL_DestroyRenderer(display.renderer);
  if (display.window) SDL_DestroyWindow(display.window);
  display.picture = nullptr;
  display.picture_w = display.picture_h = 0;
  display.renderer = nullptr;
  display.window = nullptr;
  SDL_Quit();
}

SDL_Window* create_window(uint32_t extra_flags) {
  const char* title = config.title.empty() ? plat_program_name() : config.title.c_str();
  SDL_Window* window = SDL_CreateWindow(
      title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width, config.height,
      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | extra_flags);
  if (!window) plat_fatal("cannot open a window: %s", SDL_GetError());
  SDL_SetWindowMinimumSize(window, kScreenWidth, kShownHeight);
  return window;
}

// SDL's drivers that draw to nothing: with one the game would play unseen
// until killed. SDL falls back on them when the display does not answer.
bool shows_windows() {
  const char* driver = SDL_GetCurrentVideoDriver();
  for (const char* name : {"offscreen", "dummy", "evdev"})
    if (driver && SDL_strcasecmp(driver, name) == 0) return false;
  return true;
}

// Starts SDL's video on a driver that shows windows. A display that is there
// but does not answer at once (a busy X server) is asked a few more times
// within a second before it counts as none.
void start_video(const char* chosen) {
  const bool driver_chosen = chosen && *chosen;
  // Without a Wayland display only X is tried: SDL's try at Wayland after X
  // fails would only add the Wayland library's own lines before ours.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool only_x = !driver_chosen && !(wayland && *wayland);
  if (only_x) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  for (int attempt = 1;; ++attempt) {
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!started && driver_chosen)
      plat_fatal("cannot open a window with SDL_VIDEODRIVER=%s: %s", chosen, SDL_GetError());
    // X that does not answer may be one still starting: tried again below.
    if (!started && !only_x)
      plat_fatal("cannot open a window: %s; run it on a desktop, or headless under xvfb-run",
                 SDL_GetError());
    if (started && shows_windows()) return;
    if (started && driver_chosen)
      plat_fatal("SDL_VIDEODRIVER=%s cannot show a window; unset it to play in one", chosen);
    if (attempt == 5) {
      const char* display = std::getenv("DISPLAY");
      plat_fatal(
          "no display answers at DISPLAY=%s; run it on a desktop, or headless under xvfb-run",
          display ? display : "");
    }
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Delay(200);
  }
}

void toggle_fullscreen() {
  display.fullscreen = !display.fullscreen;
  display.must_present = true;
  if (!on_x_without_window_manager(display.window)) {
    SDL_SetWindowFullscreen(display.window, display.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    return;
  }
  if (display.fullscreen) {
    SDL_GetWindowPosition(display.window, &display.windowed.x, &display.windowed.y);
    SDL_GetWindowSize(display.window, &display.windowed.w, &display.windowed.h);
    SDL_Rect screen;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(display.window), &screen) != 0) return;
    SDL_SetWindowBordered(display.window, SDL_FALSE);
    SDL_SetWindowPosition(display.window, screen.x, screen.y);
    SDL_SetWindowSize(display.window, screen.w, screen.h);
  } else {
    SDL_SetWindowBordered(display.window, SDL_TRUE);
    SDL_SetWindowSize(display.window, display.windowed.w, display.windowed.h);
    SDL_SetWindowPosition(display.window, display.windowed.x, display.windowed.y);
  }
}

void open_display() {
  if (display.window) return;
  // Without a display SDL would quietly pick its offscreen driver and play to
  // nobody; say so instead, unless the player chose a driver on purpose.
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  const bool has_display = (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) ||
                           (std::getenv("WAYLAND_DISPLAY") && *std::getenv("WAYLAND_DISPLAY"));
  if (!has_display && !(chosen && *chosen))
    plat_fatal(
        "no display to open a window on (DISPLAY is not set); run it on a desktop, or "
        "headless under xvfb-run");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // OpenGL without a graphics card (a virtual X server, a remote desktop)
  // costs ten times the CPU of scaling straight into the window's own
  // pixels, which is what we do then.
  const bool without_renderer = !window_draws_with_renderer();
  start_video(chosen);
  // Without gamepads the game plays from the keyboard alone.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (without_renderer) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    display.window = create_window(0);
  } else {
    display.window = create_window(0);
    display.renderer = SDL_CreateRenderer(display.window, -1, 0);
    if (!display.renderer) plat_fatal("cannot draw in the window: %s", SDL_GetError());
  }
  display.must_present = true;
  display.scaling = config.scaling;
  input_bind(config);
  if (config.fullscreen) toggle_fullscreen();
}

// Without a renderer: the picture goes straight into the window's pixels.
void present_to_window_surface(const uint8_t* video, const uint32_t argb[256]) {
  SDL_Surface* surface = SDL_GetWindowSurface(display.window);
  if (!surface || surface->format->BytesPerPixel != 4) return;
  uint32_t colour[256];
  for (int i = 0; i < 256; ++i)
    colour[i] =
        SDL_MapRGB(surface->format, argb[i] >> 16 & 0xFF, argb[i] >> 8 & 0xFF, argb[i] & 0xFF);
  const picture_rect at = picture_layout(surface->w, surface->h, display.scaling);
  const SDL_Rect to{at.x, at.y, at.width, at.height};
  if (to.w < 1 || to.h < 1) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  const bool new_size = to.w != display.picture_w || to.h != display.picture_h;
  if (new_size) {
    // The bars around the picture are black.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    display.picture_w = to.w, display.picture_h = to.h;
  }
  uint8_t* origin = static_cast<uint8_t*>(surface->pixels) + to.y * surface->pitch + to.x * 4;
  scale_picture(video, colour, to.w, to.h, reinterpret_cast<uint32_t*>(origin), surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (new_size)
    SDL_UpdateWindowSurface(display.window);
  else
    SDL_UpdateWindowSurfaceRects(display.window, &to, 1);
}

// A line of text on a row of the 40 x 25 cells from pixel column left, as
// the console writes it: white on black cells, cut at the screen's edge.
void put_line_at(uint8_t* screen, int row, int left, const char* text) {
  int length = static_cast<int>(std::strlen(text));
  if (left < 0) left = 0;
  if (length > (kScreenWidth - left) / 8) length = (kScreenWidth - left) / 8;
  for (int i = 0; i < length; ++i) {
    const uint8_t* glyph = plat_glyph(static_cast<unsigned char>(text[i]));
    uint8_t* p = screen + row * 8 * kScreenWidth + left + i * 8;
    for (int y = 0; y < 8; ++y, p += kScreenWidth)
      for (int x = 0; x < 8; ++x) p[x] = (glyph[y] & (0x80 >> x)) ? 15 : 0;
  }
}

// The same line centred on the row.
void put_line(uint8_t* screen, int row, const char* text) {
  put_line_at(screen, row, (kScreenWidth - 8 * static_cast<int>(std::strlen(text))) / 2, text);
}

// Whether the first screen's lines still show: till the first key, for the
// first seconds of play.
bool hint_showing() {
  const uint64_t hint_ticks =
      static_cast<uint64_t>(config.hint_seconds) * kTimerHz / kPulsesPerTick;
  return !config.hint.empty() && !display.key_pressed && display.ticks_since_start < hint_ticks;
}

// What the window shows: video memory, the game's layer over it (the map),
// and over both the window's own lines; none of them ever enter video
// memory, so the game, its pictures and its recordings never see them.
const uint8_t* compose() {
  plat_compose_overlay(plat_video_memory(), display.composed);
  if (hint_showing()) {
    // Over the sky, clear of the status lines at the top.
    int row = 4;
    for (const std::string& line : config.hint)
      put_line_at(display.composed, row++, 8, line.c_str());
  }
  if (display.paused) {
    // Paused by a key or by losing the keyboard, the way on is the same.
    const std::string sign = config.pause_keys.empty()
                                 ? " PAUSED "
                                 : " PAUSED  " + config.pause_keys.front() + " goes on ";
    put_line(display.composed, 12, sign.c_str());
  }
  if (sdl_audio_muted() && !config.mute_keys.empty()) {
    // Bottom left, clear of the car.
    const std::string sign = "Sound off (" + config.mute_keys.front() + ")";
    put_line_at(display.composed, 24, 0, sign.c_str());
  }
  return display.composed;
}

void present() {
  uint8_t palette[256][3];
  plat_dac_palette(palette);
  const uint8_t* video = compose();
  if (!display.must_present && std::memcmp(video, display.shown, kVideoBytes) == 0 &&
      std::memcmp(palette, display.shown_palette, sizeof palette) == 0)
    return;
  std::memcpy(display.shown, video, kVideoBytes);
  std::memcpy(display.shown_palette, palette, sizeof palette);
  display.must_present = false;

  uint8_t rgb[256][3];
  plat_palette_to_8bit(palette, rgb);
  uint32_t argb[256];
  for (int i = 0; i < 256; ++i)
    argb[i] = 0xFF000000u | uint32_t{rgb[i][0]} << 16 | uint32_t{rgb[i][1]} << 8 | rgb[i][2];
  if (!display.renderer) {
    present_to_window_surface(video, argb);
    return;
  }
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(display.renderer, &width, &height);
  const picture_rect at = picture_layout(width, height, display.scaling);
  const SDL_Rect to{at.x, at.y, at.width, at.height};
  if (to.w < 1 || to.h < 1) return;
  if (to.w != display.picture_w || to.h != display.picture_h) {
    if (display.picture) SDL_DestroyTexture(display.picture);
    display.picture = SDL_CreateTexture(display.renderer, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, to.w, to.h);
    if (!display.picture) plat_fatal("cannot make the screen texture: %s", SDL_GetError());
    display.picture_w = to.w, display.picture_h = to.h;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(display.picture, nullptr, &pixels, &pitch) != 0) return;
  scale_picture(video, argb, to.w, to.h, static_cast<uint32_t*>(pixels), pitch);
  SDL_UnlockTexture(display.picture);
  SDL_SetRenderDrawColor(display.renderer, 0, 0, 0, 255);
  SDL_RenderClear(display.renderer);
  SDL_RenderCopy(display.renderer, display.picture, nullptr, &to);
  SDL_RenderPresent(display.renderer);
}

void set_paused(bool paused) {
  if (paused == display.paused) return;
  display.paused = paused;
  display.must_present = true;
  if (paused)
    display.paused_at_ns = plat_clock_ns();
  else
    display.start_ns += plat_clock_ns() - display.paused_at_ns;
}

void take_screenshot() {
  uint8_t palette[256][3];
  plat_dac_palette(palette);
  config.screenshot(plat_video_memory(), palette);
}

bool is_one_of(SDL_Scancode sc, const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (SDL_GetScancodeFromName(name.c_str()) == sc) return true;
  return false;
}

// The window's own keys: what they do, or false for a key of the game's.
bool window_key(const SDL_KeyboardEvent& key) {
  const SDL_Scancode sc = key.keysym.scancode;
  const bool fullscreen =
      is_one_of(sc, config.fullscreen_keys) ||
      ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (key.keysym.mod & KMOD_ALT));
  const bool pause = is_one_of(sc, config.pause_keys);
  const bool screenshot = config.screenshot && is_one_of(sc, config.screenshot_keys);
  const bool mute = is_one_of(sc, config.mute_keys);
  if (!fullscreen && !pause && !screenshot && !mute) return false;
  if (!key.repeat) {
    if (fullscreen) toggle_fullscreen();
    if (pause) set_paused(!display.paused);
    if (screenshot) take_screenshot();
    if (mute) sdl_audio_toggle_mute();
  }
  return true;
}

void on_key(const SDL_KeyboardEvent& key) {
  const SDL_Scancode sc = key.keysym.scancode;
  const bool down = key.state == SDL_PRESSED;
  if (sc < 0 || sc >= SDL_NUM_SCANCODES) return;
  if (down && !display.key_pressed) display.key_pressed = true, display.must_present = true;
  if (down && window_key(key)) display.swallowed[sc] = true;
  if (display.swallowed[sc]) {
    if (!down) display.swallowed[sc] = false;
    return;
  }
  // Esc quits, paused or not: the game must run a frame to see it.
  if (down && sc == SDL_SCANCODE_ESCAPE) set_paused(false);
  input_key(sc, down, key.repeat != 0);
}

void handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      display.close_requested = true;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      on_key(e.key);
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
      if (input_pad_event(e) == pad_request::pause) set_paused(!display.paused);
      if (e.type == SDL_CONTROLLERBUTTONDOWN && !display.key_pressed)
        display.key_pressed = true, display.must_present = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Nobody is looking: every key let go, and the game waits.
        input_release_all();
        set_paused(true);
      }
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        display.must_present = true, display.picture_w = display.picture_h = 0;
      break;
    default:
      break;
  }
}

}  // namespace

void window_configure(const window_config& c) { config = c; }

void window_while_paused(void (*redraw)(void*), void* context) {
  paused_redraw = redraw;
  paused_context = context;
}

void plat_set_video_mode(uint8_t mode) {
  if (mode == 0x13) {
    if (!display.start_ns) {
      read_clock_speed();
      display.start_ns = plat_clock_ns();
      display.first_tick = *plat_tick_word();
      plat_catch_stop_signals();
    }
    open_display();
    sdl_audio_open(config.volume);
    plat_machine_enter_mode13();
  } else if (display.window) {
    close_display();
  }
}

namespace {
// The frame wait's idle: shows video memory, sleeps until the next tick is
// due or a host event comes, and delivers the host's keys.
void show_and_sleep() {
  if (display.window) present();
  if (display.paused) {
    // The tick stands still: the frame loop waits here, and no frame runs.
    // A stop goes on, so that the game sees its Esc.
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 250)) handle(e);
    while (SDL_PollEvent(&e)) handle(e);
    if (plat_take_stop_request()) display.close_requested = true;
    if (display.close_requested) set_paused(false);
    if (display.paused && paused_redraw) paused_redraw(paused_context);
    if (display.paused) return;
  }
  const uint16_t before = *plat_tick_word();
  update_tick();
  if (*plat_tick_word() == before) {
    // Sleep until the next tick is due, or a host event wakes us sooner.
    const uint64_t due_ns = tick_due_ns(display.ticks_since_start + 1);
    const uint64_t now = plat_clock_ns();
    const int wait_ms = due_ns > now ? static_cast<int>((due_ns - now + 999999) / 1000000) : 0;
    SDL_Event e;
    if (display.window && (wait_ms > 0 ? SDL_WaitEventTimeout(&e, wait_ms) : SDL_PollEvent(&e)))
      handle(e);
    else if (!display.window)
      SDL_Delay(static_cast<uint32_t>(wait_ms));
    update_tick();
  }
  SDL_Event e;
  while (display.window && SDL_PollEvent(&e)) handle(e);
  // Closing the window or a signal ends the game as Esc does: one press for
  // each, or a recording would show the Esc as often as the frame waited.
  const bool stop = plat_take_stop_request();
  if (display.close_requested || stop) plat_key_byte(kKeyEsc);
  display.close_requested = false;
}
}  // namespace

void plat_run_frames(plat_frame_step frame, void* context) {
  plat_machine_run_frames(frame, context, show_and_sleep);
}

void plat_fatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The message may quote SDL_GetError(), which SDL_Quit frees.
  plat_fatal_end(close_display, format, args);
}
