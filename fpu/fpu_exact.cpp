// The slow, certain sine and cosine: everything in long fixed point, where
// every operation's error is a known number of units of the last word.
//
// A fixed-point number here is n 32-bit words of fraction, lowest first, and
// one word of integer part above them: w[0..n-1] and w[n], the value
// sum w[j] 2^(32 (j - n)). The reduction takes x times 2 / pi in whole
// integer arithmetic, so large arguments lose nothing; the series of sin and
// cos then run in the same fixed point. With the error bound E in units, the
// result is certain when the value minus E and the value plus E round to the
// same double; otherwise the same is done again with twice the words. The
// sine or cosine of a nonzero double is never a double nor halfway between
// two (it is transcendental), so a precision that decides always exists; the
// doubles known to lie nearest a rounding boundary need about 120 bits, and
// the first try has 256.
#include <cmath>
#include <cstring>

#include "fpu/fpu_detail.h"

namespace {

struct fixed {
  int n;                         // words of fraction
  uint32_t w[kFpuMaxLimbs + 1];  // w[n] is the integer part
};

fixed fixed_zero(int n) {
  fixed f;
  f.n = n;
  std::memset(f.w, 0, sizeof f.w);
  return f;
}

// a * b, truncated to n words of fraction: less than 1 unit low. Both below
// 2, so the product's integer part fits its word.
fixed fixed_mul(const fixed& a, const fixed& b) {
  const int n = a.n;
  uint32_t p[2 * (kFpuMaxLimbs + 1)] = {};
  for (int i = 0; i <= n; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j <= n; ++j) {
      const uint64_t t = static_cast<uint64_t>(a.w[i]) * b.w[j] + p[i + j] + carry;
      p[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    p[i + n + 1] = static_cast<uint32_t>(carry);
  }
  fixed out = fixed_zero(n);
  for (int j = 0; j <= n; ++j) out.w[j] = p[j + n];
  return out;
}

// a / d for a small whole d, truncated: less than 1 unit low.
void fixed_div(fixed* a, uint32_t d) {
  uint64_t rem = 0;
  for (int j = a->n; j >= 0; --j) {
    const uint64_t cur = rem << 32 | a->w[j];
    a->w[j] = static_cast<uint32_t>(cur / d);
    rem = cur % d;
  }
}

void fixed_add(fixed* a, const fixed& b) {
  uint64_t carry = 0;
  for (int j = 0; j <= a->n; ++j) {
    const uint64_t t = static_cast<uint64_t>(a->w[j]) + b.w[j] + carry;
    a->w[j] = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
}

// a - b for a >= b.
void fixed_sub(fixed* a, const fixed& b) {
  int64_t borrow = 0;
  for (int j = 0; j <= a->n; ++j) {
    const int64_t t = static_cast<int64_t>(a->w[j]) - b.w[j] - borrow;
    a->w[j] = static_cast<uint32_t>(t);
    borrow = t < 0;
  }
}

// a plus or minus a small number of units.
void fixed_add_units(fixed* a, uint32_t units) {
  fixed u = fixed_zero(a->n);
  u.w[0] = units;
  fixed_add(a, u);
}
void fixed_sub_units(fixed* a, uint32_t units) {
  fixed u = fixed_zero(a->n);
  u.w[0] = units;
  fixed_sub(a, u);
}

bool fixed_is_zero(const fixed& a) {
  for (int j = 0; j <= a.n; ++j)
    if (a.w[j]) return false;
  return true;
}

// The 32 bits t(i - 31) .. t(i) of 2 / pi = 0.t(1) t(2) t(3) ... in binary,
// t(i) lowest; bits before t(1) are 0.
uint32_t two_over_pi_bits(int i) {
  if (i < 1) return 0;
  const int p = i - 1, w = p / 32, off = p % 32;
  const uint64_t high = w > 0 ? kFpuTwoOverPi[w - 1] : 0;
  const uint64_t pair = high << 32 | kFpuTwoOverPi[w];
  return static_cast<uint32_t>(pair >> (31 - off));
}

// The bit at position b of a fixed-point number's words (0 is the lowest).
int fixed_bit(const fixed& a, int b) { return b < 0 ? 0 : a.w[b / 32] >> (b % 32) & 1; }

// The nearest double to a > 0 (ties to even), for a at least 2^-900.
double fixed_to_double(const fixed& a) {
  int top = a.n;
  while (top > 0 && a.w[top] == 0) --top;
  const int b = 32 * top + 31 - __builtin_clz(a.w[top]);
  uint64_t mantissa = 0;
  for (int k = b; k > b - 53; --k) mantissa = mantissa << 1 | fixed_bit(a, k);
  const int round_bit = fixed_bit(a, b - 53);
  bool sticky = false;
  for (int k = b - 54; k >= 0 && !sticky; --k) {
    if (k % 32 == 31 && a.w[k / 32] == 0) {  // a whole empty word at once
      k -= 31;
      continue;
    }
    sticky = fixed_bit(a, k);
  }
  if (round_bit && (sticky || (mantissa & 1))) ++mantissa;
  return std::ldexp(static_cast<double>(mantissa), b - 52 - 32 * a.n);
}

// sin r (want_cos 0) or cos r of a fixed-point 0 <= r < 1 by their series,
// with *err_units the bound of the error: every term is within 3 units (its
// own truncations, the one of r squared, and its forerunner's error times
// r^2 / 2 or less), so the sum is within 3 units a term, and the first term
// too small to show is within 3 more.
fixed series(const fixed& r, int want_cos, int* err_units) {
  const fixed r2 = fixed_mul(r, r);
  fixed term = r;
  if (want_cos) term = fixed_zero(r.n), term.w[r.n] = 1;
  fixed sum = term;
  int terms = 1;
  for (uint32_t k = want_cos ? 0 : 1;; k += 2) {
    term = fixed_mul(term, r2);
    fixed_div(&term, (k + 1) * (k + 2));
    if (fixed_is_zero(term)) break;
    // The terms fall and alternate in sign, so the sum stays in 0..1.
    if (terms % 2)
      fixed_sub(&sum, term);
    else
      fixed_add(&sum, term);
    ++terms;
  }
  *err_units = 3 * terms + 3;
  return sum;
}

}  // namespace

void fpu_reduce(double x, int limbs, int* quadrant, int* negative, uint32_t* out) {
  // x = m 2^e with m a whole number of 53 bits at most.
  int e = 0;
  const double frac = std::frexp(x, &e);
  const uint64_t m = static_cast<uint64_t>(std::ldexp(frac, 53));
  e -= 53;
  // x 2 / pi = m sum t(i) 2^(e - i). The bits with i <= e - 2 add multiples
  // of 4, which leave the quadrant and the fraction alone; those past
  // i = e + g add less than m 2^-g, under 2^-75 units for g = 32 n + 64.
  // So with B the whole number of the bits t(..) .. t(e + g), x 2 / pi is
  // m B 2^-g modulo 4, and only B's lowest g + 2 bits matter: n + 3 words.
  const int n = limbs, g = 32 * n + 64, words = n + 3;
  uint32_t b[kFpuMaxLimbs + 3];
  for (int j = 0; j < words; ++j) b[j] = two_over_pi_bits(e + g - 32 * j);
  uint32_t p[kFpuMaxLimbs + 5] = {};
  const uint64_t m_words[2] = {m & 0xffffffffu, m >> 32};
  for (int i = 0; i < 2; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < words; ++j) {
      const uint64_t t = m_words[i] * b[j] + p[i + j] + carry;
      p[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    p[i + words] = static_cast<uint32_t>(carry);
  }
  // Bit g of the product is word n + 2's lowest: the quadrant above it, the
  // fraction in the n words below, the two lowest words dropped (under one
  // unit, with the dropped bits of 2 / pi: the fraction is less than 2
  // units low).
  int q = p[n + 2] & 3;
  fixed f = fixed_zero(n);
  for (int j = 0; j < n; ++j) f.w[j] = p[j + 2];
  // From the nearer multiple of pi / 2: a fraction of a half or more is
  // one quadrant on and 1 - f back from it.
  *negative = 0;
  if (f.w[n - 1] >> 31) {
    q = (q + 1) & 3;
    fixed one = fixed_zero(n);
    one.w[n] = 1;
    fixed_sub(&one, f);
    f = one;
    *negative = 1;
  }
  *quadrant = q;
  // r = f pi / 2: f's 2 units times pi / 2, pi / 2's own unit times f < 1,
  // and the product's truncation: within 6 units.
  fixed half_pi = fixed_zero(n);
  for (int j = 0; j < n; ++j) half_pi.w[j] = kFpuPiOverTwo[n - 1 - j];
  half_pi.w[n] = 1;
  const fixed r = fixed_mul(f, half_pi);
  for (int j = 0; j <= n; ++j) out[j] = r.w[j];
}

double fpu_exact_sin_cos(double x, int want_cos, int* bits_used) {
  const double ax = std::fabs(x);
  double nearest = 0;
  for (int n = 8; n <= kFpuMaxLimbs; n *= 2) {
    int quadrant = 0, r_negative = 0, err = 0;
    fixed r = fixed_zero(n);
    fpu_reduce(ax, n, &quadrant, &r_negative, r.w);
    const fpu_pick pick = fpu_pick_for(quadrant, want_cos, r_negative);
    const fixed v = series(r, pick.use_cos, &err);
    err += 6;  // |sin' r| and |cos' r| are at most 1: r's error passes at most whole
    fixed low = v, high = v;
    fixed_sub_units(&low, static_cast<uint32_t>(err));
    fixed_add_units(&high, static_cast<uint32_t>(err));
    if (bits_used) *bits_used = 32 * n;
    const double a = fixed_to_double(low), b = fixed_to_double(high);
    nearest = fixed_to_double(v);
    if (pick.negative) nearest = -nearest;
    if (a == b) break;
  }
  // sin is odd: the result for x < 0 is minus that for |x|.
  return !want_cos && x < 0 ? -nearest : nearest;
}
