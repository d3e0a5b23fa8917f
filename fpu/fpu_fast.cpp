// The quick and the fast sine and cosine. Both bring the argument to
// r = x - k pi / 2 with |r| <= pi / 4 and split r at the nearest table point
// a into a + d. The quick value (table points j / 256) takes sin(a + d) and
// cos(a + d) from the table's sin a and cos a with one exact product and
// the small rest in plain doubles, within 2^-68.8 of the value; it is
// checked with a bound of 2^-66 and decides all but about one call in 2^12.
// The fast value (points i / 64) works everything in double-double
// arithmetic (a real carried as the unevaluated sum of two doubles, about
// 106 bits).
//
// The fast value's error is at most 2^-82 of it from the evaluation, plus
// the reduction's error in r (sin and cos have slopes of at most 1):
// - series: the terms past d^3 / 6 and d^2 / 2 are summed in plain doubles;
//   with |d| <= 1/128 they are below |d| 2^-20.9 and 2^-18.6 and carry a
//   relative error under 2^-51, so sin d is within |d| 2^-85.9 and cos d
//   within 2^-83.6; the double-double steps add under 2^-100 each, and the
//   series left off are below 2^-112;
// - putting together: sin(a + d) = sin a cos d + cos a sin d is at least a
//   third of the sum of its two parts' sizes (a >= 1/64 > 2 |d| or a = 0),
//   so its relative error is under 3 times the parts', 2^-82.2, the table
//   entries adding 2^-98; cos(a + d) is at least 0.7, within 2^-83.
// Its rounding check takes 2^-78, a sixteenth of the margin for what the
// analysis may have missed; the errors measured in the tests are about
// 2^-83.5 for the fast value and 2^-69.8 for the quick one.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "fpu/fpu_detail.h"
#include "fpu/fpu_together.h"

namespace {

using fpu_internal::dd;
using fpu_internal::fast_two_sum;
using fpu_internal::kTwoOverPi;
using fpu_internal::rounds_surely;
using fpu_internal::two_prod;
using fpu_internal::two_sum;

// Relative error under 2^-102.
inline dd mul(dd x, dd y) {
  dd p = two_prod(x.hi, y.hi);
  p.lo = p.lo + (x.hi * y.lo + x.lo * y.hi);
  return fast_two_sum(p.hi, p.lo);
}
// Error under 2^-104 of |x| + |y|.
inline dd add(dd x, dd y) {
  dd s = two_sum(x.hi, y.hi);
  s.lo = s.lo + (x.lo + y.lo);
  return fast_two_sum(s.hi, s.lo);
}

// pi / 2 = kC1 + kC2 + kC3 + less than 2^-163.
constexpr double kC1 = 0x1.921fb54442d18p+0, kC2 = 0x1.1a62633145c07p-54,
                 kC3 = -0x1.f1976b7ed8fbcp-110;
constexpr dd kMinusSixth = {-0x1.5555555555555p-3, -0x1.5555555555555p-57};

// r = x - k pi / 2 for 0 <= x < 2^28, nearest k: k pi / 2 in three exact
// products; x - k kC1 is exact (the two are within a factor of 2), and the
// small rest is summed in doubles. |error| < 2^-102.
dd reduce_near(double x, int* quadrant) {
  const double k = (x * kTwoOverPi + 0x1.8p52) - 0x1.8p52;  // nearest whole number
  const dd p1 = two_prod(k, kC1), p2 = two_prod(k, kC2);
  const double t = x - p1.hi;
  const dd s = two_sum(t, -p2.hi);
  const dd u = two_sum(s.hi, -p1.lo);
  const double tail = ((s.lo + u.lo) - p2.lo) - k * kC3;
  *quadrant = static_cast<int>(static_cast<int64_t>(k) & 3);
  return two_sum(u.hi, tail);
}

// r for larger x from the exact reduction, in 128 bits of fraction: within
// 6 units of 2^-128, and the 106 bits taken of it within 2^-104 of it.
bool reduce_far(double x, int* quadrant, dd* r, double* err) {
  constexpr int kWords = 4;
  uint32_t w[kWords + 1];
  int negative = 0;
  fpu_reduce(x, kWords, quadrant, &negative, w);
  const uint64_t high = static_cast<uint64_t>(w[3]) << 32 | w[2];
  const uint64_t low = static_cast<uint64_t>(w[1]) << 32 | w[0];
  if (high == 0) return false;  // |r| < 2^-64: not for the fast way
  const int shift = __builtin_clzll(high);
  const uint64_t top = shift ? high << shift | low >> (64 - shift) : high;
  const uint64_t next = low << shift;
  // The top 53 bits, then the 53 after them.
  const int scale = -64 - shift;  // top's lowest bit is worth 2^scale
  const double rh = std::ldexp(static_cast<double>(top >> 11), scale + 11);
  const double rl = std::ldexp(static_cast<double>((top & 0x7ff) << 42 | next >> 22), scale - 42);
  *r = negative ? dd{-rh, -rl} : dd{rh, rl};
  *err = 6 * 0x1p-128 + rh * 0x1p-104;
  return true;
}

// sin r (use_cos 0) or cos r for 0 <= r <= pi / 4 + 2^-20.
dd sin_or_cos_reduced(dd r, int use_cos) {
  const int i = static_cast<int>(r.hi * 64.0 + 0.5);
  // d = r - i / 64, within 2^-53 of r.lo. (r.hi - i / 64 is not always a
  // double: just under 1/128, r.hi rounds to i = 1 and d is larger than it.)
  const dd d0 = two_sum(r.hi, -i * 0.015625);
  const dd d = two_sum(d0.hi, d0.lo + r.lo);
  const double z = d.hi * d.hi;
  dd d2 = two_prod(d.hi, d.hi);
  d2.lo = d2.lo + 2.0 * d.hi * d.lo;
  // sin d = d + d^3 (-1/6 + z (1/5! - z (1/7! - z (1/9! - z / 11!))))
  const double qs = z * (1.0 / 120 - z * (1.0 / 5040 - z * (1.0 / 362880 - z * (1.0 / 39916800))));
  dd ps = fast_two_sum(kMinusSixth.hi, qs);
  ps.lo = ps.lo + kMinusSixth.lo;
  const dd sin_d = add(d, mul(mul(d2, d), ps));
  // cos d = 1 + d^2 (-1/2 + z (1/4! - z (1/6! - z (1/8! - z / 10!))))
  const double qc = z * (1.0 / 24 - z * (1.0 / 720 - z * (1.0 / 40320 - z * (1.0 / 3628800))));
  const dd cos_d = add({1.0, 0.0}, mul(d2, fast_two_sum(-0.5, qc)));
  if (i == 0) return use_cos ? cos_d : sin_d;
  const fpu_sin_cos_entry& e = kFpuSinCosTable[i];
  const dd sin_a = {e.sin_hi, e.sin_lo}, cos_a = {e.cos_hi, e.cos_lo};
  if (!use_cos) return add(mul(sin_a, cos_d), mul(cos_a, sin_d));
  return add(mul(cos_a, cos_d), mul(sin_a, dd{-sin_d.hi, -sin_d.lo}));
}

// x = (4 j + *quadrant) pi / 2 + r for x >= 0, with the bound of r's error.
bool reduce(double x, int* quadrant, dd* r, double* r_err) {
  *quadrant = 0, *r_err = 0;
  if (x <= 0.75) {
    *r = {x, 0.0};  // below pi / 4: r is x itself
    return true;
  }
  if (x < 0x1p28) {
    *r = reduce_near(x, quadrant);
    *r_err = 0x1p-102;
    return true;
  }
  return reduce_far(x, quadrant, r, r_err);
}

// The quick value of sin r (use_cos 0) or cos r for 0 <= r <= pi / 4 + 2^-20,
// from the nearest of the points a = j / 256 and d = r - a, |d| <= 2^-9:
//   sin(a + d) = sin a + cos a d + (sin a (cos d - 1) + cos a (sin d - d))
//   cos(a + d) = cos a - sin a d + (cos a (cos d - 1) - sin a (sin d - d))
// The leading two terms are summed exactly (one exact product); the bracket
// is below 2^-19 of the value and is worked in plain doubles: cos d - 1 and
// sin d - d within 2^-71 and |d| 2^-71.6, and their products and sums
// rounded within 2^-72 of the value each. d's low part dl (up to 2^-54) is
// left out of the bracket but taken with the slope at a + d to first order,
// (slope - lead d) dl, leaving 2^-73. At j = 1 the value may be a third
// of its parts' sizes: within 2^-68.8 of it at worst, 2^-70 otherwise.
dd quick_reduced(dd r, int use_cos) {
  const int j = static_cast<int>(r.hi * 256.0 + 0.5);
  const fpu_sin_cos_entry& e = kFpuQuickTable[j];
  const dd d0 = two_sum(r.hi, -j * 0.00390625);  // not always exact, as below
  const double d = d0.hi, dl = d0.lo + r.lo;
  const double z = d * d;
  const double cos_d_1 = z * (-0.5 + z * (1.0 / 24 - z * (1.0 / 720)));
  const double sin_d_d = d * z * (-1.0 / 6 + z * (1.0 / 120 - z * (1.0 / 5040)));
  // The first two terms: a = lead, b = slope (cos a for sin, -sin a for cos).
  const double lead_hi = use_cos ? e.cos_hi : e.sin_hi, lead_lo = use_cos ? e.cos_lo : e.sin_lo;
  const double slope_hi = use_cos ? -e.sin_hi : e.cos_hi, slope_lo = use_cos ? -e.sin_lo : e.cos_lo;
  const dd p = two_prod(slope_hi, d);
  const dd s = two_sum(lead_hi, p.hi);
  const double bracket = lead_hi * cos_d_1 + slope_hi * sin_d_d;
  const double small =
      (((s.lo + p.lo) + lead_lo) + ((slope_hi - lead_hi * d) * dl + slope_lo * d)) + bracket;
  return fast_two_sum(s.hi, small);
}

// The sign and the function of r for x, and the value's final sign.
dd finish(double x, int want_cos, int quadrant, dd r, dd (*eval)(dd, int)) {
  const int r_negative = r.hi < 0;
  if (r_negative) r = {-r.hi, -r.lo};
  const fpu_pick pick = fpu_pick_for(quadrant, want_cos, r_negative);
  dd y = eval(r, pick.use_cos);
  if (pick.negative != (!want_cos && x < 0)) y = {-y.hi, -y.lo};
  return fast_two_sum(y.hi, y.lo);
}

// The value by one of the two evaluations, relative error at most `bound`
// from it, plus r's error.
bool value(double x, int want_cos, dd (*eval)(dd, int), double bound, double* hi, double* lo,
           double* err) {
  int quadrant = 0;
  dd r;
  double r_err = 0;
  if (!reduce(std::fabs(x), &quadrant, &r, &r_err)) return false;
  const dd y = finish(x, want_cos, quadrant, r, eval);
  *hi = y.hi, *lo = y.lo;
  *err = std::fabs(y.hi) * bound + r_err;
  return true;
}

}  // namespace

bool fpu_quick_sin_cos(double x, int want_cos, double* hi, double* lo, double* err) {
  return value(x, want_cos, quick_reduced, 0x1p-66, hi, lo, err);
}

bool fpu_fast_sin_cos(double x, int want_cos, double* hi, double* lo, double* err) {
  return value(x, want_cos, sin_or_cos_reduced, 0x1p-78, hi, lo, err);
}

bool fpu_round_checked(double hi, double lo, double err, double* out) {
  if (!rounds_surely(hi, lo, err)) return false;
  *out = hi;
  return true;
}

bool fpu_quick_sincos(double x, fpu_value* sin_x, fpu_value* cos_x) {
  if (!fpu_internal::together_applies(x)) return false;
  fpu_internal::quick_sincos(x, sin_x, cos_x);
  return true;
}

bool fpu_quick_sincos_rounded(double x, double* sin_x, double* cos_x) {
  return fpu_internal::quick_sincos_rounded(x, sin_x, cos_x);
}
