// The track check of uploads, apart from everything else the board does: a
// few threads of its own take pictures from a small bounded queue and run
// the whole check (trackcheck/track_check.h) on state each check owns, so a
// check never holds up a lap or a read, and a full queue is said at once.
// A picture whose client has gone by its turn is dropped unchecked. When no
// upload waits, the checkers do the board's own slow work (the author laps
// of tracks added before the board kept them, board/track_targets.h).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct board_metrics;

enum class track_check_outcome {
  kChecked,  // *problems holds the check's problem lines (none: the track is sound)
  kFull,     // the queue was full, or no checker took it in time: nothing was done
  kGone,     // the client went first: the check was dropped, or its answer let go
};

class track_checks {
 public:
  // `threads` checkers, at most `queue` pictures waiting for one, none
  // waiting longer than `wait_ms` (so the answer comes before the request's
  // deadline).
  track_checks(int threads, size_t queue, long wait_ms);
  ~track_checks();
  track_checks(const track_checks&) = delete;
  track_checks& operator=(const track_checks&) = delete;
  // Whether every checker's thread started; false with *why.
  bool started(std::string* why) const;

  // Checks the picture on a checker's thread and waits for it, asking
  // client_gone (if set) now and then whether to give up. A sound track's
  // auto-driver lap goes to *lap_keys (if given) as a key script.
  track_check_outcome check(const std::vector<uint8_t>& picture,
                            const std::function<bool()>& client_gone,
                            std::vector<std::string>* problems, std::string* lap_keys = nullptr);

  // Runs work on a checker's thread once no upload waits; what is not begun
  // by stop() is dropped.
  void when_idle(std::function<void()> work);
  // Ends the checkers (after the work in hand): before what the idle work
  // uses goes.
  void stop();

  // Where the queue and the outcomes are counted (board/metrics.h); set
  // before the first check.
  void count_in(board_metrics* metrics) { metrics_ = metrics; }

 private:
  struct job {
    std::vector<uint8_t> picture;
    std::function<bool()> client_gone;
    bool dropped = false, started = false, done = false;
    std::vector<std::string> problems;
    std::string lap_keys;
  };
  void checker();

  std::string cannot_start_;  // why a checker's thread did not start; "" when all did
  size_t most_waiting_;
  long wait_ms_;
  std::mutex lock_;
  std::condition_variable work_, finished_;
  std::deque<std::shared_ptr<job>> waiting_;
  std::deque<std::function<void()>> idle_work_;
  bool stopping_ = false;
  board_metrics* metrics_ = nullptr;
  std::vector<std::thread> threads_;
};
