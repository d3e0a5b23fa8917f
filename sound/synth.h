// The game's own sound, made sample by sample in integers from a small record
// of what the frame computed: an engine that follows the throttle and the
// speed, the hiss of ice under a sliding car, a thump on a wall and a tick on a
// lap. Integers only, so the same drive gives the same bytes everywhere.
#pragma once

#include <cstdint>

// 44,100 samples a second, mono, signed 16-bit.
inline constexpr int kSoundRate = 44100;
// At one frame a PC tick (65,536 / 1,193,182 s) a frame lasts 2,422 or 2,423
// samples.
inline constexpr int kMaxFrameSamples = 2423;

// Fractions are Q15: 32768 is a whole one.
inline constexpr int32_t kSoundOne = 32768;

enum sound_event : int32_t { kSoundNoEvent = 0, kSoundSplit = 1, kSoundLap = 2 };

// What one frame left the car doing, as the sound hears it.
struct sound_cues {
  int32_t throttle;  // the push, as a fraction of full throttle; negative: brake or reverse
  int32_t speed;     // the car's speed, as a fraction of the speed cap
  int32_t slide;     // the speed across where the car points, as a fraction of the cap
  int32_t reverse;   // 1 while the car goes backwards
  int32_t wall_hit;  // the speed the car hit a wall with this frame (fraction of the cap); 0: none
  int32_t event;     // a sound_event: a split or a lap completed this frame
};

// A parameter that glides from its last frame's value to this frame's across
// the frame's samples, so a change at the 18.2 Hz frame edge never clicks.
struct sound_glide {
  int32_t from, to;
};

// A struck sound's loudness: a short rise from where it was to its peak, so a
// strike never clicks, then a decay by a constant factor each sample.
struct sound_envelope {
  int32_t level;       // Q30
  int32_t from, peak;  // Q15
  int32_t rising;      // samples of the rise still to come
};

struct sound_synth {
  uint64_t tick_remainder;  // of 44,100 x 65,536 / 1,193,182 samples a frame
  uint32_t engine_phase, rumble_phase, whine_phase;
  uint32_t tick_phase, thump_phase;
  uint32_t noise;                          // the noise generator's state, never 0
  int32_t hiss_low, hiss_soft, hiss_band;  // filters that make white noise into ice
  int32_t crunch_soft, crunch_low;         // the dull noise of the thump
  sound_glide engine_step;                 // phase step a sample
  sound_glide engine_level, bright;        // Q15
  sound_glide whine_level, hiss_level;
  sound_envelope thump, tick;
  uint32_t tick_step;
  bool started;  // the glides have a last frame to start from
};

// A synthesiser at rest, before the first frame.
void sound_synth_init(sound_synth* s);

// Renders the next frame's samples from its cues into out (room for
// kMaxFrameSamples) and returns how many it wrote: 2,422 or 2,423, so that
// the samples keep exact step with the PC tick over any length of run.
int sound_render_frame(sound_synth* s, const sound_cues& cues, int16_t* out);
