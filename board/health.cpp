/*
 * Answers whether the store can commit a write, by committing one on a separate thread and sharing
 * the result among the requests that ask. check_health starts run_check when the last answer is
 * too old, then waits on the condition variable for a limited time. The flags, the report and the
 * thread handle in health_watch are guarded by its lock, and health_stop must run before the store
 * goes away.
 */
#include "board/health.h"

#include <chrono>
#include <ctime>
#include <system_error>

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
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  report.writes = watch->store->write_now(
      [now](sql_link& db, std::string* why) {
        return db.change(
            "INSERT INTO board_health (id, checked) VALUES (1, $1) "
            "ON CONFLICT (id) DO UPDATE SET checked = excluded.checked",
            {sql_int(now)}, why);
      },
      &report.reason);
  // Taken only once the write is over, so a slow store never keeps requests from the lock, and
  // their timed wait can run out.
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
    // std::thread says it cannot start one by throwing: that is this
    // request's answer, and the next request tries again.
    try {
      watch.check = std::thread(run_check, &watch);
    } catch (const std::system_error& e) {
      health_report failed;
      failed.engine = watch.engine;
      failed.reason = std::string("cannot start the health check: ") + e.what();
      return failed;
    }
    // Set after the thread starts, yet never too late: run_check needs the lock, still held here,
    // before it can clear the flag.
    watch.checking = true;
  }
  // The wait lets go of the lock, so run_check can publish. A check that comes in after the time
  // is up still counts for later requests.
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
    // Moved out under the lock but joined outside it: run_check takes the lock to finish, so
    // joining while holding it would hang.
    check.swap(watch.check);
  }
  if (check.joinable()) check.join();
}
