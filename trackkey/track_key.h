// What the board knows a track by: the SHA-256 of its 40,000-texel map as 64
// lowercase hex digits. The FNV checksum that names best-lap files is no
// good here: two maps with one checksum can be made on purpose, two with one
// SHA-256 cannot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "track/track.h"

inline constexpr size_t kTrackKeyDigits = 64;

std::string track_key(const uint8_t* map);

// True for 64 hex digits (either case).
bool is_track_key(const std::string& text);

// The map of a track picture's bytes exactly as the game captures it (the
// picture decoded, its top-left square), into a frame of the call's own: any
// number may run at once.
void map_of_picture(const uint8_t* bytes, size_t size, uint8_t* map);

// The built-in track of that number's picture bytes (compiled in), or
// nullptr when there is no such track.
const uint8_t* builtin_track_picture(int number, size_t* size);
