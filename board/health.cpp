#include "board/health.h"

#include <chrono>
#include <ctime>

#include "board/sql_link.h"

namespace {

// How long a check's answer holds.
constexpr int64_t kHoldMs = 1000;

int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void run_check(health_watch* watch) {
  health_report report;
  report.engine = watch->engine;
  try {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    watch->store->write_now([now](sql_link& db) {
      db.query(
          "INSERT INTO board_health (id, checked) VALUES (1, $1) "
          "ON CONFLICT (id) DO UPDATE SET checked = excluded.checked",
          {sql_int(now)});
    });
    report.writes = true;
  } catch (const std::exception& e) {
    report.reason = e.what();
  }
  const std::lock_guard<std::mutex> hold(watch->lock);
  watch->last = report;
  watch->checked = true;
  watch->checked_ms = steady_ms();
  watch->checking = false;
  watch->done.notify_all();
}

}  // namespace

std::string store_engine(const std::string& db) {
  return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0 ? "postgresql"
                                                                              : "sqlite";
}

health_report check_health(health_watch& watch) {
  std::unique_lock<std::mutex> hold(watch.lock);
  if (!watch.checking && (!watch.checked || steady_ms() - watch.checked_ms >= kHoldMs)) {
    if (watch.check.joinable()) watch.check.join();  // done: it said so under the lock
    watch.checking = true;
    watch.check = std::thread(run_check, &watch);
  }
  if (!watch.done.wait_for(hold, std::chrono::milliseconds(watch.wait_ms),
                           [&watch] { return !watch.checking; })) {
    health_report late;
    late.engine = watch.engine;
    late.reason =
        "the store's writer did not commit within " + std::to_string(watch.wait_ms) + " ms";
    return late;
  }
  return watch.last;
}

void health_stop(health_watch& watch) {
  std::thread check;
  {
    const std::lock_guard<std::mutex> hold(watch.lock);
    check.swap(watch.check);
  }
  if (check.joinable()) check.join();
}
