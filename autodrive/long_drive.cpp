#include "autodrive/long_drive.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "autodrive/driver.h"
#include "autodrive/lookahead.h"
#include "autodrive/route.h"
#include "game/race.h"
#include "input/keyboard.h"

namespace {

// Below this speed (texels a frame) for this many frames the car is stuck.
constexpr double kStuckSpeed = 0.03;
constexpr long kStuckFrames = 25;
// The drive is made in stretches of this many frames, each tried this many
// times at most.
constexpr long kStretch = 200;
constexpr int kTries = 4;

// The route point nearest the car over the whole lap: after backing out of
// a wall the car may be anywhere near the road.
long nearest_point(const route& way, const car_state& car) {
  long best = 0;
  double best_d = 1e18;
  for (size_t i = 0; i < way.points.size(); ++i) {
    const double d = std::hypot(way.points[i].x - car.x, way.points[i].y - car.y);
    if (d < best_d) best_d = d, best = static_cast<long>(i);
  }
  return best;
}

// The way out of a wall: of reversing or driving on, straight or turning,
// for `frames` frames, the one that takes the car furthest from where it
// stands and leaves it moving, tried on a copy of the race.
unsigned way_out_of(const race_state& race, long frames) {
  static constexpr unsigned kWays[] = {kHoldDown | kHoldLeft, kHoldDown | kHoldRight, kHoldDown,
                                       kHoldUp | kHoldLeft,   kHoldUp | kHoldRight,   kHoldUp};
  unsigned best = kWays[0];
  double best_score = -1;
  const auto trial_owned = std::make_unique<race_state>();  // large: not on the stack
  race_state& trial = *trial_owned;
  for (const unsigned way : kWays) {
    trial = race;
    uint8_t keys[kKeyTableSize] = {};
    trial.cars[0].keys = keys;
    hold_keys(way, keys);
    const car_state& car = trial.cars[0].body;
    for (long f = 0; f < frames; ++f) race_step(&trial);
    const double score = std::hypot(car.x - race.cars[0].body.x, car.y - race.cars[0].body.y) +
                         10.0 * std::hypot(car.vx, car.vy);
    if (score > best_score) best_score = score, best = way;
  }
  return best;
}

}  // namespace

bool drive_long(const track& course, uint64_t seed, long frames, std::vector<key_event>* events,
                std::string* error) {
  events->clear();
  uint8_t keys[kKeyTableSize] = {};
  const auto start_owned = std::make_unique<race_state>();
  race_state& start = *start_owned;
  race_start(&start, &course, keys);
  route way;
  if (!plan_route(course.map, start.cars[0].body.x, start.cars[0].body.y,
                  start.cars[0].body.heading, &way, error))
    return false;
  // The driver of the committed laps, trying its keys out 60 frames ahead,
  // but choosing only every third frame and holding the choice between: a
  // third of the work, and laps nearly as clean.
  const lookahead look{3, 60, 1.5, 0.0};

  // Everything the drive goes on from, so that a stretch that ends in a trap
  // can be driven again another way.
  struct drive_state {
    race_state race;
    std::mt19937_64 rng;
    driver d;
    unsigned chosen = 0, held = 0;
    // The spoiling: from frame `spoil_at` for `spoil_for` frames, the keys
    // `spoil_set` are held and `spoil_clear` let go whatever the driver wants.
    long spoil_at = 0, spoil_for = 0;
    unsigned spoil_set = 0, spoil_clear = 0;
    // The way out of a wall: Down and a turn until `free_at`.
    long slow_frames = 0, free_at = -1;
    unsigned way_out = 0;
  };
  const auto states = std::make_unique<drive_state[]>(3);  // now, saved and middle
  drive_state &s = states[0], &saved = states[1], &middle = states[2];
  s = drive_state{start, std::mt19937_64(seed), driver{&way, 0, 0.68, 0.25, 1.0}};
  const auto between = [&](long lo, long hi) {
    return lo + static_cast<long>(s.rng() % static_cast<uint64_t>(hi - lo + 1));
  };
  s.spoil_at = between(30, 240);
  const car_state& car = s.race.cars[0].body;

  // One frame: the keys, then the race step. `spoiling` is false on the
  // last try at a stretch, which the driver drives alone.
  const auto step = [&](long frame, bool spoiling) {
    if (frame % look.hold == 0) s.chosen = choose_keys(look, s.d, s.race);
    drive(&s.d, car);  // brings d.at up to the car
    unsigned now = s.chosen;
    if (frame < s.free_at) {
      now = s.way_out;
    } else {
      if (frame == s.free_at)
        s.d.at = nearest_point(way, car), now = s.chosen = choose_keys(look, s.d, s.race);
      if (spoiling && frame >= s.spoil_at && s.spoil_for == 0) {
        s.spoil_at = frame;
        const unsigned kind = static_cast<unsigned>(s.rng() % 4);
        s.spoil_for = kind == 3 ? between(2, 10) : between(2, 24);
        s.spoil_set = kind == 0 ? kHoldLeft : kind == 1 ? kHoldRight : kind == 3 ? kHoldDown : 0u;
        s.spoil_clear = kind < 2 ? kHoldLeft | kHoldRight : kHoldUp | kHoldDown;
      }
      if (spoiling && frame < s.spoil_at + s.spoil_for) {
        now = (now & ~s.spoil_clear) | s.spoil_set;
      } else if (s.spoil_for > 0) {
        s.spoil_at = frame + between(20, 240);
        s.spoil_for = 0;
      }
      s.slow_frames = std::hypot(car.vx, car.vy) < kStuckSpeed ? s.slow_frames + 1 : 0;
      if (s.slow_frames >= kStuckFrames) {
        // Get free as the race step shows best, then drive on.
        s.free_at = frame + between(30, 70);
        s.way_out = way_out_of(s.race, s.free_at - frame);
        s.slow_frames = 0;
        now = s.way_out;
      }
    }
    change_keys(frame, s.held, now, events);
    s.held = now;
    hold_keys(s.held, keys);
    race_step(&s.race);
    return std::hypot(car.vx, car.vy) < kStuckSpeed;
  };

  // The drive in stretches: one after which the car stood for more than a
  // fifth of the time, judged over half a stretch more so that a trap met
  // at its end counts, is driven again with other spoilings, and at last
  // without any. What the try drove past the stretch is let go.
  for (long from = 0; from < frames; from += kStretch) {
    const long to = std::min(frames, from + kStretch), judged = std::min(frames, to + kStretch / 2);
    saved = s;
    const size_t kept = events->size();
    size_t kept_to = kept;
    for (int attempt = 0; attempt < kTries; ++attempt) {
      const bool spoiling = attempt + 1 < kTries;
      long slow = 0;
      for (long frame = from; frame < judged; ++frame) {
        if (frame == to) middle = s, kept_to = events->size();
        slow += step(frame, spoiling);
      }
      if (to == judged) middle = s, kept_to = events->size();
      if (slow * 5 <= judged - from || !spoiling) break;
      s = saved;
      s.rng.discard(attempt + 1);  // another spoiling on the next try
      events->resize(kept);
    }
    s = middle;
    events->resize(kept_to);
  }
  return true;
}
