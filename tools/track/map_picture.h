// The check as a picture: the track map enlarged, the driven lap drawn on it
// and every problem ringed, with the ways that show it (the way off the map,
// the way round the finish line).
#pragma once

#include <string>

#include "trackcheck/track_check.h"

inline constexpr int kMapPictureScale = 3;  // picture pixels a texel: 600 x 600

// Writes the report's map as a PNG in the game's colours. On failure returns
// false with *error saying why. A report whose picture could not be read
// writes nothing and says so.
bool write_map_picture(const track_report& report, const std::string& path, std::string* error);
