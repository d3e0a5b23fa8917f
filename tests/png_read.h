// A PNG read back as 8-bit RGB through libpng, for tests of the pictures the
// runner writes.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The picture's pixels, red, green, blue a pixel; empty if it cannot be read.
// width, height and colour_mapped, where given, receive what the file holds.
inline std::vector<uint8_t> read_png_rgb(const std::string& path, int* width = nullptr,
                                         int* height = nullptr, bool* colour_mapped = nullptr) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  if (colour_mapped) *colour_mapped = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  if (width) *width = static_cast<int>(image.width);
  if (height) *height = static_cast<int>(image.height);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  return rgb;
}
