// Placeholder font: every cell blank until the real glyphs land.
#include "platform/platform.h"

const uint8_t* plat_glyph(unsigned char) {
  static const uint8_t blank[8] = {};
  return blank;
}
