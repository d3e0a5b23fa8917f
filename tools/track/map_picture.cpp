#include "tools/track/map_picture.h"

#include <cstdlib>
#include <vector>

#include "host/png_file.h"
#include "platform/platform.h"

namespace {

// Colours of the default palette that stand out on snow, ice and kerb alike.
constexpr uint8_t kLapColour = 40;      // bright red: the driven lap
constexpr uint8_t kProblemColour = 13;  // light magenta: a problem and its way
constexpr uint8_t kRingEdge = 0;        // black round each ring, to lift it off the map

constexpr int kSide = kTrackSize * kMapPictureScale;

struct canvas {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kSide * kSide);
  void dot(int x, int y, int r, uint8_t colour) {
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        const int px = x + dx, py = y + dy;
        if (px >= 0 && py >= 0 && px < kSide && py < kSide) pixels[py * kSide + px] = colour;
      }
  }
  // A ring of radius r round (x, y), in picture pixels.
  void ring(int x, int y, int r, uint8_t colour, int width) {
    for (int dy = -r - width; dy <= r + width; ++dy)
      for (int dx = -r - width; dx <= r + width; ++dx) {
        const int d2 = dx * dx + dy * dy;
        if (d2 < r * r || d2 > (r + width) * (r + width)) continue;
        const int px = x + dx, py = y + dy;
        if (px >= 0 && py >= 0 && px < kSide && py < kSide) pixels[py * kSide + px] = colour;
      }
  }
};

// The centre of a texel in the picture.
int centre(int texel) { return texel * kMapPictureScale + kMapPictureScale / 2; }

}  // namespace

bool write_map_picture(const track_report& report, const std::string& path, std::string* error) {
  if (!report.map_read) {
    *error = path + ": no picture of the map, for " + report.name + " could not be read as a track";
    return false;
  }
  canvas c;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      c.pixels[y * kSide + x] =
          report.map[(y / kMapPictureScale) * kTrackSize + x / kMapPictureScale];
  // The lap underneath, the problems over it.
  for (const finding& f : report.findings)
    if (f.check == "lap")
      for (const map_point& p : f.path) c.dot(centre(p.x), centre(p.y), 1, kLapColour);
  for (const finding& f : report.findings) {
    if (f.ok) continue;
    if (f.check != "lap")
      for (const map_point& p : f.path) c.dot(centre(p.x), centre(p.y), 1, kProblemColour);
    for (const map_point& p : f.marks) {
      c.ring(centre(p.x), centre(p.y), 9, kRingEdge, 5);
      c.ring(centre(p.x), centre(p.y), 10, kProblemColour, 3);
    }
  }
  uint8_t palette[256][3];
  plat_palette_to_8bit(reinterpret_cast<const uint8_t(*)[3]>(plat_default_palette()), palette);
  return write_png(path, c.pixels.data(), picture_size{kSide, kSide}, palette, error);
}
