/*
 * Drives a copy of the map with the auto-driver and turns the outcome into one finding. With no
 * route it returns neither path nor mark; a stuck car leaves its whole path and a mark; only a lap
 * sets ok and fills the keys.
 */
#include "trackcheck/track_drive.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "autodrive/lap.h"
#include "game/lap_clock.h"

finding drive_finding(const uint8_t* map, std::vector<key_event>* keys) {
  // The drive's own, so checks may run at once; large, so not on the stack.
  const auto course_owned = std::make_unique<track>();
  track& course = *course_owned;
  std::memcpy(course.map, map, kTrackTexels);
  const autodrive_options driving;  // the auto-driver as it drives the committed laps
  const auto lap_owned = std::make_unique<lap_drive>();
  lap_drive& lap = *lap_owned;
  std::string error;
  finding f{"lap", false, "", {}, {}};
  if (!drive_lap(course, driving, nullptr, &lap, &error)) {
    f.text = "the auto-driver finds no way round: " + error;
    return f;
  }
  // The cut at the end takes entry n as frame n: with arrived at 420, entries 0 to 420 stay.
  for (const route_point& p : lap.path)
    f.path.push_back({static_cast<int>(p.x), static_cast<int>(p.y)});
  char text[240];
  if (!lap.lapped) {
    const map_point at{static_cast<int>(lap.stuck.x), static_cast<int>(lap.stuck.y)};
    std::snprintf(text, sizeof text,
                  "the auto-driver gets no lap in %ld frames: it got stuck at (%d, %d), "
                  "furthest round in frame %ld",
                  driving.max_frames, at.x, at.y, lap.stuck_frame);
    f.text = text;
    f.marks.push_back(at);
    return f;
  }
  // Counted from leaving the line, not from frame 0: off in 20, back in 420 makes 400.
  const long frames = lap.arrived - lap.left_line;
  char seconds[24];
  format_lap_seconds(frames, seconds, sizeof seconds);
  std::snprintf(text, sizeof text,
                "the auto-driver laps it in %ld frames (%s s), off the line in frame %ld and "
                "back on it in frame %ld, %ld frames against a wall",
                frames, seconds, lap.left_line, lap.arrived, lap.wall_frames);
  f.ok = true;
  f.text = text;
  // After a failure *keys still holds whatever the caller had there.
  if (keys) *keys = lap.events;
  // The driven lap ends where it reaches the line.
  f.path.resize(static_cast<size_t>(lap.arrived) + 1);
  return f;
}
