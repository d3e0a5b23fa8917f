// Writing standard 256-colour PCX pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/mode13.h"

inline constexpr int kPictureWidth = kScreenWidth, kPictureHeight = kScreenHeight;
inline constexpr int kPictureBytes = kPictureWidth * kPictureHeight;

// A 320 x 200 picture of colour indices, row-major, as a PCX file: version 5,
// 8 bits a pixel in one plane, 320 bytes a line, run-length encoded line by
// line, then the 0Ch marker and the 256-colour palette in 8-bit components.
// palette6 holds 768 bytes of 6-bit components, red, green, blue per entry.
std::vector<uint8_t> pcx_encode(const uint8_t* pixels, const uint8_t* palette6);
