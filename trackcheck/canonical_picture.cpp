/*
 * Passes a picture through a single frame buffer, the one thing that links the decoder to the
 * encoder.
 */
#include "trackcheck/canonical_picture.h"

#include "gfx/pcx.h"
#include "gfx/pcx_writer.h"
#include "gfx/screen.h"
#include "machine/machine.h"

std::vector<uint8_t> canonical_track_picture(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> frame(kFrameBytes);
  pcx_decode(file.data(), file.size(), frame.data());
  return pcx_encode(frame.data(), plat_default_palette());
}
