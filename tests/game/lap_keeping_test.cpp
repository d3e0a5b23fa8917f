// A new best lap leaves the frame at once and on no disk: the time trial
// takes it as the best (the ghost races it next) and leaves it for its
// program to keep after the frame, and what keeping it came to is taken back
// between frames. The file work is seen through this program's own fsync,
// rename and flock, which stand in front of the C library's, count what
// they were asked, and pass it on.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "game/best_lap.h"
#include "game/drive.h"
#include "game/key_script_file.h"
#include "game/time_trial.h"
#include "tests/temp_folder.h"

namespace {

std::atomic<int> g_file_calls{0};  // fsync, rename and flock, by anyone

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  ++g_file_calls;
  return real<int (*)(int)>("fsync")(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  ++g_file_calls;
  return real<int (*)(const char*, const char*)>("rename")(from, to);
}

extern "C" int flock(int fd, int operation) noexcept {
  ++g_file_calls;
  return real<int (*)(int, int)>("flock")(fd, operation);
}

namespace {

const std::string kSource = VANTREL_SOURCE_DIR;

std::vector<key_event> script(const char* name) {
  std::vector<key_event> keys;
  std::string error;
  EXPECT_TRUE(load_key_script(kSource + "/tests/runs/" + name, &keys, &error)) << error;
  return keys;
}

// The committed lap of track 1 (959 frames, from frame 14 to 973), driven
// with the best kept in a scratch data folder and raced as the ghost.
class LapKeeping : public testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", data_.path.c_str(), 1);
    keys_ = script("lap.keys");
    keys_.pop_back();  // no Esc: the car rolls on over the line into its next lap
    setup_.asset_dir = VANTREL_SOURCE_DIR "/assets";
    setup_.script = &keys_;
    setup_.timed = setup_.keep_best = setup_.ghost_of_best = true;
    drive_start(&d_, setup_);
  }
  void TearDown() override {
    drive_end(&d_);
    unsetenv("XDG_DATA_HOME");
  }
  // Frames up to and with the one that ends the first lap.
  void drive_first_lap() {
    for (long f = 0; f < 1000 && d_.lap_event_now != kLapDone; ++f) ASSERT_TRUE(drive_frame(&d_));
    ASSERT_EQ(d_.lap_event_now, kLapDone);
    ASSERT_EQ(d_.lap.frames(), 959);
  }
  // ghost.keys, another run's lap of 947 frames, kept in the best lap's file.
  best_lap faster_lap() {
    const std::vector<key_event> keys = script("ghost.keys");
    const std::vector<lap_result> laps = drive_laps(keys, d_.game.course, 5000);
    EXPECT_EQ(laps.size(), 1u);
    return best_lap_of(track_id(d_.game.course.map), "", laps.at(0), keys);
  }

  temp_folder data_;
  std::vector<key_event> keys_;
  drive_setup setup_;
  static drive d_;
};
drive LapKeeping::d_;

TEST_F(LapKeeping, TheFrameThatDrivesANewBestTouchesNoFile) {
  const int before = g_file_calls;
  drive_first_lap();
  EXPECT_EQ(g_file_calls, before) << "the frames locked, synced or renamed a file";
  EXPECT_FALSE(std::filesystem::exists(data_.path + "/vantrel")) << "the frames made a folder";
  // The best at once, raced by the ghost from the next lap, and left to keep.
  const time_trial& t = d_.trial;
  ASSERT_TRUE(t.have_best);
  EXPECT_EQ(t.best.lap.frames(), 959);
  EXPECT_EQ(t.ghosts[0].lap.frames(), 959);
  EXPECT_EQ(t.to_keep.path, t.best_path);
  EXPECT_EQ(t.to_keep.best.lap.last_frame, 973);

  // The program keeps it after the frame: the file is written, synced and proved.
  testing::internal::CaptureStderr();
  trial_keep_lap_now(&d_.trial, &d_.game);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_GT(g_file_calls, before);
  EXPECT_NE(said.find("best lap on this track, 52.67 s, kept in " + t.best_path), std::string::npos)
      << said;
  EXPECT_TRUE(t.to_keep.path.empty()) << "the lap was handed over twice";
  best_lap kept;
  std::string note;
  EXPECT_EQ(read_best_lap(t.best_path, d_.game.course, &kept, &note), best_read::kProved) << note;
  EXPECT_EQ(kept.lap.frames(), 959);
}

TEST_F(LapKeeping, AFasterLapKeptByAnotherRunMeanwhileBecomesTheBest) {
  std::string error;
  const best_lap faster = faster_lap();
  ASSERT_TRUE(write_best_lap(d_.trial.best_path, faster, &error)) << error;
  drive_first_lap();
  testing::internal::CaptureStderr();
  trial_keep_lap_now(&d_.trial, &d_.game);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("the lap of 52.67 s is not kept: " + d_.trial.best_path +
                      " holds one of 52.01 s, kept by another run"),
            std::string::npos)
      << said;
  EXPECT_EQ(d_.trial.best.lap.frames(), 947);
  EXPECT_EQ(d_.trial.ghosts[0].lap.frames(), 947) << "the ghost races the faster lap next";
  best_lap kept;
  std::string note;
  EXPECT_EQ(read_best_lap(d_.trial.best_path, d_.game.course, &kept, &note), best_read::kProved);
  EXPECT_EQ(kept.lap.frames(), 947) << "the faster file was written over";
}

// Kept on a thread of its own, the answer may come after the player set off
// on the next lap with the ghost: the ghost drives its lap to the end, and
// the faster one races from the lap after.
TEST_F(LapKeeping, ABeatenAnswerAfterTheGhostSetOffLeavesItsLapAlone) {
  drive_first_lap();
  lap_to_keep handed;
  ASSERT_TRUE(trial_take_lap_to_keep(&d_.trial, &handed));
  while (!d_.lap_started) ASSERT_TRUE(drive_frame(&d_));
  for (int f = 0; f < 5; ++f) ASSERT_TRUE(drive_frame(&d_));
  const ghost_car& ghost = d_.trial.ghosts[0];
  const long ends_after = ghost.ends_after;
  ASSERT_GT(ends_after, d_.game.frame);
  lap_kept done;
  done.path = handed.path;
  done.best = handed.best;
  done.outcome = best_kept::kBeaten;
  done.kept = faster_lap();
  testing::internal::CaptureStderr();
  trial_lap_kept(&d_.trial, &d_.game, done);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(d_.trial.best.lap.frames(), 947);
  EXPECT_EQ(ghost.ends_after, ends_after) << "the ghost was stopped on its way";
  EXPECT_EQ(ghost.lap.frames(), 959);
  EXPECT_EQ(d_.game.car_look[ghost.car], kCarSeeThrough);
  EXPECT_TRUE(d_.trial.best_ghost_due);
  // The player leaves the line again (as the trial hears it after a frame):
  // the ghost sets off with the faster lap.
  trial_after_frame(&d_.trial, &d_.game, d_.clock, kNoEvent, d_.lap, true);
  EXPECT_EQ(ghost.lap.frames(), 947);
  EXPECT_EQ(ghost.ends_after, d_.game.frame - 1 + 947);
  EXPECT_FALSE(d_.trial.best_ghost_due);
}

// An answer older than a faster lap of this run, or for another track's
// file, changes nothing but is told.
TEST_F(LapKeeping, ABeatenAnswerSlowerThanTheBestNowOrOfAnotherFileIsOnlyTold) {
  drive_first_lap();
  lap_to_keep handed;
  ASSERT_TRUE(trial_take_lap_to_keep(&d_.trial, &handed));
  struct answer_case {
    const char* what;
    std::string path;
    long kept_frames;  // the lap the other run kept: 947, or slower than 959
  };
  const best_lap faster = faster_lap();
  best_lap slower = d_.trial.best;
  slower.lap.last_frame += 5;  // only its time is read
  const answer_case cases[] = {
      {"slower than the best now", handed.path, 964},
      {"of another track's file", handed.path + ".other", 947},
  };
  for (const answer_case& c : cases) {
    lap_kept done;
    done.path = c.path;
    done.best = handed.best;
    done.outcome = best_kept::kBeaten;
    done.kept = c.kept_frames == 947 ? faster : slower;
    testing::internal::CaptureStderr();
    trial_lap_kept(&d_.trial, &d_.game, done);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("kept by another run"), std::string::npos) << c.what << ": " << said;
    EXPECT_EQ(d_.trial.best.lap.frames(), 959) << c.what;
    EXPECT_EQ(d_.trial.ghosts[0].lap.frames(), 959) << c.what;
  }
}

}  // namespace
