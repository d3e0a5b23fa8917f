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

// Double-double arithmetic relies on every operation being rounded once to
// double, as SSE2 and WebAssembly do; an x87 unit carrying extra precision
// would break it.
static_assert(FLT_EVAL_METHOD == 0, "reals must be evaluated in their own precision");

namespace {

struct dd {
  double hi, lo;
};

// a + b exactly as a double and its rounding error.
inline dd two_sum(double a, double b) {
  const double s = a + b, bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
// The same where |a| >= |b|.
inline dd fast_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}
// a * b exactly, by halves of 26 bits (no fused multiply-add is needed or used).
inline dd two_prod(double a, double b) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double ca = kSplit * a, ah = ca - (ca - a), al = a - ah;
  const double cb = kSplit * b, bh = cb - (cb - b), bl = b - bh;
  const double p = a * b;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}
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

constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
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
// evaluation's formula (quick_reduced above) with its bound. The game's car
// waits on each frame's pair before it can move, so the steps are laid out
// for the shortest chain from x to the values, not for the fewest steps.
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
  double d, dl, d_high, d_low, cos_d_1, sin_d_d;
};
[[gnu::always_inline]] inline fpu_value quick_value(const quick_terms& t,
                                                    const fpu_sin_cos_entry& lead_slope,
                                                    double sign) {
  const double lead = lead_slope.sin_hi * sign, lead_lo = lead_slope.sin_lo * sign;
  const double slope = lead_slope.cos_hi * sign, slope_lo = lead_slope.cos_lo * sign;
  // slope d exactly, as two_prod has it, with d's halves worked out once.
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double cs = kSplit * slope, sh = cs - (cs - slope), sl = slope - sh;
  const double p = slope * t.d;
  const double p_lo = ((sh * t.d_high - p) + sh * t.d_low + sl * t.d_high) + sl * t.d_low;
  const dd s = fast_two_sum(lead, p);
  const double bracket = lead * t.cos_d_1 + slope * t.sin_d_d;
  const double small =
      (((s.lo + p_lo) + lead_lo) + ((slope - lead * t.d) * t.dl + slope_lo * t.d)) + bracket;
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
  constexpr double kSplit = 134217729.0;
  const double cd = kSplit * d;
  terms.d_high = cd - (cd - d), terms.d_low = d - terms.d_high;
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
  const double ax = std::fabs(x);
  // NaN fails both comparisons.
  if (!(ax >= 0x1p-27 && ax < kTogetherEnd)) return false;
  quick_sincos(x, sin_x, cos_x);
  return true;
}

bool fpu_quick_sincos_rounded(double x, double* sin_x, double* cos_x) {
  const double ax = std::fabs(x);
  if (!(ax >= 0x1p-27 && ax < kTogetherEnd)) return false;
  fpu_value s, c;
  quick_sincos(x, &s, &c);
  // One test for both, and no branch between them: in play both pass.
  if (!(rounds_surely(s.hi, s.lo, s.err) & rounds_surely(c.hi, c.lo, c.err))) return false;
  *sin_x = s.hi, *cos_x = c.hi;
  return true;
}
