// Where a way off the map squeezes through: the fewest texels that, walled
// up, would keep a car from the map's edge. A gap in a wall is such a place,
// and it is narrower than the road, which leads two ways round.
#pragma once

#include <cstdint>
#include <vector>

// The texels (row-major) of the narrowest cross-section that every way from
// the sources to the map's edge passes through, eight-connected over every
// texel that is not a wall: of several as narrow, the one nearest the
// sources. Empty when the sources lie cut off from the edge, or when it is
// wider than `widest` texels.
std::vector<int> narrowest_cut(const uint8_t* map, const std::vector<int>& sources, int widest);
