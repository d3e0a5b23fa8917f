// Double-double arithmetic: a real carried as the unevaluated sum of two
// doubles, and the exact sums and products it is made of. The quick, the
// fast and the together values of the sine and cosine use it.
#pragma once

#include <cfloat>

// Double-double arithmetic relies on every operation being rounded once to
// double, as SSE2 and WebAssembly do; an x87 unit carrying extra precision
// would break it.
static_assert(FLT_EVAL_METHOD == 0, "reals must be evaluated in their own precision");

namespace fpu_internal {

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
// a as hi + lo exactly, each half of 26 bits or fewer, whose products are exact.
inline dd split(double a) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double c = kSplit * a, h = c - (c - a);
  return {h, a - h};
}
// a * b exactly from the halves of both (no fused multiply-add is needed or
// used); the halves may be worked out once for several products.
inline dd two_prod_split(double a, dd as, double b, dd bs) {
  const double p = a * b;
  return {p, ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo};
}
inline dd two_prod(double a, double b) { return two_prod_split(a, split(a), b, split(b)); }

}  // namespace fpu_internal
