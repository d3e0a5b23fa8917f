// Any bytes at all as a picture file. The decoder must fill the whole frame
// and stop there, reading nothing outside the file and writing nothing
// outside the frame, however the file is cut or spoilt; and the file's way
// in (opening, the header and length checks) must decode it the same.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx/pcx.h"
#include "gfx/screen.h"

namespace {
constexpr size_t kFrame = kFrameBytes;

// The bytes as a file of their own, loaded the game's way with its one line
// of warning kept off the fuzzer's output.
void load_as_file(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/vantrel-pcx-fuzz-" + std::to_string(getpid()) + ".pcx";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
  std::fflush(stderr);
  const int saved = dup(2), quiet = open("/dev/null", O_WRONLY);
  dup2(quiet, 2);
  PCX_LoadandShow(path.c_str());
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(quiet);
  unlink(path.c_str());
}
}  // namespace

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
  load_as_file(data, size);
  if (std::memcmp(double_buffer, frame, kFrame) != 0) std::abort();
  return 0;
}
