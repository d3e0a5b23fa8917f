// The player's Enter restarts the drive at the start line, headless through
// the real frame: the run after it shows, frame by frame, what a fresh start
// shows with the keys the new recording holds (video memory, the palette and
// the layer over it), and its recording replays to the same car. A restart
// with no driving key held records the player's keys alone; one with the
// throttle held records it pressed in the first frame. Enter itself never
// reaches the game nor the recording, and without restart_key it is a key
// like any other.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "game/drive.h"
#include "input/key_script.h"
#include "input/keyboard.h"
#include "machine/machine.h"
#include "machine/scan_codes.h"
#include "platform/platform.h"
#include "system/system.h"

namespace {

// Off the line with the throttle, a turn, the throttle let go at 70 and
// pressed again at 90.
const char* const kDrive =
    "3 +up\n"
    "40 +left\n"
    "55 -left\n"
    "70 -up\n"
    "90 +up\n";

constexpr long kFramesAfter = 160;

uint64_t checksum(const uint8_t* bytes, size_t n, uint64_t h = 14695981039346656037ull) {
  for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

// What a player sees of the frame just run.
uint64_t screen_sum() {
  uint8_t palette[256][3];
  plat_dac_palette(palette);
  uint64_t h = checksum(plat_video_memory(), kVideoBytes);
  h = checksum(&palette[0][0], sizeof palette, h);
  return checksum(plat_overlay(), kVideoBytes, h);
}

drive_setup setup_of(const std::vector<key_event>* keys, bool restart_key) {
  drive_setup setup;
  setup.asset_dir = VANTREL_SOURCE_DIR "/assets";
  setup.script = keys;
  setup.player_drives = true;
  setup.timed = setup.trial_line = true;
  setup.overlay = true;
  setup.restart_key = restart_key;
  return setup;
}

struct run {
  std::vector<uint64_t> screens;
  std::vector<key_event> recorded;
  car_state car;
};

drive d;

// kFramesAfter frames of a fresh drive of keys.
run fresh(const std::vector<key_event>& keys) {
  run r;
  drive_start(&d, setup_of(&keys, true));
  for (long f = 0; f < kFramesAfter; ++f) {
    drive_frame(&d);
    r.screens.push_back(screen_sum());
  }
  r.recorded = d.recorded;
  r.car = d.game.race.cars[0].body;
  drive_end(&d);
  return r;
}

struct restart_case {
  const char* name;
  long enter_at;       // the frame whose wait the player's Enter comes in
  bool throttle_held;  // the script holds Up then
};
void PrintTo(const restart_case& c, std::ostream* os) { *os << c.name; }

class Restart : public testing::TestWithParam<restart_case> {};

TEST_P(Restart, ShowsWhatAFreshStartOfItsRecordingShows) {
  const restart_case& c = GetParam();
  std::vector<key_event> keys;
  std::string error;
  ASSERT_TRUE(parse_key_script(kDrive, std::strlen(kDrive), &keys, &error)) << error;
  // A first run of the drive up to Enter, then the run after it.
  run again;
  drive_start(&d, setup_of(&keys, true));
  for (long f = 0; f <= c.enter_at; ++f) drive_frame(&d);
  ASSERT_EQ(key_table[kKeyUp] != 0, c.throttle_held);
  plat_key_byte(kKeyEnter);
  plat_key_byte(kKeyEnter | kKeyReleased);
  ASSERT_TRUE(d.restart_asked);
  EXPECT_EQ(key_table[kKeyEnter], 0) << "Enter reached the game";
  drive_restart(&d);
  EXPECT_FALSE(d.restart_asked);
  EXPECT_EQ(d.game.frame, 0);
  for (long f = 0; f < kFramesAfter; ++f) {
    drive_frame(&d);
    again.screens.push_back(screen_sum());
  }
  again.recorded = d.recorded;
  again.car = d.game.race.cars[0].body;
  drive_end(&d);

  for (const key_event& k : again.recorded)
    EXPECT_NE(k.byte & ~kKeyReleased, kKeyEnter) << "Enter in the recording at " << k.frame;
  // The keys of the run after Enter: the script again from its start, and
  // the throttle still held pressed in the first frame.
  std::vector<key_event> expected;
  if (c.throttle_held) expected = {{0, kKeyExtended}, {0, kKeyUp}};
  expected.insert(expected.end(), keys.begin(), keys.end());
  ASSERT_EQ(again.recorded.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(again.recorded[i].frame, expected[i].frame) << "key " << i;
    EXPECT_EQ(again.recorded[i].byte, expected[i].byte) << "key " << i;
  }

  const run start = fresh(again.recorded);
  ASSERT_EQ(start.screens.size(), again.screens.size());
  for (size_t f = 0; f < start.screens.size(); ++f)
    ASSERT_EQ(again.screens[f], start.screens[f]) << "frame " << f << " after the restart";
  EXPECT_EQ(std::memcmp(&again.car, &start.car, sizeof again.car), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Restart,
                         testing::Values(restart_case{"OnTheLine", 1, false},
                                         restart_case{"ThrottleLetGo", 80, false},
                                         restart_case{"ThrottleHeld", 60, true}),
                         [](const testing::TestParamInfo<restart_case>& info) {
                           return info.param.name;
                         });

TEST(Restart, EnterIsAKeyLikeAnyOtherWithoutIt) {
  std::vector<key_event> keys;
  drive_start(&d, setup_of(&keys, false));
  drive_frame(&d);
  plat_key_byte(kKeyEnter);
  EXPECT_FALSE(d.restart_asked);
  EXPECT_EQ(key_table[kKeyEnter], 1);
  drive_frame(&d);
  ASSERT_EQ(d.recorded.size(), 1u);
  EXPECT_EQ(d.recorded[0].byte, kKeyEnter);
  drive_end(&d);
}

}  // namespace
