// The sound design. Every number is the game's own; levels are Q15 fractions
// of full scale, frequencies in hertz, times in samples at 44,100 Hz.
//
// Engine: a fundamental from 42 Hz at idle, rising with the speed to about
// 170 Hz at the speed cap and a little more under throttle, with its second
// and third harmonics (brighter as the throttle opens) and a half-speed rumble
// under it. Reversing revs it higher and adds a gear whine six times up.
// Ice: white noise through a band of roughly 1 to 6 kHz, as loud as the car
// slides sideways. Wall: a low thud falling from 95 to 40 Hz with a burst of
// dull noise, as loud as the car was fast. Lap: a short high tick.
#include "sound/synth.h"

#include "machine/pc_timer.h"
#include "sound/sine_table.h"

namespace {

constexpr int32_t q15(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} * b) >> 15); }
constexpr int32_t clamp(int32_t v, int32_t low, int32_t high) {
  return v < low ? low : v > high ? high : v;
}
// The phase step a sample of a tone of hz / 256 hertz.
constexpr uint32_t step_of(int64_t hz_q8) {
  return static_cast<uint32_t>((hz_q8 << 24) / kSoundRate);
}

// Engine pitch: 42 Hz at rest, 128 Hz more at the cap's revs (Q8 hertz).
constexpr int64_t kIdleHzQ8 = 42 * 256, kRevHzQ8 = 128 * 256;
constexpr int32_t kIdleLevel = 4000;         // about -18 dB: heard, not loud
constexpr int32_t kWallHitThreshold = 1300;  // 4 % of the cap: leaning on a wall is no thump
constexpr int32_t kThumpDecay = 1073500000;  // Q30 a sample: a time constant of about 0.1 s
constexpr int32_t kThumpRise = 88;           // 2 ms
constexpr int32_t kTickDecay = 1072900000;   // Q30 a sample: about 30 ms
constexpr int32_t kTickRise = 22;            // 0.5 ms
constexpr int32_t kTickPeak = 6500;
constexpr int32_t kThumpMax = 24000;
constexpr int32_t kHissMax = 10000;
// The mix's limit: below the knee a sample is as the sounds add up; above it
// the rest of the way to full scale is bent so that it is approached, never
// reached, however many loud sounds come together (a full-speed wall hit
// with the engine flat out adds up to nearly three times full scale).
constexpr int32_t kLimitKnee = 24576;               // three quarters of full scale
constexpr int32_t kLimitRoom = 32767 - kLimitKnee;  // what is left above the knee

// The cues, as the levels and pitches they stand for.
struct targets {
  int32_t engine_step, engine_level, bright, whine_level, hiss_level;
};

targets targets_for(const sound_cues& c) {
  const int32_t speed = clamp(c.speed, 0, 2 * kSoundOne);
  const int32_t push = clamp(c.throttle, -kSoundOne, kSoundOne);
  const int32_t open = push > 0 ? push : -push;
  // Revs: the speed, a quarter more under full throttle; the short reverse
  // gear turns the engine 40 % faster for the same speed.
  int32_t revs = speed + open / 4;
  if (c.reverse) revs = q15(speed, 45875) + open / 4;
  revs = clamp(revs, 0, 2 * kSoundOne);
  targets t;
  t.engine_step = static_cast<int32_t>(step_of(kIdleHzQ8 + (kRevHzQ8 * revs >> 15)));
  t.engine_level = clamp(kIdleLevel + q15(open, 6000) + q15(speed, 6000), 0, 16000);
  t.bright = clamp(9000 + q15(open, 9000), 0, kSoundOne);
  t.whine_level = c.reverse ? clamp(q15(speed, 9000) + q15(open, 1500), 0, 6000) : 0;
  // The hiss grows with the speed across the heading: the angle of the slide
  // and the speed together. A quarter of the cap sideways is full hiss.
  t.hiss_level = clamp(q15(clamp(c.slide, 0, kSoundOne), 4 * kHissMax), 0, kHissMax);
  return t;
}

// The value of a glide at sample i of n.
inline int32_t at(const sound_glide& g, int32_t i, int32_t n) {
  return g.from + static_cast<int32_t>(int64_t{g.to - g.from} * (i + 1) / n);
}

inline void retarget(sound_glide* g, int32_t to, bool jump) {
  g->from = jump ? to : g->to;
  g->to = to;
}

// A white noise sample in -32768..32767: a 32-bit xorshift.
inline int32_t next_noise(uint32_t* state) {
  uint32_t x = *state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *state = x;
  return static_cast<int32_t>(x >> 16) - 32768;
}

// Strikes an envelope toward peak unless it already sounds louder.
void strike(sound_envelope* e, int32_t peak, int32_t rise) {
  if (peak <= (e->level >> 15)) return;
  e->from = e->level >> 15;
  e->peak = peak;
  e->rising = rise;
}

// The envelope's next level, Q15.
inline int32_t next_level(sound_envelope* e, int32_t rise, int32_t decay) {
  if (e->rising > 0) {
    const int32_t done = rise - e->rising + 1;
    e->level = (e->from + (e->peak - e->from) * done / rise) << 15;
    --e->rising;
  } else {
    e->level = static_cast<int32_t>(int64_t{e->level} * decay >> 30);
  }
  return e->level >> 15;
}

// The sample of a mix: the part over the knee x becomes room * x / (x + room),
// which stays under room for any x; the same either way from zero.
inline int16_t limited(int32_t mix) {
  const int64_t size = mix < 0 ? -int64_t{mix} : mix;
  if (size <= kLimitKnee) return static_cast<int16_t>(mix);
  const int64_t over = size - kLimitKnee;
  const int32_t bent = kLimitKnee + static_cast<int32_t>(over * kLimitRoom / (over + kLimitRoom));
  return static_cast<int16_t>(mix < 0 ? -bent : bent);
}

int frame_length(sound_synth* s) {
  s->tick_remainder += uint64_t{kSoundRate} * kPulsesPerTick;
  const uint64_t n = s->tick_remainder / kTimerHz;
  s->tick_remainder -= n * kTimerHz;
  return static_cast<int>(n);
}

}  // namespace

void sound_synth_init(sound_synth* s) {
  *s = sound_synth{};
  s->noise = 0x2545F491u;
}

int sound_render_frame(sound_synth* s, const sound_cues& cues, int16_t* out) {
  const int n = frame_length(s);
  const targets t = targets_for(cues);
  const bool jump = !s->started;
  s->started = true;
  retarget(&s->engine_step, t.engine_step, jump);
  retarget(&s->engine_level, t.engine_level, jump);
  retarget(&s->bright, t.bright, jump);
  retarget(&s->whine_level, t.whine_level, jump);
  retarget(&s->hiss_level, t.hiss_level, jump);
  if (cues.wall_hit > kWallHitThreshold) {
    const int32_t peak = clamp(4000 + q15(cues.wall_hit, 20000), 0, kThumpMax);
    // A harder hit over a dying one rises from where that one is; a softer one
    // adds nothing.
    if (s->thump.level == 0) s->thump_phase = 0;
    strike(&s->thump, peak, kThumpRise);
  }
  if (cues.event != kSoundNoEvent) {
    if (s->tick.level == 0) s->tick_phase = 0;
    strike(&s->tick, kTickPeak, kTickRise);
    s->tick_step = step_of(cues.event == kSoundLap ? 1760 * 256 : 1320 * 256);
  }

  for (int i = 0; i < n; ++i) {
    const uint32_t step = static_cast<uint32_t>(at(s->engine_step, i, n));
    s->engine_phase += step;
    s->rumble_phase += step >> 1;
    s->whine_phase += step * 6;
    const uint32_t p = s->engine_phase;
    const int32_t bright = at(s->bright, i, n);
    // Fundamental, then the 2nd and 3rd harmonics at up to half and a third.
    int32_t engine = sine_of_phase(p) + q15(sine_of_phase(p * 2), bright) +
                     q15(sine_of_phase(p * 3), bright * 2 / 3) + sine_of_phase(s->rumble_phase) / 4;
    engine = q15(engine / 2, at(s->engine_level, i, n));
    const int32_t whine = q15(sine_of_phase(s->whine_phase), at(s->whine_level, i, n));

    // The ice: noise less its low part, softened at the top.
    const int32_t white = next_noise(&s->noise);
    s->hiss_low += (white - s->hiss_low) >> 3;
    s->hiss_soft += ((white - s->hiss_low) - s->hiss_soft) >> 1;
    s->hiss_band += (s->hiss_soft - s->hiss_band) >> 1;
    const int32_t hiss = q15(s->hiss_band, at(s->hiss_level, i, n));

    int32_t thump = 0;
    if (s->thump.level > 0 || s->thump.rising > 0) {
      const int32_t level = next_level(&s->thump, kThumpRise, kThumpDecay);
      // The thud falls from 95 Hz toward 40 Hz as it dies away.
      const int64_t hz_q8 = 40 * 256 + int64_t{55 * 256} * level / kThumpMax;
      s->thump_phase += step_of(hz_q8);
      s->crunch_soft += (white - s->crunch_soft) >> 4;
      s->crunch_low += (s->crunch_soft - s->crunch_low) >> 4;
      thump = q15(sine_of_phase(s->thump_phase) + s->crunch_low, level);
    }

    int32_t tick = 0;
    if (s->tick.level > 0 || s->tick.rising > 0) {
      s->tick_phase += s->tick_step;
      tick = q15(sine_of_phase(s->tick_phase), next_level(&s->tick, kTickRise, kTickDecay));
    }

    out[i] = limited(engine + whine + hiss + thump + tick);
  }
  return n;
}
