// How many laps one player, or one address, may send in a minute: as many
// at once, and then one each time a minute's share of them comes round (a
// bucket that fills at that pace), so no turn of the clock lets a sender
// through twice. Counted by each server for itself, in memory: a limit on
// the work a sender can make it do, not a record to keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// Senders remembered at once by default; past that, the full buckets are
// forgotten (a full bucket is what a sender who is not remembered gets), and
// while every one remembered is busy a newcomer waits: a flood of new senders
// never makes the board forget one that has spent its share.
inline constexpr size_t kMaxSenders = 100000;

class rate_limit {
 public:
  explicit rate_limit(long per_minute, size_t most_senders = kMaxSenders)
      : per_minute_(per_minute), most_senders_(most_senders) {}
  // Takes one from `who`'s bucket at `now_ms` (milliseconds on a steady
  // clock); false when it is empty.
  bool allow(const std::string& who, int64_t now_ms);

 private:
  struct bucket {
    double left;   // laps that may be sent now
    int64_t when;  // the last time it was filled
  };
  long per_minute_;
  size_t most_senders_;
  std::mutex lock_;
  std::map<std::string, bucket> buckets_;
};
