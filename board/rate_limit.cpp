/*
 * Keeps a bucket for each sender and fills it by arithmetic when that sender next calls, so no
 * timer runs. One mutex covers the look-up, the sweep and the update.
 */
#include "board/rate_limit.h"

#include <algorithm>

namespace {

constexpr double kMinuteMs = 60000.0;

}  // namespace

bool rate_limit::allow(const std::string& who, int64_t now_ms) {
  const double per_ms = static_cast<double>(per_minute_) / kMinuteMs;
  const double full = static_cast<double>(per_minute_);
  auto filled = [&](const bucket& b) {
    // At 30 a minute, an empty bucket holds 2.5 after 5000 ms; the cap stops idle time from saving
    // up more.
    return std::min(full, b.left + static_cast<double>(now_ms - b.when) * per_ms);
  };
  const std::lock_guard<std::mutex> hold(lock_);
  if (buckets_.size() >= most_senders_ && !buckets_.count(who)) {
    for (auto it = buckets_.begin(); it != buckets_.end();)
      it = filled(it->second) >= full ? buckets_.erase(it) : std::next(it);
    // Still all busy: the newcomer waits until some bucket fills.
    if (buckets_.size() >= most_senders_) return false;
  }
  auto found = buckets_.find(who);
  bucket b = found == buckets_.end() ? bucket{full, now_ms} : found->second;
  b.left = filled(b);
  b.when = now_ms;
  const bool allowed = b.left >= 1.0;
  if (allowed) b.left -= 1.0;
  buckets_[who] = b;
  return allowed;
}
