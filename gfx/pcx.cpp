// PCX pictures into the off-screen frame, and the asset captures.
#include "gfx/pcx.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "assets/builtin.h"
#include "gfx/screen.h"
#include "host/read_file.h"
#include "track/track.h"

namespace {

int word_at(const uint8_t* header, int at) { return header[at] | header[at + 1] << 8; }

// The header's faults, one phrase after another; empty when it is a game
// picture's. After a first byte that is not 0Ah nothing else is looked at.
std::string header_faults(const uint8_t* h) {
  if (h[0] != 0x0A) {
    char why[40];
    std::snprintf(why, sizeof why, "its first byte is %02Xh, not 0Ah", h[0]);
    return why;
  }
  const auto n = [](int v) { return std::to_string(v); };
  const int width = word_at(h, 8) - word_at(h, 4) + 1, height = word_at(h, 10) - word_at(h, 6) + 1;
  const int line = word_at(h, 66);
  std::vector<std::string> faults;
  if (h[1] != 5) faults.push_back("version " + n(h[1]) + ", not 5");
  if (h[2] != 1) faults.push_back("encoding " + n(h[2]) + ", not 1 (run-length)");
  if (h[3] != 8) faults.push_back(n(h[3]) + " bits a pixel, not 8");
  if (h[65] != 1) faults.push_back(n(h[65]) + " planes, not 1");
  if (width != kScreenWidth || height != kScreenHeight)
    faults.push_back(n(width) + " x " + n(height) + " pixels, not " + n(kScreenWidth) + " x " +
                     n(kScreenHeight));
  if (line != kScreenWidth) faults.push_back(n(line) + " bytes a line, not " + n(kScreenWidth));
  std::string all;
  for (const std::string& f : faults) all += (all.empty() ? "" : "; ") + f;
  return all;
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

int pcx_decode(const uint8_t* data, size_t size, uint8_t frame[kFrameBytes]) {
  // The header is skipped, never used to decode. Every read past the end is
  // the byte 255; a pixel is whole when no read for it ran past the end.
  size_t at = kPcxHeaderBytes;
  bool dry = size < kPcxHeaderBytes;
  const auto next = [&] {
    if (at < size) return data[at++];
    dry = true;
    return uint8_t{255};
  };
  int i = 0, whole = 0;
  while (i < kFrameBytes) {
    const uint8_t b = next();
    if (b >= 0xC0) {
      // A count byte: the next byte, repeated 0..63 times. A run never spills
      // past the last pixel.
      int n = b - 0xC0;
      const uint8_t v = next();
      while (n-- > 0 && i < kFrameBytes) frame[i++] = v;
    } else {
      frame[i++] = b;
    }
    if (!dry) whole = i;
  }
  return whole;
}

std::vector<std::string> pcx_faults(const uint8_t* data, size_t size, int whole_pixels) {
  if (size == 0) return {"the file is empty"};
  if (size < kPcxHeaderBytes)
    return {"ends inside its 128-byte header, after " + std::to_string(size) + " bytes"};
  std::vector<std::string> faults;
  const std::string header = header_faults(data);
  if (!header.empty()) faults.push_back("not a 320 x 200 PCX picture of 256 colours: " + header);
  if (data[0] != 0x0A) return faults;  // not a PCX at all: its pixels mean nothing
  if (whole_pixels < kFrameBytes)
    faults.push_back("ends after " + with_commas(whole_pixels) + " of " + with_commas(kFrameBytes) +
                     " pixels (the rest is colour 255)");
  return faults;
}

void PCX_LoadandShow(const char* filename) {
  // Only the start of a file can be decoded, however long it is: the pixels
  // need at most twice their number in bytes (unless the file wastes runs of
  // none), so a long file is read no further than kMaxReadBytes, not refused.
  std::string bytes, why;
  int error = 0;
  if (host_read_file_start(filename, kMaxReadBytes, &bytes, &why, &error)) {
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const int whole = pcx_decode(data, bytes.size(), double_buffer);
    // Decoded all the same, as the game always did; but a picture that is
    // not one is said, or an empty track would be a mystery.
    const std::vector<std::string> faults = pcx_faults(data, bytes.size(), whole);
    if (!faults.empty()) std::fprintf(stderr, "%s: %s\n", filename, faults[0].c_str());
    return;
  }
  // No file there is the usual case (the built-in pictures are the game's
  // own) and goes without a word; a file there that cannot be read is told.
  const bool missing = error == ENOENT || error == ENOTDIR;
  const std::string reason = missing ? "not found" : why;
  const char* where = std::strchr(filename, '/') ? "" : " in the current directory";
  size_t size = 0;
  if (const uint8_t* builtin = builtin_picture(filename, &size)) {
    if (!missing)
      std::fprintf(stderr, "%s: %s%s, using the built-in picture\n", filename, reason.c_str(),
                   where);
    pcx_decode(builtin, size, double_buffer);
  } else {
    // No picture of that name at all: what a missing file decodes to.
    std::fprintf(stderr, "%s: %s%s, and there is no built-in picture of that name\n", filename,
                 reason.c_str(), where);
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

void load_track(uint8_t* destination) { track_of_frame(double_buffer, destination); }

void track_of_frame(const uint8_t* frame, uint8_t* destination) {
  for (int r = 0; r < kTrackSize; ++r)
    std::memcpy(destination + r * kTrackSize, frame + r * kScreenWidth, kTrackSize);
}
