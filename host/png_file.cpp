#include "host/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/write_file.h"

namespace {

// libpng's simplified writer into a kept file, so that a failure (opening,
// writing, syncing) comes back with the reason and leaves an old picture of
// that name as it was.
bool write_image(const std::string& path, png_image* image, const void* pixels, int stride,
                 const void* colormap, std::string* error) {
  kept_file kept;
  if (!kept_file_open(&kept, path, "picture", error, kDevicesWrittenStraight)) return false;
  errno = 0;
  const bool written = png_image_write_to_stdio(image, kept.file, 0, pixels, stride, colormap) != 0;
  const int write_errno = errno;
  if (!written) {
    // The system's reason where there is one; libpng's own words otherwise.
    *error = path + ": cannot write the picture: " +
             (write_errno ? std::string(std::strerror(write_errno)) : std::string(image->message));
    png_image_free(image);
    kept_file_abandon(&kept);
    return false;
  }
  return kept_file_commit(&kept, error);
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
