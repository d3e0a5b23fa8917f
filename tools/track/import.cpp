#include "tools/track/import.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/pcx_writer.h"
#include "host/read_file.h"
#include "tools/mkassets/circuit.h"
#include "tools/mkassets/scatter.h"
#include "tools/mkassets/text_paint.h"
#include "tools/mkassets/track_paint.h"
#include "track/track.h"

namespace {

constexpr uint32_t kSeed = 2024;  // of the texture's scatter

ground_colours legend_colours() {
  ground_colours c{};
  c.snow = kPaintSnow, c.road = kPaintRoad, c.canopy = kPaintCanopy,
  c.canopy_light = kPaintCanopyLight, c.canopy_dark = kPaintCanopyDark;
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
      return value_noise(kSeed, 2, x / 3.0, y / 3.0) < 0.3 ? kPaintRoadDull : kPaintRoad;
    case ground_kind::trees: {
      const double n = value_noise(kSeed, 8, x / 2.0, y / 2.0);
      return n < 0.3 ? kPaintCanopyDark : n > 0.7 ? kPaintCanopyLight : kPaintCanopy;
    }
    case ground_kind::snow:
      break;
  }
  if (scatter_unit(kSeed, 6, x, y) < 0.035) return kPaintSpeck;
  return value_noise(kSeed, 5, x / 9.0, y / 5.0) > 0.68 ? kPaintDrift : kPaintSnow;
}

// A PNG being decoded: where its rows go, how far it is, what went wrong.
struct png_decoding {
  uint8_t* rgba;  // 200 x 200 pixels
  int last_pass;  // 0, or 6 for an interlaced picture
  bool header;    // the header is read: a PNG so far
  bool done;      // the last row of the last pass is in
  std::string size_fault;
  char message[200];
};

[[noreturn]] void png_failed(png_structp png, png_const_charp message) {
  png_decoding* d = static_cast<png_decoding*>(png_get_error_ptr(png));
  std::snprintf(d->message, sizeof d->message, "%s", message);
  png_longjmp(png, 1);
}

void png_warned(png_structp, png_const_charp) {}

// The header is in: a picture of another size than the map's is not decoded;
// otherwise every form of PNG is turned into 8-bit RGBA as stored.
void png_header_read(png_structp png, png_infop info) {
  png_decoding* d = static_cast<png_decoding*>(png_get_progressive_ptr(png));
  d->header = true;
  const png_uint_32 width = png_get_image_width(png, info),
                    height = png_get_image_height(png, info);
  if (width != kTrackSize || height != kTrackSize) {
    d->size_fault = "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels; a painted track is " + std::to_string(kTrackSize) + " x " +
                    std::to_string(kTrackSize) + ", one pixel a texel";
    png_error(png, "wrong size");
  }
  png_set_expand(png);  // a palette, grey under 8 bits and a transparent colour to RGBA
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  d->last_pass = png_set_interlace_handling(png) - 1;
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != 4u * kTrackSize) png_error(png, "unexpected row size");
}

void png_row_read(png_structp png, png_bytep row, png_uint_32 y, int pass) {
  png_decoding* d = static_cast<png_decoding*>(png_get_progressive_ptr(png));
  if (y >= static_cast<png_uint_32>(kTrackSize)) return;
  png_progressive_combine_row(png, d->rgba + 4 * kTrackSize * y, row);
  if (pass == d->last_pass && y == kTrackSize - 1u) d->done = true;
}

// Decodes the PNG's samples as they are stored, eight bits each (sixteen
// scaled down; no gamma or colour-space chunk consulted, for the key is
// painted in numbers), into 200 x 200 RGBA. The size is read first and a
// picture of another is not decoded; the bytes are handed over a little at a
// time and no more once the image's own rows are in, so data after them is
// never inflated. On failure returns false with *why (or d->size_fault) set.
bool decode_png(const std::string& bytes, png_decoding* d, std::string* why) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, d, png_failed, png_warned);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    *why = "cannot read the picture (out of memory)";
    return false;
  }
  size_t at = 0;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    *why = std::string(d->header ? "cannot read the picture (" : "not a PNG picture (") +
           d->message + ")";
    return false;
  }
  // Colour profiles and text are not the key's business: left packed.
  static const png_byte kIgnored[] = "iCCP\0zTXt\0iTXt\0tEXt\0sPLT\0eXIf";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnored, 6);
  png_set_progressive_read_fn(png, d, png_header_read, png_row_read, nullptr);
  constexpr size_t kStep = 4096;
  while (!d->done && at < bytes.size()) {
    const size_t n = bytes.size() - at < kStep ? bytes.size() - at : kStep;
    png_process_data(png, info, reinterpret_cast<png_bytep>(const_cast<char*>(bytes.data() + at)),
                     n);
    at += n;
  }
  if (!d->done) png_error(png, "the file ends in the middle of the picture");
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool read_painted_track(const std::string& path, std::vector<ground_kind>* kinds,
                        std::string* error) {
  std::string bytes, why;
  if (!host_read_file(path, kMaxReadBytes, &bytes, &why)) {
    *error = path + ": cannot open: " + why;
    return false;
  }
  std::vector<uint8_t> rgba(4 * kTrackTexels);
  png_decoding d{rgba.data(), 0, false, false, "", ""};
  if (!decode_png(bytes, &d, &why)) {
    *error = path + ": " + (d.size_fault.empty() ? why : d.size_fault);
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
    for (const key_colour& k : kColourKey)
      if (std::abs(px[0] - k.r) <= kColourNear && std::abs(px[1] - k.g) <= kColourNear &&
          std::abs(px[2] - k.b) <= kColourNear)
        found = &k;
    if (!found) {
      std::string names;
      for (const key_colour& k : kColourKey)
        names += std::string(names.empty() ? "" : ", ") + k.name;
      *error = path + where + ", not a colour of the key (" + names + ")";
      return false;
    }
    (*kinds)[i] = found->kind;
  }
  return true;
}

void paint_imported_track(const std::vector<ground_kind>& kinds, const std::string& title,
                          uint8_t* picture) {
  std::memset(picture, kPaintSnow, kPictureBytes);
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
  paint_minimap(picture, road, kPaintRoad, 210, 94);
}
