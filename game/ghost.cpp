#include "game/ghost.h"

#include <algorithm>
#include <cstring>

#include "game/race.h"
#include "game/rules_drive.h"

bool ghost_prepare(ghost_car* ghost, game_state* g, const lap_course& road,
                   const std::vector<key_event>& keys, const lap_result& lap) {
  ghost->lap = lap;
  ghost->lap_keys.clear();
  for (const key_event& k : keys)
    if (k.frame > lap.first_frame) ghost->lap_keys.push_back(k);
  // The run up to the lap's first frame, by the race rules alone, for where
  // the ghost stands and which keys it holds as its lap begins.
  rules_drive alone;
  rules_drive_start(&alone, g->course, road, keys);
  lap_result ignored;
  while (alone.frame <= lap.first_frame) rules_drive_frame(&alone, &ignored);
  ghost->start = alone.race.cars[0].body;
  std::memcpy(ghost->start_keys, alone.held, sizeof alone.held);
  // On through its lap, for how far it has gone at each of its frames.
  const uint16_t first = course_distance(road, ghost->start.x, ghost->start.y);
  uint16_t farthest = first == kNoRoad ? 0 : first;
  ghost->reach.assign(1, farthest);
  while (alone.frame <= lap.last_frame) {
    rules_drive_frame(&alone, &ignored);
    const uint16_t d = course_distance(road, alone.race.cars[0].body.x, alone.race.cars[0].body.y);
    if (d != kNoRoad && d > farthest) farthest = d;
    ghost->reach.push_back(farthest);
  }
  // A new best takes over the ghost's car; the first takes a place in the race.
  if (ghost->car < 0) ghost->car = game_add_scripted_car(g, nullptr, 0);
  if (ghost->car < 0) return false;
  g->car_look[ghost->car] = kCarHidden;
  ghost->ends_after = -1;
  return true;
}

void ghost_start_lap(ghost_car* ghost, game_state* g, long frame) {
  if (ghost->car < 0) return;
  // The ghost's frame lap.first_frame + k is the player's frame + k.
  const long shift = frame - ghost->lap.first_frame;
  ghost->moved = ghost->lap_keys;
  for (key_event& k : ghost->moved) k.frame += shift;
  g->car_feeds[ghost->car] = key_feed{ghost->moved.data(), ghost->moved.size(), 0};
  std::memcpy(g->car_keys[ghost->car], ghost->start_keys, sizeof ghost->start_keys);
  g->race.cars[ghost->car].body = ghost->start;
  ghost->ends_after = frame + ghost->lap.frames();
}

bool ghost_gap(const ghost_car& ghost, long frames, uint16_t distance, long* gap) {
  if (distance == kNoRoad || ghost.reach.empty() || distance > ghost.reach.back()) return false;
  const auto at = std::lower_bound(ghost.reach.begin(), ghost.reach.end(), distance);
  *gap = frames - static_cast<long>(at - ghost.reach.begin());
  return true;
}

void ghost_after_frame(ghost_car* ghost, game_state* g, int g_presses) {
  if (ghost->car < 0) return;
  const bool g_held = key_table[kKeyG] != 0;
  const int presses = g_presses >= 0 ? g_presses : g_held && !ghost->g_held ? 1 : 0;
  if (presses % 2) ghost->shown = !ghost->shown;
  ghost->g_held = g_held;
  // g->frame is the next frame: the one that will be drawn next.
  const bool running = ghost->ends_after >= 0 && g->frame <= ghost->ends_after;
  g->car_look[ghost->car] = running && ghost->shown ? kCarSeeThrough : kCarHidden;
}
