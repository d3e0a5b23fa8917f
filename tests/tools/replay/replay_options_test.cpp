// The runner's picture, window and recording options: what each sets, and the
// one-line message for each kind of bad value.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tools/replay/options.h"

namespace {

// Parses the words as a command line after the program name.
bool parse(std::vector<std::string> words, replay_options* o, std::string* error) {
  // A program name goes in front because real options start at index 1. The insert changes only
  // this function's copy of the words, and it has to come before the pointers are gathered, since
  // it moves the strings that they point into.
  words.insert(words.begin(), "vantrel-replay");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  // The array ends in a null pointer as main's argv does, but the count passed on leaves it out:
  // the single word --png gives a count of 2 and three pointers. That is how a last option with no
  // value after it can be tried.
  argv.push_back(nullptr);
  return parse_replay_options(static_cast<int>(words.size()), argv.data(), o, error);
}

TEST(ReplayOptions, PicturesAndWindow) {
  replay_options o;
  std::string error;
  ASSERT_TRUE(parse({"--png", "0:first.png", "--png", "120:a:b.png", "--gif", "run.gif", "--scale",
                     "3", "--aspect", "--window", "--sums", "s.txt", "--keys", "k"},
                    &o, &error))
      << error;
  // Fatal, because the next lines index both entries. The order of the two --png options is kept
  // as well as their number.
  ASSERT_EQ(o.pngs.size(), 2u);
  EXPECT_EQ(o.pngs[0].frame, 0);
  EXPECT_EQ(o.pngs[0].path, "first.png");
  EXPECT_EQ(o.pngs[1].frame, 120);
  EXPECT_EQ(o.pngs[1].path, "a:b.png");  // the first colon parts frame from file
  EXPECT_EQ(o.gif, "run.gif");
  EXPECT_EQ(o.scale, 3);
  EXPECT_TRUE(o.aspect);
  EXPECT_TRUE(o.window);
  EXPECT_EQ(o.sums, "s.txt");
  // No --frames was given, so this is the default length of a run that does not record.
  EXPECT_EQ(o.frames, 1000);
}

TEST(ReplayOptions, ATrackByNumberOrPicture) {
  replay_options o;
  std::string error;
  ASSERT_TRUE(parse({}, &o, &error)) << error;
  EXPECT_EQ(o.track.number, 1);
  EXPECT_EQ(o.track.file, "");
  // The same options object is parsed into a second time, so this also shows that a given number
  // replaces the 1 left by the empty command line.
  ASSERT_TRUE(parse({"--track", "2"}, &o, &error)) << error;
  EXPECT_EQ(o.track.number, 2);
  // A fresh object, so that nothing left from track 2 can stand beside the picture file.
  replay_options mine;
  ASSERT_TRUE(parse({"--track", "tracks/mine.pcx"}, &mine, &error)) << error;
  EXPECT_EQ(mine.track.file, "tracks/mine.pcx");
}

TEST(ReplayOptions, ARecordingHasNoFrameLimitUnlessGivenOne) {
  replay_options o;
  std::string error;
  ASSERT_TRUE(parse({"--record", "drive.keys"}, &o, &error)) << error;
  EXPECT_EQ(o.record, "drive.keys");
  // Zero stands for no limit here, in place of the 1000 of other runs.
  EXPECT_EQ(o.frames, 0);
  EXPECT_TRUE(o.keep_best);  // the player drove it
  replay_options limited;
  // The count comes before --record on purpose: recording lifts the default limit, and must not
  // wipe out a limit that was read earlier.
  ASSERT_TRUE(parse({"--frames", "500", "--record", "drive.keys"}, &limited, &error)) << error;
  EXPECT_EQ(limited.frames, 500);
}

TEST(ReplayOptions, DefaultsAreOneToOneAndHeadless) {
  replay_options o;
  std::string error;
  ASSERT_TRUE(parse({}, &o, &error)) << error;
  EXPECT_EQ(o.scale, 1);
  EXPECT_FALSE(o.aspect);
  EXPECT_FALSE(o.window);
  EXPECT_TRUE(o.pngs.empty());
  EXPECT_TRUE(o.gif.empty() && o.record.empty() && o.sums.empty());
}

// One bad command line: the words after the program name, and the complete message they must
// bring.
struct bad_case {
  const char* name;
  std::vector<std::string> words;
  std::string error;
};
std::ostream& operator<<(std::ostream& os, const bad_case& c) { return os << c.name; }

// All malformed --png values share this message, which quotes the value whole: '12:' appears with
// its colon, not cut at it.
std::string png_error(const std::string& value) {
  return "--png: '" + value + "' is not FRAME:FILE with a frame number from 0 to 100000000";
}

class BadReplayOptions : public testing::TestWithParam<bad_case> {};

// The message is compared in full, not searched for a part, so any change to its wording in the
// parser has to be made here too.
TEST_P(BadReplayOptions, AreNamedInOneLine) {
  replay_options o;
  std::string error;
  EXPECT_FALSE(parse(GetParam().words, &o, &error));
  EXPECT_EQ(error, GetParam().error);
}

// The limits are tried from just outside: 0 and 9 for a scale of 1 to 8, and --gif-from 100 for a
// run of 100 frames, whose last is 99 because they count from 0. The names become part of the test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadReplayOptions,
    testing::Values(
        bad_case{"png_without_colon", {"--png", "12"}, png_error("12")},
        bad_case{"png_without_file", {"--png", "12:"}, png_error("12:")},
        bad_case{"png_without_frame", {"--png", ":a.png"}, png_error(":a.png")},
        bad_case{"png_frame_not_a_number", {"--png", "x:a.png"}, png_error("x:a.png")},
        bad_case{"png_negative_frame", {"--png", "-1:a.png"}, png_error("-1:a.png")},
        bad_case{"png_without_value", {"--png"}, "--png: needs a value"},
        bad_case{"scale_zero", {"--scale", "0"}, "--scale: '0' is not a whole number from 1 to 8"},
        bad_case{"scale_nine", {"--scale", "9"}, "--scale: '9' is not a whole number from 1 to 8"},
        bad_case{"scale_not_a_number",
                 {"--scale", "2x"},
                 "--scale: '2x' is not a whole number from 1 to 8"},
        bad_case{"gif_without_value", {"--gif"}, "--gif: needs a value"},
        bad_case{"gif_from_without_gif",
                 {"--gif-from", "10"},
                 "--gif-from says where the animation starts; there is no --gif"},
        bad_case{"gif_from_past_the_end",
                 {"--gif", "a.gif", "--frames", "100", "--gif-from", "100"},
                 "--gif-from 100 is past the run's last frame, 99"},
        bad_case{"gif_from_not_a_number",
                 {"--gif", "a.gif", "--gif-from", "x"},
                 "--gif-from: 'x' is not a frame number from 0 to 100000000"},
        bad_case{"no_such_track",
                 {"--track", "7"},
                 "--track 7: there is no track 7; the built-in tracks are 1 to 3, or give a track "
                 "picture (FILE.pcx)"},
        bad_case{"track_without_value", {"--track"}, "--track: needs a value"},
        bad_case{"aspect_with_value", {"--aspect=2"}, "--aspect=2: unknown option"},
        bad_case{"record_with_keys",
                 {"--keys", "lap.keys", "--record", "drive.keys"},
                 "--record takes the keys from the player; it cannot replay --keys as well"}),
    [](const testing::TestParamInfo<bad_case>& info) { return info.param.name; });

}  // namespace

namespace {

// Which runs need pictures: any of them draws every frame; without them the
// frames run the rules only.
struct drawing_case {
  const char* name;
  std::vector<std::string> words;
  // The answer that rules_only_run must give once these words are parsed.
  bool rules_only;
};
std::ostream& operator<<(std::ostream& os, const drawing_case& c) { return os << c.name; }

class RulesOnlyRuns : public testing::TestWithParam<drawing_case> {};

TEST_P(RulesOnlyRuns, SkipDrawingWhenNoOutputNeedsAPicture) {
  replay_options o;
  std::string error;
  ASSERT_TRUE(parse(GetParam().words, &o, &error)) << error;
  EXPECT_EQ(rules_only_run(o), GetParam().rules_only);
}

// A trace and lap times need no picture, alone or together, but one option that does need one
// settles it: --laps by itself would stay with the rules, and --laps with --png draws. A recording
// counts as drawing although it names no picture file.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesOnlyRuns,
    testing::Values(drawing_case{"nothing", {}, true},
                    drawing_case{"trace", {"--trace", "t.csv"}, true},
                    drawing_case{"laps", {"--laps", "--trace", "t.csv"}, true},
                    drawing_case{"draw", {"--laps", "--draw"}, false},
                    drawing_case{"dump", {"--trace", "t.csv", "--dump", "d"}, false},
                    drawing_case{"sums", {"--sums", "s.txt"}, false},
                    drawing_case{"png", {"--laps", "--png", "3:a.png"}, false},
                    drawing_case{"gif", {"--gif", "a.gif"}, false},
                    drawing_case{"window", {"--window"}, false},
                    drawing_case{"record", {"--record", "r.keys"}, false}),
    [](const testing::TestParamInfo<drawing_case>& info) { return info.param.name; });

}  // namespace
