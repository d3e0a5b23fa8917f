// Any bytes at all as a picture file. The decoder must fill the whole frame
// and stop there, reading nothing outside the file and writing nothing
// outside the frame, however the file is cut or spoilt.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gfx/pcx.h"

namespace {
constexpr size_t kFrame = 64000;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The frame sits between two guard bands that must come through untouched.
  static uint8_t guarded[kFrame + 64];
  std::memset(guarded, 0xA5, sizeof guarded);
  uint8_t* frame = guarded + 32;
  pcx_decode(data, size, frame);
  for (size_t i = 0; i < 32; ++i)
    if (guarded[i] != 0xA5 || guarded[32 + kFrame + i] != 0xA5) std::abort();
  // Past the header, a file of plain pixel bytes is its own picture, and a
  // file that ends early ends in colour 255.
  if (size > 128) {
    size_t i = 0, at = 128;
    while (at < size && data[at] < 0xC0 && i < kFrame)
      if (frame[i++] != data[at++]) std::abort();
    if (at == size)
      for (; i < kFrame; ++i)
        if (frame[i] != 255) std::abort();
  }
  return 0;
}
