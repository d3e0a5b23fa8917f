// What the game shows over its picture, headless through the real frame: the
// way off a wall told once the car has sat against one with the throttle held
// for about two seconds, and gone as soon as it moves; the map's dot where
// the race has the car, N hiding and showing the map; and none of it in video
// memory.
#include "game/overlay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "game/drive.h"
#include "input/key_script.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "system/system.h"
#include "track/track.h"

namespace {

// ---- When the wall hint shows -------------------------------------------------

struct hint_case {
  const char* name;
  // A frame each: 'w' against a wall with the throttle, 'l' against it let
  // go, '.' moving.
  std::string frames;
  bool shown;  // after the last
};
void PrintTo(const hint_case& c, std::ostream* os) { *os << c.name; }

class WallHintAfter : public testing::TestWithParam<hint_case> {};

TEST_P(WallHintAfter, Frames) {
  wall_hint hint;
  for (const char f : GetParam().frames) wall_hint_step(&hint, f == '.' ? 78 : kWallBlue, f == 'w');
  EXPECT_EQ(hint.shown, GetParam().shown);
}

const std::string two_seconds(kWallHintFrames, 'w');
const std::string nearly(kWallHintFrames - 1, 'w');
INSTANTIATE_TEST_SUITE_P(
    Cases, WallHintAfter,
    testing::Values(hint_case{"TwoSecondsHeldShows", two_seconds.c_str(), true},
                    hint_case{"AFrameShortDoesNot", nearly.c_str(), false},
                    hint_case{"LettingGoBeforeStartsAgain", (nearly + "l" + nearly).c_str(), false},
                    hint_case{"LettingGoAfterKeepsIt", (two_seconds + "lll").c_str(), true},
                    hint_case{"MovingEndsIt", (two_seconds + ".").c_str(), false},
                    hint_case{"MovingStartsTheCountAgain", (nearly + "." + nearly).c_str(), false}),
    [](const testing::TestParamInfo<hint_case>& info) { return info.param.name; });

// ---- Through the real frame -------------------------------------------------

// Text on the row, left of the map (which has white in it too).
bool row_has_ink(const uint8_t* layer, int row) {
  for (int y = row * 8; y < row * 8 + 8; ++y)
    for (int x = 0; x < kInsetLeft; ++x)
      if (layer[y * kScreenWidth + x] == 15) return true;
  return false;
}

bool map_shown(const uint8_t* layer) {
  for (int y = kInsetTop; y < kInsetTop + kInsetSide; ++y)
    for (int x = kInsetLeft; x < kInsetLeft + kInsetSide; ++x)
      if (layer[y * kScreenWidth + x] != kOverlayClear) return true;
  return false;
}

// Straight off the line into the wall ahead with the throttle held, then the
// brake and a turn; N (make code 31h) twice on the way.
const char* const kDrive =
    "0 +up\n"
    "60 0x31\n"
    "70 0xB1\n"
    "80 0x31\n"
    "90 0xB1\n"
    "260 -up +down +left\n";

constexpr long kFrames = 320;

// Each frame's video memory, as FNV-1a 64 checksums.
uint64_t checksum(const uint8_t* bytes, int n) {
  uint64_t h = 14695981039346656037ull;
  for (int i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

drive_setup drive_of(const std::vector<key_event>& keys, bool overlay) {
  drive_setup setup;
  setup.asset_dir = VANTREL_SOURCE_DIR "/assets";
  setup.script = &keys;
  setup.overlay = overlay;
  setup.shown.wall_hint = wall_hint_words("Down", "Left", "Right");
  return setup;
}

TEST(Overlay, TellsTheWayOffAWallAndDotsTheCar) {
  std::vector<key_event> keys;
  std::string error;
  ASSERT_TRUE(parse_key_script(kDrive, std::strlen(kDrive), &keys, &error)) << error;
  static drive d;
  // The screen without the overlay, then with it: the same, frame by frame.
  std::vector<uint64_t> screens;
  drive_start(&d, drive_of(keys, false));
  for (long f = 0; f < kFrames; ++f) {
    drive_frame(&d);
    screens.push_back(checksum(plat_video_memory(), kVideoBytes));
  }
  drive_end(&d);
  drive_start(&d, drive_of(keys, true));
  const game_state& g = d.game;
  const uint8_t* layer = plat_overlay();
  // The frame the car's latest stay on the wall began, the frames the hint
  // came and went, and the first frame off the wall after it came.
  long stay_from = -1, shown_from = -1, shown_to = -1, moved = -1, due = -1;
  for (long f = 0; f < kFrames; ++f) {
    drive_frame(&d);
    ASSERT_EQ(checksum(plat_video_memory(), kVideoBytes), screens[f])
        << "frame " << f << ": the overlay is in video memory";
    const race_car& car = g.race.cars[0];
    const bool on_wall = is_wall(car.ground_colour);
    if (!on_wall) stay_from = -1;
    if (on_wall && stay_from < 0) stay_from = f;
    // The throttle is held all the way to frame 260.
    if (on_wall && due < 0 && f - stay_from + 1 == kWallHintFrames) due = f;
    if (due >= 0 && !on_wall && moved < 0) moved = f;
    const bool shown = row_has_ink(layer, 4);
    if (shown && shown_from < 0) shown_from = f;
    if (!shown && shown_from >= 0 && shown_to < 0) shown_to = f;
    // N at 60 hides the map, N at 80 shows it again.
    ASSERT_EQ(map_shown(layer), f < 60 || f >= 80) << "frame " << f;
    if (f < 60 || f >= 80) {
      int column, row;
      inset_pixel(car.body.x, car.body.y, &column, &row);
      ASSERT_EQ(layer[row * kScreenWidth + column], kInsetCar)
          << "frame " << f << ": no dot where the car is, (" << car.body.x << ", " << car.body.y
          << ")";
    }
  }
  drive_end(&d);
  overlay_clear();
  ASSERT_GT(due, 100) << "the car never stayed against the wall for long";
  EXPECT_EQ(shown_from, due);
  ASSERT_GE(moved, 260) << "the car never left the wall";
  EXPECT_EQ(shown_to, moved);
}

// Left of the map: 30 characters from the second column end at pixel 248,
// the map begins at 250.
TEST(Overlay, TheWallHintFitsTheSkyLeftOfTheMap) {
  EXPECT_EQ(wall_hint_words("Down/S", "Left/A", "Right/D"),
            (std::vector<std::string>{"Stuck: hold Down/S to back off", "and steer with Left/A or",
                                      "Right/D"}));
  EXPECT_LE(kSkyLineLeft + 8 * static_cast<int>(kSkyLineColumns), kInsetLeft);
  for (const std::string& line :
       wall_hint_words("Keypad 2/Left Shift", "Keypad 4/Right Ctrl", "Keypad 6/Right Alt"))
    EXPECT_LE(line.size(), kSkyLineColumns) << line;
}

}  // namespace
