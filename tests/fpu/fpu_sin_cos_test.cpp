// Our sine and cosine against MPFR's correctly rounded ones, bit for bit:
// millions of seeded random arguments over the game's ranges and over the
// whole double range, the hard cases (multiples of pi / 2 and their
// neighbours, the game's own constants, every power of two, subnormals,
// zeros, arguments that lie nearest a rounding boundary), and the pieces
// underneath: the constants, the fast value's error bound and the exact path.
//
// VANTREL_FPU_ARGUMENTS sets how many random arguments each range gets; the
// sanitizer build runs a twentieth of the usual count by default.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fpu/fpu.h"
#include "fpu/fpu_detail.h"
#include "tests/fpu/fpu_hard_cases.h"
#include "tests/fpu/mpfr_reference.h"
#include "view/lens.h"

namespace {

long argument_count(long usual) {
  if (const char* s = std::getenv("VANTREL_FPU_ARGUMENTS")) return std::atol(s);
#ifdef VANTREL_FPU_FEWER
  return usual / 20;
#else
  return usual;
#endif
}

bool same_bits(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string describe(double x, int want_cos, double ours, double mpfr) {
  char line[160];
  std::snprintf(line, sizeof line, "%s(%a): ours %a, MPFR %a", want_cos ? "cos" : "sin", x, ours,
                mpfr);
  return line;
}

// Runs check(x) for count arguments from make(rng), in chunks of 1 << 16
// each seeded by its own number, on as many threads as the machine offers
// (up to 8), so the arguments are the same however many threads run.
// Returns the failures, the first few described in *first.
template <class Make, class Check>
long for_arguments(long count, uint64_t seed, Make make, Check check, std::string* first) {
  constexpr long kChunk = 1 << 16;
  const long chunks = (count + kChunk - 1) / kChunk;
  std::atomic<long> next{0}, failures{0};
  std::vector<std::string> shown(8);
  const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      mpfr_use_double_range();
      for (long c; (c = next++) < chunks;) {
        std::mt19937_64 rng(seed * 1000003 + static_cast<uint64_t>(c));
        for (long i = c * kChunk; i < std::min(count, (c + 1) * kChunk); ++i) {
          std::string why;
          if (!check(make(rng), &why) && failures++ < 5) shown[t] += why + "\n";
        }
      }
      mpfr_free_cache();  // this thread's constants, which would outlive it
    });
  }
  for (std::thread& th : pool) th.join();
  for (const std::string& s : shown) *first += s;
  return failures;
}

// sin and cos of x both as MPFR gives them, one at a time and together.
bool agrees(double x, std::string* why) {
  bool ok = true;
  const fpu_sin_cos both = fpu_sincos(x);
  for (int want_cos = 0; want_cos < 2; ++want_cos) {
    const double mpfr = mpfr_sin_cos(x, want_cos);
    const double ours = want_cos ? fpu_cos(x) : fpu_sin(x);
    if (!same_bits(ours, mpfr)) ok = false, *why += describe(x, want_cos, ours, mpfr);
    const double together = want_cos ? both.cos : both.sin;
    if (!same_bits(together, mpfr))
      ok = false, *why += std::string("together, ") + describe(x, want_cos, together, mpfr);
  }
  return ok;
}

double uniform(std::mt19937_64& rng, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}
// Any finite double, every bit pattern alike likely: half of them beyond
// 2^0, a quarter beyond 2^512.
double any_double(std::mt19937_64& rng) {
  for (;;) {
    const uint64_t bits = rng();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    if (std::isfinite(x)) return x;
  }
}
// A random sign and mantissa at an exponent from 2^-30 to 2^60, each alike
// likely: the arguments the near reduction handles, and a little beyond.
double any_scale(std::mt19937_64& rng) {
  const double m = uniform(rng, 1.0, 2.0);
  const int e = static_cast<int>(rng() % 91) - 30;
  return (rng() & 1 ? -1 : 1) * std::ldexp(m, e);
}

struct random_range {
  const char* name;
  double (*make)(std::mt19937_64&);
  long count;
};

void PrintTo(const random_range& r, std::ostream* out) { *out << r.name; }

class RandomArguments : public testing::TestWithParam<random_range> {};

TEST_P(RandomArguments, AgreeWithMpfr) {
  const random_range& r = GetParam();
  std::string first;
  const long n = argument_count(r.count);
  const long failures =
      for_arguments(n, std::hash<std::string>{}(r.name) & 0xffff, r.make, agrees, &first);
  EXPECT_EQ(failures, 0) << "of " << n << " arguments\n" << first;
}

INSTANTIATE_TEST_SUITE_P(
    Fpu, RandomArguments,
    testing::Values(
        // Headings as the car step and the camera turn them, wrapped at 6.283.
        random_range{"headings", [](std::mt19937_64& g) { return uniform(g, -0.01, 6.3); },
                     4000000},
        // The view's angles: the half view angle and the row angles.
        random_range{"view_angles", [](std::mt19937_64& g) { return uniform(g, 0.0, 0.7); },
                     4000000},
        random_range{"scales", any_scale, 2000000},
        random_range{"whole_range", any_double, 2000000}),
    [](const testing::TestParamInfo<random_range>& info) { return std::string(info.param.name); });

// The double nearest k pi / 2, from MPFR.
double nearest_multiple_of_half_pi(double k) {
  mpfr_t v;
  mpfr_init2(v, 2200);
  mpfr_const_pi(v, MPFR_RNDN);
  mpfr_mul_d(v, v, k / 2, MPFR_RNDN);
  const double x = mpfr_get_d(v, MPFR_RNDN);
  mpfr_clear(v);
  return x;
}

// x and its neighbours up to `steps` doubles away on either side, both signs.
void add_with_neighbours(std::vector<double>* out, double x, int steps) {
  double up = x, down = x;
  out->push_back(x), out->push_back(-x);
  for (int i = 0; i < steps; ++i) {
    up = std::nextafter(up, INFINITY), down = std::nextafter(down, -INFINITY);
    for (double v : {up, down, -up, -down}) out->push_back(v);
  }
}

std::vector<double> hard_arguments() {
  mpfr_use_double_range();
  std::vector<double> xs;
  for (int k = 1; k <= 2000; ++k) add_with_neighbours(&xs, nearest_multiple_of_half_pi(k), 3);
  for (int e = 20; e <= 1000; e += 7)
    add_with_neighbours(&xs, nearest_multiple_of_half_pi(std::ldexp(1.0, e) + 1), 2);
  // The double closest to a multiple of pi / 2 of all.
  add_with_neighbours(&xs, std::ldexp(6381956970095103.0, 797), 3);
  // The game's own constants: the start heading, the heading period, the
  // half view angle and the row angle step.
  for (double c : {1.571, 6.283, kHalfViewAngle, kRowAngleStep}) add_with_neighbours(&xs, c, 8);
  for (int e = -1074; e <= 1023; ++e) add_with_neighbours(&xs, std::ldexp(1.0, e), 1);
  // Where the tiny arguments' shortcut ends, the fast reductions meet and the pair's ends.
  for (double c : {0x1p-27, 0x1p-26, 0.75, 64.0, 0x1p28}) add_with_neighbours(&xs, c, 16);
  // Subnormals, the largest, the smallest normal, the largest finite.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 1000; ++i) xs.push_back(std::ldexp(static_cast<double>(rng() >> 12), -1074));
  for (double c : {DBL_MIN - DBL_TRUE_MIN, DBL_MIN, DBL_MAX, 0.0}) add_with_neighbours(&xs, c, 2);
  for (const fpu_hard_case& h : kFpuHardCases) add_with_neighbours(&xs, h.x, 0);
  return xs;
}

TEST(Fpu, HardCasesAgreeWithMpfr) {
  const std::vector<double> xs = hard_arguments();
  std::string first;
  long failures = 0;
  for (double x : xs) {
    std::string why;
    if (!agrees(x, &why) && failures++ < 5) first += why + "\n";
  }
  EXPECT_EQ(failures, 0) << "of " << xs.size() << " arguments\n" << first;
}

TEST(Fpu, ZerosAndNonNumbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct row {
    double x, sin, cos;
  };
  const row rows[] = {
      {0.0, 0.0, 1.0},       {-0.0, -0.0, 1.0}, {INFINITY, nan, nan},
      {-INFINITY, nan, nan}, {nan, nan, nan},   {-nan, nan, nan},
  };
  for (const row& r : rows) {
    EXPECT_TRUE(same_bits(fpu_sin(r.x), r.sin)) << "sin(" << r.x << ") = " << fpu_sin(r.x);
    EXPECT_TRUE(same_bits(fpu_cos(r.x), r.cos)) << "cos(" << r.x << ") = " << fpu_cos(r.x);
    const fpu_sin_cos both = fpu_sincos(r.x);
    EXPECT_TRUE(same_bits(both.sin, r.sin)) << "sincos(" << r.x << ").sin = " << both.sin;
    EXPECT_TRUE(same_bits(both.cos, r.cos)) << "sincos(" << r.x << ").cos = " << both.cos;
  }
  // Not a number is the one quiet NaN, whatever came in: printed, it reads
  // the same everywhere.
  const double got = fpu_sin(-nan);
  EXPECT_FALSE(std::signbit(got));
}

// The arguments of tests/fpu_hard_cases.h lie so near a rounding boundary
// that neither the quick nor the fast value can decide them: they are what
// sends a call down the exact path, and the exact path gets them right.
TEST(Fpu, HardCasesGoTheExactWay) {
  mpfr_use_double_range();
  for (const fpu_hard_case& h : kFpuHardCases) {
    double hi = 0, lo = 0, err = 0, out = 0;
    const bool quick =
        fpu_quick_sin_cos(h.x, h.want_cos, &hi, &lo, &err) && fpu_round_checked(hi, lo, err, &out);
    EXPECT_FALSE(quick) << (h.want_cos ? "cos" : "sin") << "(" << std::hexfloat << h.x
                        << ") was decided by the quick value";
    double sin_x = 0, cos_x = 0;
    EXPECT_FALSE(fpu_quick_sincos_rounded(h.x, &sin_x, &cos_x))
        << "sincos(" << std::hexfloat << h.x << ") was decided by the quick values together";
    const bool fast =
        fpu_fast_sin_cos(h.x, h.want_cos, &hi, &lo, &err) && fpu_round_checked(hi, lo, err, &out);
    EXPECT_FALSE(fast) << (h.want_cos ? "cos" : "sin") << "(" << std::hexfloat << h.x
                       << ") was decided by the fast value";
    const double exact = fpu_exact_sin_cos(h.x, h.want_cos, nullptr);
    EXPECT_TRUE(same_bits(exact, mpfr_sin_cos(h.x, h.want_cos)))
        << describe(h.x, h.want_cos, exact, mpfr_sin_cos(h.x, h.want_cos));
  }
}

// The exact path alone, on arguments the fast value would mostly decide.
TEST(Fpu, ExactPathAgreesWithMpfr) {
  std::string first;
  const auto make = [](std::mt19937_64& g) {
    switch (g() % 3) {
      case 0:
        return uniform(g, 0x1p-27, 6.3);
      case 1:
        return any_scale(g);
      default: {
        const double x = any_double(g);
        return std::fabs(x) < 0x1p-27 ? 1.0 : x;
      }
    }
  };
  const auto check = [](double x, std::string* why) {
    bool ok = true;
    for (int want_cos = 0; want_cos < 2; ++want_cos) {
      const double ours = fpu_exact_sin_cos(x, want_cos, nullptr), mpfr = mpfr_sin_cos(x, want_cos);
      if (!same_bits(ours, mpfr)) ok = false, *why += describe(x, want_cos, ours, mpfr);
    }
    return ok;
  };
  const long n = argument_count(200000);
  EXPECT_EQ(for_arguments(n, 11, make, check, &first), 0) << "of " << n << "\n" << first;
}

// The quick and the fast values are within the error bounds they report,
// with room to spare: the bound, not luck, is what makes their results right.
struct evaluation {
  const char* name;
  bool (*value)(double, int, double*, double*, double*);
  double margin;  // the analysis's bound as a share of the one reported
};
void PrintTo(const evaluation& e, std::ostream* out) { *out << e.name; }

class Evaluation : public testing::TestWithParam<evaluation> {};

TEST_P(Evaluation, WithinItsBound) {
  const evaluation& level = GetParam();
  std::atomic<long> worst_ppm{0};
  const auto make = [](std::mt19937_64& g) {
    switch (g() % 4) {
      case 0:
        return uniform(g, 0x1p-27, 6.3);
      case 1:
        return uniform(g, 0.0, 0.7);
      case 2:
        return any_scale(g);
      default:
        return any_double(g);
    }
  };
  const auto check = [&](double x, std::string* why) {
    if (std::fabs(x) < 0x1p-27) return true;
    bool ok = true;
    mpfr_t a, y;
    mpfr_init2(a, 53);
    mpfr_init2(y, 320);
    mpfr_set_d(a, x, MPFR_RNDN);
    for (int want_cos = 0; want_cos < 2; ++want_cos) {
      double hi = 0, lo = 0, err = 0;
      if (!level.value(x, want_cos, &hi, &lo, &err)) continue;
      want_cos ? mpfr_cos(y, a, MPFR_RNDN) : mpfr_sin(y, a, MPFR_RNDN);
      mpfr_sub_d(y, y, hi, MPFR_RNDN);
      mpfr_sub_d(y, y, lo, MPFR_RNDN);
      const double off = std::fabs(mpfr_get_d(y, MPFR_RNDN));
      const long ppm = static_cast<long>(off / err * 1e6);
      for (long w = worst_ppm; ppm > w && !worst_ppm.compare_exchange_weak(w, ppm);) {
      }
      if (!(off <= err)) {
        char line[200];
        std::snprintf(line, sizeof line, "%s(%a): off by %a, bound %a", want_cos ? "cos" : "sin", x,
                      off, err);
        *why += line, ok = false;
      }
    }
    mpfr_clear(a);
    mpfr_clear(y);
    return ok;
  };
  std::string first;
  const long n = argument_count(500000);
  EXPECT_EQ(for_arguments(n, 13, make, check, &first), 0) << first;
  // What the analysis gives, the errors seen keep inside.
  EXPECT_LT(worst_ppm, level.margin * 1e6)
      << "worst error " << worst_ppm << " millionths of the bound";
  std::printf("worst %s error: %.4f of its bound\n", level.name, worst_ppm * 1e-6);
}

// The quick values of sin and cos together, one of them at a time.
bool quick_together(double x, int want_cos, double* hi, double* lo, double* err) {
  fpu_value s, c;
  if (!fpu_quick_sincos(x, &s, &c)) return false;
  const fpu_value& v = want_cos ? c : s;
  *hi = v.hi, *lo = v.lo, *err = v.err;
  return true;
}

INSTANTIATE_TEST_SUITE_P(
    Fpu, Evaluation,
    testing::Values(evaluation{"quick", fpu_quick_sin_cos, 1.0 / 4},        // 2^-68 of 2^-66
                    evaluation{"quick_together", quick_together, 1.0 / 4},  // the same formulas
                    evaluation{"fast", fpu_fast_sin_cos, 1.0 / 8}),         // 2^-81 of 2^-78
    [](const testing::TestParamInfo<evaluation>& info) { return std::string(info.param.name); });

// The constants, bit for bit from MPFR.
TEST(Fpu, ConstantsAreMpfrs) {
  mpfr_t pi, v, w;
  mpfr_inits2(2400, pi, v, w, static_cast<mpfr_ptr>(nullptr));
  mpfr_const_pi(pi, MPFR_RNDN);
  const auto words_of = [&](mpfr_t value, const uint32_t* words, int count, const char* name) {
    mpfr_set(w, value, MPFR_RNDN);
    mpfr_frac(w, w, MPFR_RNDN);
    for (int i = 0; i < count; ++i) {
      mpfr_mul_2ui(w, w, 32, MPFR_RNDN);
      const unsigned long word = mpfr_get_ui(w, MPFR_RNDZ);
      mpfr_sub_ui(w, w, word, MPFR_RNDN);
      ASSERT_EQ(words[i], word) << name << " word " << i;
    }
  };
  mpfr_ui_div(v, 2, pi, MPFR_RNDN);
  words_of(v, kFpuTwoOverPi, 68, "2 / pi");
  mpfr_div_ui(v, pi, 2, MPFR_RNDN);
  words_of(v, kFpuPiOverTwo, kFpuMaxLimbs, "pi / 2");
  const struct {
    const fpu_sin_cos_entry* entries;
    int count, per_radian;
  } tables[] = {{kFpuSinCosTable, 53, 64}, {kFpuQuickTable, 206, 256}};
  for (const auto& table : tables) {
    for (int i = 0; i < table.count; ++i) {
      const fpu_sin_cos_entry& e = table.entries[i];
      for (int want_cos = 0; want_cos < 2; ++want_cos) {
        mpfr_set_d(v, static_cast<double>(i) / table.per_radian, MPFR_RNDN);
        want_cos ? mpfr_cos(v, v, MPFR_RNDN) : mpfr_sin(v, v, MPFR_RNDN);
        const double hi = mpfr_get_d(v, MPFR_RNDN);
        mpfr_sub_d(v, v, hi, MPFR_RNDN);
        const double lo = mpfr_get_d(v, MPFR_RNDN);
        EXPECT_EQ(want_cos ? e.cos_hi : e.sin_hi, hi) << i << " / " << table.per_radian;
        EXPECT_EQ(want_cos ? e.cos_lo : e.sin_lo, lo) << i << " / " << table.per_radian;
      }
    }
  }
  mpfr_clears(pi, v, w, static_cast<mpfr_ptr>(nullptr));
}

// The conversion rule: truncation toward zero inside the 16-bit range,
// -32768 for everything else, NaN included.
TEST(Fpu, Trunc16) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double v;
    int16_t want;
  } rows[] = {
      {0.0, 0},           {-0.0, 0},           {0.999, 0},          {-0.999, 0},
      {199.99, 199},      {-1.5, -1},          {32767.999, 32767},  {32768.0, -32768},
      {-32768.0, -32768}, {-32768.99, -32768}, {-32769.0, -32768},  {1e300, -32768},
      {-1e300, -32768},   {INFINITY, -32768},  {-INFINITY, -32768}, {nan, -32768},
      {-nan, -32768},     {DBL_TRUE_MIN, 0},
  };
  for (const auto& r : rows) EXPECT_EQ(trunc16(r.v), r.want) << r.v;
}

}  // namespace
