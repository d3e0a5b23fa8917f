/*
 * Reduces the track's map to a small picture, then copies that picture and the cars' dots into a
 * layer of screen width. build_track_inset fills the picture from the map and the lap course, and
 * needs both ready. draw_track_inset must come before draw_inset_dot on the same layer, or the map
 * would cover the dots.
 */
#include "game/track_inset.h"

#include <cmath>

#include "machine/machine.h"
#include "system/system.h"

namespace {

// The order is the strength: build_track_inset compares kinds with >, so a later one wins the
// pixel.
enum texel_kind { kSeeThrough, kRoad, kFinish, kWall };

texel_kind kind_of(const uint8_t* map, const lap_course& road, int x, int y) {
  const uint8_t colour = map_texel(map, x, y);
  if (is_wall(colour)) return kWall;
  if (is_finish_line(colour)) return kFinish;
  // The inset's side is rounded up to whole pixels, so its last squares can reach past the track,
  // where distance has no entry.
  if (x < kTrackSize && y < kTrackSize && road.distance[y * kTrackSize + x] != kNoRoad)
    return kRoad;
  return kSeeThrough;
}

}  // namespace

void build_track_inset(track_inset* inset, const uint8_t* map, const lap_course& road) {
  for (int row = 0; row < kInsetSide; ++row)
    for (int column = 0; column < kInsetSide; ++column) {
      // The strongest kind in the pixel's square: a thin wall never drops out.
      texel_kind kind = kSeeThrough;
      for (int dy = 0; dy < kInsetScale; ++dy)
        for (int dx = 0; dx < kInsetScale; ++dx) {
          const texel_kind k =
              kind_of(map, road, column * kInsetScale + dx, row * kInsetScale + dy);
          if (k > kind) kind = k;
        }
      uint8_t& pixel = inset->picture[row * kInsetSide + column];
      // The road in a checker, so the sky shows through half of it.
      pixel = kind == kWall                              ? kInsetWall
              : kind == kFinish                          ? kInsetFinish
              : kind == kRoad && (row + column) % 2 == 0 ? kInsetRoad
                                                         : kOverlayClear;
    }
}

// Floor rather than a plain cast keeps points left of or above the track off the map: x = -1 gives
// -1, where a cast would give 0, the first column.
void inset_pixel(double x, double y, int* column, int* row) {
  *column = kInsetLeft + static_cast<int>(std::floor(x / kInsetScale));
  *row = kInsetTop + static_cast<int>(std::floor(y / kInsetScale));
}

void draw_track_inset(const track_inset& inset, uint8_t* layer) {
  for (int row = 0; row < kInsetSide; ++row)
    for (int column = 0; column < kInsetSide; ++column) {
      const uint8_t pixel = inset.picture[row * kInsetSide + column];
      if (pixel != kOverlayClear)
        layer[(kInsetTop + row) * kScreenWidth + kInsetLeft + column] = pixel;
    }
}

void draw_inset_dot(uint8_t* layer, double x, double y, uint8_t colour) {
  // Written as a negated range so that NaN is turned away too, and whatever passes fits an int.
  if (!(x > -kTrackSize && x < 2 * kTrackSize && y > -kTrackSize && y < 2 * kTrackSize)) return;
  int column, row;
  inset_pixel(x, y, &column, &row);
  // Three by three in its colour inside a black ring, so it shows on the
  // road's checker and on a wall alike.
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const int c = column + dx, r = row + dy;
      if (c < kInsetLeft || c >= kInsetLeft + kInsetSide || r < kInsetTop ||
          r >= kInsetTop + kInsetSide)
        continue;
      const bool ring = dx == -2 || dx == 2 || dy == -2 || dy == 2;
      layer[r * kScreenWidth + c] = ring ? kInsetWall : colour;
    }
}
