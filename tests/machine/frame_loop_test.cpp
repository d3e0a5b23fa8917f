// The frame loop on the headless machine: the frame wait and the 16-bit tick,
// Esc ending the run after the frame that sees it held, key state read once a
// frame, and what each frame leaves on the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "game/drive.h"
#include "gfx/screen.h"
#include "input/keyboard.h"
#include "platform/platform.h"

namespace {

// ---- The frame wait -----------------------------------------------------------

struct wait_case {
  const char* name;
  uint16_t start, now;  // the tick read at the frame's start, and at the wait
  uint16_t after;       // the tick when the wait returns (headless: +1 a wait step)
};
void PrintTo(const wait_case& c, std::ostream* os) { *os << c.name; }

class Wait : public testing::TestWithParam<wait_case> {};

// One frame that leaves the tick at `now`, as if its work took that long.
bool frame_ending_at(void* now) {
  plat_set_tick(*static_cast<const uint16_t*>(now));
  return false;
}

TEST_P(Wait, EndsOnceTheTickHasChanged) {
  const wait_case& c = GetParam();
  plat_set_tick(c.start);
  uint16_t now = c.now;
  plat_run_frames(frame_ending_at, &now);
  EXPECT_EQ(*clock_ptr, c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, Wait,
                         testing::Values(wait_case{"waits_one_tick", 100, 100, 101},
                                         wait_case{"low_word_wraps_to_0", 65535, 65535, 0},
                                         wait_case{"wrapped_during_the_frame", 65535, 0, 0},
                                         wait_case{"slow_frame_does_not_wait", 100, 105, 105},
                                         wait_case{"slow_frame_across_the_wrap", 65530, 3, 3},
                                         wait_case{"any_change_counts", 0, 65535, 65535},
                                         wait_case{"half_the_count_away", 0, 32768, 32768}),
                         [](const testing::TestParamInfo<wait_case>& info) {
                           return info.param.name;
                         });

// ---- Whole runs -----------------------------------------------------------------

// A scan-code byte for the keyboard, before frame f reads the tick or, with
// in_wait, after frame f's car step (while it draws or waits).
struct key_at {
  long frame;
  uint8_t byte;
  bool in_wait = false;
};

// A frame that took this many ticks of work: the tick moves on by that much
// after the frame's status line, before its wait.
struct slow_frame {
  long frame;
  int ticks;
};

struct seen_frame {
  long frame;
  uint16_t start_tick;
  car_state player;
  lap_timer timer;
  int16_t quit_requested;
  bool handler_installed;
  bool presented;  // the screen shows the frame below the status line's cells
  bool status_only_on_screen;
};

struct run_script {
  std::vector<key_at> keys;
  std::vector<slow_frame> slow;
  long last_frame = 7;  // the run is stopped after this frame even without Esc
  // Painted over rows 90..99 of the off-screen frame before this frame; -1: never.
  long paint_band_before = -1;
};

struct run_log {
  const run_script* script;
  drive* d;
  std::vector<seen_frame> frames;
  std::vector<uint8_t> off_screen;  // as the last frame left it
};

constexpr uint8_t kSky = 9, kPaint = 3;
constexpr int kStatusRows = 8;  // one row of 8 x 8 character cells at the top

void deliver(const run_script& s, long frame, bool in_wait) {
  for (const key_at& k : s.keys)
    if (k.frame == frame && k.in_wait == in_wait) plat_key_byte(k.byte);
}

// The game's frame with the script's doings around it, as a runner's is.
bool scripted_frame(void* context) {
  run_log& log = *static_cast<run_log*>(context);
  const game_state& g = log.d->game;
  const long frame = g.frame;
  deliver(*log.script, frame, false);
  if (frame == log.script->paint_band_before)
    std::memset(double_buffer + 90 * kScreenWidth, kPaint, 10 * kScreenWidth);
  const bool go_on = drive_frame(log.d);

  const uint8_t* screen = plat_video_memory();
  const int below = kStatusRows * kScreenWidth;
  seen_frame f{frame,
               g.frame_start_tick,
               g.race.cars[0].body,
               g.race.timer,
               g.race.quit_requested,
               plat_get_vector(9) == New_Key_Int,
               std::memcmp(screen + below, double_buffer + below, kFrameBytes - below) == 0,
               std::memcmp(screen, double_buffer, below) != 0};
  // The status line goes to the screen only; the frame keeps its sky there.
  for (int i = 0; i < below; ++i) f.status_only_on_screen &= double_buffer[i] == kSky;
  log.frames.push_back(f);
  log.off_screen.assign(double_buffer, double_buffer + kFrameBytes);
  deliver(*log.script, frame, true);
  for (const slow_frame& s : log.script->slow)
    if (s.frame == frame) plat_set_tick(static_cast<uint16_t>(*clock_ptr + s.ticks));
  return go_on && frame < log.script->last_frame;
}

run_log run(const run_script& script, uint16_t first_tick = 1000) {
  static drive d;
  run_log log{&script, &d, {}, {}};
  plat_set_tick(first_tick);
  drive_setup setup;
  setup.asset_dir = VANTREL_SOURCE_DIR "/assets";
  setup.player_drives = true;  // the keys come as the player's do
  drive_start(&d, setup);
  plat_run_frames(scripted_frame, &log);
  drive_end(&d);
  return log;
}

constexpr uint8_t kEsc = 0x01, kEscUp = 0x81, kUp = 0x48, kLeft = 0x4B, kRight = 0x4D, kDown = 0x50;

TEST(Run, EscHeldFrameCompletesThenTheKeyboardIsGivenBack) {
  const plat_isr before = plat_get_vector(9);
  run_script s;
  s.keys = {{0, kUp}, {3, kEsc}};
  s.last_frame = 20;
  const run_log log = run(s);

  ASSERT_EQ(log.frames.size(), 4u);
  const seen_frame &esc = log.frames[3], &previous = log.frames[2];
  EXPECT_EQ(esc.quit_requested, 1);
  EXPECT_EQ(previous.quit_requested, 0);
  // The Esc frame still drives the car, presents, and runs the lap timer.
  EXPECT_NE(esc.player.x, previous.player.x);
  EXPECT_GT(esc.player.throttle, 0);
  EXPECT_NE(esc.timer.frame_count, previous.timer.frame_count);
  EXPECT_TRUE(esc.presented);
  EXPECT_TRUE(esc.status_only_on_screen);
  EXPECT_TRUE(esc.handler_installed);
  // ...and waits for its tick before the run ends.
  EXPECT_EQ(*clock_ptr, static_cast<uint16_t>(esc.start_tick + 1));
  EXPECT_EQ(plat_get_vector(9), before);
}

struct esc_case {
  const char* name;
  std::vector<key_at> keys;
  size_t frames;  // frames run; 8 is the whole run, which Esc never ended
};
void PrintTo(const esc_case& c, std::ostream* os) { *os << c.name; }

class Esc : public testing::TestWithParam<esc_case> {};

TEST_P(Esc, EndsTheRunAfterTheFrameThatReadsItHeld) {
  run_script s;
  s.keys = GetParam().keys;
  const run_log log = run(s);
  EXPECT_EQ(log.frames.size(), GetParam().frames);
  for (const seen_frame& f : log.frames) EXPECT_TRUE(f.presented) << "frame " << f.frame;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Esc,
    testing::Values(
        esc_case{"held_in_frame_3", {{3, kEsc}}, 4},
        esc_case{"held_from_the_first_frame", {{0, kEsc}}, 1},
        esc_case{"pressed_after_frame_3_read_the_keys", {{3, kEsc, true}}, 5},
        esc_case{"released_after_the_read_still_ends", {{2, kEsc}, {2, kEscUp, true}}, 3},
        esc_case{"held_on_with_repeats", {{2, kEsc}, {2, kEsc, true}, {3, kEsc}}, 3},
        esc_case{"pressed_and_released_before_the_read", {{3, kEsc}, {3, kEscUp}}, 8},
        esc_case{"pressed_in_a_wait_released_before_the_read", {{2, kEsc, true}, {3, kEscUp}}, 8},
        esc_case{"release_alone", {{1, kEscUp}}, 8},
        esc_case{"the_other_keys_end_nothing", {{1, kUp}, {1, kLeft}, {1, kRight}, {1, kDown}}, 8}),
    [](const testing::TestParamInfo<esc_case>& info) { return info.param.name; });

struct pacing_case {
  const char* name;
  uint16_t first_tick;
  std::vector<slow_frame> slow;
  std::vector<uint16_t> start_ticks;  // each frame's tick, read at its start
};
void PrintTo(const pacing_case& c, std::ostream* os) { *os << c.name; }

class Pacing : public testing::TestWithParam<pacing_case> {};

TEST_P(Pacing, OneFramePerTick) {
  const pacing_case& c = GetParam();
  run_script s;
  s.slow = c.slow;
  s.last_frame = static_cast<long>(c.start_ticks.size()) - 1;
  const run_log log = run(s, c.first_tick);
  std::vector<uint16_t> ticks;
  for (const seen_frame& f : log.frames) ticks.push_back(f.start_tick);
  EXPECT_EQ(ticks, c.start_ticks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pacing,
    testing::Values(pacing_case{"one_tick_a_frame", 100, {}, {100, 101, 102, 103}},
                    pacing_case{"low_word_wraps", 65533, {}, {65533, 65534, 65535, 0, 1}},
                    pacing_case{
                        "slow_frame_starts_the_next_at_once", 10, {{1, 3}}, {10, 11, 14, 15}},
                    pacing_case{"slow_frame_across_the_wrap", 65534, {{0, 5}}, {65534, 3, 4}}),
    [](const testing::TestParamInfo<pacing_case>& info) { return info.param.name; });

TEST(Run, SkyBandIsRepaintedEveryFrameAndTheSkyAboveItIsLeftAlone) {
  run_script s;
  s.paint_band_before = 2;
  s.last_frame = 2;
  const run_log log = run(s);
  ASSERT_EQ(log.frames.size(), 3u);
  const std::vector<uint8_t>& f = log.off_screen;
  for (int y = 90; y < 100; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      ASSERT_EQ(f[y * kScreenWidth + x], y < 95 ? kPaint : kSky)
          << "pixel (" << x << ", " << y << ")";
}

TEST(Run, FirstFrameShowsSkyAboveTheGround) {
  run_script s;
  s.last_frame = 0;
  const run_log log = run(s);
  ASSERT_EQ(log.frames.size(), 1u);
  for (int i = 0; i < 100 * kScreenWidth; ++i)
    ASSERT_EQ(log.off_screen[i], kSky)
        << "pixel (" << i % kScreenWidth << ", " << i / kScreenWidth << ")";
}

}  // namespace
