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
