// A run as an animated GIF, through giflib: one global palette of 256
// colours, looping for ever, each frame stored as just the rectangle that
// changed since the one before, with the pixels inside it that stayed the
// same left transparent, so a car driving over a still sky costs little.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture.h"

struct GifFileType;

struct gif_animation {
  GifFileType* file = nullptr;
  int fd = -1;
  std::string path;
  // giflib's bytes gather here and go to the file at each frame's end, so
  // the file always ends on a whole frame (or, after a failure, is cut back
  // to one and given the animation's end).
  std::string out;
  long long whole_bytes = 0;  // the file's length at its last whole frame
  int error = 0;              // the system's reason for a write that failed
  picture_size size{};
  std::vector<uint8_t> shown;  // the picture as a viewer shows it after the frames written
  bool started = false;        // the first frame is written whole
  // The latest changed frame waits here until the next change tells how
  // long it stays on screen.
  std::vector<uint8_t> pending;  // its rectangle, row-major, transparent where unchanged
  int left = 0, top = 0, width = 0, height = 0;
  int transparent = -1;  // the index that means "unchanged", or -1
  long delay_cs = 0;     // how long it shows, in hundredths of a second
  bool has_pending = false;
};

// How long frame f stays on screen at one frame a timer tick (65,536 periods
// of the PC's 1,193,182 Hz timer, about 5.49 hundredths of a second), in whole
// hundredths: 5 or 6, so that the run's total stays true to the tick.
long tick_delay_cs(long frame);

// Creates the file. On failure returns false with *error saying why.
bool gif_open(gif_animation* gif, const std::string& path, picture_size size,
              const uint8_t palette[256][3], std::string* error);
// Adds a picture of size.width x size.height indices shown for delay_cs.
bool gif_add_frame(gif_animation* gif, const uint8_t* pixels, long delay_cs, std::string* error);
// Writes the last frame and closes the file; also after a failure, to free it.
bool gif_close(gif_animation* gif, std::string* error);
