// A bounded cache that forgets the entry used least recently: each hit moves
// its entry to the front, and a new entry past the bound pushes out the one
// at the back. Not locked: its owner holds a lock of its own around it.
#pragma once

#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>

template <typename Key, typename Value>
class lru_cache {
 public:
  explicit lru_cache(size_t most) : most_(most) {}

  // The value kept for `key`, now the most recently used; nullptr if none.
  const Value* find(const Key& key) {
    const auto found = where_.find(key);
    if (found == where_.end()) return nullptr;
    order_.splice(order_.begin(), order_, found->second);
    return &found->second->second;
  }

  // Keeps `value` for `key` as the most recently used, forgetting the least
  // recently used entry when the cache is full.
  void put(const Key& key, Value value) {
    const auto found = where_.find(key);
    if (found != where_.end()) {
      found->second->second = std::move(value);
      order_.splice(order_.begin(), order_, found->second);
      return;
    }
    if (most_ == 0) return;
    if (order_.size() >= most_) {
      where_.erase(order_.back().first);
      order_.pop_back();
    }
    order_.emplace_front(key, std::move(value));
    where_[key] = order_.begin();
  }

  size_t size() const { return order_.size(); }

 private:
  size_t most_;
  std::list<std::pair<Key, Value>> order_;  // the most recently used first
  std::unordered_map<Key, typename std::list<std::pair<Key, Value>>::iterator> where_;
};
