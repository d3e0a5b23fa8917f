// PCX pictures into the off-screen frame, and the asset captures.
#include "gfx/pcx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "assets/builtin.h"
#include "gfx/screen.h"
#include "track/track.h"

namespace {

constexpr int kHeaderBytes = 128;

// The decoder, over any byte source that yields 255 once it runs dry (and
// then says so through ran_dry). Returns how many pixels came whole from the
// source before it ran dry.
template <typename NextByte, typename RanDry>
int decode(NextByte next, RanDry ran_dry, uint8_t* frame, uint8_t* header) {
  // The header: read, kept for the caller's check, never used to decode.
  for (int i = 0; i < kHeaderBytes; ++i) header[i] = static_cast<uint8_t>(next());
  int i = 0, whole = 0;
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
    if (!ran_dry()) whole = i;
  }
  return whole;
}

int word_at(const uint8_t* header, int at) { return header[at] | header[at + 1] << 8; }

// What the game's pictures are: PCX (0Ah), version 5, run-length encoded, 8
// bits in one plane, 320 x 200. Empty when the header says so.
std::string header_fault(const uint8_t* h) {
  char why[96] = "";
  const int width = word_at(h, 8) - word_at(h, 4) + 1, height = word_at(h, 10) - word_at(h, 6) + 1;
  if (h[0] != 0x0A)
    std::snprintf(why, sizeof why, "its first byte is %02Xh, not 0Ah", h[0]);
  else if (h[1] != 5)
    std::snprintf(why, sizeof why, "version %d, not 5", h[1]);
  else if (h[2] != 1)
    std::snprintf(why, sizeof why, "encoding %d, not 1 (run-length)", h[2]);
  else if (h[3] != 8)
    std::snprintf(why, sizeof why, "%d bits a pixel, not 8", h[3]);
  else if (h[65] != 1)
    std::snprintf(why, sizeof why, "%d planes, not 1", h[65]);
  else if (width != kScreenWidth || height != kScreenHeight)
    std::snprintf(why, sizeof why, "%d x %d pixels, not 320 x 200", width, height);
  return why;
}

// 64000 as "64,000".
std::string with_commas(int n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

void pcx_decode(const uint8_t* data, size_t size, uint8_t frame[64000]) {
  size_t at = 0;
  bool dry = false;
  uint8_t header[kHeaderBytes];
  decode(
      [&] {
        if (at < size) return static_cast<int>(data[at++]);
        dry = true;
        return 255;
      },
      [&] { return dry; }, frame, header);
}

void PCX_LoadandShow(const char* filename) {
  // Opened without waiting, so that a pipe with no writer is refused, not waited on.
  const int fd = open(filename, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  std::FILE* file = fd >= 0 ? fdopen(fd, "rb") : nullptr;
  if (fd >= 0 && !file) close(fd);
  struct stat st;
  const char* reason = nullptr;
  if (file && fstat(fileno(file), &st) == 0 && !S_ISREG(st.st_mode)) {
    // A folder or a device opens, but holds no picture: treat it as unreadable.
    reason = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    std::fclose(file);
    file = nullptr;
  }
  if (file) {
    long bytes = 0;
    uint8_t header[kHeaderBytes];
    const int whole = decode(
        [file, &bytes] {
          const int c = std::fgetc(file);
          if (c == EOF) return 255;
          ++bytes;
          return c;
        },
        [file] { return std::feof(file) != 0 || std::ferror(file) != 0; }, double_buffer, header);
    std::fclose(file);
    // Decoded all the same, as the game always did; but a picture that is
    // not one is said, or an empty track would be a mystery.
    const std::string fault = header_fault(header);
    if (bytes == 0)
      std::fprintf(stderr, "%s: the file is empty\n", filename);
    else if (bytes < kHeaderBytes)
      std::fprintf(stderr, "%s: ends inside its 128-byte header, after %ld bytes\n", filename,
                   bytes);
    else if (!fault.empty())
      std::fprintf(stderr, "%s: not a 320 x 200 PCX picture of 256 colours: %s\n", filename,
                   fault.c_str());
    else if (whole < kFrameBytes)
      std::fprintf(stderr, "%s: ends after %s of %s pixels\n", filename, with_commas(whole).c_str(),
                   with_commas(kFrameBytes).c_str());
    return;
  }
  // No file there is the usual case (the built-in pictures are the game's
  // own) and goes without a word; a file there that cannot be read is told.
  const bool missing = !reason && (errno == ENOENT || errno == ENOTDIR);
  if (!reason) reason = missing ? "not found" : std::strerror(errno);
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
