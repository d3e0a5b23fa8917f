// The desktop game's best laps, kept on a thread of their own so that no
// frame waits on a disk: the frame hands each new best over after
// drive_frame and, between frames, takes back what keeping it came to. A lap
// still waiting when a newer one of its track comes is replaced by it; the
// stop keeps every lap handed over before it.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "game/best_lap.h"
#include "track/track.h"

struct lap_keeper_job {
  lap_to_keep lap;
  std::unique_ptr<track> course;  // its own copy: the drive may start again elsewhere
};

struct lap_keeper {
  std::mutex lock;
  std::condition_variable wake;
  // At most one lap waits for each track's file, a newer best in place of
  // an older one not yet written; one more may be on its way to the disk.
  std::vector<lap_keeper_job> waiting;
  bool stopping = false;
  std::vector<lap_kept> done;  // for the frame's thread to take
  std::thread thread;
};

void lap_keeper_start(lap_keeper* keeper);

// Hands a new best over to be kept on the track it was driven on.
void lap_keeper_hand(lap_keeper* keeper, lap_to_keep lap, const track& course);

// What keeping the laps handed over came to since the last call, in order.
std::vector<lap_kept> lap_keeper_take(lap_keeper* keeper);

// Keeps every lap still waiting, then ends the thread; lap_keeper_take then
// gives what is left to tell.
void lap_keeper_stop(lap_keeper* keeper);
