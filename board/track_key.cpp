/*
 * Gives a track its identity: map_of_picture turns picture bytes into a map and track_key hashes
 * that map, so two different picture files that hold the same map share one key.
 */
#include "board/track_key.h"

#include <cctype>

#include "assets/builtin.h"
#include "board/digest.h"
#include "gfx/pcx.h"
#include "gfx/screen.h"
#include "track/track_list.h"

std::string track_key(const uint8_t* map) { return sha256_hex(map, kTrackTexels); }

bool is_track_key(const std::string& text) {
  if (text.size() != kTrackKeyDigits) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::mutex& offscreen_frame_lock() {
  static std::mutex frame_in_use;
  return frame_in_use;
}

void map_of_picture(const uint8_t* bytes, size_t size, uint8_t* map) {
  // Held across both steps: another decode between them would overwrite the frame before
  // load_track reads it.
  const std::lock_guard<std::mutex> hold(offscreen_frame_lock());
  pcx_decode(bytes, size, double_buffer);
  load_track(map);
}

const uint8_t* builtin_track_picture(int number, size_t* size) {
  const builtin_track* t = find_builtin_track(number);
  return t ? builtin_picture(t->picture, size) : nullptr;
}
