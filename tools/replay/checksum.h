// FNV-1a, 64 bits: a checksum that changes when any byte does, for telling
// whether two runs drew the same pictures and drove the same path.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint64_t kFnvStart = 14695981039346656037ull;

// Carries on the checksum `sum` over n more bytes; start from kFnvStart.
uint64_t fnv1a64(const void* bytes, size_t n, uint64_t sum = kFnvStart);
