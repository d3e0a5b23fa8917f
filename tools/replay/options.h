// The runner's command line.
#pragma once

#include <string>

struct replay_options {
  std::string assets;     // folder of cars.pcx and track1.pcx; empty: the current one
  std::string keys;       // key script; empty: no keys
  long frames = 1000;     // stop after this many frames even without Esc
  std::string trace;      // CSV of the car and the lap timer, one row a frame
  std::string dump;       // folder for frame-%06d.raw, the off-screen frame of each frame
};

// Parses argv. On a bad option returns false with *error naming it.
bool parse_replay_options(int argc, char** argv, replay_options* options, std::string* error);

inline constexpr const char* kReplayUsage =
    "usage: vantrel-replay [--assets DIR] [--keys SCRIPT] [--frames N] [--trace FILE] [--dump DIR]";
