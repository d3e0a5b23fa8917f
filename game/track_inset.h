// The map of the track in a corner of the shown picture: the road a third of
// its size, see-through, north up as the track is painted, with a dot for the
// car (and for the ghost while it shows) and the finish line marked. The far
// ground of the game's own view breaks into stripes; this is how a player
// sees the next hairpin coming.
//
// North up rather than turned with the car: the map then stays the picture
// the player painted or knows from the README, made once and never redrawn,
// so at a third of the size its thin walls never crawl or shimmer as they
// would turned a little every frame; only the dots move.
#pragma once

#include <cstdint>

#include "game/lap_course.h"
#include "machine/mode13.h"
#include "track/track.h"

inline constexpr int kInsetScale = 3;  // texels a side to one pixel of the map
inline constexpr int kInsetSide = (kTrackSize + kInsetScale - 1) / kInsetScale;  // 67 pixels
// Top right, over the sky: right of and under the time trial's line, clear of
// the status line and of the car.
inline constexpr int kInsetLeft = kScreenWidth - 3 - kInsetSide, kInsetTop = 19;

// The map's colours, in the default VGA palette the game keeps.
inline constexpr uint8_t kInsetWall = 0;     // black
inline constexpr uint8_t kInsetRoad = 15;    // white, on every other pixel
inline constexpr uint8_t kInsetFinish = 12;  // light red
inline constexpr uint8_t kInsetCar = 14;     // yellow
inline constexpr uint8_t kInsetGhost = 13;   // light magenta

struct track_inset {
  uint8_t picture[kInsetSide * kInsetSide];  // kOverlayClear where the game shows through
};

// The map of this track, once at the start: a wall wherever a wall texel
// lies in the pixel's square, else the finish line, else the road (any texel
// the car can reach from the line) in a checker; the rest see-through.
void build_track_inset(track_inset* inset, const uint8_t* map, const lap_course& road);

// The layer's pixel (column, row) where the point (x, y) of the track shows.
void inset_pixel(double x, double y, int* column, int* row);

// The map into the layer (kVideoBytes), with a dot of colour for a car at
// (x, y): three by three pixels round its place in a black ring, clipped to
// the map.
void draw_track_inset(const track_inset& inset, uint8_t* layer);
void draw_inset_dot(uint8_t* layer, double x, double y, uint8_t colour);
