/*
 * Mixes each byte in by xor, then multiplies, so byte order matters too.
 */
#include "tools/replay/checksum.h"

uint64_t fnv1a64(const void* bytes, size_t n, uint64_t sum) {
  constexpr uint64_t kPrime = 1099511628211ull;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < n; ++i) sum = (sum ^ p[i]) * kPrime;
  return sum;
}
