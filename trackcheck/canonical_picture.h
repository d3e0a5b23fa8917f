// A track picture as the game sees it and nothing more: the file decoded as
// the game decodes it, written again as vantrel-track import writes a
// picture (the default palette, which the game uses whatever a file holds).
// Whatever else a file carried (bytes past its pixels, a palette of its own)
// is gone; the map, and so the track's key, is the same.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> canonical_track_picture(const std::vector<uint8_t>& file);
