// The game's command line: a few words before the window opens.
#pragma once

#include <string>
#include <vector>

#include "game/track_choice.h"

struct game_options {
  bool help = false;         // --help: say how to play and what the options are
  bool version = false;      // --version
  track_choice track;        // --track N or --track FILE.pcx; track 1 when not given
  bool track_given = false;  // --track: straight onto it, no menu first
  // --ghost FILE, up to three: key scripts whose fastest laps race as ghosts, in this order.
  std::vector<std::string> ghosts;
  std::string keys;  // --keys FILE: a key script played as the player's keys
};

// Parses argv after the program's name. On a bad word returns false with
// *error naming it ("--frobnicate: unknown option").
bool parse_game_options(int argc, char** argv, game_options* options, std::string* error);

inline constexpr const char* kGameUsage =
    "usage: vantrel [--track N | --track FILE.pcx] [--ghost FILE]... [--keys FILE]\n"
    "               [--help] [--version]";

inline constexpr const char* kGameHelp =
    "One car on an icy track, a chase view and a lap timer.\n"
    "\n"
    "Options:\n"
    "  --track N         drive built-in track N straight away: 1 Ice Ring,\n"
    "                    2 Frozen Lake, 3 Switchbacks (without it, the track menu)\n"
    "  --track FILE.pcx  drive a track picture of your own\n"
    "  --ghost FILE      race the fastest lap a key script drives as a ghost; up to\n"
    "                    three, the first the one the line's gaps are to\n"
    "  --keys FILE       play a key script as if you pressed its keys: its laps\n"
    "                    are timed, kept and sent to the board as yours\n"
    "  --help            show this and quit\n"
    "  --version         show the version and quit\n"
    "\n"
    "Keys (those that drive can be set in the settings file):\n"
    "  Up, W              throttle\n"
    "  Down, S            brake, then reverse\n"
    "  Left, Right, A, D  steer\n"
    "  P, Pause           pause and go on; the game pauses by itself when its\n"
    "                     window loses the keyboard\n"
    "  F11, Alt+Enter     full screen and back\n"
    "  M                  sound off and on\n"
    "  G                  show or hide the ghosts\n"
    "  T                  the track menu (also at the start without --track):\n"
    "                     the arrows choose, Enter drives, R drives it with its\n"
    "                     author lap as a ghost\n"
    "  N                  show or hide the map of the track\n"
    "  F12                a screenshot, a PNG in the pictures folder\n"
    "  Enter              start again at the start line, at once\n"
    "  Esc                quit\n"
    "A gamepad drives too: the d-pad or the left stick steers, the right trigger or A\n"
    "is the throttle, the left trigger or B the brake, Start pauses, Back starts\n"
    "again.\n"
    "\n"
    "Settings: $XDG_CONFIG_HOME/vantrel/vantrel.conf (else ~/.config/vantrel/),\n"
    "read at the start, never written by the game: keys, scaling, full screen,\n"
    "window size, volume, ghost (best, record, next, author), map, board, player;\n"
    "see the manual page.\n"
    "Pictures: cars.pcx and the tracks' track1.pcx, track2.pcx and track3.pcx,\n"
    "each from the current folder, else the installed game's, else built in.";
