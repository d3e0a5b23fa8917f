// A picture as a PNG file, through libpng: 8-bit colour indices with their
// 256-entry palette, so the file holds the very colour numbers of the screen.
#pragma once

#include <cstdint>
#include <string>

#include "picture/picture.h"

// Writes pixels (size.width x size.height indices, row-major) with the 8-bit
// palette to path. On failure returns false with *error saying why.
bool write_png(const std::string& path, const uint8_t* pixels, picture_size size,
               const uint8_t palette[256][3], std::string* error);
// Writes rgba (size.width x size.height pixels of red, green, blue, alpha,
// 8 bits each, row-major) as a truecolour PNG with alpha. As write_png.
bool write_png_rgba(const std::string& path, const uint8_t* rgba, picture_size size,
                    std::string* error);
