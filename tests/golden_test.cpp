// The golden runs: committed key scripts replayed through the real runner,
// their whole trace and the checksums of every frame's pictures compared
// with the committed ones. A difference names the first frame that differs
// and what changed in it.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/mode13.h"
#include "tests/png_read.h"
#include "tests/run_program.h"
#include "tests/temp_folder.h"
#include "tests/trace_compare.h"

namespace {

const std::string kSource = VANTREL_SOURCE_DIR;
const std::string kRunner = std::string(VANTREL_BINARY_DIR) + "/tools/vantrel-replay";

struct golden_run {
  std::string name, keys;
  long frames;
  std::string options;  // the runner's options for the run (the track), or none
};

void PrintTo(const golden_run& run, std::ostream* out) {
  *out << run.name << " (" << run.keys << ")";
}

// tests/golden/runs.txt: one run a line, name, key script, frame limit, the
// runner's options.
std::vector<golden_run> golden_runs() {
  std::vector<golden_run> runs;
  std::ifstream f(kSource + "/tests/golden/runs.txt");
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    golden_run run;
    if (!(words >> run.name >> run.keys >> run.frames)) continue;
    std::getline(words, run.options);
    runs.push_back(run);
  }
  return runs;
}

// One line of a checksum file: "<frame> <off-screen frame> <screen>", or
// "trace <whole trace>"; comments start with #.
struct frame_sums {
  std::vector<std::vector<std::string>> frames;  // frame, dump, screen
  std::string trace;
};

frame_sums read_sums(const std::string& path) {
  frame_sums sums;
  for (const std::string& line : read_lines(path)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> words = split(line, ' ');
    if (words.size() == 2 && words[0] == "trace")
      sums.trace = words[1];
    else
      sums.frames.push_back(words);
  }
  return sums;
}

// The first frame whose pictures differ, and which of them; empty if none.
std::string picture_difference(const frame_sums& golden, const frame_sums& now, long* frame) {
  for (size_t i = 0; i < golden.frames.size() && i < now.frames.size(); ++i) {
    const std::vector<std::string>& was = golden.frames[i];
    const std::vector<std::string>& is = now.frames[i];
    if (was == is) continue;
    if (was.size() != 3 || is.size() != 3 || was[0] != is[0]) return "the checksum files disagree";
    *frame = std::atol(is[0].c_str());
    if (was[1] != is[1])
      return "frame " + is[0] + ": the view differs (checksum of the off-screen frame " + is[1] +
             ", golden " + was[1] + ")";
    return "frame " + is[0] + ": the status line differs, the view is the same (checksum of the " +
           "screen " + is[2] + ", golden " + was[2] + ")";
  }
  if (golden.frames.size() != now.frames.size()) return "the number of frames differs";
  if (golden.trace != now.trace) return "the trace's checksum differs";
  return "";
}

using folder = temp_folder;

// Replays keys from an empty folder (so the built-in pictures are drawn)
// with extra options; returns the runner's exit status.
int replay(const folder& in, const std::string& keys, long frames, const std::string& extra) {
  return run_program(in.path, "'" + kRunner + "' --keys '" + keys + "' --frames " +
                                  std::to_string(frames) + " " + extra)
      .status;
}

// The frames of a run whose pictures are kept, tests/golden/pictures/NAME-NNNNNN.png.
std::vector<long> kept_frames(const std::string& name) {
  std::vector<long> frames;
  const std::string prefix = name + "-";
  for (const auto& entry :
       std::filesystem::directory_iterator(kSource + "/tests/golden/pictures")) {
    const std::string file = entry.path().filename().string();
    if (file.size() == prefix.size() + 10 && file.rfind(prefix, 0) == 0 &&
        file.substr(prefix.size() + 6) == ".png")
      frames.push_back(std::atol(file.substr(prefix.size(), 6).c_str()));
  }
  std::sort(frames.begin(), frames.end());
  return frames;
}

// A kept golden screen: 320 x 200 RGB, or empty.
std::vector<uint8_t> read_screen_png(const std::string& path) {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb = read_png_rgb(path, &width, &height);
  if (width != kScreenWidth || height != kScreenHeight) return {};
  return rgb;
}

// How many pixels of two screens differ and in which rows; empty if none.
std::string pixel_difference(const std::string& golden, const std::string& now) {
  const std::vector<uint8_t> a = read_screen_png(golden), b = read_screen_png(now);
  if (a.empty() || b.empty()) return "a picture cannot be read";
  int pixels = 0, first_row = -1, last_row = -1;
  for (int i = 0; i < kVideoBytes; ++i)
    if (std::memcmp(&a[i * 3], &b[i * 3], 3) != 0) {
      ++pixels;
      if (first_row < 0) first_row = i / kScreenWidth;
      last_row = i / kScreenWidth;
    }
  if (pixels == 0) return "";
  return std::to_string(pixels) + " of " + std::to_string(kVideoBytes) +
         " pixels differ, in rows " + std::to_string(first_row) + ".." + std::to_string(last_row);
}

// Compares the kept pictures from `frame` on with the run as it is now, and
// tells of the first that differs.
std::string kept_picture_difference(const golden_run& run, long frame, const folder& out) {
  std::string pngs;
  std::vector<long> frames;
  for (long k : kept_frames(run.name))
    if (k >= frame) {
      frames.push_back(k);
      pngs += " --png " + std::to_string(k) + ":now-" + std::to_string(k) + ".png";
    }
  if (frames.empty()) return "";
  const std::string keys = kSource + "/" + run.keys;
  if (run_program(out.path, "'" + kRunner + "' --keys '" + keys + "' --frames " +
                                std::to_string(run.frames) + " " + run.options + pngs)
          .status != 0)
    return "";
  for (long k : frames) {
    char name[64];
    std::snprintf(name, sizeof name, "/tests/golden/pictures/%s-%06ld.png", run.name.c_str(), k);
    const std::string why =
        pixel_difference(kSource + name, out.path + "/now-" + std::to_string(k) + ".png");
    if (!why.empty())
      return "\nAt frame " + std::to_string(k) + ", whose golden picture is kept (" +
             std::string(name + 1) + "): " + why + ".";
  }
  return "";
}

class GoldenRun : public testing::TestWithParam<golden_run> {};

TEST_P(GoldenRun, ReplaysAsCommitted) {
  const golden_run& run = GetParam();
  const std::string golden = kSource + "/tests/golden/" + run.name;
  folder out;
  ASSERT_EQ(replay(out, kSource + "/" + run.keys, run.frames,
                   run.options + " --trace trace.csv --sums sums.txt"),
            0);
  const frame_sums was = read_sums(golden + ".sums"), is = read_sums(out.path + "/sums.txt");
  ASSERT_FALSE(was.frames.empty()) << "no golden checksums at " << golden << ".sums";
  const char* hint =
      "\nIf the change is meant to alter the drive or the picture, write the goldens anew with "
      "tests/golden/update.sh BUILD_DIR and commit them with a line in the message saying why.";
  if (was.trace != is.trace) {
    const std::string why =
        trace_difference(read_lines(golden + ".trace.csv"), read_lines(out.path + "/trace.csv"));
    ADD_FAILURE() << run.name << ": the trace differs from the golden one: "
                  << (why.empty() ? "the golden trace does not match its checksum" : why) << hint;
    return;
  }
  long frame = -1;
  const std::string why = picture_difference(was, is, &frame);
  if (why.empty()) return;
  std::string picture;
  if (frame >= 0) {
    picture = kept_picture_difference(run, frame, out);
    // The frame as it is drawn now, to look at.
    const std::string now = std::string(VANTREL_BINARY_DIR) + "/tests/golden-" + run.name +
                            "-frame-" + std::to_string(frame) + ".png";
    replay(out, kSource + "/" + run.keys, run.frames,
           run.options + " --png " + std::to_string(frame) + ":'" + now + "'");
    picture += "\nFrame " + std::to_string(frame) + " as it is drawn now: " + now;
  }
  ADD_FAILURE() << run.name << ": " << why << picture << hint;
}

INSTANTIATE_TEST_SUITE_P(Runs, GoldenRun, testing::ValuesIn(golden_runs()),
                         [](const testing::TestParamInfo<golden_run>& info) {
                           return info.param.name;
                         });

TEST(GoldenRuns, AreListedWithTheirFirstFrameKept) {
  EXPECT_GE(golden_runs().size(), 4u);
  for (const golden_run& run : golden_runs()) {
    const std::vector<long> kept = kept_frames(run.name);
    EXPECT_TRUE(!kept.empty() && kept[0] == 0) << run.name << ": frame 0 is not kept";
  }
}

// The comparison itself: a run one key late is caught at the frame where it
// parts from the golden one, and the fields that changed are named.
TEST(GoldenCompare, NamesTheFirstFrameAndFieldsThatDiffer) {
  folder out;
  std::ofstream(out.path + "/late.keys") << "0 +up\n9 +right\n20 -right\n60 +esc\n";
  std::ofstream(out.path + "/early.keys") << "0 +up\n8 +right\n20 -right\n60 +esc\n";
  ASSERT_EQ(replay(out, out.path + "/early.keys", 100, "--trace a.csv --sums a.txt"), 0);
  ASSERT_EQ(replay(out, out.path + "/late.keys", 100, "--trace b.csv --sums b.txt"), 0);
  const std::string why =
      trace_difference(read_lines(out.path + "/a.csv"), read_lines(out.path + "/b.csv"));
  EXPECT_EQ(why.rfind("frame 8: ", 0), 0u) << why;
  EXPECT_NE(why.find(" turn_rate 0 (golden "), std::string::npos) << why;
  EXPECT_NE(why.find(" heading "), std::string::npos) << why;
  EXPECT_EQ(why.find(" lap_time "), std::string::npos) << "the timers have not parted: " << why;

  long frame = -1;
  const std::string pictures =
      picture_difference(read_sums(out.path + "/a.txt"), read_sums(out.path + "/b.txt"), &frame);
  EXPECT_EQ(frame, 8) << pictures;
  EXPECT_NE(pictures.find("the view differs"), std::string::npos) << pictures;
}

TEST(GoldenCompare, AStatusLineAloneIsToldApartFromTheView) {
  frame_sums was, is;
  was.frames = {{"0", "aa", "bb"}, {"1", "cc", "dd"}};
  is.frames = {{"0", "aa", "bb"}, {"1", "cc", "ee"}};
  long frame = -1;
  const std::string why = picture_difference(was, is, &frame);
  EXPECT_EQ(frame, 1);
  EXPECT_NE(why.find("the status line differs"), std::string::npos) << why;
}

TEST(GoldenCompare, AShorterRunIsNamed) {
  const std::vector<std::string> golden = {"frame,x", "0,1", "1,2"}, now = {"frame,x", "0,1"};
  EXPECT_EQ(trace_difference(golden, now), "the run has 1 frames, the golden one 2");
}

}  // namespace
