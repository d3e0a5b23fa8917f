// The frame loop hands each frame's samples to SDL's audio thread through a
// ring with one writer (the frame) and one reader (SDL's callback), kept
// apart by two atomic counters: neither side ever waits for the other, and
// the callback allocates nothing. The ring is kept short, so a frame is heard
// some 30 ms after it ran: a cushion of a device buffer and a little more is
// put ahead when the sound starts (or after it ran dry), and samples beyond
// what the latency allows are dropped, by the rule of platform/sound_queue.h.
#include "platform/window/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/sound_queue.h"
#include "system/system.h"

namespace {

constexpr int kRate = 44100;
constexpr uint32_t kRingSamples = 16384;  // a power of two, far more than is ever waiting
// Samples SDL takes at a time: 10 ms, a whole number of milliseconds, which
// the drivers that pace themselves by sleeping (dummy, disk) keep to.
constexpr int kWantedBuffer = 441;
constexpr uint32_t kJitterMargin = 256;  // 5.8 ms of lateness a frame may have unheard
constexpr int32_t kFullGain = 1 << 16;
constexpr int32_t kGainStep = 64;      // a sample: mute and volume fade over about 23 ms
constexpr uint32_t kAheadBucket = 16;  // samples per bucket of the latency record
// The first second is left out of the record: the first frame runs in part
// of a tick, and the window and the device settle.
constexpr uint32_t kSettleFrames = 18;

struct audio_state {
  SDL_AudioDeviceID device = 0;
  bool failed = false;
  int buffer_samples = 0;   // what SDL took, in samples a callback
  uint32_t cushion = 0;     // put ahead of the sound when it starts or ran dry
  uint32_t most_ahead = 0;  // more than this waiting, and the new frame's first samples go
  int16_t ring[kRingSamples];
  std::atomic<uint32_t> written{0}, taken{0};  // samples in and out, counting on and wrapping
  std::atomic<int32_t> gain_target{kFullGain};
  int32_t volume_gain = kFullGain;
  bool muted = false;
  // The callback's own.
  int32_t gain = 0;
  int32_t last = 0;  // the last sample played: a dry ring fades from it
  std::atomic<uint32_t> dry_callbacks{0};
  // The frame's own: how many samples stood ahead of each frame's sound.
  uint32_t ahead_count[kRingSamples / kAheadBucket + 1] = {};
  uint32_t frames = 0, measured = 0, most_seen = 0, restarts = 0, trims = 0;
};
audio_state a;

void SDLCALL fill(void*, Uint8* stream, int len) {
  int16_t* out = reinterpret_cast<int16_t*>(stream);
  const uint32_t n = static_cast<uint32_t>(len) / 2;
  const uint32_t from = a.taken.load(std::memory_order_relaxed);
  const uint32_t have = a.written.load(std::memory_order_acquire) - from;
  const int32_t target = a.gain_target.load(std::memory_order_relaxed);
  for (uint32_t i = 0; i < n; ++i) {
    if (a.gain < target)
      a.gain = SDL_min(a.gain + kGainStep, target);
    else if (a.gain > target)
      a.gain = SDL_max(a.gain - kGainStep, target);
    if (i < have)
      a.last = a.ring[(from + i) & (kRingSamples - 1)];
    else
      a.last -= a.last / 32;  // run dry: fade out instead of a click
    out[i] = static_cast<int16_t>((int64_t{a.last} * a.gain) >> 16);
  }
  if (have < n) a.dry_callbacks.fetch_add(1, std::memory_order_relaxed);
  a.taken.store(from + SDL_min(have, n), std::memory_order_release);
}

// The ALSA library writes its own lines on stderr when it finds no card;
// the game says it once, in its own words.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}
void keep_alsa_quiet() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  using handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using set_handler = int (*)(handler);
  const auto set = reinterpret_cast<set_handler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set) set(quiet_alsa);
}

uint32_t median_ahead() {
  uint32_t seen = 0;
  for (uint32_t b = 0; b <= kRingSamples / kAheadBucket; ++b) {
    seen += a.ahead_count[b];
    if (2 * seen >= a.measured) return b * kAheadBucket + kAheadBucket / 2;
  }
  return 0;
}

}  // namespace

void sdl_audio_open(int volume) {
  if (a.device || a.failed) return;
  a.volume_gain = SDL_clamp(volume, 0, 100) * kFullGain / 100;
  a.gain_target = a.volume_gain;
  keep_alsa_quiet();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    plat_message("no sound: %s; playing silently", SDL_GetError());
    a.failed = true;
    return;
  }
  SDL_AudioSpec want{}, got{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kWantedBuffer;
  want.callback = fill;
  // SDL converts to whatever the device takes, the buffer's size included:
  // letting the device change the size makes SDL 2.26 hand the callback a
  // buffer smaller than the length it gives with it (the dummy driver, which
  // takes 512 samples, shows it).
  a.device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  if (!a.device) {
    plat_message("no sound: %s; playing silently", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    a.failed = true;
    return;
  }
  a.buffer_samples = got.samples;
  // Between two frames the callback takes 2,422 samples give or take one
  // buffer, so a cushion of a buffer and the margin keeps it from running dry.
  a.cushion = static_cast<uint32_t>(got.samples) + kJitterMargin;
  a.most_ahead = a.cushion + static_cast<uint32_t>(got.samples) + 2 * kJitterMargin;
  SDL_PauseAudioDevice(a.device, 0);
}

void sdl_audio_close() {
  if (!a.device) return;
  SDL_CloseAudioDevice(a.device);
  a.device = 0;
  if (std::getenv("VANTREL_SOUND_STATS") && a.measured > 0) {
    const uint32_t median = median_ahead();
    const double ms = 1000.0 / kRate;
    plat_message(
        "sound: %u frames, the first second left out; device buffer %d samples; "
        "ahead of a frame's sound "
        "median %u samples, most %u; latency median %.1f ms, most %.1f ms; %u restarts "
        "after running dry, %u dry callbacks, %u trims",
        a.measured, a.buffer_samples, median, a.most_seen, (median + a.buffer_samples) * ms,
        (a.most_seen + a.buffer_samples) * ms, a.restarts, a.dry_callbacks.load(), a.trims);
  }
}

void sdl_audio_toggle_mute() {
  if (!a.device) return;
  a.muted = !a.muted;
  a.gain_target.store(a.muted ? 0 : a.volume_gain, std::memory_order_relaxed);
}

bool sdl_audio_muted() { return a.device && a.muted; }

bool plat_sound_playing() { return a.device != 0; }

void plat_sound_frame(const int16_t* samples, int count) {
  if (!a.device || count <= 0) return;
  uint32_t at = a.written.load(std::memory_order_relaxed);
  uint32_t ahead = at - a.taken.load(std::memory_order_acquire);
  const sound_admission in =
      sound_admit(ahead, static_cast<uint32_t>(count), a.cushion, a.most_ahead, kRingSamples);
  if (in.silence > 0) {
    // Starting, or the frames came late and the callback ran dry: silence
    // ahead, so the frames after have their cushion again.
    if (a.frames >= kSettleFrames) ++a.restarts;
    for (uint32_t i = 0; i < in.silence; ++i) a.ring[(at + i) & (kRingSamples - 1)] = 0;
    at += in.silence;
    ahead = in.silence;
  } else if (in.skipped > 0 && a.frames >= kSettleFrames) {
    ++a.trims;  // the device runs slower than the frames: keep the latency, lose a little
  }
  if (++a.frames > kSettleFrames) {
    ++a.measured;
    ++a.ahead_count[SDL_min(ahead, kRingSamples) / kAheadBucket];
    a.most_seen = SDL_max(a.most_seen, ahead);
  }
  for (uint32_t i = 0; i < in.taken; ++i)
    a.ring[(at + i) & (kRingSamples - 1)] = samples[in.skipped + i];
  a.written.store(at + in.taken, std::memory_order_release);
}
