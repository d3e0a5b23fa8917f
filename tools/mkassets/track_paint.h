// The track picture: the map in its top-left square, the legend beside it.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/mkassets/circuit.h"

// Paints the whole 320 x 200 picture: the road with its ice and tyre marks,
// the striped kerbs, the chequered finish line, the snow and the trees, the
// wall round the map, and the legend's words, swatches and small map.
void paint_track_picture(const circuit& track, const std::vector<road_sample>& samples,
                         double length, uint8_t* picture);

// The legend's parts, for any track picture whose map is painted already.
// The map at half size, its top-left at (left, top): of each 2 x 2 block the
// texel that matters most (finish line, wall, road shown in road_colour, the
// rest as it is). road marks the map's road texels, row-major.
void paint_minimap(uint8_t* picture, const std::vector<bool>& road, uint8_t road_colour, int left,
                   int top);
// A 12 x 8 sample of a kerb, the finish chequer, the road or a tree at (s.x, s.y).
void paint_swatch(uint8_t* picture, const ground_colours& colours, const legend_swatch& s);
