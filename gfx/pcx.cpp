// PCX pictures into the off-screen frame, and the asset captures.
#include "gfx/pcx.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "assets/builtin.h"
#include "gfx/screen.h"
#include "track/track.h"

namespace {

// The decoder, over any byte source that yields 255 once it runs dry.
template <typename NextByte>
void decode(NextByte next, uint8_t* frame) {
  for (int i = 0; i < 128; ++i) (void)next();  // the header: read, never examined
  int i = 0;
  while (i < kFrameBytes) {
    const int b = next();
    if (b >= 0xC0) {
      // A count byte: the next byte, repeated 0..63 times. A run never spills
      // past the last pixel.
      int n = b - 0xC0;
      const uint8_t v = static_cast<uint8_t>(next());
      while (n-- > 0 && i < kFrameBytes) frame[i++] = v;
    } else {
      frame[i++] = static_cast<uint8_t>(b);
    }
  }
}

}  // namespace

void pcx_decode(const uint8_t* data, size_t size, uint8_t frame[64000]) {
  size_t at = 0;
  decode([&] { return at < size ? data[at++] : 255; }, frame);
}

void PCX_LoadandShow(const char* filename) {
  std::FILE* file = std::fopen(filename, "rb");
  struct stat st;
  if (file && fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
    // A folder opens on Linux but holds no picture: treat it as unreadable.
    std::fclose(file);
    file = nullptr;
    errno = EISDIR;
  }
  if (file) {
    decode(
        [file] {
          const int c = std::fgetc(file);
          return c == EOF ? 255 : c;
        },
        double_buffer);
    std::fclose(file);
    return;
  }
  // No file there is the usual case (the built-in pictures are the game's
  // own) and goes without a word; a file there that cannot be read is told.
  const bool missing = errno == ENOENT || errno == ENOTDIR;
  const char* reason = missing ? "not found" : std::strerror(errno);
  const char* where = std::strchr(filename, '/') ? "" : " in the current directory";
  size_t size = 0;
  if (const uint8_t* builtin = builtin_picture(filename, &size)) {
    if (!missing)
      std::fprintf(stderr, "%s: %s%s, using the built-in picture\n", filename, reason, where);
    pcx_decode(builtin, size, double_buffer);
  } else {
    // No picture of that name at all: what a missing file decodes to.
    std::fprintf(stderr, "%s: %s%s, and there is no built-in picture of that name\n", filename,
                 reason, where);
    pcx_decode(nullptr, 0, double_buffer);
  }
}

void load_bitmap(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t* destination) {
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      // The game's rectangles lie inside the frame; others read nothing outside it.
      const long at = static_cast<long>(y + r) * kScreenWidth + x + c;
      destination[r * width + c] = at >= 0 && at < kFrameBytes ? double_buffer[at] : 0;
    }
}

void load_track(uint8_t* destination) {
  for (int r = 0; r < kTrackSize; ++r)
    std::memcpy(destination + r * kTrackSize, double_buffer + r * kScreenWidth, kTrackSize);
}
