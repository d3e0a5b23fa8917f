// The lap timer and its status line.
#pragma once

#include <cstdint>

struct lap_timer {
  int16_t on_finish_line;  // 1 while the car stands on the finish line
  int16_t lap_time;        // units of 18 frames since the car last left the line
  int16_t total_time;      // units since the start, not counting time on the line
  int16_t frame_count;     // frames since the last unit, 0..17
};

// Advances the counters from this frame's ground colour under the car.
// Called by the race step, once a frame; draws nothing.
void lap_timer_step(lap_timer* timer, int16_t ground_colour);
// Writes "Lap: %d  Total: %d" at the top-left character cell of the visible
// screen. Called by the frame's drawing, after the frame is presented.
void draw_status_line(const lap_timer* timer);
