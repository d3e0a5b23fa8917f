#include "picture/picture.h"

#include <cstring>

#include "machine/mode13.h"

picture_size picture_size_for(int scale, bool aspect) {
  return {kScreenWidth * scale, (aspect ? kShownHeight : kScreenHeight) * scale};
}

void scale_screen(const uint8_t* screen, picture_size size, uint8_t* out) {
  // At a whole factor each screen pixel becomes a block; at 4:3 every fifth
  // screen row shows one picture row taller than the others.
  int column_of[kScreenWidth * 8];
  for (int x = 0; x < size.width; ++x) column_of[x] = (2 * x + 1) * kScreenWidth / (2 * size.width);
  int previous_row = -1;
  const uint8_t* previous = nullptr;
  for (int y = 0; y < size.height; ++y) {
    uint8_t* row = out + y * size.width;
    const int source_row = (2 * y + 1) * kScreenHeight / (2 * size.height);
    if (source_row == previous_row) {
      std::memcpy(row, previous, size.width);
    } else {
      const uint8_t* from = screen + source_row * kScreenWidth;
      for (int x = 0; x < size.width; ++x) row[x] = from[column_of[x]];
    }
    previous_row = source_row, previous = row;
  }
}
