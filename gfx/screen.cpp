// The mode 13h screen layer.
#include "gfx/screen.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

uint8_t double_buffer[kFrameBytes];
uint8_t* video_buffer = plat_video_memory();
const volatile uint16_t* clock_ptr = plat_tick_word();

namespace {
// y * 320 + x as two shifts and an add, in 16-bit arithmetic as on the PC. The
// primitives do not clip; the callers keep to the screen.
inline uint16_t offset(int16_t x, int16_t y) {
  return static_cast<uint16_t>((static_cast<uint16_t>(y) << 8) + (static_cast<uint16_t>(y) << 6) +
                               static_cast<uint16_t>(x));
}
// An offset past the frame's end is dropped rather than written elsewhere.
inline void put(uint16_t at, uint8_t colour) {
  if (at < kFrameBytes) double_buffer[at] = colour;
}
}  // namespace

void Set_Video_Mode(int16_t mode) { plat_set_video_mode(static_cast<uint8_t>(mode & 0xFF)); }

void Plot_Pixel_Fast(int16_t x, int16_t y, uint8_t colour) { put(offset(x, y), colour); }

void Fill_Screen(uint8_t colour) { std::memset(double_buffer, colour, kFrameBytes); }

void H_Line(int16_t x1, int16_t x2, int16_t y, uint8_t colour) {
  const int length = x2 - x1 + 1;
  const int start = offset(x1, y);
  if (length <= 0 || start >= kFrameBytes) return;
  std::memset(double_buffer + start, colour, std::min(length, kFrameBytes - start));
}

void Bline(int16_t xo, int16_t yo, int16_t x1, int16_t y1, uint8_t colour) {
  int error = 0;
  int32_t p = offset(xo, yo);
  int dx = x1 - xo, dy = y1 - yo;
  int x_step = 1, y_step = kScreenWidth;
  if (dx < 0) x_step = -1, dx = -dx;
  if (dy < 0) y_step = -kScreenWidth, dy = -dy;
  if (dx > dy) {
    // x is the major axis: the row changes once the error passes dx, so a line
    // that changes row at all ends one row short of y1.
    for (int i = 0; i <= dx; ++i) {
      if (p >= 0 && p < kFrameBytes) double_buffer[p] = colour;
      error += dy;
      if (error > dx) error -= dx, p += y_step;
      p += x_step;
    }
  } else {
    for (int i = 0; i <= dy; ++i) {
      if (p >= 0 && p < kFrameBytes) double_buffer[p] = colour;
      error += dx;
      if (error > 0) error -= dy, p += x_step;
      p += y_step;
    }
  }
}

void Set_Palette_Register(uint8_t index, const Palette_Color* colour) {
  plat_outportb(0x3C6, 0xFF);
  plat_outportb(0x3C8, index);
  plat_outportb(0x3C9, colour->red);
  plat_outportb(0x3C9, colour->green);
  plat_outportb(0x3C9, colour->blue);
}

void Get_Palette_Register(uint8_t index, Palette_Color* colour) {
  plat_outportb(0x3C6, 0xFF);
  plat_outportb(0x3C7, index);
  colour->red = plat_inportb(0x3C9);
  colour->green = plat_inportb(0x3C9);
  colour->blue = plat_inportb(0x3C9);
}

void Double2Video() { std::memcpy(video_buffer, double_buffer, kFrameBytes); }
