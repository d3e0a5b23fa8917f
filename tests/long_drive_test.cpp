// Long drives with seeded random keys give the correctly rounded trace from
// start to end: the runner's trace, frame for frame and field for field, is
// the one of vantrel-replay-mpfr, the same runner built with MPFR's correctly
// rounded sine and cosine in place of the game's own.
//
// VANTREL_LONG_DRIVE_FRAMES sets the length of each drive (700000 takes
// the lap timer past its 16-bit wrap, 589824 frames in); the usual run is
// shorter, the sanitizer build's shorter still.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "tests/temp_folder.h"
#include "tests/trace_compare.h"

namespace {

const std::string kRunner = std::string(VANTREL_BINARY_DIR) + "/tools/vantrel-replay";
const std::string kReference = std::string(VANTREL_BINARY_DIR) + "/tests/vantrel-replay-mpfr";

long drive_frames() {
  if (const char* s = std::getenv("VANTREL_LONG_DRIVE_FRAMES")) return std::atol(s);
#ifdef VANTREL_FPU_FEWER
  return 3000;
#else
  return 30000;
#endif
}

// A drive of `frames` frames: every 3 to 42 frames the arrows held change,
// Up half the time and Down (backing off a wall) nearly a third, turning
// either way a third of the time each, so the car keeps getting about.
std::string random_keys(uint64_t seed, long frames) {
  std::mt19937_64 rng(seed);
  const char* names[4] = {"up", "down", "left", "right"};
  bool held[4] = {};
  std::string script = "# seeded random drive " + std::to_string(seed) + "\n";
  for (long frame = 0; frame < frames; frame += 3 + static_cast<long>(rng() % 40)) {
    const unsigned roll = rng() % 100, turn = rng() % 100;
    const bool want[4] = {roll < 50, roll >= 70, turn < 35, turn >= 65};
    std::string line;
    for (int k = 0; k < 4; ++k)
      if (want[k] != held[k]) line += std::string(" ") + (want[k] ? "+" : "-") + names[k];
    for (int k = 0; k < 4; ++k) held[k] = want[k];
    if (!line.empty()) script += std::to_string(frame) + line + "\n";
  }
  return script;
}

std::string run_trace(const std::string& runner, const temp_folder& in, long frames,
                      const std::string& out) {
  const std::string command = "cd '" + in.path + "' && '" + runner + "' --keys keys.txt --frames " +
                              std::to_string(frames) + " --trace '" + out + "' 2>/dev/null";
  return std::system(command.c_str()) == 0 ? "" : "cannot run " + runner;
}

// What the reference is made of: MPFR's sine and cosine, none of ours.
TEST(LongDrive, ReferenceHasMpfrsSineAndCosine) {
  std::string symbols;
  if (FILE* nm = popen(("nm '" + kReference + "' 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, nm)) > 0;) symbols.append(buf, n);
    pclose(nm);
  }
  ASSERT_FALSE(symbols.empty()) << "nm cannot read " << kReference;
  EXPECT_NE(symbols.find("mpfr_sin"), std::string::npos);
  EXPECT_EQ(symbols.find("fpu_fast_sin_cos"), std::string::npos);
}

class LongDrive : public testing::TestWithParam<uint64_t> {};

TEST_P(LongDrive, TraceIsTheCorrectlyRoundedOne) {
  const long frames = drive_frames();
  temp_folder work;
  std::ofstream(work.path + "/keys.txt") << random_keys(GetParam(), frames);
  const std::string ours = work.path + "/ours.csv", reference = work.path + "/mpfr.csv";
  ASSERT_EQ(run_trace(kRunner, work, frames, ours), "");
  ASSERT_EQ(run_trace(kReference, work, frames, reference), "");
  const std::vector<std::string> a = read_lines(reference), b = read_lines(ours);
  ASSERT_EQ(static_cast<long>(b.size()), frames + 1) << "the drive ended early";
  EXPECT_EQ(trace_difference(a, b, "MPFR"), "") << "of a drive of " << frames << " frames";
}

INSTANTIATE_TEST_SUITE_P(Seeds, LongDrive, testing::Values(1, 2, 3));

}  // namespace
