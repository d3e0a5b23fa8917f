// sin and cos as the game calls them: the special arguments, then the
// quick value when it leaves no doubt which double is nearest, the more
// precise double-double value in the rare case it does (about one call in
// 2^12), and the exact fixed-point one in the rarer case that does too
// (about one in 2^24). Both of one argument together take one reduction and
// one look-up for the two, and the separate ways only for the one the quick
// value leaves in doubt. The entry points are alone in this file so that a
// test build can put MPFR's correctly rounded ones in their place.
#include <cmath>
#include <limits>

#include "fpu/fpu.h"
#include "fpu/fpu_detail.h"
#include "fpu/fpu_together.h"

namespace {

double sin_cos(double x, int want_cos) {
  double hi = 0, lo = 0, err = 0, out = 0;
  if (fpu_quick_sin_cos(x, want_cos, &hi, &lo, &err) && fpu_round_checked(hi, lo, err, &out))
    return out;
  if (fpu_fast_sin_cos(x, want_cos, &hi, &lo, &err) && fpu_round_checked(hi, lo, err, &out))
    return out;
  return fpu_exact_sin_cos(x, want_cos, nullptr);
}

}  // namespace

double fpu_sin(double x) {
  const double ax = std::fabs(x);
  if (!(ax <= std::numeric_limits<double>::max())) return std::numeric_limits<double>::quiet_NaN();
  // Below 2^-27, x^3 / 6 is less than half the gap to the next double toward
  // zero: x itself is the nearest (and -0 stays -0).
  if (ax < 0x1p-27) return x;
  return sin_cos(x, 0);
}

double fpu_cos(double x) {
  const double ax = std::fabs(x);
  if (!(ax <= std::numeric_limits<double>::max())) return std::numeric_limits<double>::quiet_NaN();
  // Below 2^-27, x^2 / 2 is less than half the gap from 1 down to the next double.
  if (ax < 0x1p-27) return 1.0;
  return sin_cos(x, 1);
}

fpu_sin_cos fpu_sincos(double x) {
  fpu_sin_cos out;
  if (fpu_internal::quick_sincos_rounded(x, &out.sin, &out.cos)) return out;
  // The rare argument: beyond the quick value's range, or one of the two
  // too near a rounding boundary for it.
  return {fpu_sin(x), fpu_cos(x)};
}
