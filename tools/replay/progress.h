// A progress line on stderr for a long run: frames done and frames a second,
// rewritten in place a few times a second, only when stderr is a terminal.
#pragma once

#include <cstdint>

struct progress_line {
  bool on = false;     // stderr is a terminal
  bool shown = false;  // something has been written
  uint64_t start_ns = 0, next_ns = 0;
};

void progress_start(progress_line* p);
// After each frame; frames is the number done so far.
void progress_update(progress_line* p, long frames);
// Leaves the last count on its own line, if a line was shown.
void progress_finish(progress_line* p, long frames);
