// A sine of our own, in integers: a 1,024-step table of one whole turn made at
// compile time by a fixed-point series, read with linear interpolation. The
// same bits on every machine and in every browser; no maths library is asked.
#pragma once

#include <array>
#include <cstdint>

namespace sound_detail {

// sin(x) for x in 0..pi/2 given in Q30, as a Q30 result: the series to the
// x^13 term in Horner form, its remainder under 6e-8 at pi/2.
constexpr int64_t sine_q30(int64_t x) {
  const int64_t x2 = x * x >> 30;
  int64_t s = 1 << 30;
  for (int64_t k = 13; k >= 3; k -= 2) s = (1LL << 30) - (x2 * s >> 30) / ((k - 1) * k);
  return x * s >> 30;
}

constexpr std::array<int16_t, 1025> make_sine_table() {
  // pi/2 in Q30.
  constexpr int64_t kQuarterTurnQ30 = 1686629713;
  std::array<int16_t, 1025> t{};
  for (int i = 0; i <= 256; ++i) {
    const int64_t s = sine_q30(kQuarterTurnQ30 * i / 256);
    int64_t q15 = (s + (1 << 14)) >> 15;
    if (q15 > 32767) q15 = 32767;
    t[i] = static_cast<int16_t>(q15);
    t[512 - i] = static_cast<int16_t>(q15);
    t[512 + i] = static_cast<int16_t>(-q15);
    t[1024 - i] = static_cast<int16_t>(-q15);
  }
  t[0] = t[512] = t[1024] = 0;
  return t;
}

inline constexpr std::array<int16_t, 1025> kSineTable = make_sine_table();

}  // namespace sound_detail

// The sine of a phase, a whole turn being 2^32, in Q15 (-32767..32767).
inline int32_t sine_of_phase(uint32_t phase) {
  const uint32_t i = phase >> 22;
  const int32_t fraction = static_cast<int32_t>(phase >> 6 & 0xFFFF);
  const int32_t a = sound_detail::kSineTable[i], b = sound_detail::kSineTable[i + 1];
  return a + ((b - a) * fraction >> 16);
}
