// The medals: which a lap's time earns on each built-in track, the words at
// the lap's end, that each author time is the auto-driver's committed lap of
// its track, and that the real drive shows the medal over the picture at the
// lap's end, in the layer and never in video memory.
#include "game/medals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "game/author_lap.h"
#include "game/best_lap.h"
#include "game/drive.h"
#include "game/key_script_file.h"
#include "machine/machine.h"
#include "machine/scan_codes.h"
#include "platform/platform.h"
#include "system/system.h"
#include "tests/files.h"
#include "track/track_list.h"

namespace {

struct medal_case {
  const char* name;
  int track;    // built-in; 0: a picture of the player's own
  long frames;  // a lap's
  medal earned;
  const char* words;
  // A board's track: its targets instead of a built-in track's times.
  medal_times targets{};
};
void PrintTo(const medal_case& c, std::ostream* os) { *os << c.name; }

class Medals : public testing::TestWithParam<medal_case> {};

TEST_P(Medals, ForALapsTime) {
  const medal_case& c = GetParam();
  const track_choice track = c.track ? track_choice{c.track, ""} : track_choice{1, "mine.pcx"};
  const medal_times times = has_medals(c.targets) ? c.targets : track_medals(track);
  EXPECT_EQ(medal_for(c.frames, times), c.earned);
  char words[48];
  medal_line(c.frames, times, words, sizeof words);
  EXPECT_STREQ(words, c.words);
}

// Track 1's author time is 959 frames (52.67 s): gold to 988 (54.27 s),
// silver to 1,036 (56.90 s), bronze to 1,103 (60.58 s). Track 3's is 1,419.
INSTANTIATE_TEST_SUITE_P(
    Times, Medals,
    testing::Values(
        medal_case{"FasterThanTheAuthor", 1, 947, medal::kAuthor, "Author medal"},
        medal_case{"TheAuthorsTime", 1, 959, medal::kAuthor, "Author medal"},
        medal_case{"AFrameOverTheAuthor", 1, 960, medal::kGold, "Gold medal  author 52.67 s"},
        medal_case{"GoldToTheFrame", 1, 988, medal::kGold, "Gold medal  author 52.67 s"},
        medal_case{"AFrameOverGold", 1, 989, medal::kSilver, "Silver medal  gold 54.27 s"},
        medal_case{"SilverToTheFrame", 1, 1036, medal::kSilver, "Silver medal  gold 54.27 s"},
        medal_case{"Bronze", 1, 1103, medal::kBronze, "Bronze medal  silver 56.90 s"},
        medal_case{"NoMedal", 1, 1104, medal::kNone, "No medal  bronze 60.58 s"},
        medal_case{"ALongLap", 1, 99999, medal::kNone, "No medal  bronze 60.58 s"},
        medal_case{"AnotherTracksTimes", 3, 1420, medal::kGold, "Gold medal  author 77.94 s"},
        medal_case{"TrackOfOnesOwn", 0, 500, medal::kNone, ""},
        // A board's track with targets from its table: no author time, yet
        // gold, silver and bronze.
        medal_case{"TableGold", 0, 1000, medal::kGold, "Gold medal", {0, 1000, 1100, 1200}},
        medal_case{"TableSilver",
                   0,
                   1001,
                   medal::kSilver,
                   "Silver medal  gold 54.93 s",
                   {0, 1000, 1100, 1200}},
        medal_case{
            "TableNone", 0, 1201, medal::kNone, "No medal  bronze 65.91 s", {0, 1000, 1100, 1200}},
        // Only some medals given: the next one up is the next the track has.
        medal_case{"OnlyGold", 0, 1100, medal::kNone, "No medal  gold 54.93 s", {0, 1000, 0, 0}},
        // From the board's auto-driver, an author time with its medals.
        medal_case{"BoardAuthor", 0, 900, medal::kAuthor, "Author medal", medal_times_of(900)},
        medal_case{"BoardAuthorsGold", 0, 901, medal::kGold, "Gold medal  author 49.43 s",
                   medal_times_of(900)}),
    [](const testing::TestParamInfo<medal_case>& info) { return info.param.name; });

// The programs' author laps are the committed ones, compiled in from that
// one copy, and each drives its track's author time.
TEST(Medals, EachAuthorTimeIsTheAutoDriversCommittedLap) {
  const char* const keys[] = {"lap.keys", "lap-track2.keys", "lap-track3.keys"};
  ASSERT_EQ(kBuiltinTrackCount, 3);
  static drive d;
  for (const builtin_track& t : kBuiltinTracks) {
    EXPECT_STREQ(t.author_lap, keys[t.number - 1]) << t.name;
    const std::string committed =
        file_text(std::string(VANTREL_SOURCE_DIR "/tests/runs/") + keys[t.number - 1]);
    ASSERT_FALSE(committed.empty()) << t.name;
    EXPECT_EQ(builtin_author_script(t.number), committed) << t.name;
    std::vector<key_event> lap;
    const track_choice choice{t.number, ""};
    ASSERT_TRUE(builtin_author_keys(choice, &lap)) << t.name;
    drive_setup setup;
    setup.asset_dir = VANTREL_SOURCE_DIR "/assets";
    setup.track = &choice;
    setup.rules_only = true;
    drive_start(&d, setup);
    const std::vector<lap_result> laps = drive_laps(lap, d.game.course, 2000);
    drive_end(&d);
    ASSERT_FALSE(laps.empty()) << t.name;
    EXPECT_EQ(laps.front().frames(), t.author_frames) << t.name;
  }
  std::vector<key_event> none;
  EXPECT_EQ(builtin_author_script(kBuiltinTrackCount + 1), "");
  EXPECT_FALSE(builtin_author_keys(track_choice{1, "mine.pcx"}, &none));
  EXPECT_FALSE(builtin_author_keys(track_choice{0, ""}, &none));
}

bool row_has_ink(const uint8_t* layer, int row) {
  for (int y = row * 8; y < row * 8 + 8; ++y)
    for (int x = 0; x < kScreenWidth / 2; ++x)
      if (layer[y * kScreenWidth + x] == 15) return true;
  return false;
}

TEST(Medals, ShowAtTheLapsEndOverThePicture) {
  std::vector<key_event> lap;
  std::string error;
  ASSERT_TRUE(load_key_script(VANTREL_SOURCE_DIR "/tests/runs/lap.keys", &lap, &error)) << error;
  // Without its Esc, so that the drive goes on while the medal shows.
  ASSERT_EQ(lap.back().byte, kKeyEsc);
  lap.pop_back();
  static drive d;
  drive_setup setup;
  setup.asset_dir = VANTREL_SOURCE_DIR "/assets";
  setup.script = &lap;
  setup.timed = setup.trial_line = setup.overlay = true;
  drive_start(&d, setup);
  long shown_from = -1, shown_to = -1;
  std::vector<uint8_t> video_at_end;
  for (long f = 0; f < 1040; ++f) {
    ASSERT_TRUE(drive_frame(&d));
    const bool shown = row_has_ink(plat_overlay(), 3);
    if (shown && shown_from < 0)
      shown_from = f, video_at_end.assign(plat_video_memory(), plat_video_memory() + kVideoBytes);
    if (!shown && shown_from >= 0 && shown_to < 0) shown_to = f;
  }
  EXPECT_STREQ(d.trial.medal_words, "Author medal");
  drive_end(&d);
  // The lap ends in frame 973.
  EXPECT_EQ(shown_from, 973);
  EXPECT_EQ(shown_to, 973 + kTrialLineFrames);
  // Row 3 of video memory is the picture's: no ink of the medal's words there.
  ASSERT_EQ(video_at_end.size(), static_cast<size_t>(kVideoBytes));
  EXPECT_FALSE(row_has_ink(video_at_end.data(), 3)) << "the medal is in video memory";
}

}  // namespace
