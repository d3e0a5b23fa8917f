// How the window shows the 320 x 200 screen: where the picture goes in the
// window's drawable and how each screen pixel is enlarged into it. Plain
// arithmetic over pixels, without SDL, so it is tested on its own.
#pragma once

#include <cstdint>

enum class scaling_mode {
  // The largest 4:3 picture that fits, every screen row and column enlarged
  // to the same size: whole pixels, plus one line blended from the two
  // neighbours where a row or column ends inside a pixel.
  sharp,
  // Every screen pixel a block of whole pixels, kx wide and ky tall, the
  // largest blocks that fit with kx : ky nearest 5 : 6 (4:3 exactly at 5 by
  // 6); a black border round it.
  whole,
};

struct picture_rect {
  int x, y, width, height;
};

// The picture's place in a drawable of width x height real pixels, centred.
// Empty (0 x 0) when the drawable is empty.
picture_rect picture_layout(int width, int height, scaling_mode mode);

// One picture line along one axis: the screen line it shows and how much of
// the next screen line (0..256 in 256ths) is blended into it.
struct line_source {
  int16_t line;
  uint16_t next;
};

// The `size` picture lines of an axis that shows `source` screen lines: each
// picture line covers size/source of a screen line, its colour the share of
// each screen line under it.
void line_sources(int source, int size, line_source* out);

// The 320 x 200 screen, an index a pixel, into a width x height picture of
// 32-bit pixels through `colour` (any layout of four 8-bit channels: they are
// blended channel by channel). Rows of the picture are `pitch` bytes apart.
// width and height are at most kMaxPictureSide.
inline constexpr int kMaxPictureSide = 8192;
void scale_picture(const uint8_t* screen, const uint32_t colour[256], int width, int height,
                   uint32_t* out, int pitch);
