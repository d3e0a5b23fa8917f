/*
 * Passes laps through two lists under one lock: the frame's thread adds to waiting, the worker
 * takes the front one, writes it and puts the outcome in done. The start comes before the stop,
 * and outcomes can still be taken after it.
 */
#include "desktop/lap_keeper.h"

#include <utility>

namespace {

void keep_laps(lap_keeper* k) {
  std::unique_lock<std::mutex> held(k->lock);
  for (;;) {
    k->wake.wait(held, [k] { return k->stopping || !k->waiting.empty(); });
    if (k->waiting.empty()) return;  // stopping, and every lap kept
    lap_keeper_job job = std::move(k->waiting.front());
    k->waiting.erase(k->waiting.begin());
    // The write runs without the lock, so handing over or taking never waits for the disk.
    held.unlock();
    lap_kept done = keep_handed_lap(job.lap, *job.course);
    held.lock();
    k->done.push_back(std::move(done));
  }
}

}  // namespace

void lap_keeper_start(lap_keeper* k) {
  k->stopping = false;
  k->thread = std::thread(keep_laps, k);
}

void lap_keeper_hand(lap_keeper* k, lap_to_keep lap, const track& course) {
  lap_keeper_job job{std::move(lap), std::make_unique<track>(course)};
  {
    std::lock_guard<std::mutex> held(k->lock);
    // A lap already being written has left this list, so a newer one for its file queues up and is
    // written after it.
    auto same_file = k->waiting.begin();
    while (same_file != k->waiting.end() && same_file->lap.path != job.lap.path) ++same_file;
    if (same_file != k->waiting.end())
      *same_file = std::move(job);  // the newer best: the older is never written
    else
      k->waiting.push_back(std::move(job));
  }
  k->wake.notify_one();
}

std::vector<lap_kept> lap_keeper_take(lap_keeper* k) {
  std::lock_guard<std::mutex> held(k->lock);
  return std::exchange(k->done, {});
}

void lap_keeper_stop(lap_keeper* k) {
  {
    std::lock_guard<std::mutex> held(k->lock);
    k->stopping = true;
  }
  k->wake.notify_one();
  // Not joinable when never started or already joined, so a second stop does no harm.
  if (k->thread.joinable()) k->thread.join();
}
