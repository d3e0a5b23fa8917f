// The backends' sound queue: silence ahead when the sound starts or ran dry,
// everything in while the output keeps up, and when it falls behind the new
// frame's first samples dropped, never the ones already waiting.
#include "platform/sound_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace {

// The window's numbers with a device buffer of 441 samples.
constexpr uint32_t kCushion = 441 + 256, kMostAhead = kCushion + 441 + 2 * 256, kRing = 16384;

struct admit_case {
  const char* name;
  uint32_t ahead, count;
  sound_admission expected;
};
void PrintTo(const admit_case& c, std::ostream* os) { *os << c.name; }

class Admit : public testing::TestWithParam<admit_case> {};

TEST_P(Admit, TakesTheFrameByTheRule) {
  const admit_case& c = GetParam();
  const sound_admission got = sound_admit(c.ahead, c.count, kCushion, kMostAhead, kRing);
  EXPECT_EQ(got.silence, c.expected.silence);
  EXPECT_EQ(got.skipped, c.expected.skipped);
  EXPECT_EQ(got.taken, c.expected.taken);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Admit,
    testing::Values(admit_case{"starting_puts_the_cushion_first", 0, 2422, {kCushion, 0, 2422}},
                    admit_case{"keeping_up_takes_it_all", 900, 2423, {0, 0, 2423}},
                    admit_case{"at_the_most_still_all", kMostAhead, 2422, {0, 0, 2422}},
                    admit_case{"one_past_the_most_drops_back_to_the_cushion",
                               kMostAhead + 1,
                               2422,
                               {0, kMostAhead + 1 - kCushion, 2422 - (kMostAhead + 1 - kCushion)}},
                    admit_case{"far_behind_drops_the_whole_frame", 9000, 2422, {0, 2422, 0}},
                    admit_case{"a_full_ring_takes_what_fits", kRing - 100, 2422, {0, 2422, 0}},
                    admit_case{"the_ring_limits_what_goes_in", 100, kRing, {0, 0, kRing - 100}}),
    [](const testing::TestParamInfo<admit_case>& info) { return info.param.name; });

// A ring whose output takes fewer samples a frame than the frames bring: the
// samples waiting stay within a frame of the most, and what is heard is in
// order, each gap the start of a frame, right after the whole frame before.
TEST(SoundQueue, ASlowOutputLosesTheNewFramesFirstSamples) {
  constexpr uint32_t kFrame = 2422, kTaken = 2000, kSilent = UINT32_MAX;
  std::vector<uint32_t> ring;  // each sample's number in the frames' own count
  size_t out = 0;
  std::vector<uint32_t> heard;
  for (uint32_t frame = 0; frame < 200; ++frame) {
    const uint32_t ahead = static_cast<uint32_t>(ring.size() - out);
    const sound_admission a = sound_admit(ahead, kFrame, kCushion, kMostAhead, kRing);
    ring.insert(ring.end(), a.silence, kSilent);
    for (uint32_t i = 0; i < a.taken; ++i) ring.push_back(frame * kFrame + a.skipped + i);
    ASSERT_LE(ring.size() - out, kMostAhead + kFrame) << "frame " << frame;
    for (uint32_t i = 0; i < kTaken && out < ring.size(); ++i) heard.push_back(ring[out++]);
  }
  int gaps = 0;
  for (size_t i = 1; i < heard.size(); ++i) {
    const uint32_t before = heard[i - 1], s = heard[i];
    if (before == kSilent || s == kSilent) continue;
    ASSERT_GT(s, before) << "sample " << i << " heard out of order";
    if (s == before + 1) continue;
    ++gaps;
    EXPECT_EQ((before + 1) % kFrame, 0u) << "samples of frame " << before / kFrame << " lost";
    EXPECT_EQ(s / kFrame, (before + 1) / kFrame) << "a frame lost whole";
  }
  EXPECT_GT(gaps, 0) << "the output never fell behind";
}

}  // namespace
