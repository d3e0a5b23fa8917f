// What a program tells the window backend before the window opens, beside
// the contract of platform/platform.h: its title and size, the scaling, the
// volume, which host keys send which PC keys, what a gamepad sends, the
// window's own keys, the lines over the first screen, and what a screenshot
// does. The window knows no game: every one of these comes from the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture_scale.h"

// A key as a PC keyboard sends it: its set-1 make code, after an E0h prefix
// for the grey keys the original keyboard did not have.
struct pc_key {
  uint8_t make;   // 0: none
  bool extended;  // sent after an E0h prefix
};

// A host key (by SDL's name for it: "Up", "W", "Left Shift") that sends
// another PC key than its own.
struct key_binding {
  std::string host_key;
  pc_key key;
};

// The things a gamepad does besides Start (pause): throttle (right trigger,
// A), brake (left trigger, B), left and right (d-pad, left stick), and Back
// (the game's restart).
enum pad_control { kPadThrottle, kPadBrake, kPadLeft, kPadRight, kPadBack, kPadControls };

struct window_config {
  std::string title;  // empty: the program's name
  int width = 960, height = 720;
  bool fullscreen = false;
  scaling_mode scaling = scaling_mode::sharp;
  int volume = 100;  // of the sound, in per cent
  // Every host key sends its own PC key, except these, which send nothing,
  // and the bound ones, which send what they are bound to.
  std::vector<std::string> unbound;
  std::vector<key_binding> bound;
  pc_key pad[kPadControls] = {};  // what each gamepad control sends; none: nothing
  // The window's own keys, kept from the game (Alt+Enter is full screen too).
  std::vector<std::string> fullscreen_keys, pause_keys, screenshot_keys, mute_keys;
  // Lines over the sky of the first screen, from its second column (the
  // program keeps them short of what it draws on the right), for the first hint_seconds of
  // play (paused time not counted) or until the first key or pad button.
  std::vector<std::string> hint;
  int hint_seconds = 10;
  // A screenshot key: the screen as shown (video memory through the DAC's
  // 6-bit palette) for the program to keep. nullptr: the key does nothing.
  void (*screenshot)(const uint8_t* video, const uint8_t dac[256][3]) = nullptr;
};

// The window's settings from here on; before plat_set_video_mode(0x13). A
// program that never calls it gets a window_config as it is made.
void window_configure(const window_config& config);

// While paused the frame loop stands; redraw(context) is called after the
// host's keys are delivered, so that the program may draw again what they
// change on the screen (the map, the ghosts). nullptr: nothing.
void window_while_paused(void (*redraw)(void* context), void* context);

// Whether the window knows a host key of that name (for a settings check).
bool window_knows_key(const char* host_key);
