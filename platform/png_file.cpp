#include "platform/png_file.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// libpng's simplified writer over an open file, so every failure, opening,
// writing or closing, comes back with the reason.
bool write_image(const std::string& path, png_image* image, const void* pixels, int stride,
                 const void* colormap, std::string* error) {
  struct stat st;
  const bool existed = lstat(path.c_str(), &st) == 0;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = path + ": cannot write the picture: " + std::strerror(errno);
    return false;
  }
  errno = 0;
  const bool written = png_image_write_to_stdio(image, f, 0, pixels, stride, colormap) != 0;
  const int write_errno = errno;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    // The system's reason where there is one; libpng's own words otherwise.
    const int why = written ? errno : write_errno;
    *error = path + ": cannot write the picture: " +
             (why ? std::string(std::strerror(why)) : std::string(image->message));
    png_image_free(image);
    // Half a picture is no picture: one this run made goes again.
    if (!existed) unlink(path.c_str());
    return false;
  }
  return true;
}

png_image image_of(picture_size size, png_uint_32 format) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size.width);
  image.height = static_cast<png_uint_32>(size.height);
  image.format = format;
  return image;
}

}  // namespace

bool write_png(const std::string& path, const uint8_t* pixels, picture_size size,
               const uint8_t palette[256][3], std::string* error) {
  // A colour-mapped image is written as a palette PNG, index for index.
  png_image image = image_of(size, PNG_FORMAT_RGB_COLORMAP);
  image.colormap_entries = 256;
  return write_image(path, &image, pixels, size.width, palette, error);
}

bool write_png_rgba(const std::string& path, const uint8_t* rgba, picture_size size,
                    std::string* error) {
  png_image image = image_of(size, PNG_FORMAT_RGBA);
  return write_image(path, &image, rgba, 4 * size.width, nullptr, error);
}
