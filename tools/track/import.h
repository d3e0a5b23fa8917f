// Tracks painted in any picture program: a PNG the size of the map, one pixel
// a texel, in the colour key (trackcheck/colour_key.h), becomes a track picture in the game's
// palette, the map textured as the game's own tracks are and a legend in the
// right-hand 120 columns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trackcheck/colour_key.h"

// Reads the PNG into one kind a map texel, row-major. On failure returns false
// with *error a sentence naming the file and, for a colour off the key, the
// pixel.
bool read_painted_track(const std::string& path, std::vector<ground_kind>* kinds,
                        std::string* error);

// Paints the 320 x 200 track picture: the map from the kinds, the legend
// (with `title` under the game's name, and a small map) beside it.
void paint_imported_track(const std::vector<ground_kind>& kinds, const std::string& title,
                          uint8_t* picture);
