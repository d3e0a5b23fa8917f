// The run's sound through the real runner: --wav of small drives, checked by
// our own analysis of the samples against what the trace says the car did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/sound/sound_analysis.h"
#include "tests/temp_folder.h"

namespace {

const std::string kRunner = std::string(VANTREL_BINARY_DIR) + "/tools/vantrel-replay";

program_run run(const temp_folder& in, const std::string& arguments) {
  return run_program(in.path, "'" + kRunner + "' " + arguments);
}

// The sound of a drive, and from its trace the first frame on a wall (-1:
// none).
struct drive {
  std::vector<int16_t> sound;
  long wall_frame = -1;
};

drive record(const std::string& keys, long frames) {
  temp_folder out;
  std::ofstream(out.path + "/k.keys") << keys;
  drive d;
  const program_run r =
      run(out, "--keys k.keys --frames " + std::to_string(frames) + " --wav s.wav --trace t.csv");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string error;
  d.sound = read_wav(out.path + "/s.wav", &error);
  EXPECT_EQ(error, "");
  std::istringstream trace(file_text(out.path + "/t.csv"));
  std::string row;
  std::getline(trace, row);
  while (std::getline(trace, row)) {
    std::vector<std::string> field;
    std::istringstream cells(row);
    for (std::string cell; std::getline(cells, cell, ',');) field.push_back(cell);
    if (field.size() > 8 && (field[8] == "1" || field[8] == "14")) {
      d.wall_frame = std::stol(field[0]);
      break;
    }
  }
  return d;
}

const int16_t* frame_at(const drive& d, long frame) {
  return d.sound.data() + frame_start_sample(frame);
}
long frame_length(long frame) { return frame_start_sample(frame + 1) - frame_start_sample(frame); }

TEST(RunnerSound, AWavIsTheRunsFramesAtOneATick) {
  for (long frames : {1L, 37L, 200L}) {
    const drive d = record("", frames);
    EXPECT_EQ(static_cast<long>(d.sound.size()), frame_start_sample(frames)) << frames << " frames";
  }
}

// Standing on the line: the idle hum, steady (a frame holds a hum of 42 Hz and
// its half-speed rumble unevenly, so within a tenth), and nothing else.
TEST(RunnerSound, AtRestOnlyTheIdleHum) {
  const drive d = record("", 90);
  const double whole = rms(d.sound.data(), static_cast<long>(d.sound.size()));
  EXPECT_GT(whole, 800);
  for (long f = 0; f < 90; ++f) {
    EXPECT_NEAR(rms(frame_at(d, f), frame_length(f)), whole, whole * 0.1) << "frame " << f;
    EXPECT_LT(roughness(frame_at(d, f), frame_length(f)), 0.05) << "frame " << f;
  }
  EXPECT_NEAR(dominant_hz(d.sound.data(), static_cast<long>(d.sound.size()), 20, 400), 42, 1);
}

// Full throttle from rest: the pitch climbs window by window to the speed cap.
TEST(RunnerSound, PitchRisesWithTheSpeedOnARunUp) {
  const drive d = record("0 +up\n", 30);
  std::vector<double> pitch;
  for (long f = 0; f + 2 <= 30; f += 2)
    pitch.push_back(
        dominant_hz(frame_at(d, f), frame_start_sample(f + 2) - frame_start_sample(f), 20, 400));
  EXPECT_LT(pitch.front(), 70);
  EXPECT_GT(pitch.back(), 150);
  // At the cap the speed hovers as the cap withholds a push now and then, and
  // the pitch with it, by a few hertz.
  for (size_t i = 1; i < pitch.size(); ++i)
    EXPECT_GE(pitch[i], pitch[i - 1] - 5) << "window " << i << " of two frames";
  // Up to the cap (some 15 frames) it climbs by more than the window's slack.
  for (size_t i = 1; i < 6; ++i) EXPECT_GT(pitch[i], pitch[i - 1] + 5) << "window " << i;
}

// Straight off the line into the wall ahead: the thump comes in the frame
// whose car step hit the wall, and nothing like it before.
TEST(RunnerSound, AWallHitThumpsInItsFrameAndNotBefore) {
  const drive d = record("0 +up\n", 300);
  ASSERT_GT(d.wall_frame, 40) << "the drive never reached a wall";
  const long hit = d.wall_frame;
  for (long f = 30; f < hit; ++f) {
    const double here = rms(frame_at(d, f), frame_length(f));
    const double before = rms(frame_at(d, f - 1), frame_length(f - 1));
    EXPECT_LT(here, before * 1.2) << "a burst in frame " << f << ", before the hit in " << hit;
  }
  const double cruising = rms(frame_at(d, hit - 1), frame_length(hit - 1));
  EXPECT_GT(rms(frame_at(d, hit), frame_length(hit)), 1.5 * cruising);
  // It starts at once: its first 5 ms are already louder than the frame before.
  EXPECT_GT(rms(frame_at(d, hit), 220), 1.5 * rms(frame_at(d, hit) - 220, 220));
}

// The golden run into the walls hits them at full speed again and again:
// its sound comes near full scale and never reaches it.
TEST(RunnerSound, FullSpeedWallHitsNeverReachFullScale) {
  temp_folder out;
  const program_run r =
      run(out, "--keys '" VANTREL_SOURCE_DIR "/tests/golden/walls.keys' --frames 1000 --wav w.wav");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string error;
  const std::vector<int16_t> s = read_wav(out.path + "/w.wav", &error);
  ASSERT_EQ(error, "");
  int high = 0;
  long at_full = 0;
  for (int16_t v : s) {
    high = std::max(high, v < 0 ? -int{v} : int{v});
    at_full += v == 32767 || v == -32768;
  }
  EXPECT_EQ(at_full, 0) << "samples at full scale";
  EXPECT_GT(high, 24576) << "the hits are not loud enough to test it";
}

// The committed lap: a tick at each of the time trial's splits and at the
// lap's end, in the very frame that --laps gives, and none elsewhere.
TEST(RunnerSound, TicksAtTheSplitsAndTheLap) {
  temp_folder out;
  const program_run r =
      run(out, "--keys '" VANTREL_SOURCE_DIR
               "/tests/runs/lap.keys' --frames 5000 --wav s.wav --laps --trace t.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  long frames = 0, splits[3] = {};
  ASSERT_EQ(std::sscanf(r.out.c_str(), "lap 1: %ld frames (%*[^)]) splits %ld %ld %ld", &frames,
                        &splits[0], &splits[1], &splits[2]),
            4);
  // The lap starts in the first frame off the line.
  std::istringstream trace(file_text(out.path + "/t.csv"));
  std::string row;
  std::getline(trace, row);
  long start = -1;
  while (start < 0 && std::getline(trace, row)) {
    long frame = 0;
    int on_line = 1;
    if (std::sscanf(row.c_str(), "%ld,%*[^,],%*[^,],%*[^,],%*[^,],%*[^,],%*[^,],%*[^,],%*d,%d",
                    &frame, &on_line) == 2 &&
        on_line == 0)
      start = frame;
  }
  ASSERT_GT(start, 0);
  std::string error;
  const std::vector<int16_t> s = read_wav(out.path + "/s.wav", &error);
  ASSERT_EQ(error, "");
  struct tick {
    long frame;
    double hz;
  };
  const tick ticks[] = {{start + splits[0], 1320},
                        {start + splits[1], 1320},
                        {start + splits[2], 1320},
                        {start + frames, 1760}};
  // In the first 10 ms of a frame a tick's tone stands at some 5e11 (its 6,500
  // peak over the window); the hiss of a slide reaches 1e10 at the most.
  const long n = 441;
  const double kTick = 1e11;
  for (long f = 1; frame_start_sample(f + 1) <= static_cast<long>(s.size()); ++f) {
    double tick_hz = 0;
    for (const tick& t : ticks)
      if (t.frame == f) tick_hz = t.hz;
    for (double hz : {1320.0, 1760.0}) {
      const double here = tone_power(s.data() + frame_start_sample(f), n, hz);
      const double before = tone_power(s.data() + frame_start_sample(f) - n, n, hz);
      if (tick_hz == hz) {
        EXPECT_GT(here, kTick) << hz << " Hz in frame " << f;
        EXPECT_GT(here, 30 * before) << hz << " Hz in frame " << f;
      } else if (tick_hz == 0) {
        EXPECT_LT(here, kTick) << "a " << hz << " Hz tick in frame " << f;
      }
    }
  }
}

// At no frame edge of a lap does the sound step further than it steps around
// the edge anyway.
TEST(RunnerSound, NoClickAtTheFrameEdgesOfALap) {
  temp_folder out;
  const program_run r =
      run(out, "--keys '" VANTREL_SOURCE_DIR "/tests/runs/lap.keys' --frames 5000 --wav s.wav");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string error;
  const std::vector<int16_t> s = read_wav(out.path + "/s.wav", &error);
  ASSERT_EQ(error, "");
  ASSERT_GT(s.size(), size_t{kSoundRate} * 30);
  for (long f = 1; frame_start_sample(f) + 100 < static_cast<long>(s.size()); ++f) {
    const long at = frame_start_sample(f);
    int local = 0;
    for (long i = at - 100; i < at + 100; ++i)
      if (i != at) local = std::max(local, std::abs(s[i] - s[i - 1]));
    ASSERT_LE(std::abs(s[at] - s[at - 1]), std::max(local * 3 / 2, 48)) << "edge of frame " << f;
  }
}

// The same keys give the same bytes, and asking for the sound changes nothing
// the game computes.
TEST(RunnerSound, TheSameKeysGiveTheSameBytesAndTheSameTrace) {
  temp_folder out;
  const std::string keys = "--keys '" VANTREL_SOURCE_DIR "/tests/golden/walls.keys' --frames 1000";
  const program_run r = run(out, keys + " --wav a.wav --trace a.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(run(out, keys + " --wav b.wav").status, 0);
  ASSERT_EQ(run(out, keys + " --trace c.csv").status, 0);
  const std::string a = file_text(out.path + "/a.wav");
  EXPECT_GT(a.size(), 44u + 2 * size_t{kSoundRate});
  EXPECT_TRUE(a == file_text(out.path + "/b.wav"));
  EXPECT_EQ(file_text(out.path + "/a.csv"), file_text(out.path + "/c.csv"));
  EXPECT_EQ(file_text(out.path + "/a.csv"),
            file_text(VANTREL_SOURCE_DIR "/tests/golden/walls.trace.csv"));
}

TEST(RunnerSound, AWavThatCannotBeWrittenIsOneLineBeforeTheRun) {
  temp_folder out;
  const program_run r = run(out, "--frames 5 --wav no/such/folder/s.wav --trace t.csv");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(
      r.err,
      "vantrel-replay: no/such/folder/s.wav: cannot write the sound: No such file or directory\n");
  const program_run bare = run(out, "--wav");
  EXPECT_EQ(bare.status, 2);
  EXPECT_NE(bare.err.find("--wav: needs a value"), std::string::npos);
}

}  // namespace
