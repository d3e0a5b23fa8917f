#include "desktop/controls.h"

#include <strings.h>

#include <cstring>
#include <iterator>

#include "desktop/screenshot.h"
#include "input/keyboard.h"

namespace {

// The game's own keys for its four controls: the grey arrows, as the game
// reads them.
constexpr pc_key kControlKey[kControls] = {
    {kKeyUp, true}, {kKeyDown, true}, {kKeyLeft, true}, {kKeyRight, true}};

// The host keys the game's arrows are on, which send nothing unless bound.
const char* const kArrowKeys[kControls] = {"Up", "Down", "Left", "Right"};

// The window's own keys, which the game never sees.
const char* const kFullscreenKey = "F11";
const char* const kPauseKeys[] = {"P", "Pause"};
const char* const kMuteKey = "M";
const char* const kScreenshotKey = "F12";

// The game's own keys that are no control: G the ghost, N the map, Esc.
const char* const kGhostKey = "G";
const char* const kMapKey = "N";

// The keys bound to a control as the player reads them: the first two, "Up/W".
std::string keys_of(const settings& s, control c) {
  std::string words;
  for (size_t i = 0; i < s.keys[c].size() && i < 2; ++i) words += (i ? "/" : "") + s.keys[c][i];
  return words;
}

// Whether a key sends a control instead of its own code, so that what it
// does of its own (G, N) is gone.
bool taken_by_a_control(const settings& s, const char* key) {
  for (const std::vector<std::string>& names : s.keys)
    for (const std::string& name : names)
      if (strcasecmp(name.c_str(), key) == 0) return true;
  return false;
}

// Phrases into lines of at most kSkyLineColumns characters, two spaces between
// them on a line; a longer phrase has a line to itself.
std::vector<std::string> packed(const std::vector<std::string>& phrases) {
  std::vector<std::string> lines;
  for (const std::string& phrase : phrases) {
    if (!lines.empty() && lines.back().size() + 2 + phrase.size() <= kSkyLineColumns)
      lines.back() += "  " + phrase;
    else
      lines.push_back(phrase);
  }
  return lines;
}

}  // namespace

std::vector<std::string> hint_lines(const settings& s) {
  std::vector<std::string> phrases = {
      keys_of(s, kThrottle) + " throttle",
      keys_of(s, kBrake) + " brake",
      keys_of(s, kSteerLeft) + " " + keys_of(s, kSteerRight) + " steer",
      "Enter restarts",
      "Esc quits",
      std::string(kPauseKeys[0]) + " pause"};
  if (!taken_by_a_control(s, kGhostKey)) phrases.push_back(std::string(kGhostKey) + " ghost");
  phrases.push_back(std::string(kMuteKey) + " sound");
  if (!taken_by_a_control(s, kMapKey)) phrases.push_back(std::string(kMapKey) + " map");
  phrases.push_back(std::string(kFullscreenKey) + " full screen");
  return packed(phrases);
}

std::vector<std::string> wall_hint_lines(const settings& s) {
  return wall_hint_words(keys_of(s, kBrake), keys_of(s, kSteerLeft), keys_of(s, kSteerRight));
}

overlay_setup desktop_overlay_setup(const settings& s) {
  overlay_setup o;
  o.map_shown = s.map;
  o.wall_hint = wall_hint_lines(s);
  return o;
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
  c.pad[kPadBack] = {kKeyEnter, false};  // the restart, as Enter
  c.fullscreen_keys = {kFullscreenKey};
  c.pause_keys = {std::begin(kPauseKeys), std::end(kPauseKeys)};
  c.screenshot_keys = {kScreenshotKey};
  c.mute_keys = {kMuteKey};
  c.hint = hint_lines(s);
  c.screenshot = keep_screenshot;
  return c;
}
