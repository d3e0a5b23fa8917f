// The track cache's rule: the entry used least recently goes, never the
// one with the smallest key, and a hit counts as a use.
#include "board/lru_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct lru_step {
  char op;  // 'p' put, 'f' find
  std::string key;
  int value;  // put: the value; find: the value found, -1 for none
};

TEST(lru_cache, forgets_the_least_recently_used) {
  lru_cache<std::string, int> cache(3);
  const lru_step steps[] = {
      {'p', "a", 1},
      {'p', "b", 2},
      {'p', "c", 3},
      // "a" used again: "b" is now the least recently used, though "a" is the smallest key.
      {'f', "a", 1},
      {'p', "d", 4},
      {'f', "b", -1},
      {'f', "a", 1},
      {'f', "c", 3},
      {'f', "d", 4},
      // Put again: a use too, and the value replaced.
      {'p', "a", 10},
      {'p', "e", 5},
      {'f', "c", -1},
      {'f', "a", 10},
      {'f', "d", 4},
      {'f', "e", 5},
      // A miss changes nothing.
      {'f', "zz", -1},
      {'p', "f", 6},
      {'f', "a", -1},
      {'f', "d", 4},
      {'f', "e", 5},
      {'f', "f", 6},
  };
  for (const lru_step& s : steps) {
    SCOPED_TRACE(std::string(1, s.op) + " " + s.key);
    if (s.op == 'p') {
      cache.put(s.key, s.value);
    } else {
      const int* found = cache.find(s.key);
      EXPECT_EQ(found ? *found : -1, s.value);
    }
    EXPECT_LE(cache.size(), 3u);
  }
}

TEST(lru_cache, cycling_more_entries_than_it_holds_keeps_the_recent_ones) {
  // The load that showed the fault: tracks read round and round, one more
  // than the cache holds each time, the newest always kept.
  lru_cache<int, int> cache(50);
  for (int round = 0; round < 3; ++round)
    for (int k = 0; k < 51; ++k) {
      if (!cache.find(k)) cache.put(k, k);
      ASSERT_NE(cache.find(k), nullptr);
    }
  EXPECT_EQ(cache.size(), 50u);
  for (int k = 1; k < 51; ++k) EXPECT_NE(cache.find(k), nullptr) << k;
  EXPECT_EQ(cache.find(0), nullptr);
  lru_cache<int, int> none(0);
  none.put(1, 1);
  EXPECT_EQ(none.find(1), nullptr);
}

}  // namespace
