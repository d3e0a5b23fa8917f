// The player's settings for the game on the desktop, from a small text file
// of `name = value` lines that the player writes and the game only reads:
//
//   # Vantrel settings
//   throttle = Up, W
//   scaling = whole
//   window = 1280x960
//
// A # at the start of a line or after a space starts a comment. What the
// game cannot use is named on stderr (file:line: what, and what is used
// instead), the rest of the line still used; a missing file is the defaults,
// without a word.
#pragma once

#include <string>
#include <vector>

#include "picture/picture_scale.h"

// What the bound keys do: each stands for one of the game's own keys, and
// sends the very bytes that key sends, so recordings and replays are alike
// whatever keys the player uses.
enum control { kThrottle, kBrake, kSteerLeft, kSteerRight, kControls };

// The laps a ghost races, as ghost = names them: the best lap kept, the
// board's record, the board's next rank above the player, the track's author
// lap.
enum class ghost_kind { kBest, kRecord, kNext, kAuthor };
inline constexpr int kGhostKinds = 4;
// "best", "record", "next", "author".
const char* ghost_kind_word(ghost_kind kind);
// Whether the settings race this kind.
bool races(const struct settings& s, ghost_kind kind);

struct settings {
  // Per control, the names of the keys bound to it, as SDL names keys
  // ("Up", "W", "Left Shift", "Keypad 8").
  std::vector<std::string> keys[kControls] = {
      {"Up", "W"}, {"Down", "S"}, {"Left", "A"}, {"Right", "D"}};
  scaling_mode scaling = scaling_mode::sharp;
  bool fullscreen = false;                      // full screen from the start
  int window_width = 960, window_height = 720;  // the window's size at start
  int volume = 100;                             // of the sound, in per cent
  bool ghost = true;                            // the ghosts shown from the start
  bool map = true;                              // the map of the track shown
  // ghost = best, record, next, author: the laps raced beside the player, at
  // most three, in the order named (ghost_kind).
  std::vector<ghost_kind> ghosts = {ghost_kind::kBest};
  // board = URL: the board the game sends its best laps to, as `player`;
  // empty: the game talks to no one.
  std::string board;
  std::string player;
};

// Tells whether a key name is one the window knows.
using key_name_check = bool (*)(const char* name);

// Parses the text of a settings file called `file` (for the messages). Each
// thing it cannot use adds one message to *problems, "file:line: what; what
// is used", the player's bytes shown escaped; past a few, one line counts
// the rest. A key named for two controls is bound to the later line's only.
settings parse_settings(const std::string& text, const std::string& file, key_name_check known_key,
                        std::vector<std::string>* problems);

// Where the settings file is: $XDG_CONFIG_HOME/vantrel/vantrel.conf, else
// $HOME/.config/vantrel/vantrel.conf; empty when neither is set to an
// absolute folder.
std::string settings_path();

// The settings from `path`: the defaults when there is no file there, and a
// message in *problems when there is one that cannot be read.
settings load_settings(const std::string& path, key_name_check known_key,
                       std::vector<std::string>* problems);
