/*
 * Writes a picture of one-byte palette indices as a PNG file, turning a failed open, encode or
 * close into one message that names the path.
 */
#include "tools/replay/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool write_png(const std::string& path, const uint8_t* pixels, picture_size size,
               const uint8_t palette[256][3], std::string* error) {
  // libpng's simplified writer: a colour-mapped image is written as a
  // palette PNG, index for index.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size.width);
  image.height = static_cast<png_uint_32>(size.height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 256;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = path + ": cannot write the picture: " + std::strerror(errno);
    return false;
  }
  // The stride equals the width, so the rows must lie in pixels without padding.
  const bool written = png_image_write_to_stdio(&image, f, 0, pixels, size.width, palette) != 0;
  // Closing flushes the last buffered bytes, so a full disk may show only here; errno then has the
  // reason, not image.message.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    *error = path + ": cannot write the picture: " +
             (written ? std::string(std::strerror(errno)) : std::string(image.message));
    png_image_free(&image);
    return false;
  }
  return true;
}
