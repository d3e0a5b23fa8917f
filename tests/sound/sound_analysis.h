// Our own ears for the tests: WAV files read back field by field, loudness,
// the strongest tone in a stretch of samples, and where each frame's samples
// begin at one frame a PC tick.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/pc_timer.h"
#include "sound/synth.h"

// Where frame f's samples begin: f ticks of 65,536 / 1,193,182 s at 44,100
// samples a second, rounded down.
inline long frame_start_sample(long frame) {
  return static_cast<long>(static_cast<unsigned long long>(frame) * kPulsesPerTick * kSoundRate /
                           kTimerHz);
}

inline uint32_t le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The samples of a 44,100 Hz, 16-bit, mono WAV file with a 44-byte header;
// anything else leaves *error saying what was found.
inline std::vector<int16_t> read_wav(const std::string& path, std::string* error) {
  std::vector<int16_t> samples;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = path + ": cannot read";
    return samples;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  const uint8_t* h = bytes.data();
  if (bytes.size() < 44 || std::string(h, h + 4) != "RIFF" ||
      std::string(h + 8, h + 16) != "WAVEfmt " || std::string(h + 36, h + 40) != "data") {
    *error = path + ": not a plain WAVE file";
    return samples;
  }
  const uint32_t data = le32(h + 40);
  if (le32(h + 4) != 36 + data || data != bytes.size() - 44) {
    *error = path + ": the sizes in the header do not match the file";
    return samples;
  }
  if (le32(h + 16) != 16 || le16(h + 20) != 1 || le16(h + 22) != 1 || le32(h + 24) != kSoundRate ||
      le32(h + 28) != 88200 || le16(h + 32) != 2 || le16(h + 34) != 16) {
    *error = path + ": not 44,100 Hz 16-bit mono integer samples";
    return samples;
  }
  samples.resize(data / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(le16(h + 44 + 2 * i));
  return samples;
}

inline double rms(const int16_t* s, long n) {
  double sum = 0;
  for (long i = 0; i < n; ++i) sum += static_cast<double>(s[i]) * s[i];
  return n > 0 ? std::sqrt(sum / n) : 0;
}

// The power at one frequency over a Hann-windowed stretch (Goertzel's way).
inline double tone_power(const int16_t* s, long n, double hz) {
  const double pi = 3.14159265358979323846;
  const double w = 2 * pi * hz / kSoundRate, coefficient = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (long i = 0; i < n; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2 * pi * i / (n - 1));
    const double s0 = s[i] * hann + coefficient * s1 - s2;
    s2 = s1, s1 = s0;
  }
  return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// The strongest tone between low and high hertz, to the nearest step.
inline double dominant_hz(const int16_t* s, long n, double low, double high, double step = 1) {
  double best = low, best_power = -1;
  for (double hz = low; hz <= high; hz += step) {
    const double p = tone_power(s, n, hz);
    if (p > best_power) best_power = p, best = hz;
  }
  return best;
}

// How rough a stretch is: the loudness of its sample-to-sample steps over
// its own. A low hum is near 0 (0.006 for a pure 42 Hz tone), white noise
// near 1.4, so any hiss or click in a hum stands out.
inline double roughness(const int16_t* s, long n) {
  double all = 0, steps = 0;
  for (long i = 1; i < n; ++i) {
    all += static_cast<double>(s[i]) * s[i];
    const double d = static_cast<double>(s[i]) - s[i - 1];
    steps += d * d;
  }
  return all > 0 ? std::sqrt(steps / all) : 0;
}
