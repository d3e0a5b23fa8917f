// The game's own keys, G, N and Esc, taken on the press however short it is,
// through the real drive: a press and its release between two frames still
// shows or hides the ghost and the map and ends the drive; a key held (its
// make code repeated, as a keyboard does) is one press; the driving keys stay
// as the game reads them, a tap between two frames never seen. Esc on the press
// is the window's and the page's (esc_on_press); without it the game reads it
// once a frame, as it always did.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game/drive.h"
#include "game/key_script_file.h"
#include "machine/scan_codes.h"
#include "platform/platform.h"

namespace {

struct own_key_case {
  const char* name;
  // Bytes the player sends in the wait before frame 40, in order.
  std::vector<uint8_t> bytes;
  bool ghost_shown, map_shown, ended, throttle_seen;  // 20 frames after
  bool esc_on_press = true;                           // as the window and the page have it
};
void PrintTo(const own_key_case& c, std::ostream* os) { *os << c.name; }

class OwnKeys : public testing::TestWithParam<own_key_case> {};

TEST_P(OwnKeys, TakenOnThePress) {
  const own_key_case& c = GetParam();
  std::vector<key_event> fast;
  std::string error;
  ASSERT_TRUE(load_key_script(VANTREL_SOURCE_DIR "/tests/runs/ghost.keys", &fast, &error));
  const std::vector<key_event> none;
  static drive d;
  drive_setup setup;
  setup.asset_dir = VANTREL_SOURCE_DIR "/assets";
  setup.script = &none;
  setup.player_drives = setup.timed = setup.trial_line = setup.overlay = true;
  setup.esc_on_press = c.esc_on_press;
  drive_start(&d, setup);
  ASSERT_TRUE(trial_add_ghost(&d.trial, &d.game, fast, "fast", &error)) << error;
  for (int f = 0; f < 40; ++f) ASSERT_TRUE(drive_frame(&d));
  for (const uint8_t byte : c.bytes) plat_key_byte(byte);
  bool going = true;
  for (int f = 0; f < 20 && going; ++f) going = drive_frame(&d);
  EXPECT_EQ(d.trial.ghosts[0].shown, c.ghost_shown);
  EXPECT_EQ(d.overlay.map_shown, c.map_shown);
  EXPECT_EQ(!going, c.ended);
  EXPECT_EQ(d.clock.phase != kOnLine, c.throttle_seen);
  drive_end(&d);
}

const uint8_t kUp = kKeyUp, kE0 = kKeyExtended, kUp_ = kKeyUp | kKeyReleased;
const uint8_t kG_ = kKeyG | kKeyReleased, kN_ = kKeyN | kKeyReleased;
INSTANTIATE_TEST_SUITE_P(
    Taps, OwnKeys,
    testing::Values(
        own_key_case{"Nothing", {}, true, true, false, false},
        own_key_case{"GTapped", {kKeyG, kG_}, false, true, false, false},
        own_key_case{"GHeld", {kKeyG}, false, true, false, false},
        own_key_case{"GHeldRepeating", {kKeyG, kKeyG, kKeyG}, false, true, false, false},
        own_key_case{"GTappedTwice", {kKeyG, kG_, kKeyG, kG_}, true, true, false, false},
        own_key_case{"NTapped", {kKeyN, kN_}, true, false, false, false},
        own_key_case{"EscTapped", {kKeyEsc, kKeyEsc | kKeyReleased}, true, true, true, false},
        own_key_case{"ThrottleTappedIsNotSeen", {kE0, kUp, kE0, kUp_}, true, true, false, false},
        own_key_case{"ThrottleHeld", {kE0, kUp}, true, true, false, true}),
    [](const testing::TestParamInfo<own_key_case>& info) { return info.param.name; });

// Paused, the frame loop stands: drive_redraw shows or hides the ghosts and
// the map for G and N pressed meanwhile, and draws the screen again from the
// race as it stands, which does not move.
TEST(OwnKeys, GAndNWhilePausedRedrawWithoutAFrame) {
  std::vector<key_event> fast;
  std::string error;
  ASSERT_TRUE(load_key_script(VANTREL_SOURCE_DIR "/tests/runs/ghost.keys", &fast, &error));
  const std::vector<key_event> none;
  static drive d;
  drive_setup setup;
  setup.asset_dir = VANTREL_SOURCE_DIR "/assets";
  setup.script = &none;
  setup.player_drives = setup.timed = setup.trial_line = setup.overlay = true;
  drive_start(&d, setup);
  ASSERT_TRUE(trial_add_ghost(&d.trial, &d.game, fast, "fast", &error)) << error;
  plat_key_byte(kKeyExtended);
  plat_key_byte(kKeyUp);
  for (int f = 0; f < 60; ++f) ASSERT_TRUE(drive_frame(&d));
  const int ghost = d.trial.ghosts[0].car;
  ASSERT_EQ(d.game.car_look[ghost], kCarSeeThrough);
  const std::vector<uint8_t> before(plat_video_memory(), plat_video_memory() + kVideoBytes);
  const long frame = d.game.frame;
  const car_state car = d.game.race.cars[0].body;
  drive_redraw(&d);  // nothing pressed: nothing drawn
  EXPECT_EQ(std::vector<uint8_t>(plat_video_memory(), plat_video_memory() + kVideoBytes), before);
  for (const uint8_t byte : {kKeyG, static_cast<uint8_t>(kKeyG | kKeyReleased), kKeyN,
                             static_cast<uint8_t>(kKeyN | kKeyReleased)})
    plat_key_byte(byte);
  drive_redraw(&d);
  EXPECT_EQ(d.game.car_look[ghost], kCarHidden);
  EXPECT_FALSE(d.overlay.map_shown);
  EXPECT_NE(std::vector<uint8_t>(plat_video_memory(), plat_video_memory() + kVideoBytes), before);
  EXPECT_EQ(d.game.frame, frame);
  EXPECT_EQ(d.game.race.cars[0].body.x, car.x);
  EXPECT_EQ(d.game.race.cars[0].body.y, car.y);
  drive_end(&d);
}

}  // namespace
