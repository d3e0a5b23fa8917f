/*
 * Draws a string into the picture one byte at a time, each in a cell 8 * scale pixels wide,
 * testing every pixel against the picture's edges before storing it.
 */
#include "tools/mkassets/text_paint.h"

#include "gfx/pcx_writer.h"
#include "platform/platform.h"

void paint_text(uint8_t* picture, int x, int y, int scale, uint8_t colour,
                const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t* glyph = plat_glyph(static_cast<unsigned char>(text[i]));
    const int left = x + static_cast<int>(i) * 8 * scale;
    for (int gy = 0; gy < 8; ++gy)
      for (int gx = 0; gx < 8; ++gx) {
        // The top bit is the leftmost pixel: gx = 2 tests 0x20.
        if (!(glyph[gy] & (0x80 >> gx))) continue;
        for (int sy = 0; sy < scale; ++sy)
          for (int sx = 0; sx < scale; ++sx) {
            const int px = left + gx * scale + sx, py = y + gy * scale + sy;
            if (px >= 0 && px < kPictureWidth && py >= 0 && py < kPictureHeight)
              picture[py * kPictureWidth + px] = colour;
          }
      }
  }
}
