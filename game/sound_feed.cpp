// From the car to the sound's cues. The reals go to integers through one rule
// here, and the heading's sine comes from the sound's own table, so the cues
// are the same on every machine that computed the same car.
#include "game/sound_feed.h"

#include <cmath>

#include "game/car_step.h"
#include "sound/sine_table.h"
#include "track/track.h"

namespace {

// Radians to a phase where 2^32 is a whole turn: 2^32 / 2 pi.
constexpr double kPhasePerRadian = 683565275.57643159;

// v as a Q15 fraction of whole, truncated toward zero and held within two
// wholes either way; not a number is 0.
int32_t fraction_of(double v, double whole) {
  const double q = v / whole * 32768.0;
  if (!(q > -65536.0)) return q < 0 ? -65536 : 0;
  if (q > 65536.0) return 65536;
  return static_cast<int32_t>(q);
}

// The heading as a phase, a whole turn 2^32; any real gives a defined phase.
uint32_t phase_of(double heading) {
  const double p = heading * kPhasePerRadian;
  if (!(p > -9.0e18 && p < 9.0e18)) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(p));
}

}  // namespace

void sound_feed_start(sound_feed* feed) {
  sound_synth_init(&feed->synth);
  feed->last_vx = feed->last_vy = 0;
}

sound_cues sound_cues_after_frame(sound_feed* feed, const game_state& g, lap_event e) {
  const race_car& car = g.race.cars[0];
  const car_state& p = car.body;
  // The car points along (sin, cos) of its heading.
  const uint32_t phase = phase_of(p.heading);
  const double s = sine_of_phase(phase) / 32768.0, c = sine_of_phase(phase + (1u << 30)) / 32768.0;
  const double forward = p.vx * s + p.vy * c, across = p.vx * c - p.vy * s;

  sound_cues cues{};
  cues.throttle = fraction_of(p.throttle, kThrottleMax);
  cues.speed = fraction_of(std::sqrt(p.vx * p.vx + p.vy * p.vy), kSpeedCap);
  cues.slide = fraction_of(std::fabs(across), kSpeedCap);
  cues.reverse = forward < 0 && cues.speed > 0;
  if (is_wall(car.ground_colour)) {
    // The car was stopped dead: it hit with the move the wall took back.
    const double hit_vx = feed->last_vx + p.ax, hit_vy = feed->last_vy + p.ay;
    cues.wall_hit = fraction_of(std::sqrt(hit_vx * hit_vx + hit_vy * hit_vy), kSpeedCap);
  }
  cues.event = e == kLapDone ? kSoundLap : e == kSplitPassed ? kSoundSplit : kSoundNoEvent;
  feed->last_vx = p.vx;
  feed->last_vy = p.vy;
  return cues;
}

int sound_feed_frame(sound_feed* feed, const game_state& g, lap_event e, int16_t* out) {
  return sound_render_frame(&feed->synth, sound_cues_after_frame(feed, g, e), out);
}
