// The sine and the cosine of one argument together, worked out in line
// where they are asked for: fpu_sincos (fpu_sin_cos.cpp) and the tests'
// look into it (fpu_fast.cpp) share this one evaluation and its bound.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "fpu/fpu_dd.h"
#include "fpu/fpu_detail.h"

namespace fpu_internal {

constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// Whether every real within err of hi + lo (normalised) rounds to hi. The
// two halves of the test are worked out in full and joined without a branch.
inline bool rounds_surely(double hi, double lo, double err) {
  // In the direction of |hi|: the exact value is within err of |hi| + b.
  const double a = std::fabs(hi), b = lo * std::copysign(1.0, hi);
  uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  const int exponent = static_cast<int>(bits >> 52);
  // No results so small or large (an exponent past 2046 is no value at all).
  const bool in_range = (exponent > 54) & (exponent < 2046);
  // Half the gap to the next double up, and down (half that at a power of 2).
  const uint64_t half_bits = static_cast<uint64_t>(exponent - 53) << 52;
  double half_up;
  std::memcpy(&half_up, &half_bits, sizeof half_up);
  const double half_down = half_up * ((bits & 0xfffffffffffffu) ? 1.0 : 0.5);
  // Both sums compared with doubles: rounding is monotonic, so a computed sum
  // on the right side of a double puts the exact sum there too.
  return in_range & (b + err < half_up) & (b - err > -half_down);
}

// The sine and the cosine of one argument together, for 2^-27 <= |x| < 64
// (every heading and angle of the game, and some way past them): one
// reduction, one look-up of the quick table, and each value by the quick
// evaluation's formula (quick_reduced in fpu_fast.cpp) with its bound. The
// game's car waits on each frame's pair before it can move, so the steps are
// laid out for the shortest chain from x to the values, not the fewest steps.
//
// The reduction, r = |x| - k pi / 2 for the nearest k <= 41, with pi / 2 in
// three parts, the first two of 31 and 32 bits so that k times either is
// exact. t = |x| - k kP1 is exact (both are multiples of x's last place and
// the difference is below 1). r is taken as h + l, h = t - k kP2 rounded and
// l = ((t - h) - k kP2) - k kP3: the first difference's error is exact, for
// either |t| >= |k kP2| and it is a quick two-sum's, or |t| < |k kP2| < 2^-27
// and t - k kP2, a multiple of 2^-65 below 2^-26, is exact itself (error 0).
// The pair is not made normal: |l| <= 2^-54 + 2^-63.3, the half last place
// of h < 1 and k kP3, about what a normal pair's low part is. Its error is
// below 2^-106 (k kP3 rounded within 2^-116, its difference with the exact
// error within 2^-107, pi / 2 less its three parts times k below 2^-117);
// 2^-102 is the bound taken, as for reduce_near. Below pi / 4, k = 0 and r
// is x exactly.
//
// The values: with |r| = rh + rl (rh = |h|), the table point a = j / 256
// nearest rh (ties to even, which leaves |d| <= 2^-9 as before), d and its
// low part dl = (rh - a's error) + rl, below 2^-53.99, cos d - 1, sin d - d
// and the halves of d for the exact products are worked once for both. Each
// value is then quick_reduced's terms with a lead and a slope: sin a and
// cos a give sin |r|, cos a and -sin a give cos |r|, and with all four
// numbers negated the result is exactly negated (every step is odd in them),
// which is how the quadrant and the signs are put in:
//   sin |x| = (sin r, cos r, -sin r, -cos r)[q], cos |x| = (cos r, -sin r,
//   -cos r, sin r)[q], sin r = sign(r) sin |r|, sin x = sign(x) sin |x|.
// So each is within 2^-68.8 of its value as there, and is checked with 2^-66
// of it plus r's error. The lead and the slope times d are summed by the
// quick two-sum, which gives the same pair as the two-sum there: the lead is
// the larger (sin a >= sin(1/256) > |d| >= |cos a d| for j >= 1, cos a > 0.7
// > |d|), or 0 (sin a at j = 0), where the sum is exact anyway. The choices
// are made by indexing and multiplying by +1 or -1, never by a branch: on
// the game's headings which way they go is as good as random.
constexpr double kP1 = 0x1.921fb544p+0, kP2 = 0x1.0b4611a6p-34, kP3 = 0x1.3198a2e037073p-69;
constexpr double kTogetherEnd = 64.0, kTogetherReduceError = 0x1p-102;

// One value: lead + slope (d + dl) + the bracket, as in quick_reduced.
struct quick_terms {
  double d, dl;
  dd d_halves;
  double cos_d_1, sin_d_d;
};
[[gnu::always_inline]] inline fpu_value quick_value(const quick_terms& t,
                                                    const fpu_sin_cos_entry& lead_slope,
                                                    double sign) {
  const double lead = lead_slope.sin_hi * sign, lead_lo = lead_slope.sin_lo * sign;
  const double slope = lead_slope.cos_hi * sign, slope_lo = lead_slope.cos_lo * sign;
  // slope d exactly, with d's halves worked out once for both values.
  const dd p = two_prod_split(slope, split(slope), t.d, t.d_halves);
  const dd s = fast_two_sum(lead, p.hi);
  const double bracket = lead * t.cos_d_1 + slope * t.sin_d_d;
  const double small =
      (((s.lo + p.lo) + lead_lo) + ((slope - lead * t.d) * t.dl + slope_lo * t.d)) + bracket;
  const dd y = fast_two_sum(s.hi, small);
  return {y.hi, y.lo, std::fabs(y.hi) * 0x1p-66 + kTogetherReduceError};
}

[[gnu::always_inline]] inline void quick_sincos(double x, fpu_value* sin_x, fpu_value* cos_x) {
  const double ax = std::fabs(x);
  constexpr double kRound = 0x1.8p52;  // adding it leaves the nearest whole number
  const double k = (ax * kTwoOverPi + kRound) - kRound;
  const double t = ax - k * kP1, kp2 = k * kP2;
  const double h = t - kp2;
  const double l = ((t - h) - kp2) - k * kP3;
  const int quadrant = static_cast<int>(k) & 3;
  const double r_sign = std::copysign(1.0, h);
  const double rh = std::fabs(h), rl = l * r_sign;
  const double j_rounded = rh * 256.0 + kRound;
  uint64_t j_bits;
  std::memcpy(&j_bits, &j_rounded, sizeof j_bits);
  const int j = static_cast<int>(j_bits & 0xff);  // j <= 201
  const dd d0 = two_sum(rh, -((j_rounded - kRound) * 0.00390625));
  quick_terms terms;
  terms.d = d0.hi, terms.dl = d0.lo + rl;
  const double d = terms.d, z = d * d;
  terms.cos_d_1 = z * (-0.5 + z * (1.0 / 24 - z * (1.0 / 720)));
  terms.sin_d_d = d * z * (-1.0 / 6 + z * (1.0 / 120 - z * (1.0 / 5040)));
  terms.d_halves = split(d);
  // The lead and the slope of sin |r| (sin a, cos a) and of cos |r|
  // (cos a, -sin a), each as the sin and cos fields of an entry.
  const fpu_sin_cos_entry& e = kFpuQuickTable[j];
  const fpu_sin_cos_entry of_r[2] = {e, {e.cos_hi, e.cos_lo, -e.sin_hi, -e.sin_lo}};
  const int odd = quadrant & 1;
  // sin x from sin r (q even) or cos r (q odd); cos x the other way round.
  static constexpr double kSinSign[4] = {1.0, 1.0, -1.0, -1.0},
                          kCosSign[4] = {1.0, -1.0, -1.0, 1.0};
  const double odd_r_sign[2] = {r_sign, 1.0};
  const double sin_sign = kSinSign[quadrant] * std::copysign(1.0, x) * odd_r_sign[odd];
  const double cos_sign = kCosSign[quadrant] * odd_r_sign[odd ^ 1];
  *sin_x = quick_value(terms, of_r[odd], sin_sign);
  *cos_x = quick_value(terms, of_r[odd ^ 1], cos_sign);
}

// Where the values together apply: 2^-27 <= |x| < 64 (NaN fails both tests).
inline bool together_applies(double x) {
  const double ax = std::fabs(x);
  return ax >= 0x1p-27 && ax < kTogetherEnd;
}

// Both rounded: true with both when the one check leaves no doubt of either.
[[gnu::always_inline]] inline bool quick_sincos_rounded(double x, double* sin_x, double* cos_x) {
  if (!together_applies(x)) return false;
  fpu_value s, c;
  quick_sincos(x, &s, &c);
  // One test for both, and no branch between them: in play both pass.
  const int sure = static_cast<int>(rounds_surely(s.hi, s.lo, s.err)) &
                   static_cast<int>(rounds_surely(c.hi, c.lo, c.err));
  if (!sure) return false;
  *sin_x = s.hi, *cos_x = c.hi;
  return true;
}

}  // namespace fpu_internal
