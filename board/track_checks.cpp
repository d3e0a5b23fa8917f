/*
 * Runs track checks on a fixed set of threads fed by one bounded queue. check() puts a shared job
 * in waiting_ and sleeps on finished_, while checker() takes jobs from the front, runs the check
 * without the lock and hands the result back through the job. Both queues, the stop flag and each
 * job's flags are guarded by lock_. Waiting uploads go before idle work.
 */
#include "board/track_checks.h"

#include <chrono>
#include <system_error>

#include "board/metrics.h"
#include "input/key_script.h"
#include "trackcheck/track_check.h"

namespace {

// How often a waiting upload asks whether its client is still there.
constexpr auto kClientPoll = std::chrono::milliseconds(100);

}  // namespace

track_checks::track_checks(int threads, size_t queue, long wait_ms)
    : most_waiting_(queue), wait_ms_(wait_ms) {
  // std::thread says it cannot start one by throwing: kept for started().
  try {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { checker(); });
  } catch (const std::system_error& e) {
    // Threads started before the failure stay in threads_, and stop() joins them.
    cannot_start_ = std::string("cannot start a track checker's thread: ") + e.what();
  }
}

bool track_checks::started(std::string* why) const {
  if (cannot_start_.empty()) return true;
  *why = cannot_start_;
  return false;
}

track_checks::~track_checks() { stop(); }

void track_checks::stop() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
    // Idle work not yet begun goes here, while uploads already queued are still taken before the
    // threads end.
    idle_work_.clear();
  }
  work_.notify_all();
  for (std::thread& t : threads_) t.join();
  // With the list emptied, a second stop(), such as the destructor's, joins nothing.
  threads_.clear();
}

void track_checks::when_idle(std::function<void()> work) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (stopping_ || threads_.empty()) return;
    idle_work_.push_back(std::move(work));
  }
  work_.notify_one();
}

track_check_outcome track_checks::check(const std::vector<uint8_t>& picture,
                                        const std::function<bool()>& client_gone,
                                        std::vector<std::string>* problems, std::string* lap_keys) {
  // Shared, because check() may return while the job is still in the queue or in a checker's
  // hands.
  auto j = std::make_shared<job>();
  j->picture = picture;
  j->client_gone = client_gone;
  std::unique_lock<std::mutex> hold(lock_);
  if (waiting_.size() >= most_waiting_ || stopping_) {
    metrics_upload_refused(metrics_, "queue_full");
    return track_check_outcome::kFull;
  }
  waiting_.push_back(j);
  metrics_upload_queue(metrics_, waiting_.size());
  work_.notify_one();
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms_);
  while (!j->done) {
    finished_.wait_for(hold, kClientPoll);
    if (j->done) break;
    // A checker that has not begun it drops it.
    if (client_gone && client_gone()) {
      j->dropped = true;
      metrics_upload_dropped(metrics_);
      return track_check_outcome::kGone;
    }
    // The limit holds only until a checker begins: with wait_ms_ at 5000, a job begun after 4900
    // ms is waited for to its end, unless the client goes.
    if (!j->started && std::chrono::steady_clock::now() >= give_up) {
      j->dropped = true;
      metrics_upload_refused(metrics_, "waited");
      return track_check_outcome::kFull;
    }
  }
  *problems = std::move(j->problems);
  if (lap_keys) *lap_keys = std::move(j->lap_keys);
  return track_check_outcome::kChecked;
}

void track_checks::checker() {
  for (;;) {
    std::shared_ptr<job> j;
    {
      std::unique_lock<std::mutex> hold(lock_);
      work_.wait(hold, [this] { return stopping_ || !waiting_.empty() || !idle_work_.empty(); });
      if (waiting_.empty() && (stopping_ || idle_work_.empty())) return;
      if (waiting_.empty()) {
        std::function<void()> work = std::move(idle_work_.front());
        idle_work_.pop_front();
        // Let go first, so that the work may itself call when_idle(), which takes the same lock.
        hold.unlock();
        work();
        continue;
      }
      j = waiting_.front();
      waiting_.pop_front();
      metrics_upload_queue(metrics_, waiting_.size());
      // check() has already answered and counted this one; until popped here it still took a place
      // in the queue.
      if (j->dropped) continue;
      j->started = true;
    }
    // Asked outside the lock: it looks at the client's socket.
    if (j->client_gone && j->client_gone()) {
      const std::lock_guard<std::mutex> hold(lock_);
      j->dropped = true;
      continue;
    }
    const metrics_moment began = metrics_now();
    auto report = std::make_unique<track_report>();  // 40 KB of map: not on the stack
    check_track_file("the picture", j->picture, report.get());
    std::vector<std::string> problems;
    for (const finding& f : report->findings)
      if (!f.ok) problems.push_back(f.check + ": " + f.text);
    metrics_upload_checked(metrics_, problems.empty(), began);
    std::string keys = report->lap_keys.empty() ? "" : format_key_script(report->lap_keys);
    {
      const std::lock_guard<std::mutex> hold(lock_);
      j->problems = std::move(problems);
      j->lap_keys = std::move(keys);
      j->done = true;
    }
    // All are woken, since the waiting uploads share finished_ and each must look at its own job.
    finished_.notify_all();
  }
}
