// Whether the board can take a lap now, for GET /api/health: a small write
// (one row of its own, not a lap) committed through the store's writer, as a
// lap would be. One check runs at a time and its answer holds for a second,
// so however often a proxy or a client asks, the writer commits at most one
// check a second; a writer that does not answer within the wait is a
// failure too, and the request that asked is answered all the same.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "board/store.h"

struct health_report {
  bool writes = false;
  std::string engine;  // "sqlite" or "postgresql"
  std::string reason;  // why writes fail, when they do
};

struct health_watch {
  board_store* store = nullptr;
  std::string engine;
  long wait_ms = 2000;
  // The last check's answer and when it came (steady milliseconds).
  std::mutex lock;
  std::condition_variable done;
  bool checking = false, checked = false;
  int64_t checked_ms = 0;
  health_report last;
  std::thread check;
};

// The store's name for the health answer: "postgresql" for a URL, else "sqlite".
std::string store_engine(const std::string& db);

// The board's health now (the last check's, if it is under a second old).
health_report check_health(health_watch& watch);
// Waits for a check in hand; before the store is closed.
void health_stop(health_watch& watch);
