// The time trial's clock: every lap timed to the frame, with three splits.
//
// A lap starts in the frame the car leaves the finish line forwards and ends
// in the first frame it is back on the line having gone round: past the three
// split points in order, and onto the line from behind. Reversing over the
// line, or leaving it and coming straight back, is no lap. The clock runs
// beside the game's own lap timer and changes nothing the game computes.
#pragma once

#include <cstdint>

#include "game/lap_course.h"

// A completed lap. Frames count from 0 at the run's first frame.
struct lap_result {
  long number;       // 1 for the first completed lap of the run
  long first_frame;  // the frame the car left the line
  long last_frame;   // the frame it was back on it
  long splits[3];    // frames from first_frame to each split point
  long frames() const { return last_frame - first_frame; }
};

enum lap_phase : int16_t {
  kOnLine,    // on the finish line (the start, or after a lap)
  kLapping,   // left the line forwards: the lap is on
  kStraying,  // off the line with no lap on (left it backwards, or gave one up)
};

struct lap_clock {
  long frame;  // frames stepped so far
  lap_phase phase;
  int16_t splits_done;     // 0..3 on this lap
  long lap_start;          // the frame this lap started
  long split_frames[3];    // frames from lap_start to each split passed
  uint16_t last_distance;  // the road distance of the last frame off the line
  long laps_done;
};

enum lap_event : int16_t { kNoEvent, kSplitPassed, kLapDone };

// A new clock: the car starts on the finish line.
void lap_clock_start(lap_clock* clock);

// One frame, after the car step: the car's position and the ground colour the
// step returned. A wall colour means the car stood still this frame. Returns
// what happened; a split's number is clock->splits_done, a lap is in *lap.
lap_event lap_clock_step(lap_clock* clock, const lap_course& course, double x, double y,
                         int16_t ground_colour, lap_result* lap);

// A lap's time in hundredths of a second at one frame a timer tick (65,536
// periods of the PC's 1,193,182 Hz clock), rounded half up, in integers so
// that every machine gives the same.
long lap_centiseconds(long frames);
// The same as text, "S.SS", in at most 24 bytes with the terminator.
void format_lap_seconds(long frames, char* out, int size);
