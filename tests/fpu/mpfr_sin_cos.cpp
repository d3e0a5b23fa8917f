// The game's sine and cosine replaced by MPFR's correctly rounded ones: linked
// into vantrel-replay-mpfr, a test-only build of the runner, these stand in
// for fpu/fpu_sin_cos.cpp (the linker takes them first and
// never pulls that file in). Its traces are what the game's own sine and
// cosine must give, frame for frame.
#include <mpfr.h>

#include "fpu/fpu.h"
#include "tests/fpu/mpfr_reference.h"

namespace {
// Once per thread, before the first call: the runner has one thread.
struct double_range {
  double_range() { mpfr_use_double_range(); }
} const kDoubleRange;
}  // namespace

double fpu_sin(double x) { return mpfr_sin_cos(x, 0); }
double fpu_cos(double x) { return mpfr_sin_cos(x, 1); }
fpu_sin_cos fpu_sincos(double x) { return {mpfr_sin_cos(x, 0), mpfr_sin_cos(x, 1)}; }
