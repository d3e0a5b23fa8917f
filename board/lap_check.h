// A submitted lap proven: the key script driven from the start on the track
// by the game's own rules (game/rules_drive.h, nothing drawn), and the
// fastest complete lap it drives taken by the game's one rule for it
// (rules_fastest_lap), as the trial races it. Nothing the script claims in
// its comments is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/lap_limits.h"
#include "game/lap_clock.h"
#include "game/lap_course.h"
#include "track/track.h"

// A track ready to drive many laps on: the track (its map and start) and its
// lap course, built once.
struct drivable_track {
  track layout;
  lap_course course;
  // How a replay's command line chooses it: "--track 2", "--track KEY.pcx".
  std::string track_words;
  uint64_t best_lap_id;  // the checksum (track/track_id.h) the kept keys name it by
};
std::unique_ptr<drivable_track> make_drivable_track(const uint8_t* map,
                                                    const std::string& track_words);

// The name the kept keys' replay line gives their file.
inline constexpr const char* kKeptKeysName = "lap.keys";

enum class lap_verdict {
  kLap,        // *lap and *keys hold the fastest lap and the keys that drive it
  kNotScript,  // not a key script: *why names the line
  kTooLong,    // a key past kMaxScriptFrames
  kNoLap,      // the keys drive no complete lap here
};

// The keys kept for a proven lap are the script's own up to the lap's last
// frame and Esc in the next, with comment lines saying the lap: the game's
// best-lap file (as if kept at kKeptKeysName), which the runner replays to
// this very lap.
lap_verdict check_lap(const drivable_track& t, const char* text, size_t size, lap_result* lap,
                      std::string* keys, std::string* why);

// What a lap is known by, however its keys are written: its path, a digest
// (BLAKE2b, 64 hex digits) of the car's whole state after every frame from
// the lap's first to its last. Keys that wait longer on the line, or that press what
// changes nothing, drive the same path. "" when the keys are no key script.
std::string lap_path(const drivable_track& t, const std::string& keys, const lap_result& lap);

// Drives kept keys again: true with *lap when they still drive a lap.
bool drive_kept_lap(const drivable_track& t, const std::string& keys, lap_result* lap,
                    std::string* why);
