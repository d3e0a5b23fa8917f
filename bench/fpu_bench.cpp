// The cost of one call of the game's correctly rounded sine and cosine, and
// of both of one argument together, against the C library's, on the arguments the game uses
// (headings 0..6.3, the view's angles 0..0.7) and on any double.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "fpu/fpu.h"

namespace {

// 4096 arguments of one kind, the same every run.
std::vector<double> arguments(int kind) {
  std::mt19937_64 rng(42);
  std::vector<double> xs(4096);
  for (double& x : xs) {
    if (kind == 0) x = std::uniform_real_distribution<double>(-0.01, 6.3)(rng);
    if (kind == 1) x = std::uniform_real_distribution<double>(0.0, 0.7)(rng);
    while (kind == 2) {
      const uint64_t bits = rng();
      std::memcpy(&x, &bits, sizeof x);
      if (std::isfinite(x)) break;
    }
  }
  return xs;
}

template <double (*f)(double)>
void calls(benchmark::State& state) {
  const std::vector<double> xs = arguments(static_cast<int>(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f(xs[i]));
    i = (i + 1) & 4095;
  }
}

// Both of one argument: the game's together, and the C library's two calls.
void BM_FpuSinCos(benchmark::State& state) {
  const std::vector<double> xs = arguments(static_cast<int>(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    const fpu_sin_cos both = fpu_sincos(xs[i]);
    benchmark::DoNotOptimize(both.sin);
    benchmark::DoNotOptimize(both.cos);
    i = (i + 1) & 4095;
  }
}
BENCHMARK(BM_FpuSinCos)->Arg(0)->Arg(1)->Arg(2);

double libc_sin(double x) { return std::sin(x); }
double libc_cos(double x) { return std::cos(x); }

// Arg 0: headings; 1: the view's angles; 2: any double.
BENCHMARK(calls<fpu_sin>)->Name("BM_FpuSin")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(calls<libc_sin>)->Name("BM_LibcSin")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(calls<fpu_cos>)->Name("BM_FpuCos")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(calls<libc_cos>)->Name("BM_LibcCos")->Arg(0)->Arg(1)->Arg(2);

}  // namespace
