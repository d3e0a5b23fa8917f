// The settings file: what each line sets, the message for each kind of bad
// line (its default kept), a missing or unreadable file, and where it lies.
#include "desktop/settings.h"

#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/temp_folder.h"

namespace {

// The window knows keys by SDL's names, whatever their case; these stand in
// for them.
bool known(const char* name) {
  // "Keypad 8" has a space inside, so a list of keys can be split at its commas only. Names left
  // out here, such as Foo and Warp, serve as the unknown keys in the tables below.
  for (const char* key : {"Up", "Down", "Left", "Right", "W", "A", "S", "D", "Space", "Keypad 8"})
    if (strcasecmp(name, key) == 0) return true;
  return false;
}

using keys = std::vector<std::string>;

// Pins the default values themselves. Other tests compare with a default-built `settings`, and
// would not notice if a default changed.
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
  EXPECT_TRUE(s.map);
}

// The lines also vary in form: a comment, an empty line, leading spaces, spaces before a comma, a
// carriage return before the newline, and no spaces around the equals sign. None of these may
// reach a value or cause a message.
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
      "ghost = off\n"
      "map = off\n"
      "board = http://127.0.0.1:8080/\n"
      "player = Tess Ng\n",
      "v.conf", known, &problems);
  // The streamed `front()` is evaluated only when the check fails, that is when there is a first
  // problem to show; on an empty vector it would be undefined.
  EXPECT_TRUE(problems.empty()) << problems.front();
  // The keys keep the order of the line, and so does "D, Right" below, which turns the default
  // order round.
  EXPECT_EQ(s.keys[kThrottle], (keys{"Space", "Keypad 8"}));
  EXPECT_EQ(s.keys[kBrake], (keys{"S"}));
  EXPECT_EQ(s.keys[kSteerLeft], (keys{"A"}));
  EXPECT_EQ(s.keys[kSteerRight], (keys{"D", "Right"}));
  EXPECT_EQ(s.scaling, scaling_mode::whole);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_EQ(s.window_width, 1280);
  EXPECT_EQ(s.window_height, 960);
  // Zero is the lowest volume taken, and must not be mistaken for a value that is not set.
  EXPECT_EQ(s.volume, 0);
  EXPECT_FALSE(s.ghost);
  EXPECT_FALSE(s.map);
  // Turning the ghost off clears only the `ghost` flag; the list of kinds stays at its default,
  // the best lap.
  EXPECT_EQ(s.ghosts, std::vector<ghost_kind>{ghost_kind::kBest});
  EXPECT_EQ(s.board, "http://127.0.0.1:8080/");
  EXPECT_EQ(s.player, "Tess Ng");
}

// The ghosts the settings race, in order.
struct ghost_case {
  // One settings line with its newline, parsed alone, so its messages carry line number 1.
  const char* line;
  bool shown;
  std::vector<ghost_kind> kinds;
  const char* problem = "";  // "": none
};
class GhostSetting : public testing::TestWithParam<ghost_case> {};
TEST_P(GhostSetting, NamesTheLapsRaced) {
  const ghost_case& c = GetParam();
  std::vector<std::string> problems;
  const settings s = parse_settings(c.line, "v.conf", known, &problems);
  // Looks at the first character: an empty string means the line must pass without a message,
  // anything else is the one message expected, word for word.
  if (*c.problem) {
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], c.problem);
  } else {
    EXPECT_TRUE(problems.empty()) << problems.front();
  }
  // The flag and the list are checked apart, since "off" changes the flag and leaves the list as
  // it was.
  EXPECT_EQ(s.ghost, c.shown);
  EXPECT_EQ(s.ghosts, c.kinds);
}
using gk = ghost_kind;
// "on" counts as "best", and a kind named again is dropped without a word: "best, next, best, on"
// comes to best and next. Four different kinds are one too many, so the first three are kept and
// the message says so.
INSTANTIATE_TEST_SUITE_P(
    Lists, GhostSetting,
    testing::Values(
        ghost_case{"ghost = on\n", true, {gk::kBest}},
        ghost_case{"ghost = best\n", true, {gk::kBest}},
        ghost_case{"ghost = off\n", false, {gk::kBest}},
        ghost_case{"ghost = record\n", true, {gk::kRecord}},
        ghost_case{"ghost = best, record\n", true, {gk::kBest, gk::kRecord}},
        ghost_case{"ghost = record,best\n", true, {gk::kRecord, gk::kBest}},
        ghost_case{"ghost = next, author\n", true, {gk::kNext, gk::kAuthor}},
        ghost_case{"ghost = author\n", true, {gk::kAuthor}},
        ghost_case{"ghost = best, next, best, on\n", true, {gk::kBest, gk::kNext}},
        ghost_case{"ghost = best, record, next, author\n",
                   true,
                   {gk::kBest, gk::kRecord, gk::kNext},
                   "v.conf:1: at most 3 ghosts race at once; ghost = best, record, next is used"},
        ghost_case{"ghost = best, rival\n",
                   true,
                   {gk::kBest},
                   "v.conf:1: ghost is on, off, or a list of best, record, next and author, not "
                   "'best, rival'; ghost = best is used"}));

TEST(Settings, GhostRecordRacesTheBoardsRecord) {
  std::vector<std::string> problems;
  const settings s = parse_settings("ghost = record\n", "v.conf", known, &problems);
  EXPECT_TRUE(problems.empty());
  // `races` is asked about both kinds, because naming the record must replace the default best lap
  // in the list, not add to it.
  EXPECT_TRUE(s.ghost && races(s, ghost_kind::kRecord) && !races(s, ghost_kind::kBest));
  EXPECT_TRUE(s.board.empty());  // without a board the kept best races
}

struct bad_case {
  // Becomes part of the test's name through the generator at the end of the table, so it must be
  // unique there and hold only letters, digits and underscores, as GoogleTest demands.
  const char* name;
  const char* line;
  // The message without its "v.conf:3: " prefix, which the test puts in front.
  const char* message;
};
// GoogleTest prints a parameter through this operator; without it a failure would show the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const bad_case& c) { return os << c.name; }

class BadLine : public testing::TestWithParam<bad_case> {};

// The bad line is the third, between two good ones, which still count; the
// message says what is used instead, here the default.
TEST_P(BadLine, IsNamedAndItsDefaultKept) {
  const bad_case& c = GetParam();
  std::vector<std::string> problems;
  const settings s = parse_settings(
      std::string("volume = 50\n# next\n") + c.line + "\nghost = no\n", "v.conf", known, &problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], std::string("v.conf:3: ") + c.message);
  const settings defaults;
  EXPECT_EQ(s.keys[kThrottle], defaults.keys[kThrottle]);
  EXPECT_EQ(s.scaling, defaults.scaling);
  EXPECT_EQ(s.fullscreen, defaults.fullscreen);
  EXPECT_EQ(s.window_width, defaults.window_width);
  EXPECT_EQ(s.window_height, defaults.window_height);
  EXPECT_EQ(s.volume, 50);
  EXPECT_FALSE(s.ghost);
}

// A quoted value is cut after 40 characters and given three dots: the 44 characters of
// `long_value` lose their "tail", and the 65 of `player_too_long`, one over the limit, are cut in
// the same way. A backslash is itself written as \x5C, so that a typed \x41 cannot be taken for an
// escape the message made.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadLine,
    testing::Values(
        bad_case{"no_equals", "fullscreen",
                 "'fullscreen' is not name = value; the line is passed over"},
        bad_case{"unknown_setting", "speed = 11",
                 "'speed' is not a setting; the line is passed over"},
        bad_case{"no_keys",
                 "throttle =", "throttle needs at least one key; throttle = Up, W is used"},
        bad_case{"only_unknown_keys", "throttle = Warp, Foo",
                 "'Warp', 'Foo' are not keys' names; throttle = Up, W is used"},
        bad_case{"scaling", "scaling = blurry",
                 "scaling is sharp or whole, not 'blurry'; scaling = sharp is used"},
        bad_case{"fullscreen", "fullscreen = maybe",
                 "fullscreen is yes or no, not 'maybe'; fullscreen = no is used"},
        bad_case{"window_small", "window = 100x100",
                 "window is WIDTHxHEIGHT, from 320x240 to 8192x8192, not '100x100'; "
                 "window = 960x720 is used"},
        bad_case{"window_form", "window = 1280 by 960",
                 "window is WIDTHxHEIGHT, from 320x240 to 8192x8192, not '1280 by 960'; "
                 "window = 960x720 is used"},
        bad_case{"window_huge", "window = 99999999x720",
                 "window is WIDTHxHEIGHT, from 320x240 to 8192x8192, not '99999999x720'; "
                 "window = 960x720 is used"},
        // A gigabyte of window is no screen's.
        bad_case{"window_past_any_screen", "window = 16384x16384",
                 "window is WIDTHxHEIGHT, from 320x240 to 8192x8192, not '16384x16384'; "
                 "window = 960x720 is used"},
        bad_case{"board_not_http", "board = ftp://board.example",
                 "board is an http:// or https:// address, not 'ftp://board.example'; no board "
                 "is used"},
        bad_case{"board_with_space", "board = http://a b",
                 "board is an http:// or https:// address, not 'http://a b'; no board is used"},
        bad_case{"player_too_long",
                 "player = 12345678901234567890123456789012345678901234567890123456789012345",
                 "player is a name of 1 to 64 characters, not "
                 "'1234567890123456789012345678901234567890...'; no player is used"},
        bad_case{"ghost_word", "ghost = maybe",
                 "ghost is on, off, or a list of best, record, next and author, not 'maybe'; "
                 "ghost = best is used"},
        bad_case{"ghost_list_word", "ghost = best, rival",
                 "ghost is on, off, or a list of best, record, next and author, not 'best, "
                 "rival'; ghost = best is used"},
        bad_case{"volume_high", "volume = 101",
                 "volume is 0 to 100, not '101'; volume = 50 is used"},
        bad_case{"volume_negative", "volume = -5",
                 "volume is 0 to 100, not '-5'; volume = 50 is used"},
        // What the player wrote is shown escaped: no terminal escape, no NUL
        // reaches the terminal, nor a line's every byte.
        bad_case{"escape_bytes", "scaling = \x1b[2J\x9b",
                 "scaling is sharp or whole, not '\\x1B[2J\\x9B'; scaling = sharp is used"},
        bad_case{"backslash", "scaling = a\\x41",
                 "scaling is sharp or whole, not 'a\\x5Cx41'; scaling = sharp is used"},
        bad_case{"long_value", "scaling = 0123456789012345678901234567890123456789tail",
                 "scaling is sharp or whole, not '0123456789012345678901234567890123456789...'; "
                 "scaling = sharp is used"},
        bad_case{"map", "map = corner", "map is on or off, not 'corner'; map = on is used"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Settings, ANulInALineIsShownNotCut) {
  std::vector<std::string> problems;
  // The length is given because a string built from the bare literal would end at the NUL. It is
  // 11 characters up to the "a", then the NUL, the "b" and the newline: 14.
  parse_settings(std::string("scaling = a\0b\n", 14), "v.conf", known, &problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0],
            "v.conf:1: scaling is sharp or whole, not 'a\\x00b'; scaling = sharp is used");
}

// The fallback is whatever holds when the bad line is reached. The second window line therefore
// names 1280x960 in its message, not the default 960x720, and the second scaling line names whole,
// not sharp.
TEST(Settings, ABadLineAfterAGoodOneSaysTheGoodOneIsUsed) {
  std::vector<std::string> problems;
  const settings s =
      parse_settings("window = 1280x960\nwindow = 10x10\nscaling = whole\nscaling = x\n", "v.conf",
                     known, &problems);
  EXPECT_EQ(s.window_width, 1280);
  EXPECT_EQ(s.window_height, 960);
  EXPECT_EQ(s.scaling, scaling_mode::whole);
  EXPECT_EQ(problems,
            (std::vector<std::string>{
                "v.conf:2: window is WIDTHxHEIGHT, from 320x240 to 8192x8192, not "
                "'10x10'; window = 1280x960 is used",
                "v.conf:4: scaling is sharp or whole, not 'x'; scaling = whole is used"}));
}

// The upper bound belongs to the range; the table above has only sizes beyond it. Parsing opens no
// window, so the size costs nothing here.
TEST(Settings, TheLargestWindowIsTaken) {
  std::vector<std::string> problems;
  const settings s = parse_settings("window = 8192x8192\n", "v.conf", known, &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(s.window_width, 8192);
  EXPECT_EQ(s.window_height, 8192);
}

// Lines of keys: what each control is bound to after them, and what is said.
struct keys_case {
  // Used as the test's name, under the same rules as in `bad_case`.
  const char* name;
  const char* lines;
  // All four controls are given in each row, since a line for one control can take a key away from
  // another.
  keys throttle, brake, left, right;
  // Complete and in order; an empty list means the lines must pass without a message.
  std::vector<std::string> messages;
};
std::ostream& operator<<(std::ostream& os, const keys_case& c) { return os << c.name; }

class KeyLines : public testing::TestWithParam<keys_case> {};

// A key belongs to one control at a time, and the latest line to name it wins. The test looks at
// the state after all the lines, when controls left without a key have been given back what
// defaults are free.
TEST_P(KeyLines, KeepTheGoodKeysAndNameTheRest) {
  const keys_case& c = GetParam();
  std::vector<std::string> problems;
  const settings s = parse_settings(c.lines, "v.conf", known, &problems);
  EXPECT_EQ(s.keys[kThrottle], c.throttle);
  EXPECT_EQ(s.keys[kBrake], c.brake);
  EXPECT_EQ(s.keys[kSteerLeft], c.left);
  EXPECT_EQ(s.keys[kSteerRight], c.right);
  // Compares the whole list, so an extra message, a missing one or a change of order fails as well
  // as a change of wording.
  EXPECT_EQ(problems, c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyLines,
    testing::Values(
        keys_case{"one_unknown_key",
                  "throttle = Space, Foo\n",
                  {"Space"},
                  {"Down", "S"},
                  {"Left", "A"},
                  {"Right", "D"},
                  {"v.conf:1: 'Foo' is not a key's name; throttle = Space is used"}},
        keys_case{"empty_between_commas",
                  "throttle = Up,,W\n",
                  {"Up", "W"},
                  {"Down", "S"},
                  {"Left", "A"},
                  {"Right", "D"},
                  {"v.conf:1: '' is not a key's name; throttle = Up, W is used"}},
        keys_case{
            "a_default_key_taken",
            "left = Left, Right\n",
            {"Up", "W"},
            {"Down", "S"},
            {"Left", "Right"},
            {"D"},
            {"v.conf:1: 'Right' was bound to right by default; now it is bound to left only"}},
        keys_case{"a_key_of_an_earlier_line_taken",
                  "right = Space\n# the same key, in another case\nthrottle = space\n",
                  {"space"},
                  {"Down", "S"},
                  {"Left", "A"},
                  {"Right", "D"},
                  {"v.conf:3: 'Space' was bound to right on line 1; now it is bound to throttle "
                   "only, and right has no key",
                   "v.conf: right has no key left; its default keys are used, right = Right, D"}},
        // The throttle's one key taken by a later line: it falls back to its own.
        keys_case{
            "a_control_left_with_no_key",
            "throttle = Space, Foo\nright = Right, D, Space\n",
            {"Up", "W"},
            {"Down", "S"},
            {"Left", "A"},
            {"Right", "D", "Space"},
            {"v.conf:1: 'Foo' is not a key's name; throttle = Space is used",
             "v.conf:2: 'Space' was bound to throttle on line 1; now it is bound to right "
             "only, and throttle has no key",
             "v.conf: throttle has no key left; its default keys are used, throttle = Up, W"}},
        // Only the defaults no other control holds come back.
        keys_case{"a_default_key_held_elsewhere",
                  "brake = W\nthrottle = Space\nleft = Space\n",
                  {"Up"},
                  {"W"},
                  {"Space"},
                  {"Right", "D"},
                  {"v.conf:1: 'W' was bound to throttle by default; now it is bound to brake only",
                   "v.conf:3: 'Space' was bound to throttle on line 2; now it is bound to left "
                   "only, and throttle has no key",
                   "v.conf: throttle has no key left; its default keys are used, throttle = Up"}},
        keys_case{
            "every_default_key_held_elsewhere",
            "brake = W, Up\nthrottle = Space\nleft = Space\n",
            {},
            {"W", "Up"},
            {"Space"},
            {"Right", "D"},
            {"v.conf:1: 'W' was bound to throttle by default; now it is bound to brake only",
             "v.conf:1: 'Up' was bound to throttle by default; now it is bound to brake only, "
             "and throttle has no key",
             "v.conf:3: 'Space' was bound to throttle on line 2; now it is bound to left "
             "only, and throttle has no key",
             "v.conf: throttle has no key, and its default keys Up, W are bound to other "
             "controls: it cannot be used"}},
        keys_case{"a_control_set_twice",
                  "left = A\nright = D\nleft = Left\n",
                  {"Up", "W"},
                  {"Down", "S"},
                  {"Left"},
                  {"D"},
                  {"v.conf:3: left is set on line 1 too; this line's is used"}},
        keys_case{"named_twice_in_one_line",
                  "throttle = Up, up, W\n",
                  {"Up", "W"},
                  {"Down", "S"},
                  {"Left", "A"},
                  {"Right", "D"},
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A # at the start of a line or after a space or tab starts a comment.
TEST(Settings, CommentsAfterValues) {
  std::vector<std::string> problems;
  // The three lines cover a run of spaces, a tab, and a # with no space after it. What stands
  // before the # must be trimmed as well, or "whole" with its trailing spaces would be refused.
  const settings s = parse_settings(
      "scaling = whole   # or sharp\nthrottle = Space\t# and nothing else\nvolume = 40 #quiet\n",
      "v.conf", known, &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_EQ(s.scaling, scaling_mode::whole);
  EXPECT_EQ(s.keys[kThrottle], (keys{"Space"}));
  EXPECT_EQ(s.volume, 40);
}

// The example in the README is the defaults, and parses as it stands.
TEST(Settings, TheReadmesExampleIsTheDefaults) {
  // The path is joined to the source folder when compiling, so the test does not depend on the
  // folder it is run from.
  std::ifstream readme(VANTREL_SOURCE_DIR "/README.md");
  std::string line, block;
  bool in_block = false;
  while (std::getline(readme, line)) {
    // The search starts at the first line that mentions the settings file. Text between that line
    // and the example is skipped, because only indented lines are collected.
    if (line.find("vantrel.conf") != std::string::npos && block.empty()) in_block = true;
    if (!in_block) continue;
    // `rfind` with position 0 can match only at the start of the line, so this asks whether it
    // begins with four spaces, Markdown's mark for a code block. The first line without them after
    // the block has begun ends it, even an empty one, so the example must have no unindented blank
    // line inside.
    if (line.rfind("    ", 0) == 0)
      block += line.substr(4) + "\n";
    else if (!block.empty())
      break;
  }
  // A README that could not be opened, or that has no example, would leave the block empty, and
  // empty text parses to the defaults: all the checks below would pass. This stops that.
  ASSERT_NE(block.find("throttle ="), std::string::npos) << "no settings example in the README";
  // Guards against a block cut short: lines missing from its end would leave defaults too, and go
  // unnoticed.
  ASSERT_NE(block.find("ghost ="), std::string::npos) << block;
  std::vector<std::string> problems;
  const settings s = parse_settings(block, "README.md", known, &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  const settings defaults;
  // Compares with a default-built `settings`, so a default changed in the code without the README
  // fails here.
  for (int c = 0; c < kControls; ++c) EXPECT_EQ(s.keys[c], defaults.keys[c]);
  EXPECT_EQ(s.scaling, defaults.scaling);
  EXPECT_EQ(s.fullscreen, defaults.fullscreen);
  EXPECT_EQ(s.window_width, defaults.window_width);
  EXPECT_EQ(s.window_height, defaults.window_height);
  EXPECT_EQ(s.volume, defaults.volume);
  EXPECT_EQ(s.ghost, defaults.ghost);
}

TEST(Settings, AByteOrderMarkIsNoPartOfTheFirstLine) {
  std::vector<std::string> problems;
  // The three bytes are the UTF-8 byte order mark, which some editors put at the start of a file.
  // Left in place it would become part of the name, and the line would be refused as an unknown
  // setting. The hex escape ends before the "v", which is no hex digit.
  const settings s = parse_settings("\xEF\xBB\xBFvolume = 30\n", "v.conf", known, &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_EQ(s.volume, 30);
}

// A file of junk is a screenful of messages, the rest counted.
TEST(Settings, AFewMessagesThenACount) {
  std::string junk;
  for (int i = 0; i < 100; ++i) junk += "junk\n";
  std::vector<std::string> problems;
  parse_settings(junk, "v.conf", known, &problems);
  // Eight messages and one line for the rest: 100 bad lines less the 8 shown leaves the 92 that
  // are counted.
  ASSERT_EQ(problems.size(), 9u);
  EXPECT_EQ(problems[7], "v.conf:8: 'junk' is not name = value; the line is passed over");
  EXPECT_EQ(problems[8], "v.conf: 92 more problems not shown");
  // Emptied so that the size checked next is that of the second parse alone.
  problems.clear();
  // Each junk line is 5 bytes with its newline, so this keeps 9 of them. That is one more than is
  // shown, the smallest number that needs the count, and it must read "problem", not "problems".
  parse_settings(junk.substr(0, 9 * 5), "v.conf", known, &problems);
  ASSERT_EQ(problems.size(), 9u);
  EXPECT_EQ(problems[8], "v.conf: 1 more problem not shown");
}

TEST(Settings, ASettingGivenTwiceSaysWhichLineIsUsed) {
  std::vector<std::string> problems;
  const settings s = parse_settings("volume = 20\nmap = off\nvolume = 70\nvolume = loud\n",
                                    "v.conf", known, &problems);
  EXPECT_EQ(s.volume, 70);
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "v.conf:3: volume is set on line 1 too; this line's is used",
                          "v.conf:4: volume is 0 to 100, not 'loud'; volume = 70 is used"}));
}

TEST(SettingsFile, MissingIsTheDefaultsWithoutAWord) {
  temp_folder folder;
  std::vector<std::string> problems;
  // Neither the file nor its folder exists here. Both are an ordinary state for a player who has
  // written no settings, so neither may cause a message.
  const settings s = load_settings(folder.path + "/vantrel/vantrel.conf", known, &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(s.window_width, 960);
}

TEST(SettingsFile, IsReadAndNamedInItsMessages) {
  temp_folder folder;
  const std::string path = folder.path + "/vantrel.conf";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(path) << "window = 640x480\nscaling = round\n";
  std::vector<std::string> problems;
  const settings s = load_settings(path, known, &problems);
  EXPECT_EQ(s.window_width, 640);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0],
            path + ":2: scaling is sharp or whole, not 'round'; scaling = sharp is used");
}

TEST(SettingsFile, AFolderInItsPlaceIsOneLine) {
  temp_folder folder;
  const std::string path = folder.path + "/vantrel.conf";
  // A folder exists under the name, so this is not the missing file that is passed over in
  // silence: the player is told why the settings were not read.
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  std::vector<std::string> problems;
  load_settings(path, known, &problems);
  ASSERT_EQ(problems.size(), 1u);
  // The reason is the system's own text for the error, set between the path and what is used
  // instead.
  EXPECT_EQ(problems[0],
            path + ": cannot read the settings: Is a directory; the defaults are used");
}

TEST(SettingsFile, AHugeFileIsNoSettingsFile) {
  temp_folder folder;
  const std::string path = folder.path + "/vantrel.conf";
  // One comment of 100000 characters, which would be harmless as a line. Only the size can get it
  // refused, so this shows that the size is checked, though not where the limit lies.
  std::ofstream(path) << std::string(100000, '#');
  std::vector<std::string> problems;
  load_settings(path, known, &problems);
  ASSERT_EQ(problems.size(), 1u);
  // Looks for a part of the message only, so the rest of its wording is free to change.
  EXPECT_NE(problems[0].find("not a settings file"), std::string::npos);
}

struct path_case {
  const char* name;
  // An unset variable and an empty one are separate cases, so null stands for unset and "" for set
  // but empty.
  const char* config_home;  // nullptr: unset
  const char* home;
  // An empty string is the answer when neither variable gives a folder.
  const char* expected;
};
std::ostream& operator<<(std::ostream& os, const path_case& c) { return os << c.name; }

class SettingsPath : public testing::TestWithParam<path_case> {};

TEST_P(SettingsPath, FollowsTheDesktopsRule) {
  const path_case& c = GetParam();
  // Both variables belong to the whole process, so what they held is kept and put back at the end;
  // otherwise later tests in the same run would see the values of this table.
  const char* saved_config = std::getenv("XDG_CONFIG_HOME");
  const char* saved_home = std::getenv("HOME");
  // Copied because setting or unsetting a variable may invalidate the pointer `getenv` returned.
  // After this the two pointers are only compared with null, to tell unset from empty.
  const std::string keep_config = saved_config ? saved_config : "",
                    keep_home = saved_home ? saved_home : "";
  // `setenv` needs a real string, so null goes to `unsetenv`. The same helper sets up the case and
  // restores the old values.
  auto set = [](const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  };
  set("XDG_CONFIG_HOME", c.config_home);
  set("HOME", c.home);
  // An EXPECT and not an ASSERT: a failed ASSERT would return at once and leave the table's values
  // in the environment.
  EXPECT_EQ(settings_path(), c.expected);
  set("XDG_CONFIG_HOME", saved_config ? keep_config.c_str() : nullptr);
  set("HOME", saved_home ? keep_home.c_str() : nullptr);
}

// Only an absolute XDG_CONFIG_HOME is used, as the XDG base directory rules ask. With "c" or an
// empty string the path comes from HOME with .config added, just as when the variable is unset.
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
