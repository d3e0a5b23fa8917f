// The console's 8 x 8 font for printable ASCII, 32..126, drawn below as a
// sheet of eight glyphs a band, one string a pixel row: 'X' is ink, '.' paper.
//
// Capitals and digits stand 7 pixels tall on rows 0..6 and lower case 5 tall on
// rows 2..6; row 7 is left to the descenders and column 7 is never inked, so
// neighbouring cells keep a pixel of paper between them. The zero is slashed
// and the one flagged: the timer digits are what the player reads most.
#include <array>
#include <cstddef>

#include "machine/machine.h"

namespace {
constexpr int kFirst = 32, kLast = 126, kGlyphs = kLast - kFirst + 1;
constexpr int kPerBand = 8;  // glyphs side by side in one band of the sheet
constexpr int kSlot = 9;     // eight pixels and the space before the next glyph

// clang-format off
constexpr const char* kSheet[] = {
    // ' '      '!'      '"'      '#'      '$'      '%'      '&'      '\''
    "........ ...X.... ..X.X... ..X.X... ...X.... .XX..... ..XX.... ...X....",
    "........ ...X.... ..X.X... ..X.X... ..XXXX.. .XX..X.. .X..X... ...X....",
    "........ ...X.... ........ .XXXXX.. .X.X.... ....X... .X.X.... ........",
    "........ ...X.... ........ ..X.X... ..XXX... ...X.... ..X..... ........",
    "........ ...X.... ........ .XXXXX.. ...X.X.. ..X..... .X.X.X.. ........",
    "........ ........ ........ ..X.X... .XXXX... .X..XX.. .X..X... ........",
    "........ ...X.... ........ ..X.X... ...X.... ....XX.. ..XX.X.. ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // '('      ')'      '*'      '+'      ','      '-'      '.'      '/'
    "....X... ..X..... ........ ........ ........ ........ ........ .....X..",
    "...X.... ...X.... ...X.... ...X.... ........ ........ ........ .....X..",
    "..X..... ....X... .X.X.X.. ...X.... ........ ........ ........ ....X...",
    "..X..... ....X... ..XXX... .XXXXX.. ........ .XXXXX.. ........ ...X....",
    "..X..... ....X... .X.X.X.. ...X.... ........ ........ ........ ..X.....",
    "...X.... ...X.... ...X.... ...X.... ...X.... ........ ........ .X......",
    "....X... ..X..... ........ ........ ...X.... ........ ...X.... .X......",
    "........ ........ ........ ........ ..X..... ........ ........ ........",
    // '0'      '1'      '2'      '3'      '4'      '5'      '6'      '7'
    "..XXX... ...X.... ..XXX... ..XXX... ....X... .XXXXX.. ...XX... .XXXXX..",
    ".X...X.. ..XX.... .X...X.. .X...X.. ...XX... .X...... ..X..... .....X..",
    ".X..XX.. .X.X.... .....X.. .....X.. ..X.X... .XXXX... .X...... ....X...",
    ".X.X.X.. ...X.... ....X... ...XX... .X..X... .....X.. .XXXX... ...X....",
    ".XX..X.. ...X.... ...X.... .....X.. .XXXXX.. .....X.. .X...X.. ...X....",
    ".X...X.. ...X.... ..X..... .X...X.. ....X... .X...X.. .X...X.. ...X....",
    "..XXX... .XXXXX.. .XXXXX.. ..XXX... ....X... ..XXX... ..XXX... ...X....",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // '8'      '9'      ':'      ';'      '<'      '='      '>'      '?'
    "..XXX... ..XXX... ........ ........ ....X... ........ ..X..... ..XXX...",
    ".X...X.. .X...X.. ........ ........ ...X.... ........ ...X.... .X...X..",
    ".X...X.. .X...X.. ...X.... ...X.... ..X..... .XXXXX.. ....X... .....X..",
    "..XXX... ..XXXX.. ........ ........ .X...... ........ .....X.. ....X...",
    ".X...X.. .....X.. ........ ........ ..X..... .XXXXX.. ....X... ...X....",
    ".X...X.. ....X... ........ ...X.... ...X.... ........ ...X.... ........",
    "..XXX... ..XX.... ...X.... ...X.... ....X... ........ ..X..... ...X....",
    "........ ........ ........ ..X..... ........ ........ ........ ........",
    // '@'      'A'      'B'      'C'      'D'      'E'      'F'      'G'
    "..XXX... ...X.... .XXXX... ..XXX... .XXX.... .XXXXX.. .XXXXX.. ..XXX...",
    ".X...X.. ..X.X... .X...X.. .X...X.. .X..X... .X...... .X...... .X...X..",
    ".X.XXX.. .X...X.. .X...X.. .X...... .X...X.. .X...... .X...... .X......",
    ".X.X.X.. .X...X.. .XXXX... .X...... .X...X.. .XXXX... .XXXX... .X.XXX..",
    ".X.XXX.. .XXXXX.. .X...X.. .X...... .X...X.. .X...... .X...... .X...X..",
    ".X...... .X...X.. .X...X.. .X...X.. .X..X... .X...... .X...... .X...X..",
    "..XXXX.. .X...X.. .XXXX... ..XXX... .XXX.... .XXXXX.. .X...... ..XXXX..",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 'H'      'I'      'J'      'K'      'L'      'M'      'N'      'O'
    ".X...X.. ..XXX... ...XXX.. .X...X.. .X...... .X...X.. .X...X.. ..XXX...",
    ".X...X.. ...X.... ....X... .X..X... .X...... .XX.XX.. .X...X.. .X...X..",
    ".X...X.. ...X.... ....X... .X.X.... .X...... .X.X.X.. .XX..X.. .X...X..",
    ".XXXXX.. ...X.... ....X... .XX..... .X...... .X.X.X.. .X.X.X.. .X...X..",
    ".X...X.. ...X.... ....X... .X.X.... .X...... .X...X.. .X..XX.. .X...X..",
    ".X...X.. ...X.... .X..X... .X..X... .X...... .X...X.. .X...X.. .X...X..",
    ".X...X.. ..XXX... ..XX.... .X...X.. .XXXXX.. .X...X.. .X...X.. ..XXX...",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 'P'      'Q'      'R'      'S'      'T'      'U'      'V'      'W'
    ".XXXX... ..XXX... .XXXX... ..XXX... .XXXXX.. .X...X.. .X...X.. .X...X..",
    ".X...X.. .X...X.. .X...X.. .X...X.. ...X.... .X...X.. .X...X.. .X...X..",
    ".X...X.. .X...X.. .X...X.. .X...... ...X.... .X...X.. .X...X.. .X...X..",
    ".XXXX... .X...X.. .XXXX... ..XXX... ...X.... .X...X.. .X...X.. .X.X.X..",
    ".X...... .X.X.X.. .X.X.... .....X.. ...X.... .X...X.. .X...X.. .X.X.X..",
    ".X...... .X..X... .X..X... .X...X.. ...X.... .X...X.. ..X.X... .XX.XX..",
    ".X...... ..XX.X.. .X...X.. ..XXX... ...X.... ..XXX... ...X.... .X...X..",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 'X'      'Y'      'Z'      '['      '\\'     ']'      '^'      '_'
    ".X...X.. .X...X.. .XXXXX.. ..XXX... .X...... ..XXX... ...X.... ........",
    ".X...X.. .X...X.. .....X.. ..X..... .X...... ....X... ..X.X... ........",
    "..X.X... ..X.X... ....X... ..X..... ..X..... ....X... .X...X.. ........",
    "...X.... ...X.... ...X.... ..X..... ...X.... ....X... ........ ........",
    "..X.X... ...X.... ..X..... ..X..... ....X... ....X... ........ ........",
    ".X...X.. ...X.... .X...... ..X..... .....X.. ....X... ........ ........",
    ".X...X.. ...X.... .XXXXX.. ..XXX... .....X.. ..XXX... ........ ........",
    "........ ........ ........ ........ ........ ........ ........ .XXXXX..",
    // '`'      'a'      'b'      'c'      'd'      'e'      'f'      'g'
    "..X..... ........ .X...... ........ .....X.. ........ ....XX.. ........",
    "...X.... ........ .X...... ........ .....X.. ........ ...X.... ........",
    "........ ..XXX... .XXXX... ..XXXX.. ..XXXX.. ..XXX... .XXXXX.. ..XXXX..",
    "........ .....X.. .X...X.. .X...... .X...X.. .X...X.. ...X.... .X...X..",
    "........ ..XXXX.. .X...X.. .X...... .X...X.. .XXXXX.. ...X.... .X...X..",
    "........ .X...X.. .X...X.. .X...... .X...X.. .X...... ...X.... ..XXXX..",
    "........ ..XXXX.. .XXXX... ..XXXX.. ..XXXX.. ..XXXX.. ...X.... .....X..",
    "........ ........ ........ ........ ........ ........ ........ ..XXX...",
    // 'h'      'i'      'j'      'k'      'l'      'm'      'n'      'o'
    ".X...... ...X.... ....X... .X...... .XX..... ........ ........ ........",
    ".X...... ........ ........ .X...... ..X..... ........ ........ ........",
    ".XXXX... ..XX.... ...XX... .X..X... ..X..... .XX.X... .XXXX... ..XXX...",
    ".X...X.. ...X.... ....X... .X.X.... ..X..... .X.X.X.. .X...X.. .X...X..",
    ".X...X.. ...X.... ....X... .XX..... ..X..... .X.X.X.. .X...X.. .X...X..",
    ".X...X.. ...X.... ....X... .X.X.... ..X..... .X...X.. .X...X.. .X...X..",
    ".X...X.. ..XXX... .X..X... .X..X... ...XX... .X...X.. .X...X.. ..XXX...",
    "........ ........ ..XX.... ........ ........ ........ ........ ........",
    // 'p'      'q'      'r'      's'      't'      'u'      'v'      'w'
    "........ ........ ........ ........ ..X..... ........ ........ ........",
    "........ ........ ........ ........ ..X..... ........ ........ ........",
    ".XXXX... ..XXXX.. .X.XX... ..XXXX.. .XXXX... .X...X.. .X...X.. .X...X..",
    ".X...X.. .X...X.. .XX..X.. .X...... ..X..... .X...X.. .X...X.. .X...X..",
    ".X...X.. .X...X.. .X...... ..XXX... ..X..... .X...X.. .X...X.. .X.X.X..",
    ".XXXX... ..XXXX.. .X...... .....X.. ..X..X.. .X...X.. ..X.X... .X.X.X..",
    ".X...... .....X.. .X...... .XXXX... ...XX... ..XXXX.. ...X.... ..X.X...",
    ".X...... .....X.. ........ ........ ........ ........ ........ ........",
    // 'x'      'y'      'z'      '{'      '|'      '}'      '~'
    "........ ........ ........ ....XX.. ...X.... .XX..... ........",
    "........ ........ ........ ...X.... ...X.... ...X.... ........",
    ".X...X.. .X...X.. .XXXXX.. ...X.... ...X.... ...X.... ..XX.X..",
    "..X.X... .X...X.. ....X... .XX..... ...X.... ....XX.. .X..X...",
    "...X.... .X...X.. ...X.... ...X.... ...X.... ...X.... ........",
    "..X.X... ..XXXX.. ..X..... ...X.... ...X.... ...X.... ........",
    ".X...X.. .....X.. .XXXXX.. ....XX.. ...X.... .XX..... ........",
    "........ ..XXX... ........ ........ ........ ........ ........",
};
// clang-format on
static_assert(std::size(kSheet) == (kGlyphs + kPerBand - 1) / kPerBand * 8);

using glyph_rows = std::array<uint8_t, 8>;
// One entry a printable character and a last, blank one for everything else.
using font_rows = std::array<glyph_rows, kGlyphs + 1>;

constexpr int text_length(const char* s) {
  int n = 0;
  while (s[n]) ++n;
  return n;
}

// Turns the sheet into bit rows, bit 7 the leftmost pixel, while compiling; a
// sheet line of the wrong shape stops the build here.
constexpr font_rows bake_font() {
  font_rows font{};
  for (int line = 0; line < static_cast<int>(std::size(kSheet)); ++line) {
    const int band = line / 8, y = line % 8;
    const int in_band =
        band * kPerBand + kPerBand <= kGlyphs ? kPerBand : kGlyphs - band * kPerBand;
    if (text_length(kSheet[line]) != in_band * kSlot - 1) throw "font sheet: line of wrong length";
    for (int slot = 0; slot < in_band; ++slot) {
      const char* row = kSheet[line] + slot * kSlot;
      uint8_t bits = 0;
      for (int x = 0; x < 8; ++x) {
        if (row[x] == 'X')
          bits |= 0x80 >> x;
        else if (row[x] != '.')
          throw "font sheet: a glyph is drawn with 'X' and '.' only";
      }
      if (bits & 0x01) throw "font sheet: column 7 is the gap between cells";
      font[band * kPerBand + slot][y] = bits;
    }
  }
  return font;
}

constexpr font_rows kFont = bake_font();
}  // namespace

const uint8_t* plat_glyph(unsigned char c) {
  return kFont[c >= kFirst && c <= kLast ? c - kFirst : kGlyphs].data();
}
