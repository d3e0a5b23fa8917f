// The screen as a picture for a file: 320 x 200 colour indices enlarged by a
// whole factor, and, if asked, stretched to 4:3 the way the window shows it
// (a VGA monitor draws mode 13h's 200 rows as tall as 240 square ones).
#pragma once

#include <cstdint>

struct picture_size {
  int width, height;
};

// 320 scale x 200 scale, or 320 scale x 240 scale at 4:3; scale 1..8.
picture_size picture_size_for(int scale, bool aspect);

// Fills out, size.width x size.height colour indices, row-major, from the
// 320 x 200 screen: each picture pixel takes the screen pixel under its
// centre.
void scale_screen(const uint8_t* screen, picture_size size, uint8_t* out);
