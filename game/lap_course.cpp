// The road distance from the finish line, by a breadth-first flood over the
// map from the line's forward edge. The flood never crosses the line, so the
// texels just behind it are the farthest: a whole lap away.
#include "game/lap_course.h"

#include <cmath>
#include <vector>

#include "fpu/fpu.h"
#include "game/car_step.h"

void build_lap_course(lap_course* c, const uint8_t* map, double start_heading) {
  const fpu_sin_cos along = fpu_sincos(start_heading);
  const double along_x = along.sin, along_y = along.cos;
  int step_x = 0, step_y = 0;  // one texel forward across the line
  if (std::fabs(along_x) >= std::fabs(along_y))
    step_x = along_x >= 0 ? 1 : -1;
  else
    step_y = along_y >= 0 ? 1 : -1;

  // Off the map is beyond the flood: the walls keep the car on it.
  auto inside = [](int x, int y) { return x >= 0 && x < kTrackSize && y >= 0 && y < kTrackSize; };
  auto road = [&](int x, int y) {
    return inside(x, y) && !is_wall(map[y * kTrackSize + x]) &&
           !is_finish_line(map[y * kTrackSize + x]);
  };
  auto line = [&](int x, int y) { return inside(x, y) && is_finish_line(map[y * kTrackSize + x]); };

  for (int i = 0; i < kTrackTexels; ++i) c->distance[i] = kNoRoad;
  std::vector<int> queue;
  queue.reserve(kTrackTexels);
  for (int y = 0; y < kTrackSize; ++y)
    for (int x = 0; x < kTrackSize; ++x)
      if (road(x, y) && line(x - step_x, y - step_y)) {
        c->distance[y * kTrackSize + x] = 0;
        queue.push_back(y * kTrackSize + x);
      }
  for (size_t next = 0; next < queue.size(); ++next) {
    const int x = queue[next] % kTrackSize, y = queue[next] / kTrackSize;
    const uint16_t d = c->distance[queue[next]];
    for (int n = 0; n < 9; ++n) {
      const int nx = x + n % 3 - 1, ny = y + n / 3 - 1;
      if (!road(nx, ny) || c->distance[ny * kTrackSize + nx] != kNoRoad) continue;
      c->distance[ny * kTrackSize + nx] = static_cast<uint16_t>(d + 1);
      queue.push_back(ny * kTrackSize + nx);
    }
  }

  // The lap's length: the nearest texel of the line's back edge. A texel that
  // is both (a line one texel deep) counts as forward only.
  c->length = 0;
  for (int y = 0; y < kTrackSize; ++y)
    for (int x = 0; x < kTrackSize; ++x) {
      const uint16_t d = c->distance[y * kTrackSize + x];
      if (d == kNoRoad || d == 0 || !line(x + step_x, y + step_y)) continue;
      if (c->length == 0 || d < c->length) c->length = d;
    }
  // Three splits need room between them: a loop shorter than that is no lap.
  c->way_back = c->length;
  if (c->length < 4) c->length = 0;
  for (int k = 0; k < 3; ++k) c->split_at[k] = c->length * (k + 1) / 4;
}

uint16_t course_distance(const lap_course& c, double x, double y) {
  // The same texel the car's ground lookup reads, and nothing off the map.
  const int texel = texel_under(x, y);
  return texel < 0 ? kNoRoad : c.distance[texel];
}
