#include "platform/window/sdl_input.h"

#include <cstring>

#include "platform/platform.h"
#include "platform/window/sdl_keys.h"

namespace {

// A stick or trigger counts as pressed past 40 % of its travel and let go
// below 30 %, so that a stick resting near the edge does not flutter.
constexpr int kPressAt = 13107, kReleaseAt = 9830;

constexpr int kMaxPads = 8;

struct pad {
  SDL_GameController* controller = nullptr;
  SDL_JoystickID id = -1;
  bool held[kPadControls] = {};
};

struct input_state {
  pc_key key_of[SDL_NUM_SCANCODES] = {};
  bool key_down[SDL_NUM_SCANCODES] = {};
  // How many keys and pad controls hold each PC key, by [extended][make]:
  // its make code goes out as the first takes it, its break code as the
  // last lets go.
  uint8_t holders[2][128] = {};
  pad pads[kMaxPads];
  pc_key pad_sends[kPadControls] = {};
};
input_state in;

void send(pc_key k, bool down) {
  if (k.extended) plat_key_byte(kKeyExtended);
  plat_key_byte(down ? k.make : static_cast<uint8_t>(k.make | kKeyReleased));
}

void hold(pc_key k, bool down) {
  uint8_t& n = in.holders[k.extended][k.make];
  if (down) {
    if (n++ == 0) send(k, true);
  } else if (n > 0 && --n == 0) {
    send(k, false);
  }
}

void set_pad_control(pad& p, int control, bool down) {
  if (p.held[control] == down) return;
  p.held[control] = down;
  if (in.pad_sends[control].make) hold(in.pad_sends[control], down);
}

// An axis past the press point, or back under the release point; in between
// it stays as it was.
bool past(bool was, int value) { return was ? value > kReleaseAt : value >= kPressAt; }

pad* pad_of(SDL_JoystickID id) {
  for (pad& p : in.pads)
    if (p.controller && p.id == id) return &p;
  return nullptr;
}

void let_go(pad& p) {
  for (int c = 0; c < kPadControls; ++c) set_pad_control(p, c, false);
}

// Buttons and axes are read afresh from the controller on every event, so
// that the two ways to each control (trigger or button) combine.
void read_pad(pad& p) {
  SDL_GameController* g = p.controller;
  auto button = [g](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(g, b) != 0; };
  const int stick = SDL_GameControllerGetAxis(g, SDL_CONTROLLER_AXIS_LEFTX);
  const int right_trigger = SDL_GameControllerGetAxis(g, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
  const int left_trigger = SDL_GameControllerGetAxis(g, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
  set_pad_control(p, kPadThrottle,
                  button(SDL_CONTROLLER_BUTTON_A) || past(p.held[kPadThrottle], right_trigger));
  set_pad_control(p, kPadBrake,
                  button(SDL_CONTROLLER_BUTTON_B) || past(p.held[kPadBrake], left_trigger));
  set_pad_control(p, kPadLeft,
                  button(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || past(p.held[kPadLeft], -stick));
  set_pad_control(p, kPadRight,
                  button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || past(p.held[kPadRight], stick));
  set_pad_control(p, kPadBack, button(SDL_CONTROLLER_BUTTON_BACK));
}

}  // namespace

bool window_knows_key(const char* name) {
  return SDL_GetScancodeFromName(name) != SDL_SCANCODE_UNKNOWN;
}

void input_bind(const window_config& config) {
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
    in.key_of[sc] = pc_key_for(static_cast<SDL_Scancode>(sc));
  for (const std::string& name : config.unbound) {
    const SDL_Scancode sc = SDL_GetScancodeFromName(name.c_str());
    if (sc != SDL_SCANCODE_UNKNOWN) in.key_of[sc] = {0, false};
  }
  for (const key_binding& b : config.bound) {
    const SDL_Scancode sc = SDL_GetScancodeFromName(b.host_key.c_str());
    if (sc != SDL_SCANCODE_UNKNOWN) in.key_of[sc] = b.key;
  }
  for (int c = 0; c < kPadControls; ++c) in.pad_sends[c] = config.pad[c];
}

void input_key(SDL_Scancode sc, bool down, bool repeat) {
  if (sc < 0 || sc >= SDL_NUM_SCANCODES) return;
  const pc_key k = in.key_of[sc];
  if (!k.make) return;
  if (repeat) {
    if (down && in.key_down[sc]) send(k, true);
    return;
  }
  if (in.key_down[sc] == down) return;
  in.key_down[sc] = down;
  hold(k, down);
}

pad_request input_pad_event(const SDL_Event& e) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      for (pad& p : in.pads) {
        if (p.controller) continue;
        p.controller = SDL_GameControllerOpen(e.cdevice.which);
        if (!p.controller) break;
        p.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p.controller));
        if (pad_of(p.id) != &p) {  // already open (SDL tells of pads present at start twice)
          SDL_GameControllerClose(p.controller);
          p.controller = nullptr;
        }
        break;
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (pad* p = pad_of(e.cdevice.which)) {
        let_go(*p);
        SDL_GameControllerClose(p->controller);
        *p = pad{};
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (pad* p = pad_of(e.cbutton.which)) {
        read_pad(*p);
        if (e.type == SDL_CONTROLLERBUTTONDOWN && e.cbutton.button == SDL_CONTROLLER_BUTTON_START)
          return pad_request::pause;
      }
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (pad* p = pad_of(e.caxis.which)) read_pad(*p);
      break;
    default:
      break;
  }
  return pad_request::none;
}

void input_release_all() {
  std::memset(in.key_down, 0, sizeof in.key_down);
  for (pad& p : in.pads) std::memset(p.held, 0, sizeof p.held);
  for (int e = 0; e < 2; ++e)
    for (int code = 0; code < 128; ++code)
      if (in.holders[e][code]) {
        in.holders[e][code] = 0;
        send({static_cast<uint8_t>(code), e == 1}, false);
      }
}

void input_close() {
  for (pad& p : in.pads)
    if (p.controller) SDL_GameControllerClose(p.controller), p = pad{};
}
