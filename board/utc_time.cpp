/*
 * Breaks a count since 1970 into UTC fields in one helper, after whose text each public function
 * writes its own ending.
 */
#include "board/utc_time.h"

#include <cstdio>
#include <ctime>

namespace {

// The date and time to the second, without the zone's Z; its length.
size_t utc_seconds(int64_t seconds, char* text, size_t size) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  return std::strftime(text, size, "%Y-%m-%dT%H:%M:%S", &utc);
}

}  // namespace

std::string utc_time_text(int64_t seconds) {
  char text[40];
  const size_t n = utc_seconds(seconds, text, sizeof text);
  std::snprintf(text + n, sizeof text - n, "Z");
  return text;
}

std::string utc_time_ms_text(int64_t ms) {
  char text[40];
  const size_t n = utc_seconds(ms / 1000, text, sizeof text);
  // The remainder keeps three digits: 61007 ms is 61 s and 7 ms, so .007Z.
  std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(ms % 1000));
  return text;
}
