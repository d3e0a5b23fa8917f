// The parts of the sine and cosine that the tests look into: a quick
// evaluation and a more precise one in double-double arithmetic, each with
// a bound on its error, the
// check that the bound leaves only one nearest double, and the slow exact
// evaluation in long fixed point for the rare arguments it does not.
#pragma once

#include <cstdint>

// The quick value of sin x (want_cos 0) or cos x (1), mostly in plain
// doubles from a finer table, as hi + lo with |exact - (hi + lo)| <= *err;
// for finite x with |x| >= 2^-27. Returns false where it does not apply.
bool fpu_quick_sin_cos(double x, int want_cos, double* hi, double* lo, double* err);

// The fast value of sin x (want_cos 0) or cos x (1) as hi + lo with
// |exact - (hi + lo)| <= *err, for finite x with |x| >= 2^-27. Returns false
// where the fast evaluation does not apply; the slow one then does.
bool fpu_fast_sin_cos(double x, int want_cos, double* hi, double* lo, double* err);

// A value as hi + lo (normalised) with |exact - (hi + lo)| <= err.
struct fpu_value {
  double hi, lo, err;
};

// The quick values of sin x and cos x together, by one reduction and one
// table look-up, each within its err; for finite x with 2^-27 <= |x| < 64.
// Returns false where it does not apply.
bool fpu_quick_sincos(double x, fpu_value* sin_x, fpu_value* cos_x);
// The same, rounded: true with both when the one check leaves no doubt of
// either; false and nothing otherwise.
bool fpu_quick_sincos_rounded(double x, double* sin_x, double* cos_x);

// The nearest double to every real within err of hi + lo, when there is only
// one (hi + lo normalised: hi is the nearest double to hi + lo).
bool fpu_round_checked(double hi, double lo, double err, double* out);

// sin x or cos x correctly rounded, worked in fixed point with 256 fraction
// bits and more until the result is certain. For finite x with
// |x| >= 2^-27. *bits_used, when given, is the precision that decided it.
double fpu_exact_sin_cos(double x, int want_cos, int* bits_used);

// x = (4 j + *quadrant) pi / 2 + r for x > 0 finite, with |r| <= pi / 4 given
// as its sign (*negative) and its magnitude in `limbs` 32-bit words of
// fraction, lowest first, out[limbs] its integer part. The magnitude is
// within 6 units of the last word of the exact |r|.
constexpr int kFpuMaxLimbs = 32;  // 1024 fraction bits
void fpu_reduce(double x, int limbs, int* quadrant, int* negative, uint32_t* out);

// Which function of r gives the result, and its sign: with x reduced to
// quadrant q and r, sin x is (sin r, cos r, -sin r, -cos r)[q], and
// cos x = sin(x + pi / 2) the same one quadrant on.
struct fpu_pick {
  int use_cos;   // cos r rather than sin r
  int negative;  // the result is minus it
};
inline fpu_pick fpu_pick_for(int quadrant, int want_cos, int r_negative) {
  const int q = (quadrant + want_cos) & 3;
  fpu_pick p{q & 1, (q & 2) != 0};
  if (!p.use_cos) p.negative ^= r_negative;  // sin is odd, cos even
  return p;
}

// The bits of 2 / pi and of pi / 2, checked against MPFR by the tests:
// kTwoOverPi[0] holds the first 32 fraction bits of 2 / pi, highest first;
// pi / 2 is 1 + the fraction in kPiOverTwo likewise.
extern const uint32_t kFpuTwoOverPi[68];
extern const uint32_t kFpuPiOverTwo[kFpuMaxLimbs];

// sin(i / 64) and cos(i / 64) for i = 0..52 as double-doubles.
struct fpu_sin_cos_entry {
  double sin_hi, sin_lo, cos_hi, cos_lo;
};
extern const fpu_sin_cos_entry kFpuSinCosTable[53];
// sin(i / 256) and cos(i / 256) for i = 0..205, for the quick value.
extern const fpu_sin_cos_entry kFpuQuickTable[206];
