/*
 * Reduces a track picture to its map, hashes a map into its key, and checks the form of a key
 * given as text.
 */
#include "trackkey/track_key.h"

#include <cctype>
#include <vector>

#include "assets/builtin.h"
#include "digest/digest.h"
#include "gfx/pcx.h"
#include "gfx/screen.h"
#include "track/track_list.h"

std::string track_key(const uint8_t* map) { return sha256_hex(map, kTrackTexels); }

bool is_track_key(const std::string& text) {
  if (text.size() != kTrackKeyDigits) return false;
  // The cast keeps bytes above 127 from reaching isxdigit as negative values, which it does not
  // define.
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

void map_of_picture(const uint8_t* bytes, size_t size, uint8_t* map) {
  std::vector<uint8_t> frame(kFrameBytes);
  pcx_decode(bytes, size, frame.data());
  track_of_frame(frame.data(), map);
}

const uint8_t* builtin_track_picture(int number, size_t* size) {
  const builtin_track* t = find_builtin_track(number);
  // With no such track, *size is left unwritten.
  return t ? builtin_picture(t->picture, size) : nullptr;
}
