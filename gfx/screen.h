// The mode 13h screen: the off-screen frame everything is drawn into, the copy
// that presents it, the mode switch, a few primitives and the DAC registers.
#pragma once

#include <cstdint>

#include "machine/mode13.h"

inline constexpr int kFrameBytes = kScreenWidth * kScreenHeight;  // 64,000

// The off-screen frame: 320 x 200, row-major, pixel (x, y) at y * 320 + x.
extern uint8_t double_buffer[kFrameBytes];
// Video memory, the target of Double2Video.
extern uint8_t* video_buffer;
// The BIOS tick word, read once a frame and in the frame wait.
extern const volatile uint16_t* clock_ptr;

struct Palette_Color {
  uint8_t red, green, blue;  // 6-bit DAC components, 0..63
};

void Set_Video_Mode(int16_t mode);
void Plot_Pixel_Fast(int16_t x, int16_t y, uint8_t colour);
void Fill_Screen(uint8_t colour);
void H_Line(int16_t x1, int16_t x2, int16_t y, uint8_t colour);
void Bline(int16_t xo, int16_t yo, int16_t x1, int16_t y1, uint8_t colour);
void Set_Palette_Register(uint8_t index, const Palette_Color* colour);
void Get_Palette_Register(uint8_t index, Palette_Color* colour);
void Double2Video();
