// The lines a new player is shown, made from the keys as the player bound
// them: the first screen's keys (with G, M and N, the window's own keys),
// and the way off a wall; each fits the screen.
#include "desktop/controls.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using lines = std::vector<std::string>;

struct hint_case {
  const char* name;
  std::vector<std::string> keys[kControls];  // empty: the default
  lines first_screen, wall;
};
void PrintTo(const hint_case& c, std::ostream* os) { *os << c.name; }

class HintLines : public testing::TestWithParam<hint_case> {};

TEST_P(HintLines, NameTheKeysAsBound) {
  const hint_case& c = GetParam();
  settings s;
  for (int k = 0; k < kControls; ++k)
    if (!c.keys[k].empty()) s.keys[k] = c.keys[k];
  EXPECT_EQ(hint_lines(s), c.first_screen);
  EXPECT_EQ(wall_hint_lines(s), c.wall);
  for (const std::string& line : hint_lines(s)) EXPECT_LE(line.size(), kSkyLineColumns) << line;
  EXPECT_EQ(desktop_window_config(s).hint, hint_lines(s));
}

INSTANTIATE_TEST_SUITE_P(
    Bindings, HintLines,
    testing::Values(
        hint_case{
            "Defaults",
            {},
            {"Up/W throttle  Down/S brake", "Left/A Right/D steer", "Enter restarts  Esc quits",
             "P pause  G ghost  M sound", "N map  F11 full screen"},
            {"Stuck: hold Down/S to back off", "and steer with Left/A or", "Right/D"}},
        hint_case{"BoundElsewhere",
                  {{"Space"}, {"Left Shift", "Keypad 2", "B"}, {"J"}, {"L"}},
                  {"Space throttle", "Left Shift/Keypad 2 brake", "J L steer  Enter restarts",
                   "Esc quits  P pause  G ghost", "M sound  N map", "F11 full screen"},
                  {"Stuck: hold Left Shift/Keypad", "2 to back off and steer with J", "or L"}},
        // A control on G or N takes it: the ghost or the map is not told.
        hint_case{"GAndNTaken",
                  {{}, {}, {"G"}, {"n"}},
                  {"Up/W throttle  Down/S brake", "G n steer  Enter restarts",
                   "Esc quits  P pause  M sound", "F11 full screen"},
                  {"Stuck: hold Down/S to back off", "and steer with G or n"}}),
    [](const testing::TestParamInfo<hint_case>& info) { return info.param.name; });

}  // namespace
