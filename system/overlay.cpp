// The layer over the shown picture, common to every backend.
#include <cstring>

#include "system/system.h"

namespace {
struct overlay_layer {
  uint8_t pixels[kVideoBytes];
  overlay_layer() { std::memset(pixels, kOverlayClear, sizeof pixels); }
};
overlay_layer layer;
}  // namespace

uint8_t* plat_overlay() { return layer.pixels; }

void plat_compose_overlay(const uint8_t* video, uint8_t* out) {
  for (int i = 0; i < kVideoBytes; ++i)
    out[i] = layer.pixels[i] == kOverlayClear ? video[i] : layer.pixels[i];
}
