// The whole check of a track picture: its form, the map checks, and (once
// the map holds together) the drive and the wall traps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/key_feed.h"
#include "track/track.h"
#include "trackcheck/map_checks.h"

struct track_report {
  std::string name;                 // the file, as given
  std::vector<finding> findings;    // in the order checked
  uint8_t map[kTrackTexels];        // the map as the game captures it
  bool map_read = false;            // false: the picture's form kept the map checks from running
  std::vector<key_event> lap_keys;  // the auto-driver's keys, when it lapped
  bool sound() const;
};

// Checks the picture held in `file` (its bytes), named `name` in the report.
void check_track_file(const std::string& name, const std::vector<uint8_t>& file,
                      track_report* report);

// The report as text: one line a finding, then the verdict.
std::string format_report(const track_report& report);
