#include "board/change_listener.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <system_error>

#include "board/log.h"
#include "board/metrics.h"
#include "system/system.h"

namespace {

// Silence on the connection this long and a heartbeat goes out; no answer
// to it in as long again and the connection is taken for lost (a host gone
// without a word never closes the socket).
constexpr int kHeartbeatMs = 5000;
// The wait before trying again after a failure, doubled to the longest.
constexpr int kFirstRetryMs = 100, kLongestRetryMs = 2000;

std::string one_line(const char* message) {
  std::string line = message ? message : "the database failed";
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  // libpq's messages run over lines, indented with tabs.
  std::string out;
  for (const char c : line) {
    const char shown = c == '\n' || c == '\t' ? ' ' : c;
    if (shown != ' ' || (!out.empty() && out.back() != ' ')) out += shown;
  }
  return out;
}

}  // namespace

change_listener::change_listener(std::string url, std::function<void(const std::string&)> heard,
                                 board_log* log, board_metrics* metrics)
    : url_(std::move(url)), heard_(std::move(heard)), log_(log), metrics_(metrics) {
  std::random_device random;
  char mark[24];
  std::snprintf(mark, sizeof mark, "%08x%08x", random(), random());
  mark_ = mark;
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

bool change_listener::start(std::string* why) {
  // std::thread says it cannot start one by throwing.
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error& e) {
    *why = std::string("cannot start the thread that hears other servers' laps: ") + e.what();
    return false;
  }
  return true;
}

change_listener::~change_listener() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  stop_.notify_all();
  if (wake_[1] >= 0) {
    const ssize_t ignored = write(wake_[1], "x", 1);
    (void)ignored;
  }
  if (thread_.joinable()) thread_.join();
  for (int fd : wake_)
    if (fd >= 0) close(fd);
}

bool change_listener::wait_stopping(int ms) {
  std::unique_lock<std::mutex> hold(lock_);
  return stop_.wait_for(hold, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

// The log's queue when the server has one, so that a stalled reader of
// its output never holds up the thread that hears.
void change_listener::say(const std::string& line) {
  if (log_)
    log_error(log_, "", line);
  else
    plat_message("%s", line.c_str());
}

void change_listener::tell(const char* extra) {
  const std::string news = extra ? extra : "";
  const size_t space = news.find(' ');
  if (space == std::string::npos)
    heard_(news);
  else if (news.compare(space + 1, std::string::npos, mark_) != 0)
    heard_(news.substr(0, space));
}

void change_listener::run() {
  int retry_ms = 0;
  std::string last_failure;
  for (;;) {
    if (retry_ms > 0 && wait_stopping(retry_ms)) return;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      if (stopping_) return;
    }
    // The URL as given, with a name of its own, so an operator sees which
    // connection is the listening one in pg_stat_activity.
    const char* keys[] = {"dbname", "application_name", nullptr};
    const char* values[] = {url_.c_str(), "vantrel-board listener", nullptr};
    PGconn* db = PQconnectdbParams(keys, values, 1);
    std::string why;
    db_state shown = db_state::kClosed;
    if (PQstatus(db) == CONNECTION_OK) {
      metrics_listener_link(metrics_, &shown, db_state::kIdle);
      // The server's own words on a cut connection come back as the failure.
      PQsetNoticeProcessor(
          db, [](void*, const char*) {}, nullptr);
      PGresult* r = PQexec(db, (std::string("LISTEN ") + kChangeChannel).c_str());
      if (PQresultStatus(r) == PGRES_COMMAND_OK) {
        PQclear(r);
        // Laps committed before LISTEN took hold were never told: every
        // table is read again, then the memory may be trusted.
        heard_("");
        hearing_ = true;
        if (!last_failure.empty())
          say("hearing of new laps again; tables are answered from memory");
        last_failure.clear();
        retry_ms = 0;
        listen_once(db);
        hearing_ = false;
        heard_("");
      } else {
        PQclear(r);
      }
    }
    why = one_line(PQerrorMessage(db));
    PQfinish(db);
    metrics_listener_link(metrics_, &shown, db_state::kClosed);
    {
      const std::lock_guard<std::mutex> hold(lock_);
      if (stopping_) return;
    }
    if (why != last_failure)
      say("the connection that hears of other servers' laps failed (postgresql: " + why +
          "); tables are read from the database until it is back");
    last_failure = why;
    retry_ms = std::min(kLongestRetryMs, std::max(kFirstRetryMs, retry_ms * 2));
  }
}

void change_listener::listen_once(PGconn* db) {
  PQsetnonblocking(db, 1);
  bool beat_sent = false;
  auto last_heard = std::chrono::steady_clock::now();
  for (;;) {
    pollfd p[2] = {{PQsocket(db), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int n = poll(p, wake_[0] >= 0 ? 2 : 1, kHeartbeatMs / 5);
    if (n < 0 && errno != EINTR) return;
    if (n > 0 && (p[1].revents & POLLIN)) return;  // stopping
    if (n > 0 && p[0].revents) {
      if (!PQconsumeInput(db)) return;
      last_heard = std::chrono::steady_clock::now();
      // The heartbeat's answer first, when it is all in: libpq parses what
      // came after an answer (a lap's notification in the same packet) only
      // once the answer is taken, and the socket may have nothing more to
      // say until the next heartbeat.
      while (beat_sent && !PQisBusy(db)) {
        PGresult* r = PQgetResult(db);
        if (!r) {
          beat_sent = false;
          break;
        }
        const bool fine = PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
        if (!fine) return;
      }
      while (PGnotify* note = PQnotifies(db)) {
        tell(note->extra);
        PQfreemem(note);
      }
    }
    const auto quiet = std::chrono::steady_clock::now() - last_heard;
    if (quiet > std::chrono::milliseconds(beat_sent ? 2 * kHeartbeatMs : kHeartbeatMs)) {
      if (beat_sent) return;  // no answer: the link is gone
      if (!PQsendQuery(db, "SELECT 1")) return;
      if (PQflush(db) < 0) return;
      beat_sent = true;
    }
    if (PQstatus(db) != CONNECTION_OK) return;
  }
}
