// The host's monotonic clock, which no backend and no tool asks for twice.
#include <ctime>

#include "system/system.h"

uint64_t plat_clock_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}
