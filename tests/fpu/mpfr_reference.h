// MPFR's sine and cosine, rounded once to the nearest double with the
// double's own exponent range (subnormals included): the values ours must
// give bit for bit. Tests only; the game never links MPFR.
#pragma once

#include <mpfr.h>

// Sets MPFR's exponent range to the double's, once per thread (MPFR keeps
// it per thread).
inline void mpfr_use_double_range() {
  mpfr_set_emin(-1073);
  mpfr_set_emax(1024);
}

// sin x (want_cos 0) or cos x, correctly rounded to double.
inline double mpfr_sin_cos(double x, int want_cos) {
  mpfr_t a, y;
  mpfr_init2(a, 53);
  mpfr_init2(y, 53);
  mpfr_set_d(a, x, MPFR_RNDN);
  int inexact = want_cos ? mpfr_cos(y, a, MPFR_RNDN) : mpfr_sin(y, a, MPFR_RNDN);
  mpfr_subnormalize(y, inexact, MPFR_RNDN);
  const double out = mpfr_get_d(y, MPFR_RNDN);
  mpfr_clear(a);
  mpfr_clear(y);
  return out;
}
