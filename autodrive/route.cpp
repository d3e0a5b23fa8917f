// Planning the lap: the cheapest way from just past the finish line round to
// just before it, where texels near a wall cost more, so the way keeps to
// the middle of the road; then smoothed into a line a car can follow.
#include "autodrive/route.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include "fpu/fpu.h"
#include "track/track.h"

namespace {

constexpr int kSide = kTrackSize;

// Distance in texels from each texel to the nearest wall or the map's edge,
// by a two-pass chamfer (steps of 1 and 1.414).
std::vector<double> clearance(const uint8_t* map) {
  std::vector<double> d(kSide * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const bool edge = x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1;
      d[y * kSide + x] = is_wall(map[y * kSide + x]) ? 0.0 : edge ? 1.0 : 1e9;
    }
  auto relax = [&](int x, int y, int dx, int dy, double step) {
    const int nx = x + dx, ny = y + dy;
    if (nx < 0 || ny < 0 || nx >= kSide || ny >= kSide) return;
    d[y * kSide + x] = std::min(d[y * kSide + x], d[ny * kSide + nx] + step);
  };
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      relax(x, y, -1, 0, 1.0), relax(x, y, 0, -1, 1.0);
      relax(x, y, -1, -1, 1.414), relax(x, y, 1, -1, 1.414);
    }
  for (int y = kSide - 1; y >= 0; --y)
    for (int x = kSide - 1; x >= 0; --x) {
      relax(x, y, 1, 0, 1.0), relax(x, y, 0, 1, 1.0);
      relax(x, y, 1, 1, 1.414), relax(x, y, -1, 1, 1.414);
    }
  return d;
}

// The first texel off the finish line from the start along (dx, dy).
bool step_off_line(const uint8_t* map, double x, double y, double dx, double dy, int* out) {
  for (int i = 0; i < 60; ++i, x += dx, y += dy) {
    const int c = static_cast<int>(x), r = static_cast<int>(y);
    if (c < 0 || r < 0 || c >= kSide || r >= kSide || is_wall(map[r * kSide + c])) return false;
    if (!is_finish_line(map[r * kSide + c])) {
      // A couple of texels more, so the car is clearly off the line.
      const int c2 = static_cast<int>(x + 2 * dx), r2 = static_cast<int>(y + 2 * dy);
      const bool further = c2 >= 0 && r2 >= 0 && c2 < kSide && r2 < kSide &&
                           !is_wall(map[r2 * kSide + c2]) && !is_finish_line(map[r2 * kSide + c2]);
      *out = further ? r2 * kSide + c2 : r * kSide + c;
      return true;
    }
  }
  return false;
}

// Cheapest way from `from` to `to` over texels that are neither wall nor
// finish line, so it cannot cut back across the line: it has to go round.
std::vector<int> cheapest_way(const uint8_t* map, const std::vector<double>& clear, int from,
                              int to) {
  std::vector<double> cost(kSide * kSide, 1e18);
  std::vector<int> came(kSide * kSide, -1);
  using item = std::pair<double, int>;
  std::priority_queue<item, std::vector<item>, std::greater<item>> open;
  cost[from] = 0, open.push({0.0, from});
  while (!open.empty()) {
    const auto [c, at] = open.top();
    open.pop();
    if (c > cost[at]) continue;
    if (at == to) break;
    const int x = at % kSide, y = at / kSide;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if ((!dx && !dy) || nx < 0 || ny < 0 || nx >= kSide || ny >= kSide) continue;
        const int n = ny * kSide + nx;
        if (is_wall(map[n]) || is_finish_line(map[n])) continue;
        // Near a wall a texel costs much more than one in the open road.
        const double near = std::max(clear[n], 0.5);
        const double step = (dx && dy ? 1.414 : 1.0) * (1.0 + 60.0 / (near * near));
        if (c + step < cost[n]) cost[n] = c + step, came[n] = at, open.push({c + step, n});
      }
  }
  std::vector<int> way;
  if (came[to] < 0) return way;
  for (int at = to; at != -1; at = came[at]) way.push_back(at);
  std::reverse(way.begin(), way.end());
  return way;
}

// Evenly spaced points, `spacing` apart, along the closed polyline.
std::vector<route_point> resample(const std::vector<route_point>& in, double spacing) {
  std::vector<route_point> out;
  double carry = 0.0;
  const size_t n = in.size();
  for (size_t i = 0; i < n; ++i) {
    const route_point a = in[i], b = in[(i + 1) % n];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    double t = carry;
    while (t < len) {
      out.push_back({a.x + (b.x - a.x) * t / len, a.y + (b.y - a.y) * t / len});
      t += spacing;
    }
    carry = t - len;
  }
  return out;
}

// Rounds the corners of the closed line: each pass moves every point toward
// the middle of its neighbours.
void smooth(std::vector<route_point>* points, int passes, int reach) {
  const long n = static_cast<long>(points->size());
  for (int p = 0; p < passes; ++p) {
    std::vector<route_point> next(n);
    for (long i = 0; i < n; ++i) {
      double sx = 0, sy = 0;
      for (long k = -reach; k <= reach; ++k) {
        const route_point& q = (*points)[((i + k) % n + n) % n];
        sx += q.x, sy += q.y;
      }
      next[i] = {sx / (2 * reach + 1), sy / (2 * reach + 1)};
    }
    *points = std::move(next);
  }
}

}  // namespace

const route_point& route_at(const route& r, long at, long i) {
  const long n = static_cast<long>(r.points.size());
  return r.points[((at + i) % n + n) % n];
}

bool plan_route(const uint8_t* map, double start_x, double start_y, double heading, route* out,
                std::string* error) {
  const int column = static_cast<int>(start_x), row = static_cast<int>(start_y);
  if (column < 0 || row < 0 || column >= kSide || row >= kSide ||
      !is_finish_line(map[row * kSide + column])) {
    *error = "the start is not on the finish line";
    return false;
  }
  const fpu_sin_cos along = fpu_sincos(heading);
  const double dx = along.sin, dy = along.cos;
  int ahead = -1, behind = -1;
  if (!step_off_line(map, start_x, start_y, dx, dy, &ahead) ||
      !step_off_line(map, start_x, start_y, -dx, -dy, &behind)) {
    *error = "no open road on both sides of the start";
    return false;
  }
  const std::vector<double> clear = clearance(map);
  const std::vector<int> way = cheapest_way(map, clear, ahead, behind);
  if (way.empty()) {
    *error = "no way round the track from the start back to the finish line";
    return false;
  }
  // Round the track, then straight across the line back to where it began.
  std::vector<route_point> line;
  for (int at : way) line.push_back({at % kSide + 0.5, at / kSide + 0.5});
  std::vector<route_point> points = resample(line, 1.0);
  smooth(&points, 12, 3);
  points = resample(points, 1.0);
  // Start from the point nearest the car.
  size_t nearest = 0;
  double best = 1e18;
  for (size_t i = 0; i < points.size(); ++i) {
    const double d = std::hypot(points[i].x - start_x, points[i].y - start_y);
    if (d < best) best = d, nearest = i;
  }
  std::rotate(points.begin(), points.begin() + nearest, points.end());
  if (points.size() < 100) {
    *error = "the way round is too short to be a lap";
    return false;
  }
  out->points = std::move(points);
  return true;
}
