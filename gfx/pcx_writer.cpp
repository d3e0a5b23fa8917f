// The PCX encoder. Every common picture tool reads this form: the header
// describes a 320 x 200 image of one 8-bit plane, the runs stop at the end
// of each line, and the palette block at the end gives the colours.
#include "gfx/pcx_writer.h"

#include "platform/platform.h"

namespace {

constexpr int kHeaderBytes = 128;
constexpr int kLongestRun = 63;  // a count byte holds 0..63 in its low six bits
constexpr uint8_t kCountBits = 0xC0;
constexpr uint8_t kPaletteMarker = 0x0C;

void put16(std::vector<uint8_t>* out, int at, int value) {
  (*out)[at] = static_cast<uint8_t>(value & 0xFF);
  (*out)[at + 1] = static_cast<uint8_t>(value >> 8);
}

void header(std::vector<uint8_t>* out, const uint8_t* palette6) {
  out->assign(kHeaderBytes, 0);
  (*out)[0] = 0x0A;  // PCX
  (*out)[1] = 5;     // version 5: a 256-colour palette follows the pixels
  (*out)[2] = 1;     // run-length encoding
  (*out)[3] = 8;     // bits per pixel in a plane
  put16(out, 4, 0);  // the window: x from 0 to 319, y from 0 to 199
  put16(out, 6, 0);
  put16(out, 8, kPictureWidth - 1);
  put16(out, 10, kPictureHeight - 1);
  put16(out, 12, 72);  // dots per inch, for tools that print
  put16(out, 14, 72);
  // The 16-colour header palette: the first sixteen entries, for readers
  // that look there first.
  for (int i = 0; i < 48; ++i) (*out)[16 + i] = plat_dac_to_8bit(palette6[i]);
  (*out)[65] = 1;                 // one plane
  put16(out, 66, kPictureWidth);  // bytes per line
  put16(out, 68, 1);              // a colour palette, not greys
  put16(out, 70, kPictureWidth);  // the screen the picture was made for
  put16(out, 72, kPictureHeight);
}

void encode_line(std::vector<uint8_t>* out, const uint8_t* line) {
  for (int x = 0; x < kPictureWidth;) {
    const uint8_t v = line[x];
    int n = 1;
    while (x + n < kPictureWidth && n < kLongestRun && line[x + n] == v) ++n;
    // A lone byte below C0h stands for itself; anything else, including a
    // lone byte from C0h up, goes as a count and the byte.
    if (n > 1 || v >= kCountBits) out->push_back(static_cast<uint8_t>(kCountBits | n));
    out->push_back(v);
    x += n;
  }
}

}  // namespace

std::vector<uint8_t> pcx_encode(const uint8_t* pixels, const uint8_t* palette6) {
  std::vector<uint8_t> out;
  header(&out, palette6);
  for (int y = 0; y < kPictureHeight; ++y) encode_line(&out, pixels + y * kPictureWidth);
  out.push_back(kPaletteMarker);
  for (int i = 0; i < 768; ++i) out.push_back(plat_dac_to_8bit(palette6[i]));
  return out;
}
