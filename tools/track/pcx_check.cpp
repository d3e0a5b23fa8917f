#include "tools/track/pcx_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/read_file.h"

namespace {

constexpr size_t kHeaderBytes = 128;
constexpr long kPixels = 320L * 200;

int word_at(const std::vector<uint8_t>& f, size_t at) { return f[at] | (f[at + 1] << 8); }

}  // namespace

pcx_form examine_pcx(const std::vector<uint8_t>& f) {
  pcx_form form;
  if (f.size() < kHeaderBytes) {
    form.faults.push_back("the file is " + std::to_string(f.size()) +
                          " bytes long, shorter than the 128-byte PCX header");
    return form;
  }
  char text[160];
  if (f[0] != 0x0A) {
    std::snprintf(text, sizeof text, "not a PCX picture: the first byte is 0x%02X, not 0x0A", f[0]);
    form.faults.push_back(text);
    return form;  // nothing else in it can be trusted
  }
  if (f[2] != 1) form.faults.push_back("the pixels are not run-length encoded (byte 2 is not 1)");
  const int width = word_at(f, 8) - word_at(f, 4) + 1, height = word_at(f, 10) - word_at(f, 6) + 1;
  if (width != 320 || height != 200) {
    std::snprintf(text, sizeof text, "the picture is %d x %d pixels, not 320 x 200", width, height);
    form.faults.push_back(text);
  }
  if (f[3] != 8 || f[65] != 1) {
    std::snprintf(text, sizeof text,
                  "the picture has %d bits a pixel in %d planes, not 8 bits in one plane "
                  "(256 colours)",
                  f[3], f[65]);
    form.faults.push_back(text);
  }
  if (word_at(f, 66) != 320) {
    std::snprintf(text, sizeof text, "the picture has %d bytes a line, not 320", word_at(f, 66));
    form.faults.push_back(text);
  }
  // The pixel count, as the game's decoder sees the data.
  long i = 0;
  for (size_t at = kHeaderBytes; at < f.size() && i < kPixels;) {
    const uint8_t b = f[at++];
    if (b >= 0xC0) {
      if (at >= f.size()) break;  // a count with no byte after it
      ++at;
      i += b - 0xC0;
    } else {
      ++i;
    }
  }
  form.pixels_in_file = i < kPixels ? i : kPixels;
  if (i < kPixels) {
    std::snprintf(text, sizeof text,
                  "the pixel data ends after %ld of the 64,000 pixels; the game fills the rest "
                  "with colour 255",
                  i);
    form.faults.push_back(text);
  }
  return form;
}

bool read_file(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  // Far larger than any 320 x 200 picture: a wrong file is not read whole.
  constexpr size_t kLimit = 16u << 20;
  std::string text, why;
  int code = 0;
  if (!host_read_file(path, kLimit, &text, &why, &code)) {
    // A path that leads to no file cannot be opened; anything else is opened and refused.
    const bool none = code == ENOENT || code == ENOTDIR || code == EACCES;
    *error = path + (none ? ": cannot open: " : ": cannot read: ") + why;
    return false;
  }
  bytes->assign(text.begin(), text.end());
  return true;
}
