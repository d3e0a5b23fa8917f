// The window's gamepads, driven through SDL's virtual joystick while the
// game's frame loop runs: plugged in while it runs, each control sends the
// bytes of the arrow it stands for, two ways to one control make one press,
// Start pauses (the tick stands still) and goes on, and a pad pulled out
// lets go of what it held. Prints one line per fault and exits 1, or
// "gamepad test passed".
#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "desktop/controls.h"
#include "platform/platform.h"
#include "system/system.h"

namespace {

std::vector<uint8_t> bytes;
bool watch(void*, uint8_t byte) {
  bytes.push_back(byte);
  return false;
}

int faults = 0;
int device = -1;
SDL_Joystick* stick = nullptr;

// A trigger at `value` of 0..32767 as the controller reports it: its raw
// axis runs from -32768 (at rest) to 32767.
void trigger(SDL_GameControllerAxis axis, int value) {
  SDL_JoystickSetVirtualAxis(stick, axis, static_cast<Sint16>(value * 2 - 32768));
}
void button(SDL_GameControllerButton b, bool down) {
  SDL_JoystickSetVirtualButton(stick, b, down ? 1 : 0);
}
void stick_x(int value) {
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(value));
}

// Plugs in a pad with its triggers at rest, and holds it to move it.
void plug_in() {
  device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                     SDL_CONTROLLER_BUTTON_MAX, 0);
  if (device < 0) std::printf("FAIL: no virtual joystick: %s\n", SDL_GetError()), ++faults;
  stick = SDL_JoystickOpen(device);
  trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
  trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
}
void pull_out() {
  SDL_JoystickClose(stick);
  SDL_JoystickDetachVirtual(device);
  stick = nullptr;
}

// Start pressed and let go by SDL's timer, while the frame loop is paused.
Uint32 press_start(Uint32, void*) {
  button(SDL_CONTROLLER_BUTTON_START, true);
  return 0;
}
Uint32 release_start(Uint32, void*) {
  button(SDL_CONTROLLER_BUTTON_START, false);
  return 0;
}

struct step {
  const char* what;
  void (*act)();
  std::vector<uint8_t> sent;  // what the game is sent by it
};

const std::vector<step> kSteps = {
    {"plugged in", [] { plug_in(); }, {}},
    {"A", [] { button(SDL_CONTROLLER_BUTTON_A, true); }, {0xE0, 0x48}},
    {"the right trigger with A held", [] { trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767); }, {}},
    {"A let go with the trigger held", [] { button(SDL_CONTROLLER_BUTTON_A, false); }, {}},
    {"the right trigger let go",
     [] { trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0); },
     {0xE0, 0xC8}},
    {"the left trigger", [] { trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 20000); }, {0xE0, 0x50}},
    {"the left trigger eased, still past the release point",
     [] { trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 11000); },
     {}},
    {"the left trigger let go", [] { trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0); }, {0xE0, 0xD0}},
    {"the left stick left", [] { stick_x(-32768); }, {0xE0, 0x4B}},
    {"the left stick across to the right", [] { stick_x(32767); }, {0xE0, 0xCB, 0xE0, 0x4D}},
    {"the left stick back", [] { stick_x(0); }, {0xE0, 0xCD}},
    {"the d-pad right", [] { button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true); }, {0xE0, 0x4D}},
    {"the d-pad right let go",
     [] { button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false); },
     {0xE0, 0xCD}},
    {"B", [] { button(SDL_CONTROLLER_BUTTON_B, true); }, {0xE0, 0x50}},
    {"the pad pulled out holding B", [] { pull_out(); }, {0xE0, 0xD0}},
    {"plugged in again", [] { plug_in(); }, {}},
    {"A on the pad plugged in again", [] { button(SDL_CONTROLLER_BUTTON_A, true); }, {0xE0, 0x48}},
    {"A let go", [] { button(SDL_CONTROLLER_BUTTON_A, false); }, {0xE0, 0xC8}},
    // Start pauses; SDL's timer presses it again 0.8 s later, while no frame
    // runs, to go on.
    {"Start",
     [] {
       button(SDL_CONTROLLER_BUTTON_START, true);
       SDL_AddTimer(100, release_start, nullptr);
       SDL_AddTimer(800, press_start, nullptr);
       SDL_AddTimer(900, release_start, nullptr);
     },
     {}},
};

std::string hex(const std::vector<uint8_t>& v) {
  std::string s;
  char b[4];
  for (uint8_t x : v) std::snprintf(b, sizeof b, "%02X ", x), s += b;
  return s.empty() ? "nothing" : s;
}

// Each step gets two frames, for SDL to pass its events on; then what the
// game was sent is checked.
long frame = 0;
uint16_t last_tick = 0;
uint64_t last_ns = 0;

bool drive(void*) {
  const long at = frame++;
  const uint16_t tick = *plat_tick_word();
  const uint64_t now = plat_clock_ns();
  if (at % 2 == 0 && at > 0) {
    const step& done = kSteps[at / 2 - 1];
    if (bytes != done.sent) {
      std::printf("FAIL: %s sent %s, not %s\n", done.what, hex(bytes).c_str(),
                  hex(done.sent).c_str());
      ++faults;
    }
    bytes.clear();
  }
  if (at > 0 && now - last_ns > 600000000u) {
    // Paused: a long wait between two frames, in which the tick stood still.
    if (static_cast<uint16_t>(tick - last_tick) > 2)
      std::printf("FAIL: the tick ran on %d while paused\n", tick - last_tick), ++faults;
    std::printf("paused for %.1f s, the tick on by %d\n", (now - last_ns) / 1e9,
                static_cast<uint16_t>(tick - last_tick));
    return false;
  }
  last_tick = tick, last_ns = now;
  if (at / 2 >= static_cast<long>(kSteps.size())) {
    if (at > 2 * static_cast<long>(kSteps.size()) + 40)
      return std::printf("FAIL: Start did not pause\n"), ++faults, false;
    return true;
  }
  if (at % 2 == 0) kSteps[at / 2].act();
  return true;
}

}  // namespace

int main() {
  // The game's gamepad: the controls as the game's keys.
  window_configure(desktop_window_config(settings{}));
  plat_set_video_mode(0x13);
  SDL_InitSubSystem(SDL_INIT_TIMER);
  plat_set_key_filter(watch, nullptr);
  plat_run_frames(drive, nullptr);
  if (stick) pull_out();
  plat_set_key_filter(nullptr, nullptr);
  plat_set_video_mode(3);
  if (faults) return 1;
  std::printf("gamepad test passed\n");
  return 0;
}
