// Times as the board writes them for people and logs: UTC, ISO 8601.
#pragma once

#include <cstdint>
#include <string>

// 2027-01-02T01:23:43Z, from seconds since 1970.
std::string utc_time_text(int64_t seconds);

// 2027-01-02T01:23:43.123Z, from milliseconds since 1970.
std::string utc_time_ms_text(int64_t ms);
