// The runner's command line.
#pragma once

#include <string>
#include <vector>

#include "game/track_choice.h"

struct png_request {
  long frame;  // the picture is the screen at the end of this frame
  std::string path;
};

struct replay_options {
  std::string assets;  // folder of cars.pcx and track1.pcx; empty: the current one
  track_choice track;  // --track N or FILE.pcx; track 1 when not given
  bool track_given = false;
  std::string keys;    // key script; empty: no keys
  long frames = 1000;  // stop after this many frames even without Esc; 0: never
  std::string trace;   // CSV of the car and the lap timer, one row a frame
  std::string dump;    // folder for frame-%06d.raw, the off-screen frame of each frame
  std::string sums;    // checksums of every frame's pictures and of the whole trace
  std::vector<png_request> pngs;
  std::string gif;      // the whole run as an animation
  long gif_from = 0;    // the animation's first frame
  std::string wav;      // the run's sound, as the game plays it at one frame a tick
  int scale = 1;        // pictures enlarged this many times in both directions
  bool aspect = false;  // pictures stretched to 4:3, as the window shows the screen
  bool window = false;  // play in a window at the game's pace
  std::string record;   // write the player's keys, played live in a window, as a key script
  bool laps = false;    // each completed lap, its time and splits, on standard output
  bool draw = false;    // draw every frame even when no output needs it (for timing)
  // Keep the run's best lap as the track's best when it beats the kept one
  // (always while recording: the player drove it).
  bool keep_best = false;
  // Key scripts whose fastest laps race beside the player, see-through, in
  // this order (the first is the target of the gaps); at most kMostGhosts.
  std::vector<std::string> ghosts;
};

// True when no output of the run needs a picture: the frames then run the
// rules only, without drawing.
bool rules_only_run(const replay_options& options);

// Parses argv. On a bad option returns false with *error naming it; on --help
// returns false with *error empty.
bool parse_replay_options(int argc, char** argv, replay_options* options, std::string* error);

inline constexpr const char* kReplayUsage =
    "usage: vantrel-replay [--assets DIR] [--track N|FILE.pcx] [--keys SCRIPT] [--frames N]\n"
    "                      [--trace FILE] [--dump DIR]\n"
    "                      [--sums FILE] [--png FRAME:FILE]... [--gif FILE] [--gif-from N]\n"
    "                      [--scale N] [--aspect]\n"
    "                      [--wav FILE] [--window] [--record SCRIPT] [--laps] [--draw]\n"
    "                      [--keep-best] [--ghost SCRIPT]...";

inline constexpr const char* kReplayHelp =
    "Runs the game from a key script, headless and as fast as it goes, or in a window.\n"
    "  --assets DIR       read cars.pcx and track1.pcx from DIR (else the current folder,\n"
    "                     else the built-in pictures)\n"
    "  --track N          drive built-in track N (1 to 3, default 1), its picture\n"
    "                     trackN.pcx read as the others are\n"
    "  --track FILE.pcx   drive a track picture of your own\n"
    "  --keys SCRIPT      the keys of the run, a key script (none: no keys)\n"
    "  --frames N         stop after N frames even without Esc (default 1000; when\n"
    "                     recording, no limit)\n"
    "  --trace FILE       the car and the lap timer after every frame, as CSV\n"
    "  --dump DIR         the off-screen frame of every frame, DIR/frame-NNNNNN.raw\n"
    "  --sums FILE        checksums of every frame's pictures and of the trace\n"
    "  --png FRAME:FILE   a picture of the screen at the end of FRAME (may be repeated)\n"
    "  --gif FILE         the whole run as a looping animation at the game's pace\n"
    "  --gif-from N       start the animation at frame N (with --frames, a clip)\n"
    "  --scale N          enlarge pictures N times (1 to 8, default 1)\n"
    "  --aspect           show pictures at 4:3, as the window does\n"
    "  --wav FILE         the run's sound at one frame a tick: 44,100 Hz, 16-bit, mono\n"
    "  --window           play the run in a window at the game's pace\n"
    "  --record SCRIPT    play live in a window and write the player's keys to SCRIPT\n"
    "  --laps             write each completed lap on standard output:\n"
    "                     lap N: F frames (S.SS s) splits F1 F2 F3\n"
    "  --draw             draw every frame even when no output needs a picture (a run\n"
    "                     without pictures runs the rules only, many times faster)\n"
    "  --keep-best        keep the run's best lap as the track's best lap if it beats\n"
    "                     the one kept (under $XDG_DATA_HOME/vantrel/); recording\n"
    "                     always does\n"
    "  --ghost SCRIPT     race the fastest lap SCRIPT drives as a see-through ghost that\n"
    "                     leaves the line with the car (G shows or hides it); up to\n"
    "                     three, in the order given, the first the one the line's\n"
    "                     gaps are to (recording, the best lap kept races after them)";
