// The synthesiser on its own: frames in exact step with the PC tick, our own
// sine, glides that keep the frame edges free of clicks, each sound where its
// cue says, and the same bytes from the same cues on every machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "sound/sine_table.h"
#include "sound/synth.h"
#include "tests/sound/sound_analysis.h"

namespace {

constexpr int32_t kOne = kSoundOne;

// Frames of sound, each from its own cues.
std::vector<int16_t> render(const std::vector<sound_cues>& frames,
                            std::vector<long>* edges = nullptr) {
  sound_synth s;
  sound_synth_init(&s);
  std::vector<int16_t> out;
  int16_t buffer[kMaxFrameSamples];
  for (const sound_cues& c : frames) {
    if (edges) edges->push_back(static_cast<long>(out.size()));
    const int n = sound_render_frame(&s, c, buffer);
    out.insert(out.end(), buffer, buffer + n);
  }
  return out;
}

std::vector<sound_cues> repeat(const sound_cues& c, int frames) {
  return std::vector<sound_cues>(static_cast<size_t>(frames), c);
}

const sound_cues kRest{};
const sound_cues kFullAtCap{kOne, kOne, 0, 0, 0, kSoundNoEvent};

class FrameLength : public testing::TestWithParam<long> {};

TEST_P(FrameLength, FramesKeepExactStepWithTheTick) {
  const long frames = GetParam();
  sound_synth s;
  sound_synth_init(&s);
  int16_t buffer[kMaxFrameSamples];
  long total = 0;
  for (long f = 0; f < frames; ++f) {
    const int n = sound_render_frame(&s, kRest, buffer);
    ASSERT_TRUE(n == 2422 || n == 2423) << "frame " << f << " has " << n << " samples";
    total += n;
  }
  EXPECT_EQ(total, frame_start_sample(frames));
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameLength, testing::Values(1L, 5L, 18L, 1000L, 20000L));

TEST(SineTable, HitsTheValuesEveryAngleMustHave) {
  const uint32_t quarter = 1u << 30;
  EXPECT_EQ(sine_of_phase(0), 0);
  EXPECT_EQ(sine_of_phase(quarter), 32767);
  EXPECT_EQ(sine_of_phase(2 * quarter), 0);
  EXPECT_EQ(sine_of_phase(3 * quarter), -32767);
  // 30 degrees is a half; 45 degrees is the square root of a half.
  EXPECT_NEAR(sine_of_phase(0xFFFFFFFFu / 12 + 1), 16384, 2);
  EXPECT_NEAR(sine_of_phase(1u << 29), 23170, 2);
  for (uint32_t p = 0; p < 0xFFF00000u; p += 0x00100003u) {
    const double s = sine_of_phase(p) / 32768.0, c = sine_of_phase(p + quarter) / 32768.0;
    ASSERT_NEAR(s * s + c * c, 1.0, 2e-4) << "phase " << p;
    ASSERT_NEAR(sine_of_phase(0u - p), -sine_of_phase(p), 1) << "phase " << p;
  }
  for (uint32_t p = 0; p + 0x00400000u <= quarter; p += 0x00400000u)
    ASSERT_LE(sine_of_phase(p), sine_of_phase(p + 0x00400000u)) << "phase " << p;
}

// ---- No clicks at the frame edges --------------------------------------------------

struct change_case {
  const char* name;
  sound_cues before, after;
};
std::ostream& operator<<(std::ostream& os, const change_case& c) { return os << c.name; }

class FrameEdge : public testing::TestWithParam<change_case> {};

// Whatever the cues do from one frame to the next, the step across the edge is
// no bigger than the steps the sound takes anyway around it.
TEST_P(FrameEdge, ChangeOfCuesGlidesAcrossTheEdge) {
  const change_case c = GetParam();
  std::vector<sound_cues> frames = repeat(c.before, 4);
  for (const sound_cues& f : repeat(c.after, 4)) frames.push_back(f);
  std::vector<long> edges;
  const std::vector<int16_t> s = render(frames, &edges);
  for (size_t e = 1; e < edges.size(); ++e) {
    const long at = edges[e];
    int local = 0;
    for (long i = at - 200; i < at + 200; ++i)
      if (i != at) local = std::max(local, std::abs(s[i] - s[i - 1]));
    const int jump = std::abs(s[at] - s[at - 1]);
    EXPECT_LE(jump, std::max(local * 3 / 2, 48))
        << "edge of frame " << e << " at sample " << at << ": steps around it reach " << local;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FrameEdge,
    testing::Values(change_case{"FullThrottleFromRest", kRest, {kOne, 0, 0, 0, 0, 0}},
                    change_case{"ThrottleOffAtTheCap", kFullAtCap, {0, kOne, 0, 0, 0, 0}},
                    change_case{"WallStopAtTheCap", kFullAtCap, {0, 0, 0, 0, kOne, 0}},
                    change_case{"IntoReverse", kFullAtCap, {-kOne, kOne / 2, 0, 1, 0, 0}},
                    change_case{"OutOfReverse", {-kOne, kOne / 2, 0, 1, 0, 0}, kFullAtCap},
                    change_case{"LapTick", kFullAtCap, {kOne, kOne, 0, 0, 0, kSoundLap}},
                    change_case{"BrakeToRest", kFullAtCap, {-kOne, 0, 0, 0, 0, 0}}),
    [](const testing::TestParamInfo<change_case>& info) { return std::string(info.param.name); });

// ---- Each sound where its cue says ---------------------------------------------------

TEST(Synth, AtRestOnlyTheIdleHum) {
  const std::vector<int16_t> s = render(repeat(kRest, 20));
  const long n = static_cast<long>(s.size());
  EXPECT_NEAR(dominant_hz(s.data(), n, 20, 400), 42, 1);
  EXPECT_LT(roughness(s.data(), n), 0.05);
  EXPECT_GT(rms(s.data(), n), 800);
  EXPECT_LT(rms(s.data(), n), 3000);
}

TEST(Synth, PitchFollowsTheSpeed) {
  double last = 0;
  for (int32_t speed : {0, kOne / 4, kOne / 2, 3 * kOne / 4, kOne}) {
    const std::vector<int16_t> s = render(repeat({kOne / 2, speed, 0, 0, 0, 0}, 6));
    // The last four frames, once the glide from rest is over.
    const long from = frame_start_sample(2), n = static_cast<long>(s.size()) - from;
    const double hz = dominant_hz(s.data() + from, n, 20, 400);
    EXPECT_GT(hz, last + 20) << "at speed " << speed;
    last = hz;
  }
  EXPECT_GT(last, 150);
}

// The hiss is the rough part of the sound; it grows with the slide.
TEST(Synth, HissGrowsWithTheSlide) {
  std::vector<double> r;
  for (int32_t slide : {0, kOne / 16, kOne / 8, kOne / 4}) {
    const std::vector<int16_t> s = render(repeat({kOne / 2, kOne / 2, slide, 0, 0, 0}, 6));
    const long from = frame_start_sample(2), n = static_cast<long>(s.size()) - from;
    r.push_back(roughness(s.data() + from, n));
    if (r.size() > 1) {
      EXPECT_GT(r.back(), r[r.size() - 2] * 1.3) << "at slide " << slide;
    }
  }
  EXPECT_GT(r.back(), 4 * r.front());
}

TEST(Synth, ReverseAddsAWhineSixTimesUp) {
  const sound_cues forward{-kOne / 2, kOne / 2, 0, 0, 0, 0};
  sound_cues backward = forward;
  backward.reverse = 1;
  const std::vector<int16_t> f = render(repeat(forward, 6)), b = render(repeat(backward, 6));
  const long from = frame_start_sample(2), n = static_cast<long>(b.size()) - from;
  const double engine_hz = dominant_hz(b.data() + from, n, 20, 400);
  const double whine_hz = dominant_hz(b.data() + from, n, 5 * engine_hz, 7 * engine_hz);
  EXPECT_NEAR(whine_hz, 6 * engine_hz, 6);
  EXPECT_GT(tone_power(b.data() + from, n, whine_hz),
            50 * tone_power(f.data() + from, n, whine_hz));
  EXPECT_GT(engine_hz, dominant_hz(f.data() + from, n, 20, 400)) << "reverse revs higher";
}

TEST(Synth, AWallHitThumpsByItsSpeed) {
  double last = 0;
  for (int32_t hit : {kOne / 8, kOne / 2, kOne}) {
    std::vector<sound_cues> frames = repeat(kRest, 2);
    frames.push_back({0, 0, 0, 0, hit, 0});
    const std::vector<int16_t> s = render(frames);
    const long at = frame_start_sample(2);
    const double quiet = rms(s.data() + frame_start_sample(1), at - frame_start_sample(1));
    const double loud = rms(s.data() + at, static_cast<long>(s.size()) - at);
    EXPECT_GT(loud, 1.5 * quiet) << "hit at " << hit;
    EXPECT_GT(loud, last * 1.2) << "hit at " << hit;
    last = loud;
  }
}

// The loudest the game can ask for: a wall hit at full speed (and past the
// cap) over the engine flat out, the ice at full hiss, the reverse whine and
// a tick, and hit after hit before the last has died. However it adds up, the
// mix comes near full scale and never reaches it, either way.
struct loud_case {
  const char* name;
  sound_cues cues;
  int frames;
};
void PrintTo(const loud_case& c, std::ostream* os) { *os << c.name; }

class LoudestMix : public testing::TestWithParam<loud_case> {};

TEST_P(LoudestMix, NeverReachesFullScale) {
  const loud_case& c = GetParam();
  std::vector<sound_cues> frames = repeat(kFullAtCap, 4);
  for (int f = 0; f < c.frames; ++f) frames.push_back(c.cues);
  const std::vector<int16_t> s = render(frames);
  int16_t low = 0, high = 0;
  for (int16_t v : s) low = std::min(low, v), high = std::max(high, v);
  EXPECT_LT(high, 32767);
  EXPECT_GT(low, -32768);
  EXPECT_LT(low, -24576) << "the case never goes past the knee of the limit";
}

INSTANTIATE_TEST_SUITE_P(
    Hits, LoudestMix,
    testing::Values(
        loud_case{"OneHitAtTheCap", {kOne, kOne, 0, 0, kOne, kSoundNoEvent}, 1},
        loud_case{"HitPastTheCapSliding", {kOne, 2 * kOne, kOne, 0, 2 * kOne, 0}, 1},
        loud_case{"HitReversingWithATick", {-kOne, 2 * kOne, kOne, 1, 2 * kOne, kSoundLap}, 1},
        loud_case{"HitEveryFrame", {kOne, 2 * kOne, kOne, 1, 2 * kOne, kSoundSplit}, 40}),
    [](const testing::TestParamInfo<loud_case>& info) { return info.param.name; });

// Under three quarters of full scale the sounds add up as they are: the limit
// bends only the loudest.
TEST(Synth, TheLimitLeavesTheQuietAlone) {
  const std::vector<int16_t> s = render(repeat(kFullAtCap, 40));
  int16_t high = 0;
  for (int16_t v : s) high = std::max<int16_t>(high, v < 0 ? static_cast<int16_t>(-v) : v);
  EXPECT_LT(high, 24576);
}

// Leaning on a wall with the throttle open touches it every frame at a crawl:
// that is no thump.
TEST(Synth, LeaningOnAWallIsSilent) {
  std::vector<sound_cues> leaning = repeat({kOne / 5, 0, 0, 0, kOne / 65, 0}, 10);
  EXPECT_EQ(render(leaning), render(repeat({kOne / 5, 0, 0, 0, 0, 0}, 10)));
}

TEST(Synth, ALapTicksHigh) {
  std::vector<sound_cues> frames = repeat(kRest, 2);
  frames.push_back({0, 0, 0, 0, 0, kSoundLap});
  const std::vector<int16_t> s = render(frames);
  const long at = frame_start_sample(2), n = 882;  // its first 20 ms
  EXPECT_NEAR(dominant_hz(s.data() + at, n, 1000, 3000, 10), 1760, 30);
  EXPECT_LT(tone_power(s.data() + at - n, n, 1760), tone_power(s.data() + at, n, 1760) / 100);
}

// ---- The same bytes everywhere --------------------------------------------------------

uint64_t fnv1a(const std::vector<int16_t>& s) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (int16_t v : s)
    for (int b = 0; b < 2; ++b)
      h = (h ^ (static_cast<uint16_t>(v) >> (8 * b) & 0xFF)) * 0x100000001b3ull;
  return h;
}

// A drive in cues: up to speed, a slide, a wall, reversing, a lap. Its bytes
// are written down here: on any machine and in any browser they must be these.
std::vector<sound_cues> drive_in_cues() {
  std::vector<sound_cues> frames;
  for (int f = 0; f < 120; ++f) {
    sound_cues c{};
    c.throttle = f < 60 ? kOne : f < 80 ? 0 : -kOne / 2;
    c.speed = f < 20 ? f * kOne / 20 : f < 70 ? kOne : 0;
    c.slide = f >= 30 && f < 50 ? (f - 30) * kOne / 40 : 0;
    c.wall_hit = f == 70 ? kOne * 9 / 10 : 0;
    c.reverse = f >= 90;
    if (f >= 90) c.speed = (f - 90) * kOne / 60;
    c.event = f == 110 ? kSoundLap : f == 40 ? kSoundSplit : kSoundNoEvent;
    frames.push_back(c);
  }
  return frames;
}

TEST(Synth, TheSameCuesGiveTheSameBytesEverywhere) {
  const std::vector<int16_t> first = render(drive_in_cues()), second = render(drive_in_cues());
  EXPECT_EQ(first, second);
  EXPECT_EQ(fnv1a(first), 0xe88c1365f7b507adull) << std::hex << fnv1a(first);
}

}  // namespace
