/*
 * Drives a race from a key script without drawing and collects its timed laps. rules_drive_start
 * ties the race, the clock and the key feed together; each rules_drive_frame then feeds the keys
 * due and takes one rules_step, in which the clock reads the position and ground colour the race
 * has just produced.
 */
#include "game/rules_drive.h"

#include <algorithm>

lap_event rules_step(race_state* race, lap_clock* clock, const lap_course& road, lap_result* lap) {
  race_step(race);
  const race_car& player = race->cars[0];
  return lap_clock_step(clock, road, player.body.x, player.body.y, player.ground_colour, lap);
}

void rules_drive_start(rules_drive* r, const track& t, const lap_course& road,
                       const std::vector<key_event>& keys) {
  for (uint8_t& k : r->held) k = 0;
  // The race keeps the address of r->held, so r must not be copied or moved while driving. The
  // track, road and keys are also only pointed to and must outlive the drive.
  race_start(&r->race, &t, r->held);
  lap_clock_start(&r->clock);
  r->road = &road;
  r->feed = key_feed{keys.data(), keys.size(), 0};
  r->frame = 0;
}

lap_event rules_drive_frame(rules_drive* r, lap_result* lap) {
  uint8_t* held = r->held;
  // Keys go in before the step, so an event takes effect in its own frame.
  feed_keys(&r->feed, r->frame, [held](uint8_t byte) { key_table_byte(held, byte); });
  ++r->frame;
  return rules_step(&r->race, &r->clock, *r->road, lap);
}

std::vector<lap_result> rules_drive_laps(const track& t, const lap_course& road,
                                         const std::vector<key_event>& keys, long frames) {
  rules_drive r;
  rules_drive_start(&r, t, road, keys);
  if (frames > kMaxDriveFrames) frames = kMaxDriveFrames;
  std::vector<lap_result> laps;
  // Esc in the script ends the drive, but the frame that reads it is still stepped in full, and a
  // lap completed there counts.
  while (r.frame < frames && !r.race.quit_requested) {
    lap_result lap;
    if (rules_drive_frame(&r, &lap) == kLapDone) laps.push_back(lap);
  }
  return laps;
}

long rules_lap_horizon(const std::vector<key_event>& keys) {
  // Relies on the events being in frame order, so that the last one has the highest frame.
  const long last = keys.empty() ? 0 : keys.back().frame;
  return std::min(std::max(kMaxScriptFrames, last), kMaxDriveFrames);
}

bool rules_fastest_of(const std::vector<lap_result>& laps, lap_result* fastest) {
  const lap_result* best = nullptr;
  // The strict comparison keeps the earliest of equal laps; with no laps, *fastest is left
  // untouched.
  for (const lap_result& lap : laps)
    if (!best || lap.frames() < best->frames()) best = &lap;
  if (best) *fastest = *best;
  return best != nullptr;
}

bool rules_fastest_lap(const track& t, const lap_course& road, const std::vector<key_event>& keys,
                       lap_result* fastest) {
  return rules_fastest_of(rules_drive_laps(t, road, keys, rules_lap_horizon(keys)), fastest);
}
