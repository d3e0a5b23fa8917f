// The race step: every car by its own key table, the camera and the lap
// timer the player's alone, Esc the player's; and a car fed from a key
// script through a whole run of the game.
#include "game/race.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/car_step.h"
#include "game/drive.h"
#include "input/keyboard.h"

namespace {

constexpr uint8_t kIce = 7;  // plain ground: neither wall nor finish line

// A track of plain ice with a finish line under the start, the player and
// one more car on it, each with a key table of its own.
struct Rig {
  track course{};
  uint8_t player_keys[kKeyTableSize] = {};
  uint8_t other_keys[kKeyTableSize] = {};
  race_state race;
  Rig() {
    std::memset(course.map, kIce, sizeof course.map);
    const int x = static_cast<int>(course.start.x), y = static_cast<int>(course.start.y);
    for (int r = y - 3; r <= y + 3; ++r) course.map[r * kTrackSize + x] = kFinishFirst;
    race_start(&race, &course, player_keys);
    EXPECT_EQ(race_add_car(&race, other_keys), 1);
  }
};

TEST(Race, EachCarDrivesByItsOwnKeys) {
  Rig rig;
  rig.other_keys[kKeyUp] = 1;
  for (int f = 0; f < 30; ++f) race_step(&rig.race);
  const car_state &player = rig.race.cars[0].body, &other = rig.race.cars[1].body;
  EXPECT_EQ(player.x, rig.course.start.x);
  EXPECT_GT(other.x, rig.course.start.x + 1.0);
  // The camera stays behind the player, however the other car goes.
  EXPECT_NEAR(rig.race.camera.x, player.x - kCameraBehind * std::sin(player.heading), 1e-12);
  // The lap timer is the player's, still on the line; the other car left it.
  EXPECT_EQ(rig.race.timer.on_finish_line, 1);
  EXPECT_EQ(rig.race.timer.lap_time, 0);
  EXPECT_EQ(rig.race.cars[1].ground_colour, kIce);
}

TEST(Race, TheSameKeysDriveTheSamePath) {
  Rig rig;
  for (int f = 0; f < 200; ++f) {
    const uint8_t up = f<120, left = f> 40 && f < 70;
    rig.player_keys[kKeyUp] = rig.other_keys[kKeyUp] = up;
    rig.player_keys[kKeyLeft] = rig.other_keys[kKeyLeft] = left;
    race_step(&rig.race);
    ASSERT_EQ(std::memcmp(&rig.race.cars[0].body, &rig.race.cars[1].body, sizeof(car_state)), 0)
        << "frame " << f;
  }
}

TEST(Race, OnlyThePlayersEscQuitsAndTheStepStillRuns) {
  Rig rig;
  rig.other_keys[kKeyEsc] = 1;
  race_step(&rig.race);
  EXPECT_EQ(rig.race.quit_requested, 0);

  rig.player_keys[kKeyEsc] = 1;
  rig.player_keys[kKeyUp] = 1;
  race_step(&rig.race);
  EXPECT_EQ(rig.race.quit_requested, 1);
  EXPECT_EQ(rig.race.cars[0].body.throttle, kThrottleStep);
  EXPECT_GT(rig.race.cars[0].body.x, rig.course.start.x);
  EXPECT_EQ(rig.race.timer.frame_count, 2);
}

TEST(Race, HoldsAsManyCarsAsItHasRoomFor) {
  Rig rig;
  uint8_t keys[kKeyTableSize] = {};
  for (int i = 2; i < kMaxCars; ++i) EXPECT_EQ(race_add_car(&rig.race, keys), i);
  EXPECT_EQ(race_add_car(&rig.race, keys), -1);
  EXPECT_EQ(rig.race.car_count, kMaxCars);
}

// A whole run of the game with the player's keys from the keyboard and a
// scripted car fed the very same script: the two drive the same path, frame
// for frame, and the frame draws both.
TEST(ScriptedCar, FollowsItsScriptAsThePlayerFollowsTheKeyboard) {
  const std::vector<key_event> script = {{0, 0x48},  {30, 0x4B}, {45, 0xCB},
                                         {60, 0x4D}, {75, 0xCD}, {90, 0xC8}};
  static drive d;
  drive_setup setup;
  setup.asset_dir = VANTREL_SOURCE_DIR "/assets";
  setup.script = &script;  // the player's keys, through the keyboard
  drive_start(&d, setup);
  const game_state& g = d.game;
  ASSERT_EQ(game_add_scripted_car(&d.game, script.data(), script.size()), 1);
  for (long f = 0; f < 120; ++f) {
    ASSERT_TRUE(drive_frame(&d));
    ASSERT_EQ(std::memcmp(&g.race.cars[0].body, &g.race.cars[1].body, sizeof(car_state)), 0)
        << "frame " << f;
  }
  EXPECT_GT(g.race.cars[0].body.x, g.course.start.x + 5.0);
  drive_end(&d);
}

}  // namespace
