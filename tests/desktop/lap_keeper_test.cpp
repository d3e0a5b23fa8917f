// The desktop game's keeper of best laps: every lap handed over before the
// stop is kept (the newest where several came at once), the file synced on
// the keeper's own thread, never the caller's, and what keeping came to is
// given back in order. The syncs are seen through this program's own fsync,
// which stands in front of the C library's.
#include "desktop/lap_keeper.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "game/key_script_file.h"
#include "gfx/pcx.h"
#include "gfx/screen.h"
#include "tests/files.h"
#include "tests/temp_folder.h"

namespace {

std::mutex g_sync_lock;
std::vector<std::thread::id> g_sync_threads;  // the thread of each fsync

}  // namespace

extern "C" int fsync(int fd) {
  {
    std::lock_guard<std::mutex> held(g_sync_lock);
    g_sync_threads.push_back(std::this_thread::get_id());
  }
  return reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"))(fd);
}

namespace {

const std::string kSource = VANTREL_SOURCE_DIR;

std::unique_ptr<track> track_one() {
  const std::string file = file_text(kSource + "/assets/track1.pcx");
  auto t = std::make_unique<track>();
  pcx_decode(reinterpret_cast<const uint8_t*>(file.data()), file.size(), double_buffer);
  load_track(t->map);
  return t;
}

// The fastest lap of a committed script, as the trial would hand it over.
best_lap lap_of(const char* name, const track& t) {
  std::vector<key_event> keys;
  std::string error;
  EXPECT_TRUE(load_key_script(kSource + "/tests/runs/" + name, &keys, &error)) << error;
  const std::vector<lap_result> laps = drive_laps(keys, t, 5000);
  EXPECT_EQ(laps.size(), 1u);
  return best_lap_of(track_id(t.map), "", laps.at(0), keys);
}

struct keeper_case {
  const char* what;
  long kept_before;          // frames of the lap another run kept first; 0: none
  std::vector<long> handed;  // the laps handed over, by their frames (959, 947)
  bool wait_for_each;        // each one's answer awaited before the next, else all at once
  best_kept last;            // the last answer
  long last_frames;          // the lap that answer is about
  long file_frames;          // the lap in the file at the end
};

void PrintTo(const keeper_case& c, std::ostream* out) { *out << c.what; }

class LapKeeper : public testing::TestWithParam<keeper_case> {};

TEST_P(LapKeeper, KeepsTheLastBestHandedOverBeforeTheStop) {
  const keeper_case& c = GetParam();
  static const std::unique_ptr<track> course = track_one();
  static const best_lap slow = lap_of("lap.keys", *course), fast = lap_of("ghost.keys", *course);
  ASSERT_EQ(slow.lap.frames(), 959);
  ASSERT_EQ(fast.lap.frames(), 947);
  temp_folder data;
  const std::string path = best_lap_path(data.path + "/vantrel", track_id(course->map));
  std::string error;
  if (c.kept_before) {
    ASSERT_TRUE(write_best_lap(path, fast, &error)) << error;
  }
  {
    std::lock_guard<std::mutex> held(g_sync_lock);
    g_sync_threads.clear();
  }

  lap_keeper keeper;
  lap_keeper_start(&keeper);
  std::vector<lap_kept> answers;
  for (const long frames : c.handed) {
    lap_keeper_hand(&keeper, lap_to_keep{path, frames == 947 ? fast : slow}, *course);
    const size_t before = answers.size();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (c.wait_for_each && answers.size() == before) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no answer from the keeper";
      for (lap_kept& done : lap_keeper_take(&keeper)) answers.push_back(std::move(done));
      std::this_thread::yield();
    }
  }
  lap_keeper_stop(&keeper);
  for (lap_kept& done : lap_keeper_take(&keeper)) answers.push_back(std::move(done));

  ASSERT_FALSE(answers.empty()) << c.what << ": a lap handed over before the stop was not kept";
  EXPECT_LE(answers.size(), c.handed.size()) << c.what;
  const lap_kept& last = answers.back();
  EXPECT_EQ(last.outcome, c.last) << c.what << ": " << last.error;
  EXPECT_EQ(last.best.lap.frames(), c.last_frames) << c.what;
  EXPECT_EQ(last.path, path) << c.what;
  if (c.last == best_kept::kBeaten) {
    EXPECT_EQ(last.kept.lap.frames(), 947) << c.what;
  }
  best_lap kept;
  std::string note;
  ASSERT_EQ(read_best_lap(path, *course, &kept, &note), best_read::kProved) << c.what << note;
  EXPECT_EQ(kept.lap.frames(), c.file_frames) << c.what;
  std::lock_guard<std::mutex> held(g_sync_lock);
  if (c.last == best_kept::kKept) {
    EXPECT_FALSE(g_sync_threads.empty()) << c.what;
  }
  for (const std::thread::id& id : g_sync_threads) {
    EXPECT_NE(id, std::this_thread::get_id()) << c.what << ": synced on the caller's thread";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Laps, LapKeeper,
    testing::Values(
        keeper_case{"one lap", 0, {959}, true, best_kept::kKept, 959, 959},
        keeper_case{"two laps, each answered", 0, {959, 947}, true, best_kept::kKept, 947, 947},
        keeper_case{"two laps at once", 0, {959, 947}, false, best_kept::kKept, 947, 947},
        keeper_case{"a lap, then the stop at once", 0, {959}, false, best_kept::kKept, 959, 959},
        keeper_case{
            "a faster lap another run kept", 947, {959}, true, best_kept::kBeaten, 959, 947}));

}  // namespace
