// How many laps one player, or one address, may send in a minute. Counted
// by each server for itself, in memory: a limit on the work a sender can
// make it do, not a record to keep.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class rate_limit {
 public:
  explicit rate_limit(long per_minute) : per_minute_(per_minute) {}
  // Counts one more from `who` at `now` (seconds); false when that is past
  // the limit in this minute.
  bool allow(const std::string& who, int64_t now);

 private:
  struct count {
    int64_t minute;
    long sent;
  };
  long per_minute_;
  std::mutex lock_;
  std::map<std::string, count> counts_;
};
