#include "desktop/controls.h"

#include <cstdio>

#include "desktop/screenshot.h"
#include "input/keyboard.h"

namespace {

// The game's own keys for its four controls: the grey arrows, as the game
// reads them.
constexpr pc_key kControlKey[kControls] = {
    {kKeyUp, true}, {kKeyDown, true}, {kKeyLeft, true}, {kKeyRight, true}};

// The host keys the game's arrows are on, which send nothing unless bound.
const char* const kArrowKeys[kControls] = {"Up", "Down", "Left", "Right"};

bool bound_as_default(const settings& s) {
  const settings defaults;
  for (int c = 0; c < kControls; ++c)
    if (s.keys[c].empty() || s.keys[c][0] != defaults.keys[c][0]) return false;
  return true;
}

}  // namespace

settings load_player_settings() {
  std::vector<std::string> problems;
  const settings s = load_settings(settings_path(), window_knows_key, &problems);
  for (const std::string& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
  return s;
}

std::vector<std::string> hint_lines(const settings& s) {
  std::string drive = "Arrows drive";
  if (!bound_as_default(s)) {
    drive.clear();
    for (int c = 0; c < kControls; ++c)
      if (!s.keys[c].empty()) drive += s.keys[c][0] + " ";
    drive += "drive";
  }
  return {drive + "  Esc quits", "F11 full screen  P pause"};
}

window_config desktop_window_config(const settings& s) {
  window_config c;
  c.title = "Vantrel";
  c.width = s.window_width, c.height = s.window_height;
  c.fullscreen = s.fullscreen;
  c.scaling = s.scaling;
  c.volume = s.volume;
  for (const char* arrow : kArrowKeys) c.unbound.push_back(arrow);
  for (int control = 0; control < kControls; ++control)
    for (const std::string& name : s.keys[control]) c.bound.push_back({name, kControlKey[control]});
  c.pad[kPadThrottle] = kControlKey[kThrottle];
  c.pad[kPadBrake] = kControlKey[kBrake];
  c.pad[kPadLeft] = kControlKey[kSteerLeft];
  c.pad[kPadRight] = kControlKey[kSteerRight];
  c.fullscreen_keys = {"F11"};
  c.pause_keys = {"P", "Pause"};
  c.screenshot_keys = {"F12"};
  c.mute_keys = {"M"};
  c.hint = hint_lines(s);
  c.screenshot = keep_screenshot;
  return c;
}
