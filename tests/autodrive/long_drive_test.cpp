// Long drives give the correctly rounded trace from start to end: the
// runner's trace, frame for frame and field for field, is the one of
// vantrel-replay-mpfr, the same runner built with MPFR's correctly rounded
// sine and cosine in place of the game's own. The keys are the auto-driver's
// laps with seeded random slips and a way out of walls, one drive on each
// built-in track, and the car must be moving in most frames of it: a drive
// that stands against a wall checks little of the sine and cosine.
//
// VANTREL_LONG_DRIVE_FRAMES sets the length of each drive (700000 takes
// the lap timer past its 16-bit wrap, 589824 frames in); the usual run is
// shorter, the sanitizer build's shorter still.
#include "autodrive/long_drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>

#include "game/track_choice.h"
#include "gfx/pcx.h"
#include "input/key_script.h"
#include "tests/run_program.h"
#include "tests/temp_folder.h"
#include "tests/trace_compare.h"
#include "track/track.h"

namespace {

const std::string kRunner = std::string(VANTREL_BINARY_DIR) + "/tools/vantrel-replay";
const std::string kReference = std::string(VANTREL_BINARY_DIR) + "/tests/vantrel-replay-mpfr";

long drive_frames() {
  if (const char* s = std::getenv("VANTREL_LONG_DRIVE_FRAMES")) return std::atol(s);
#ifdef VANTREL_FPU_FEWER
  return 1500;
#else
  return 10000;
#endif
}

// Faster than this (texels a frame) the car is moving; a car against a wall
// creeps at far less.
constexpr double kMovingSpeed = 0.02;
// The least share of frames the car must be moving in.
constexpr double kLeastMoving = 0.8;

// The frames of a trace in which the car is moving.
long moving_frames(const std::vector<std::string>& trace) {
  if (trace.empty()) return 0;
  const std::vector<std::string> names = split(trace[0], ',');
  size_t vx = 0, vy = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == "vx") vx = i;
    if (names[i] == "vy") vy = i;
  }
  long moving = 0;
  for (size_t row = 1; row < trace.size(); ++row) {
    const std::vector<std::string> f = split(trace[row], ',');
    if (f.size() <= std::max(vx, vy)) continue;
    if (std::hypot(std::atof(f[vx].c_str()), std::atof(f[vy].c_str())) > kMovingSpeed) ++moving;
  }
  return moving;
}

// The long drive's keys on built-in track `number`, the track read as the
// runner reads it from the folder it runs in.
std::string drive_keys(int number, uint64_t seed, long frames, const std::string& folder) {
  track_choice choice;
  choice.number = number;
  PCX_LoadandShow(track_picture_path(choice, folder.c_str()).c_str());
  static track course;
  load_track(course.map);
  std::vector<key_event> events;
  std::string error;
  if (!drive_long(course, seed, frames, &events, &error)) return "";
  return "# long drive " + std::to_string(seed) + " on track " + std::to_string(number) + "\n" +
         format_key_script(events);
}

std::string run_trace(const std::string& runner, const temp_folder& in, int number, long frames,
                      const std::string& out) {
  const program_run r = run_program(in.path, "'" + runner + "' --track " + std::to_string(number) +
                                                 " --keys keys.txt --frames " +
                                                 std::to_string(frames) + " --trace '" + out + "'");
  return r.status == 0 ? "" : "cannot run " + runner + ": " + r.err;
}

// What the reference is made of: MPFR's sine and cosine, none of ours.
TEST(LongDrive, ReferenceHasMpfrsSineAndCosine) {
  const std::string symbols = run_program(".", "nm '" + kReference + "'").out;
  ASSERT_FALSE(symbols.empty()) << "nm cannot read " << kReference;
  EXPECT_NE(symbols.find("mpfr_sin"), std::string::npos);
  EXPECT_EQ(symbols.find("fpu_fast_sin_cos"), std::string::npos);
}

// A built-in track and a seed.
struct drive_case {
  int track;
  uint64_t seed;
};
void PrintTo(const drive_case& c, std::ostream* os) {
  *os << "track " << c.track << ", seed " << c.seed;
}
class LongDrive : public testing::TestWithParam<drive_case> {};

TEST_P(LongDrive, TraceIsTheCorrectlyRoundedOne) {
  const long frames = drive_frames();
  const drive_case c = GetParam();
  temp_folder work;
  const std::string keys = drive_keys(c.track, c.seed, frames, work.path);
  ASSERT_NE(keys, "") << "no way round track " << c.track;
  std::ofstream(work.path + "/keys.txt") << keys;
  const std::string ours = work.path + "/ours.csv", reference = work.path + "/mpfr.csv";
  ASSERT_EQ(run_trace(kRunner, work, c.track, frames, ours), "");
  ASSERT_EQ(run_trace(kReference, work, c.track, frames, reference), "");
  const std::vector<std::string> a = read_lines(reference), b = read_lines(ours);
  ASSERT_EQ(static_cast<long>(b.size()), frames + 1) << "the drive ended early";
  const long moving = moving_frames(b);
  std::printf("track %d, seed %llu: %ld frames compared, the car moving in %ld (%.1f %%)\n",
              c.track, static_cast<unsigned long long>(c.seed), frames, moving,
              100.0 * moving / frames);
  EXPECT_GE(moving, static_cast<long>(kLeastMoving * frames))
      << "the car stood still in too much of the drive to check the driving";
  EXPECT_EQ(trace_difference(a, b, "MPFR"), "") << "of a drive of " << frames << " frames";
}

INSTANTIATE_TEST_SUITE_P(Tracks, LongDrive,
                         testing::Values(drive_case{1, 1}, drive_case{2, 2}, drive_case{3, 3}),
                         [](const testing::TestParamInfo<drive_case>& i) {
                           return "Track" + std::to_string(i.param.track);
                         });

}  // namespace
