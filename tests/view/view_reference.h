// The two stepping walks of the view written out plainly, pixel by pixel and
// in 16-bit numbers, as the yardstick the drawing code is held to.
#pragma once

#include <cstdint>

#include "fpu/fpu.h"
#include "gfx/screen.h"
#include "view/ground.h"

// The textured span into frame (320 x 200): every column of the run is
// walked, the accumulators step while strictly greater than the length, and
// only pixels inside the frame are written. A single column shows its start
// point; a run longer than 16 bits can count draws nothing.
inline void reference_tex_hline(uint8_t* frame, int16_t row, int16_t shift, ground_span span,
                                const uint8_t* texture) {
  const int first = span.first_column, last = span.last_column;
  if (last < first || last - first > INT16_MAX) return;
  const int16_t length = static_cast<int16_t>(last - first);
  int16_t du = trunc16(span.x_last - span.x_first);
  int16_t dv = trunc16(span.y_last - span.y_first);
  int16_t su = 1, sv = 1;
  if (du < 0) su = -1, du = static_cast<int16_t>(-du);
  if (dv < 0) sv = -1, dv = static_cast<int16_t>(-dv);
  int16_t u = trunc16(span.x_first), v = trunc16(span.y_first);
  int16_t eu = 0, ev = 0;
  const int s = shift & 31;
  for (int c = first; c <= last; ++c) {
    const int tu = u >> s, tv = v >> s;
    const uint8_t colour = (tu < 0 || tv < 0 || tu > 199 || tv > 199) ? 15 : texture[tv * 200 + tu];
    if (c >= 0 && c <= 319 && row >= 0 && row <= 199) frame[row * kScreenWidth + c] = colour;
    if (length == 0) break;
    eu = static_cast<int16_t>(eu + du);
    while (eu > length) {
      eu = static_cast<int16_t>(eu - length);
      u = static_cast<int16_t>(u + su);
    }
    ev = static_cast<int16_t>(ev + dv);
    while (ev > length) {
      ev = static_cast<int16_t>(ev - length);
      v = static_cast<int16_t>(v + sv);
    }
  }
}

// The sprite scaler into frame (320 x 200): the whole scaled rectangle is
// walked, off-screen pixels are skipped (asked to clip or not), and the
// accumulators step while strictly greater than the scaled size.
inline void reference_scaled_bitmap(uint8_t* frame, int16_t center_x, int16_t center_y,
                                    int16_t width, int16_t height, const uint8_t* bitmap,
                                    double scale, int16_t transparent) {
  if (width <= 0 || height <= 0) return;
  const int16_t scaled_width = trunc16(width * scale), scaled_height = trunc16(height * scale);
  if (scaled_width <= 0 || scaled_height <= 0) return;
  const int left = center_x - (scaled_width >> 1), top = center_y - (scaled_height >> 1);
  int source = 0, row_accumulator = 0;
  for (int r = 0; r < scaled_height; ++r) {
    int column_accumulator = 0;
    for (int c = 0; c < scaled_width; ++c) {
      const uint8_t p = bitmap[source];
      const int x = left + c, y = top + r;
      if (!(p == 0 && transparent) && x >= 0 && x <= 319 && y >= 0 && y <= 199)
        frame[y * kScreenWidth + x] = p;
      column_accumulator += width;
      while (column_accumulator > scaled_width) column_accumulator -= scaled_width, ++source;
    }
    source -= width - 1;
    row_accumulator += height;
    while (row_accumulator > scaled_height) row_accumulator -= scaled_height, source += width;
  }
}
