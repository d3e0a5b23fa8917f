// The game's command line: a few words before the window opens.
#pragma once

#include <string>

#include "game/track_choice.h"

struct game_options {
  bool help = false;     // --help: say how to play and what the options are
  bool version = false;  // --version
  track_choice track;    // --track N or --track FILE.pcx; track 1 when not given
};

// Parses argv after the program's name. On a bad word returns false with
// *error naming it ("--frobnicate: unknown option").
bool parse_game_options(int argc, char** argv, game_options* options, std::string* error);

inline constexpr const char* kGameUsage =
    "usage: vantrel [--track N | --track FILE.pcx] [--help] [--version]";

inline constexpr const char* kGameHelp =
    "One car on an icy track, a chase view and a lap timer.\n"
    "\n"
    "Options:\n"
    "  --track N         drive built-in track N: 1 Ice Ring (the default),\n"
    "                    2 Frozen Lake, 3 Switchbacks\n"
    "  --track FILE.pcx  drive a track picture of your own\n"
    "  --help            show this and quit\n"
    "  --version         show the version and quit\n"
    "\n"
    "Keys:\n"
    "  Up                 throttle\n"
    "  Down               brake, then reverse\n"
    "  Left, Right        steer\n"
    "  F11, Alt+Enter     full screen and back\n"
    "  G                  show or hide the ghost of the best lap\n"
    "  Esc                quit\n"
    "\n"
    "Pictures: cars.pcx and track1.pcx from\n"
    "the current folder, else the installed game's, else the built-in ones.";
