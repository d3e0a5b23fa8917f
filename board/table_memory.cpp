#include "board/table_memory.h"

#include <mutex>

namespace {

// What a kept answer costs beyond its text: the map's node, the strings.
constexpr size_t kEntryBytes = 160;

size_t cost(const std::string& slot, const kept_answer& a) {
  return slot.size() + a.body.size() + a.etag.size() + kEntryBytes;
}

}  // namespace

bool table_memory::find(const std::string& slot, kept_answer* answer) const {
  const std::shared_lock<std::shared_mutex> hold(lock_);
  const auto found = kept_.find(slot);
  if (found == kept_.end()) return false;
  *answer = found->second;
  return true;
}

void table_memory::keep(uint64_t ticket, const std::string& slot, const kept_answer& answer) {
  const size_t bytes = cost(slot, answer);
  if (bytes > most_bytes_) return;
  const std::lock_guard<std::shared_mutex> hold(lock_);
  if (generation_.load() != ticket || kept_.count(slot)) return;
  // Full: everything goes, and what is read again comes back.
  if (bytes_ + bytes > most_bytes_) {
    kept_.clear();
    bytes_ = 0;
  }
  kept_.emplace(slot, answer);
  bytes_ += bytes;
}

void table_memory::drop(const std::string& track) {
  const std::lock_guard<std::shared_mutex> hold(lock_);
  ++generation_;
  if (track.empty()) {
    kept_.clear();
    bytes_ = 0;
    return;
  }
  // A track's slots begin with its key and a space, so they lie together.
  const std::string first = track + " ";
  auto it = kept_.lower_bound(first);
  while (it != kept_.end() && it->first.compare(0, first.size(), first) == 0) {
    bytes_ -= cost(it->first, it->second);
    it = kept_.erase(it);
  }
  const auto list = kept_.find(kTrackList);
  if (list != kept_.end()) {
    bytes_ -= cost(list->first, list->second);
    kept_.erase(list);
  }
}

std::string table_slot(const std::string& track, long limit, long offset) {
  return track + " " + std::to_string(limit) + " " + std::to_string(offset);
}
