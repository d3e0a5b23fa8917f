// Words written into a picture in the console's 8 x 8 font.
#pragma once

#include <cstdint>
#include <string>

// Writes text at (x, y), its top-left pixel, each font pixel drawn as a
// scale x scale square of colour; paper is left as it is. Pixels that fall
// outside the 320 x 200 picture are dropped.
void paint_text(uint8_t* picture, int x, int y, int scale, uint8_t colour, const std::string& text);
