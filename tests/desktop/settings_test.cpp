// The settings file: what each line sets, the message for each kind of bad
// line (its default kept), a missing or unreadable file, and where it lies.
#include "desktop/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/temp_folder.h"

namespace {

// The window knows keys by SDL's names; these stand in for them.
bool known(const char* name) {
  for (const char* key : {"Up", "Down", "Left", "Right", "W", "A", "S", "D", "Space", "Keypad 8"})
    if (std::string(name) == key) return true;
  return false;
}

using keys = std::vector<std::string>;

TEST(Settings, NoLinesAreTheDefaults) {
  std::vector<std::string> problems;
  const settings s = parse_settings("", "v.conf", known, &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(s.keys[kThrottle], (keys{"Up", "W"}));
  EXPECT_EQ(s.keys[kBrake], (keys{"Down", "S"}));
  EXPECT_EQ(s.keys[kSteerLeft], (keys{"Left", "A"}));
  EXPECT_EQ(s.keys[kSteerRight], (keys{"Right", "D"}));
  EXPECT_EQ(s.scaling, scaling_mode::sharp);
  EXPECT_FALSE(s.fullscreen);
  EXPECT_EQ(s.window_width, 960);
  EXPECT_EQ(s.window_height, 720);
  EXPECT_EQ(s.volume, 100);
  EXPECT_TRUE(s.ghost);
}

TEST(Settings, EveryGoodLineSetsItsSetting) {
  std::vector<std::string> problems;
  const settings s = parse_settings(
      "# mine\n"
      "\n"
      "  throttle = Space , Keypad 8\r\n"
      "brake=S\n"
      "left = A\n"
      "right = D, Right\n"
      "scaling = whole\n"
      "fullscreen = yes\n"
      "window = 1280x960\n"
      "volume = 0\n"
      "ghost = off\n",
      "v.conf", known, &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_EQ(s.keys[kThrottle], (keys{"Space", "Keypad 8"}));
  EXPECT_EQ(s.keys[kBrake], (keys{"S"}));
  EXPECT_EQ(s.keys[kSteerLeft], (keys{"A"}));
  EXPECT_EQ(s.keys[kSteerRight], (keys{"D", "Right"}));
  EXPECT_EQ(s.scaling, scaling_mode::whole);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_EQ(s.window_width, 1280);
  EXPECT_EQ(s.window_height, 960);
  EXPECT_EQ(s.volume, 0);
  EXPECT_FALSE(s.ghost);
}

struct bad_case {
  const char* name;
  const char* line;
  const char* message;
};
std::ostream& operator<<(std::ostream& os, const bad_case& c) { return os << c.name; }

class BadLine : public testing::TestWithParam<bad_case> {};

// The bad line is the third, between two good ones, which still count.
TEST_P(BadLine, IsNamedAndItsDefaultKept) {
  const bad_case& c = GetParam();
  std::vector<std::string> problems;
  const settings s = parse_settings(
      std::string("volume = 50\n# next\n") + c.line + "\nghost = no\n", "v.conf", known, &problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], std::string("v.conf:3: ") + c.message + "; the default is used");
  const settings defaults;
  EXPECT_EQ(s.keys[kThrottle], defaults.keys[kThrottle]);
  EXPECT_EQ(s.scaling, defaults.scaling);
  EXPECT_EQ(s.fullscreen, defaults.fullscreen);
  EXPECT_EQ(s.window_width, defaults.window_width);
  EXPECT_EQ(s.window_height, defaults.window_height);
  EXPECT_EQ(s.volume, 50);
  EXPECT_FALSE(s.ghost);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadLine,
    testing::Values(
        bad_case{"no_equals", "fullscreen", "'fullscreen' is not name = value"},
        bad_case{"unknown_setting", "speed = 11", "'speed' is not a setting"},
        bad_case{"unknown_key", "throttle = Up, Warp", "'Warp' is not a key's name"},
        bad_case{"empty_key", "throttle = Up,,W", "'' is not a key's name"},
        bad_case{"no_keys", "throttle =", "throttle needs at least one key"},
        bad_case{"scaling", "scaling = blurry", "scaling is sharp or whole, not 'blurry'"},
        bad_case{"fullscreen", "fullscreen = maybe", "fullscreen is yes or no, not 'maybe'"},
        bad_case{"window_small", "window = 100x100",
                 "window is WIDTHxHEIGHT, at least 320x240, not '100x100'"},
        bad_case{"window_form", "window = 1280 by 960",
                 "window is WIDTHxHEIGHT, at least 320x240, not '1280 by 960'"},
        bad_case{"window_huge", "window = 99999999x720",
                 "window is WIDTHxHEIGHT, at least 320x240, not '99999999x720'"},
        bad_case{"volume_high", "volume = 101", "volume is 0 to 100, not '101'"},
        bad_case{"volume_negative", "volume = -5", "volume is 0 to 100, not '-5'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFile, MissingIsTheDefaultsWithoutAWord) {
  temp_folder folder;
  std::vector<std::string> problems;
  const settings s = load_settings(folder.path + "/vantrel/vantrel.conf", known, &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(s.window_width, 960);
}

TEST(SettingsFile, IsReadAndNamedInItsMessages) {
  temp_folder folder;
  const std::string path = folder.path + "/vantrel.conf";
  std::ofstream(path) << "window = 640x480\nscaling = round\n";
  std::vector<std::string> problems;
  const settings s = load_settings(path, known, &problems);
  EXPECT_EQ(s.window_width, 640);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], path + ":2: scaling is sharp or whole, not 'round'; the default is used");
}

TEST(SettingsFile, AFolderInItsPlaceIsOneLine) {
  temp_folder folder;
  const std::string path = folder.path + "/vantrel.conf";
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  std::vector<std::string> problems;
  load_settings(path, known, &problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0],
            path + ": cannot read the settings: Is a directory; the defaults are used");
}

TEST(SettingsFile, AHugeFileIsNoSettingsFile) {
  temp_folder folder;
  const std::string path = folder.path + "/vantrel.conf";
  std::ofstream(path) << std::string(100000, '#');
  std::vector<std::string> problems;
  load_settings(path, known, &problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("not a settings file"), std::string::npos);
}

struct path_case {
  const char* name;
  const char* config_home;  // nullptr: unset
  const char* home;
  const char* expected;
};
std::ostream& operator<<(std::ostream& os, const path_case& c) { return os << c.name; }

class SettingsPath : public testing::TestWithParam<path_case> {};

TEST_P(SettingsPath, FollowsTheDesktopsRule) {
  const path_case& c = GetParam();
  const char* saved_config = std::getenv("XDG_CONFIG_HOME");
  const char* saved_home = std::getenv("HOME");
  const std::string keep_config = saved_config ? saved_config : "",
                    keep_home = saved_home ? saved_home : "";
  auto set = [](const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  };
  set("XDG_CONFIG_HOME", c.config_home);
  set("HOME", c.home);
  EXPECT_EQ(settings_path(), c.expected);
  set("XDG_CONFIG_HOME", saved_config ? keep_config.c_str() : nullptr);
  set("HOME", saved_home ? keep_home.c_str() : nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Environment, SettingsPath,
    testing::Values(path_case{"config_home", "/c", "/h", "/c/vantrel/vantrel.conf"},
                    path_case{"home", nullptr, "/h", "/h/.config/vantrel/vantrel.conf"},
                    // A relative XDG_CONFIG_HOME is to be ignored.
                    path_case{"relative_config_home", "c", "/h", "/h/.config/vantrel/vantrel.conf"},
                    path_case{"empty_config_home", "", "/h", "/h/.config/vantrel/vantrel.conf"},
                    path_case{"neither", nullptr, nullptr, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
