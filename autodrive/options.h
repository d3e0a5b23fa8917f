// The command line of vantrel-autodrive.
#pragma once

#include <string>

#include "game/track_choice.h"

struct autodrive_options {
  std::string assets;  // folder of the track pictures; empty: the current one, else the built-in
  track_choice track;  // --track N or FILE.pcx; track 1 when not given
  std::string out;     // key script; empty: standard output
  std::string log;     // CSV of the route and of the drive, one row a frame; empty: none
  // The driver: the speed it aims at on a straight, how much a bend ahead
  // takes off it, and how far past the road the nose goes per radian of slide.
  double top_speed = 0.68, bend_slowing = 0.25, slip_gain = 1.0;
  // The trial of each choice of keys: frames held, and frames driven ahead.
  long hold = 3, horizon = 60;
  // The slide it lets itself have for free, radians, and the price beyond.
  double free_slip = 1.5, slip_price = 0.0;
  long max_frames = 4000;  // give up if the lap is not done by then
  long tail = 30;          // frames rolled on past the finish line before Esc
};

inline constexpr const char* kAutodriveUsage =
    "usage: vantrel-autodrive [--assets DIR] [--track N|FILE.pcx] [--out SCRIPT] [--log CSV]\n"
    "                         [--top-speed V] [--bend-slowing K] [--slip-gain G] [--hold N]\n"
    "                         [--horizon N] [--free-slip A] [--slip-price P] [--max-frames N]\n"
    "                         [--tail N]";

// Parses argv. Returns false on a bad option, with *error naming it, and on
// --help, with *error empty.
bool parse_autodrive_options(int argc, char** argv, autodrive_options* o, std::string* error);

// The settings that shape the drive, as options, for the script's header.
std::string describe_driving(const autodrive_options& o);
