#include "board/rate_limit.h"

namespace {

// Senders remembered before those of past minutes are forgotten.
constexpr size_t kMaxSenders = 100000;

}  // namespace

bool rate_limit::allow(const std::string& who, int64_t now) {
  const int64_t minute = now / 60;
  const std::lock_guard<std::mutex> hold(lock_);
  if (counts_.size() >= kMaxSenders) {
    for (auto it = counts_.begin(); it != counts_.end();)
      it = it->second.minute == minute ? std::next(it) : counts_.erase(it);
    // Still full of this minute's senders: the newcomer waits for the next.
    if (counts_.size() >= kMaxSenders && !counts_.count(who)) return false;
  }
  count& c = counts_[who];
  if (c.minute != minute) c = {minute, 0};
  return ++c.sent <= per_minute_;
}
