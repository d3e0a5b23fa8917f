// Console text over the graphics screen, as the BIOS teletype draws it in
// mode 13h: 40 columns by 25 rows of 8 x 8 cells straight into video memory.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "machine/machine.h"

namespace {
constexpr int kColumns = 40, kRows = 25;
constexpr uint8_t kInk = 15;            // white glyphs
constexpr uint8_t kPaper = 0;           // on a black cell, readable over any ground
int cursor_column = 0, cursor_row = 0;  // from 0 inside

// The eight pixels of every possible glyph row, bit 7 leftmost: the status
// line is written every frame, so a cell is eight copies rather than 64 tests.
struct row_pixels {
  uint8_t pixels[256][8];
  row_pixels() {
    for (int bits = 0; bits < 256; ++bits)
      for (int x = 0; x < 8; ++x) pixels[bits][x] = (bits & (0x80 >> x)) ? kInk : kPaper;
  }
};

void put_cell(int column, int row, unsigned char c) {
  static const row_pixels rows;
  const uint8_t* glyph = plat_glyph(c);
  uint8_t* p = plat_video_memory() + row * 8 * kScreenWidth + column * 8;
  for (int y = 0; y < 8; ++y, p += kScreenWidth) std::memcpy(p, rows.pixels[glyph[y]], 8);
}
}  // namespace

void plat_gotoxy(int column, int row) {
  cursor_column = column < 1 ? 0 : column > kColumns ? kColumns - 1 : column - 1;
  cursor_row = row < 1 ? 0 : row > kRows ? kRows - 1 : row - 1;
}

void plat_cprintf(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  for (const char* s = text; *s; ++s) {
    if (*s == '\n') {
      cursor_column = 0, ++cursor_row;
    } else if (*s == '\r') {
      cursor_column = 0;
    } else {
      put_cell(cursor_column, cursor_row, static_cast<unsigned char>(*s));
      ++cursor_column;
    }
    if (cursor_column == kColumns) cursor_column = 0, ++cursor_row;
    if (cursor_row == kRows) cursor_row = kRows - 1;  // the last row is rewritten; no scrolling
  }
}
