#include "tools/track/wall_traps.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fpu/fpu.h"
#include "game/car_step.h"
#include "tools/track/car_sim.h"

namespace {

constexpr int kHeadings = 16;
constexpr int kApproachFrames = 8;  // frames of throttle the car gets to reach the wall
// Texels a frame as it sets off: a crawl, and the speed cap.
constexpr double kApproachSpeeds[] = {0.35, 0.65};
// Free: a texel or more from where the wall stopped it, with open road for
// six texels straight ahead, so that the throttle takes it away.
constexpr double kFreeDistance = 1.0, kFreeRoad = 6.0;

bool wall_at(const uint8_t* map, double x, double y) {
  return is_wall(static_cast<uint8_t>(ground_lookup(map, x, y)));
}

bool free_of(const uint8_t* map, const car_state& car, const car_state& stop) {
  if (std::hypot(car.x - stop.x, car.y - stop.y) < kFreeDistance) return false;
  const double dx = fpu_sin(car.heading), dy = fpu_cos(car.heading);
  for (double d = 0.5; d <= kFreeRoad; d += 0.5)
    if (wall_at(map, car.x + d * dx, car.y + d * dy)) return false;
  return true;
}

// Every way out tried: reverse for some frames, steering one way, the other
// or not at all, then throttle, steering likewise. True when one of them
// frees the car within kEscapeFrames.
bool escapes(const uint8_t* map, const car_state& stop) {
  // The likeliest ways out first: most cars are free after the first few.
  static const int kReverse[] = {10, 15, 6, 22, 3, 30, 0, 40, kEscapeFrames};
  static const unsigned kSteer[] = {0, kSimLeft, kSimRight};
  for (int reverse : kReverse)
    for (unsigned back : kSteer)
      for (unsigned ahead : kSteer) {
        if (reverse == kEscapeFrames && ahead != 0) continue;  // never reaches the throttle
        if (reverse == 0 && back != 0) continue;
        car_state car = stop;
        for (int f = 0; f < kEscapeFrames; ++f) {
          sim_frame(&car, f < reverse ? (kSimDown | back) : (kSimUp | ahead), map);
          if (free_of(map, car, stop)) return true;
        }
      }
  return false;
}

const char* direction(double heading) {
  // A heading points along (sin, cos): 0 toward growing rows, down the map.
  static const char* kWords[] = {"down", "down-right", "right", "up-right",
                                 "up",   "up-left",    "left",  "down-left"};
  const int octant = static_cast<int>(std::floor(heading / (6.283185 / 8) + 0.5));
  return kWords[((octant % 8) + 8) % 8];
}

}  // namespace

std::vector<wall_trap> find_wall_traps(const uint8_t* map, const track_pose& start) {
  std::vector<wall_trap> traps;
  const int sx = static_cast<int>(start.x), sy = static_cast<int>(start.y);
  if (sx < 0 || sy < 0 || sx >= kTrackSize || sy >= kTrackSize) return traps;
  // The road the car can reach from the start.
  const int s0 = sy * kTrackSize + sx;
  if (is_wall(map[s0])) return traps;
  const std::vector<bool> reach = reachable_texels(map, s0);
  for (int i = 0; i < kTrackTexels; ++i) {
    if (!reach[i]) continue;
    const int x = i % kTrackSize, y = i / kTrackSize;
    bool beside_wall = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) beside_wall |= is_wall(map_texel(map, x + dx, y + dy));
    if (!beside_wall) continue;
    for (int k = 0; k < kHeadings; ++k)
      for (double speed : kApproachSpeeds) {
        const double h = k * (kHeadingPeriod / kHeadings);
        car_state car{};
        car.x = x + 0.5, car.y = y + 0.5, car.z = kCarHeight, car.heading = h;
        car.vx = speed * fpu_sin(h), car.vy = speed * fpu_cos(h);
        bool stopped = false;
        for (int f = 0; f < kApproachFrames && !stopped; ++f)
          stopped = is_wall(static_cast<uint8_t>(sim_frame(&car, kSimUp, map)));
        if (!stopped || escapes(map, car)) continue;
        const map_point at{static_cast<int>(car.x), static_cast<int>(car.y)};
        // Neighbouring trapped texels are one trap.
        bool known = false;
        for (const wall_trap& t : traps)
          known |= std::abs(t.at.x - at.x) <= 3 && std::abs(t.at.y - at.y) <= 3;
        if (!known) traps.push_back({at, car.heading});
      }
  }
  return traps;
}

std::vector<finding> wall_trap_findings(const std::vector<wall_trap>& traps) {
  std::vector<finding> out;
  if (traps.empty()) {
    out.push_back({"traps",
                   true,
                   "no wall traps: a car stopped against any wall gets free within " +
                       std::to_string(kEscapeFrames) + " frames by reversing and steering",
                   {},
                   {}});
    return out;
  }
  for (const wall_trap& t : traps) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "a car nosed into the wall at (%d, %d) facing %s (heading %.2f) cannot get "
                  "free within %d frames by reversing and steering",
                  t.at.x, t.at.y, direction(t.heading), t.heading, kEscapeFrames);
    out.push_back({"traps", false, text, {t.at}, {}});
  }
  return out;
}
