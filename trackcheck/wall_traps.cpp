#include "trackcheck/wall_traps.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fpu/fpu.h"
#include "game/car_step.h"
#include "trackcheck/car_sim.h"

namespace {

constexpr int kHeadings = 16;
constexpr int kApproachFrames = 8;  // frames of throttle the car gets to reach the wall
// Texels a frame as it sets off: a crawl, and the speed cap.
constexpr double kApproachSpeeds[] = {0.35, 0.65};
// Free: a texel or more from where the wall stopped it, with open road for
// six texels straight ahead, so that the throttle takes it away.
constexpr double kFreeDistance = 1.0, kFreeRoad = 6.0;
// Stopped cars within this many texels (in each axis) of each other are caught
// by the same trap.
constexpr int kSameTrap = 3;

bool wall_at(const uint8_t* map, double x, double y) {
  return is_wall(static_cast<uint8_t>(ground_lookup(map, x, y)));
}

bool free_of(const uint8_t* map, const car_state& car, const car_state& stop) {
  const double gone_x = car.x - stop.x, gone_y = car.y - stop.y;
  if (gone_x * gone_x + gone_y * gone_y < kFreeDistance * kFreeDistance) return false;
  const fpu_sin_cos along = fpu_sincos(car.heading);
  const double dx = along.sin, dy = along.cos;
  for (double d = 0.5; d <= kFreeRoad; d += 0.5)
    if (wall_at(map, car.x + d * dx, car.y + d * dy)) return false;
  return true;
}

// A way out: reverse for some frames steering one way, the other or not at
// all, then throttle, steering likewise.
struct escape {
  int reverse;
  unsigned back, ahead;
};

// Every way out, the likeliest first: on the built-in tracks reversing
// straight for 30 frames frees 97 % of stopped cars, reversing while
// steering frees the rest. Only a trapped car tries them all.
std::vector<escape> escapes_to_try() {
  std::vector<escape> all = {
      {30, 0, 0}, {kEscapeFrames, kSimLeft, 0}, {kEscapeFrames, kSimRight, 0}};
  static const int kReverse[] = {10, 15, 6, 22, 3, 30, 0, 40, kEscapeFrames};
  static const unsigned kSteer[] = {0, kSimLeft, kSimRight};
  for (int reverse : kReverse)
    for (unsigned back : kSteer)
      for (unsigned ahead : kSteer) {
        if (reverse == kEscapeFrames && ahead != 0) continue;  // never reaches the throttle
        if (reverse == 0 && back != 0) continue;
        bool listed = false;
        for (const escape& e : all)
          listed |= e.reverse == reverse && e.back == back && e.ahead == ahead;
        if (!listed) all.push_back({reverse, back, ahead});
      }
  return all;
}

// True when one of the ways out frees the car within kEscapeFrames; counts
// the frames driven in *frames.
bool escapes(const uint8_t* map, const car_state& stop, long* frames) {
  static const std::vector<escape> kEscapes = escapes_to_try();
  for (const escape& e : kEscapes) {
    car_state car = stop;
    for (int f = 0; f < kEscapeFrames; ++f) {
      ++*frames;
      sim_frame(&car, f < e.reverse ? (kSimDown | e.back) : (kSimUp | e.ahead), map);
      if (free_of(map, car, stop)) return true;
    }
  }
  return false;
}

bool known_trap(const std::vector<wall_trap>& traps, map_point at) {
  for (const wall_trap& t : traps)
    if (std::abs(t.at.x - at.x) <= kSameTrap && std::abs(t.at.y - at.y) <= kSameTrap) return true;
  return false;
}

const char* direction(double heading) {
  // A heading points along (sin, cos): 0 toward growing rows, down the map.
  static const char* kWords[] = {"down", "down-right", "right", "up-right",
                                 "up",   "up-left",    "left",  "down-left"};
  const int octant = static_cast<int>(std::floor(heading / (6.283185 / 8) + 0.5));
  return kWords[((octant % 8) + 8) % 8];
}

std::string thousands(long n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

}  // namespace

wall_trap_search find_wall_traps(const uint8_t* map, const track_pose& start, long budget) {
  wall_trap_search s;
  const int sx = static_cast<int>(start.x), sy = static_cast<int>(start.y);
  if (sx < 0 || sy < 0 || sx >= kTrackSize || sy >= kTrackSize) return s;
  // The road the car can reach from the start.
  const int s0 = sy * kTrackSize + sx;
  if (is_wall(map[s0])) return s;
  const std::vector<bool> reach = reachable_texels(map, s0);
  std::vector<int> places;
  for (int i = 0; i < kTrackTexels; ++i) {
    if (!reach[i]) continue;
    const int x = i % kTrackSize, y = i / kTrackSize;
    bool beside_wall = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) beside_wall |= is_wall(map_texel(map, x + dx, y + dy));
    if (beside_wall) places.push_back(i);
  }
  s.places = static_cast<int>(places.size());
  for (int i : places) {
    if (s.frames >= budget) break;
    ++s.places_tried;
    const int x = i % kTrackSize, y = i / kTrackSize;
    for (int k = 0; k < kHeadings; ++k)
      for (double speed : kApproachSpeeds) {
        const double h = k * (kHeadingPeriod / kHeadings);
        car_state car{};
        car.x = x + 0.5, car.y = y + 0.5, car.z = kCarHeight, car.heading = h;
        const fpu_sin_cos along = fpu_sincos(h);
        car.vx = speed * along.sin, car.vy = speed * along.cos;
        bool stopped = false;
        for (int f = 0; f < kApproachFrames && !stopped; ++f, ++s.frames)
          stopped = is_wall(static_cast<uint8_t>(sim_frame(&car, kSimUp, map)));
        if (!stopped) continue;
        const map_point at{static_cast<int>(car.x), static_cast<int>(car.y)};
        // A car stopped by a trap already found adds nothing, free or not.
        if (known_trap(s.traps, at) || escapes(map, car, &s.frames)) continue;
        s.traps.push_back({at, car.heading});
      }
  }
  return s;
}

std::vector<finding> wall_trap_findings(const wall_trap_search& s) {
  std::vector<finding> out;
  const bool whole = s.places_tried == s.places;
  if (s.traps.empty() && whole) {
    out.push_back({"traps",
                   true,
                   "no wall traps: a car stopped against any wall gets free within " +
                       std::to_string(kEscapeFrames) + " frames by reversing and steering",
                   {},
                   {}});
    return out;
  }
  const int shown = static_cast<int>(s.traps.size()) < kShownTraps
                        ? static_cast<int>(s.traps.size())
                        : kShownTraps;
  for (int k = 0; k < shown; ++k) {
    const wall_trap& t = s.traps[k];
    char text[200];
    std::snprintf(text, sizeof text,
                  "a car nosed into the wall at (%d, %d) facing %s (heading %.2f) cannot get "
                  "free within %d frames by reversing and steering",
                  t.at.x, t.at.y, direction(t.heading), t.heading, kEscapeFrames);
    out.push_back({"traps", false, text, {t.at}, {}});
  }
  const long more = static_cast<long>(s.traps.size()) - shown;
  if (more > 0)
    out.push_back({"traps",
                   false,
                   "and " + thousands(more) + " more trap" + (more == 1 ? "" : "s") + " like these",
                   {},
                   {},
                   more});
  if (!whole)
    out.push_back({"traps",
                   false,
                   "the search for traps stopped after " + thousands(s.frames) +
                       " frames of driving, " + thousands(s.places - s.places_tried) + " of the " +
                       thousands(s.places) + " places beside a wall untried",
                   {},
                   {}});
  return out;
}
