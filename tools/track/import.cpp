#include "tools/track/import.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/read_file.h"
#include "tools/mkassets/circuit.h"
#include "tools/mkassets/pcx_writer.h"
#include "tools/mkassets/scatter.h"
#include "tools/mkassets/text_paint.h"
#include "tools/mkassets/track_paint.h"
#include "track/track.h"

namespace {

struct key_colour {
  ground_kind kind;
  uint8_t r, g, b;
  const char* name;
};

constexpr key_colour kKey[] = {
    {ground_kind::wall_blue, 0x00, 0x00, 0xFF, "blue wall #0000FF"},
    {ground_kind::wall_yellow, 0xFF, 0xFF, 0x00, "yellow wall #FFFF00"},
    {ground_kind::finish, 0x00, 0x00, 0x00, "finish line #000000"},
    {ground_kind::road, 0x80, 0x80, 0x80, "road #808080"},
    {ground_kind::snow, 0xFF, 0xFF, 0xFF, "snow #FFFFFF"},
    {ground_kind::trees, 0x00, 0x80, 0x00, "trees #008000"},
};
constexpr int kNear = 48;  // per component, the blur a key colour may carry

// The colours of an imported track, from the default palette: the walls and
// the chequer as the track value has them, the rest as on the game's own tracks.
// Each kind has colours of its own, so the map reads back to its kinds.
constexpr uint8_t kRoad = 78, kRoadDull = 79, kSnow = 15, kDrift = 101, kSpeck = 103;
constexpr uint8_t kCanopy = 120, kCanopyLight = 144, kCanopyDark = 192;
constexpr uint32_t kSeed = 2024;  // of the texture's scatter

ground_colours legend_colours() {
  ground_colours c{};
  c.snow = kSnow, c.road = kRoad, c.canopy = kCanopy, c.canopy_light = kCanopyLight,
  c.canopy_dark = kCanopyDark;
  return c;
}

uint8_t colour_for(ground_kind k, int x, int y) {
  switch (k) {
    case ground_kind::wall_blue:
      return kWallBlue;
    case ground_kind::wall_yellow:
      return kWallYellow;
    case ground_kind::finish:
      return ((x / 2 + y / 2) & 1) ? kFinishLast : kFinishFirst;
    case ground_kind::road:
      // Duller patches on the ice, so the view shows the car moving.
      return value_noise(kSeed, 2, x / 3.0, y / 3.0) < 0.3 ? kRoadDull : kRoad;
    case ground_kind::trees: {
      const double n = value_noise(kSeed, 8, x / 2.0, y / 2.0);
      return n < 0.3 ? kCanopyDark : n > 0.7 ? kCanopyLight : kCanopy;
    }
    case ground_kind::snow:
      break;
  }
  if (scatter_unit(kSeed, 6, x, y) < 0.035) return kSpeck;
  return value_noise(kSeed, 5, x / 9.0, y / 5.0) > 0.68 ? kDrift : kSnow;
}

}  // namespace

ground_kind kind_of_colour(uint8_t c) {
  if (c == kWallBlue) return ground_kind::wall_blue;
  if (c == kWallYellow) return ground_kind::wall_yellow;
  if (is_finish_line(c)) return ground_kind::finish;
  if (c == kRoad || c == kRoadDull) return ground_kind::road;
  if (c == kCanopy || c == kCanopyLight || c == kCanopyDark) return ground_kind::trees;
  return ground_kind::snow;
}

bool read_painted_track(const std::string& path, std::vector<ground_kind>* kinds,
                        std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // Far larger than any 200 x 200 picture: a wrong file is not read whole.
  constexpr size_t kLimit = 16u << 20;
  std::string bytes, why;
  if (!host_read_file(path, kLimit, &bytes, &why)) {
    *error = path + ": cannot open: " + why;
    return false;
  }
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    *error = path + ": not a PNG picture (" + image.message + ")";
    return false;
  }
  if (image.width != kTrackSize || image.height != kTrackSize) {
    *error = path + ": the picture is " + std::to_string(image.width) + " x " +
             std::to_string(image.height) + " pixels; a painted track is " +
             std::to_string(kTrackSize) + " x " + std::to_string(kTrackSize) +
             ", one pixel a texel";
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  const bool read = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
  if (!read) {
    *error = path + ": cannot read the picture (" + image.message + ")";
    return false;
  }
  kinds->assign(kTrackTexels, ground_kind::snow);
  for (int i = 0; i < kTrackTexels; ++i) {
    const uint8_t* px = &rgba[4 * i];
    char where[96];
    std::snprintf(where, sizeof where, ": the pixel at (%d, %d) is #%02X%02X%02X", i % kTrackSize,
                  i / kTrackSize, px[0], px[1], px[2]);
    if (px[3] != 255) {
      *error = path + where + ", see-through (alpha " + std::to_string(px[3]) +
               "); every pixel of a painted track is one of the key's colours";
      return false;
    }
    const key_colour* found = nullptr;
    for (const key_colour& k : kKey)
      if (std::abs(px[0] - k.r) <= kNear && std::abs(px[1] - k.g) <= kNear &&
          std::abs(px[2] - k.b) <= kNear)
        found = &k;
    if (!found) {
      std::string names;
      for (const key_colour& k : kKey) names += std::string(names.empty() ? "" : ", ") + k.name;
      *error = path + where + ", not a colour of the key (" + names + ")";
      return false;
    }
    (*kinds)[i] = found->kind;
  }
  return true;
}

void paint_imported_track(const std::vector<ground_kind>& kinds, const std::string& title,
                          uint8_t* picture) {
  std::memset(picture, kSnow, kPictureBytes);
  std::vector<bool> road(kTrackTexels);
  for (int y = 0; y < kTrackSize; ++y)
    for (int x = 0; x < kTrackSize; ++x) {
      const ground_kind k = kinds[y * kTrackSize + x];
      picture[y * kPictureWidth + x] = colour_for(k, x, y);
      road[y * kTrackSize + x] = k == ground_kind::road;
    }
  // The legend, laid out as on the game's own tracks.
  const ground_colours c = legend_colours();
  paint_text(picture, 208, 6, 2, kWallBlue, "VANTREL");
  paint_text(picture, 212, 26, 1, 8, title.substr(0, 13));
  const struct {
    const char* kind;
    const char* word;
  } swatches[] = {{"kerb", "WALL"}, {"finish", "FINISH"}, {"road", "ROAD"}, {"tree", "PINES"}};
  int y = 44;
  for (const auto& s : swatches) {
    paint_swatch(picture, c, {s.kind, 212, y});
    paint_text(picture, 228, y, 1, 8, s.word);
    y += 12;
  }
  paint_minimap(picture, road, kRoad, 210, 94);
}
