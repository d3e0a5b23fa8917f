/*
 * Takes request and error records from many threads and writes them as text or JSON lines from a
 * single thread of its own. Callers only stamp an entry and queue it under a mutex; the writer
 * swaps the whole queue out and writes with the mutex released, so a slow reader of the log
 * doesn't hold callers up. The queue is bounded, and what doesn't fit is counted and reported
 * instead. Errors with the same text are folded into a count. Closing drains the queue and frees
 * the log, so no other call may use it by then.
 */
#include "board/log.h"

#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "board/utc_time.h"

using nlohmann::json;

namespace {

// Within this time an error's repeats are counted, not written.
constexpr int64_t kRepeatMs = 1000;
// How often the writer looks for repeats whose second is over.
constexpr auto kRepeatLook = std::chrono::milliseconds(200);
// Distinct errors counted at once; past it the oldest count is written out.
constexpr size_t kMostRepeats = 64;

int64_t wall_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Text that is not valid UTF-8 gets replacement characters. By default the library throws on it,
// and an exception leaving the writer's thread would end the program.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

struct log_entry {
  int64_t ms = 0;
  bool error = false;
  request_record request;  // its id is the error's request too
  std::string what;        // an error's text
};

// An error written within the last second, and how often it came since.
struct repeat_count {
  // When the error was written. Repeats don't move it, so a steady stream of one error still gets
  // its count written about once a second.
  int64_t first_ms = 0;
  long more = 0;
};

}  // namespace

struct board_log {
  log_format format = log_format::kText;
  size_t most = 0;
  int out_fd = 1, error_fd = 2;
  // Guards queue, dropped and closing. The format, the limit and the descriptors are set before
  // the writer starts and stay fixed, so they are read without it.
  std::mutex lock;
  std::condition_variable wake;
  std::deque<log_entry> queue;
  size_t dropped = 0;
  bool closing = false;
  std::thread writer;
  // The writer's own, touched by no other thread.
  std::map<std::string, repeat_count> repeats;
};

namespace {

// Writes the whole line; a reader that has gone loses it.
void write_all(int fd, const std::string& line) {
  // A write may take only part of the line, as on a full pipe, so it goes on from where the last
  // one stopped. A signal's interruption is retried; other errors lose the rest.
  size_t at = 0;
  while (at < line.size()) {
    const ssize_t n = write(fd, line.data() + at, line.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

std::string request_line(const board_log& log, const log_entry& e) {
  const request_record& r = e.request;
  // JSON's ms is a number rounded to hundredths: 3.14159 becomes 314.159, plus 0.5 and cut to 314,
  // then 3.14. The text form rounds through its format.
  if (log.format == log_format::kJson)
    return dump({{"time", utc_time_ms_text(e.ms)},
                 {"id", r.id},
                 {"address", r.address},
                 {"method", r.method},
                 {"path", r.path},
                 {"status", r.status},
                 {"bytes", r.bytes},
                 {"ms", static_cast<double>(static_cast<int64_t>(r.ms * 100 + 0.5)) / 100}}) +
           "\n";
  char ms[32];
  std::snprintf(ms, sizeof ms, "%.2fms", r.ms);
  return utc_time_ms_text(e.ms) + " " + r.id + " " + r.address + " " + r.method + " " + r.path +
         " " + std::to_string(r.status) + " " + std::to_string(r.bytes) + " " + ms + "\n";
}

// A repeated of 0 marks the error's own line. Counts are written with an empty id, since the
// repeats may come from different requests: "-" in text, no id field in JSON.
std::string error_line(const board_log& log, int64_t ms, const std::string& id,
                       const std::string& what, long repeated) {
  if (log.format == log_format::kJson) {
    json j = {{"time", utc_time_ms_text(ms)}, {"level", "error"}, {"error", what}};
    if (!id.empty()) j["id"] = id;
    if (repeated > 0) j["repeated"] = repeated;
    return dump(j) + "\n";
  }
  std::string line = utc_time_ms_text(ms) + " " + (id.empty() ? "-" : id) + " error: " + what;
  if (repeated > 0)
    line += " (" + std::to_string(repeated) + (repeated == 1 ? " more time" : " more times") +
            " within a second)";
  return line + "\n";
}

std::string dropped_line(const board_log& log, size_t dropped) {
  const int64_t ms = wall_ms();
  if (log.format == log_format::kJson)
    return dump({{"time", utc_time_ms_text(ms)}, {"level", "warning"}, {"dropped", dropped}}) +
           "\n";
  return utc_time_ms_text(ms) + " - " + std::to_string(dropped) +
         (dropped == 1 ? " log line" : " log lines") +
         " dropped: the log's reader did not keep up\n";
}

// Writes the counts of repeats whose second is over (every one, at the end).
void write_repeats(board_log& log, int64_t now, bool all) {
  for (auto it = log.repeats.begin(); it != log.repeats.end();) {
    if (!all && now - it->second.first_ms < kRepeatMs) {
      ++it;
      continue;
    }
    // An error that never came again is forgotten without a second line.
    if (it->second.more > 0)
      write_all(log.error_fd, error_line(log, now, "", it->first, it->second.more));
    it = log.repeats.erase(it);
  }
}

// Errors are matched by text alone, whatever their request. If one comes at 0, 300 and 900 ms, the
// first is written and the others make more 2; once the second is over that count gets its own
// line, and the next such error is written in full.
void write_error(board_log& log, const log_entry& e) {
  auto found = log.repeats.find(e.what);
  if (found != log.repeats.end() && e.ms - found->second.first_ms < kRepeatMs) {
    ++found->second.more;
    return;
  }
  // The second can run out in the middle of a batch, before write_repeats gets to it, so the old
  // count is written here, ahead of the new error.
  if (found != log.repeats.end()) {
    if (found->second.more > 0)
      write_all(log.error_fd, error_line(log, e.ms, "", e.what, found->second.more));
    log.repeats.erase(found);
  }
  // At 64 texts every count is written out and forgotten, not just one, which keeps the map from
  // growing past that.
  if (log.repeats.size() >= kMostRepeats) write_repeats(log, e.ms, true);
  write_all(log.error_fd, error_line(log, e.ms, e.request.id, e.what, 0));
  log.repeats[e.what] = {e.ms, 0};
}

void write_loop(board_log* log) {
  for (;;) {
    std::deque<log_entry> batch;
    size_t dropped = 0;
    bool closing = false;
    {
      std::unique_lock<std::mutex> hold(log->lock);
      // The timeout matters even when nothing is queued: without it, the last repeats of an error
      // would stay unwritten until another entry came.
      log->wake.wait_for(hold, kRepeatLook,
                         [log] { return log->closing || !log->queue.empty() || log->dropped > 0; });
      batch.swap(log->queue);
      dropped = log->dropped;
      log->dropped = 0;
      // Read under the same lock as the swap, so whatever was queued before closing was set is in
      // this batch and gets written before the thread ends.
      closing = log->closing;
    }
    for (const log_entry& e : batch) {
      if (e.error)
        write_error(*log, e);
      else
        write_all(log->out_fd, request_line(*log, e));
    }
    // Entries are dropped only once the queue is full, so those lost came after the ones in this
    // batch, and their line follows them.
    if (dropped > 0) write_all(log->out_fd, dropped_line(*log, dropped));
    write_repeats(*log, wall_ms(), closing);
    if (closing) return;
  }
}

void put(board_log* log, log_entry&& e) {
  {
    const std::lock_guard<std::mutex> hold(log->lock);
    // When full, the newest entry is the one lost, and the caller never waits for room.
    if (log->queue.size() >= log->most) {
      ++log->dropped;
      return;
    }
    log->queue.push_back(std::move(e));
  }
  log->wake.notify_one();
}

}  // namespace

bool parse_log_format(const std::string& word, log_format* format) {
  if (word == "text") {
    *format = log_format::kText;
    return true;
  }
  if (word == "json") {
    *format = log_format::kJson;
    return true;
  }
  return false;
}

board_log* log_open(log_format format, size_t most_lines, int out_fd, int error_fd,
                    std::string* why) {
  auto* log = new board_log;
  log->format = format;
  log->most = most_lines;
  log->out_fd = out_fd;
  log->error_fd = error_fd;
  // std::thread says it cannot start one by throwing.
  try {
    // Started last, because the writer reads the fields above without the lock.
    log->writer = std::thread(write_loop, log);
  } catch (const std::system_error& e) {
    *why = std::string("cannot start the log's thread: ") + e.what();
    delete log;
    return nullptr;
  }
  return log;
}

void log_close(board_log* log) {
  if (!log) return;
  {
    const std::lock_guard<std::mutex> hold(log->lock);
    log->closing = true;
  }
  log->wake.notify_one();
  // The writer still uses the log until it returns, so the join must come before the delete. The
  // descriptors are left open.
  log->writer.join();
  delete log;
}

void log_request(board_log* log, const request_record& request) {
  if (!log) return;
  log_entry e;
  // Stamped in the caller's thread, so the line tells when the request was logged, not when the
  // writer got to it.
  e.ms = wall_ms();
  e.request = request;
  put(log, std::move(e));
}

void log_error(board_log* log, const std::string& request_id, const std::string& what) {
  if (!log) return;
  log_entry e;
  e.ms = wall_ms();
  e.error = true;
  e.request.id = request_id;
  e.what = what;
  put(log, std::move(e));
}

std::string new_request_id() {
  unsigned char bytes[8];
  randombytes_buf(bytes, sizeof bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  // Each byte gives two digits, high half first, so 0xa7 adds "a7" and an id has 16.
  for (unsigned char b : bytes) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

std::string loggable(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size() && out.size() < 200; ++i) {
    const char c = text[i];
    out += (c > ' ' && c < 0x7f) ? c : '?';
  }
  return out;
}
