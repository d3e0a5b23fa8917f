#include "board/service_watch.h"

#include <systemd/sd-daemon.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "client/board_http.h"

struct service_watch {
  std::string url;
  std::chrono::microseconds every{0};  // half the unit's WatchdogSec
  std::mutex lock;
  std::condition_variable wake;
  bool stopping = false;
  std::atomic<bool> stop_asking{false};
  std::thread pinger;
};

namespace {

// The unit's status from an answer of the board's own health.
std::string status_of(const http_answer& a) {
  if (a.status == 0) return "STATUS=no answer on its own listener: " + a.error;
  const nlohmann::json j = nlohmann::json::parse(a.body, nullptr, false);
  const bool ok = a.status == 200 && j.is_object() && j.value("writes", "") == "ok";
  return ok ? "STATUS=writes ok"
            : "STATUS=writes failing (GET /api/health: " + std::to_string(a.status) + ")";
}

void ping(service_watch* w) {
  // Each ask gets the whole interval: a ping that comes late still comes
  // before systemd's deadline, which is twice the interval.
  const long seconds = std::max<long>(
      1, static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(w->every).count()));
  std::unique_lock<std::mutex> hold(w->lock);
  while (!w->stopping) {
    const auto next = std::chrono::steady_clock::now() + w->every;
    hold.unlock();
    const http_answer a = http_call(w->url, "GET", "/api/health", "", "", seconds, &w->stop_asking);
    const std::string status = status_of(a);
    // Any answer is the board's: it takes and answers requests.
    sd_notify(0, (a.status != 0 ? "WATCHDOG=1\n" + status : status).c_str());
    hold.lock();
    w->wake.wait_until(hold, next, [w] { return w->stopping; });
  }
}

}  // namespace

service_watch* service_watch_start(const std::string& url, std::string* why) {
  if (sd_notify(0, "READY=1\nSTATUS=listening") <= 0) return nullptr;  // not under systemd
  uint64_t usec = 0;
  if (sd_watchdog_enabled(0, &usec) <= 0 || usec == 0) return nullptr;
  http_client_start();
  auto* w = new service_watch;
  w->url = url;
  w->every = std::chrono::microseconds(usec / 2);
  // std::thread says it cannot start one by throwing.
  try {
    w->pinger = std::thread(ping, w);
  } catch (const std::system_error& e) {
    *why = std::string("cannot start the watchdog's thread: ") + e.what();
    delete w;
    return nullptr;
  }
  return w;
}

void service_watch_stop(service_watch* w) {
  sd_notify(0, "STOPPING=1");
  if (!w) return;
  {
    const std::lock_guard<std::mutex> hold(w->lock);
    w->stopping = true;
  }
  w->stop_asking = true;
  w->wake.notify_all();
  w->pinger.join();
  delete w;
}
