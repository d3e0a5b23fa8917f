// A drive being recorded. The keys go to a new file beside the target, one
// line a frame, flushed as each frame ends, so that a drive cut short by a
// signal or a crash leaves a script that replays up to its last whole frame.
// Only a whole drive is renamed over the target; until then the target is
// never touched.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "input/key_script.h"

struct recording {
  std::string target;   // the name the player gave
  std::string place;    // the file it names, through any link: what the drive replaces
  std::string partial;  // the file being written, beside the target
  std::string track;    // the words that choose the drive's track (track_option); empty: track 1
  std::FILE* file = nullptr;
  size_t written = 0;  // how many of the events are on file
};

// Makes the new file: TARGET.partial, or TARGET.partial-2 and on if a drive
// cut short earlier left one there. On failure returns false with *error
// naming the target and the system's reason.
bool recording_start(recording* r, const std::string& target, std::string* error);

// Writes the events from r->written on (all of them seen by frame `frame`)
// as that frame's line, and flushes it.
bool recording_write_frame(recording* r, const std::vector<key_event>& events, std::string* error);

// The drive is whole after `frames` frames: the closing note is written, the
// file is made durable and renamed over the target.
bool recording_finish(recording* r, long frames, std::string* error);

// The drive stopped short: the file is closed where it is, or removed when
// no frame ever ran (nothing was driven).
void recording_abandon(recording* r, bool driven);
