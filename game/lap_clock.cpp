/*
 * Turns each frame's position and ground colour into lap events through three phases.
 * lap_clock_start comes first, then one lap_clock_step a frame, wall hits included, since lap and
 * split times are differences of its frame count. The last two functions turn such differences
 * into text.
 */
#include "game/lap_clock.h"

#include <cstdio>

#include "machine/pc_timer.h"

void lap_clock_start(lap_clock* c) {
  *c = lap_clock{};
  c->phase = kOnLine;
  c->last_distance = kNoRoad;
}

lap_event lap_clock_step(lap_clock* c, const lap_course& course, double x, double y,
                         int16_t ground_colour, lap_result* lap) {
  const long frame = c->frame++;
  // After a wall hit the car stands where it was: nothing moved.
  if (is_wall(ground_colour) || course.length == 0) return kNoEvent;

  if (is_finish_line(ground_colour)) {
    // The last distance off the line tells the direction: far half means from behind. Backing on
    // from the near half drops the lap.
    const bool from_behind = c->last_distance != kNoRoad && c->last_distance >= course.length / 2;
    const bool round = c->phase == kLapping && c->splits_done == 3 && from_behind;
    c->phase = kOnLine;
    if (!round) return kNoEvent;
    lap->number = ++c->laps_done;
    lap->first_frame = c->lap_start;
    lap->last_frame = frame;
    for (int k = 0; k < 3; ++k) lap->splits[k] = c->split_frames[k];
    return kLapDone;
  }

  const uint16_t d = course_distance(course, x, y);
  if (c->phase == kOnLine) {
    // Off the line: forwards onto the near half of the course starts a lap.
    if (d != kNoRoad && d < course.length / 2) {
      c->phase = kLapping;
      c->lap_start = frame;
      c->splits_done = 0;
    } else {
      c->phase = kStraying;
    }
  }
  c->last_distance = d;
  if (c->phase != kLapping || d == kNoRoad) return kNoEvent;
  lap_event event = kNoEvent;
  // One frame may pass two splits: both get the same frame count, but one event is returned.
  while (c->splits_done < 3 && d >= course.split_at[c->splits_done]) {
    c->split_frames[c->splits_done++] = frame - c->lap_start;
    event = kSplitPassed;
  }
  return event;
}

long lap_centiseconds(long frames) {
  // frames x 65,536 / 1,193,182 seconds, in hundredths, half up.
  const long long scaled = static_cast<long long>(frames) * kPulsesPerTick * 100;
  return static_cast<long>((scaled * 2 + kTimerHz) / (2 * kTimerHz));
}

void format_lap_seconds(long frames, char* out, int size) {
  const long cs = lap_centiseconds(frames);
  std::snprintf(out, static_cast<size_t>(size), "%ld.%02ld", cs / 100, cs % 100);
}
