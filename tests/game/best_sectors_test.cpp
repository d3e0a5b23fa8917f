// The theoretical best: the player's best time of each sector, over every lap
// driven on a track, kept with the best lap. Real drives in a row keep it (a
// faster lap takes the slower laps' better sectors along, a slower lap that
// betters a sector is kept for it), the menu shows its sum, and kept files
// are read by one rule: one from before there were sectors has the lap's own,
// a sectors line that claims what its lap cannot is no best lap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game/best_lap.h"
#include "game/drive.h"
#include "game/key_script_file.h"
#include "game/time_trial.h"
#include "game/track_menu.h"
#include "tests/files.h"
#include "tests/temp_folder.h"

namespace {

const std::string kSource = VANTREL_SOURCE_DIR;

std::vector<key_event> script(const std::string& name) {
  std::vector<key_event> keys;
  std::string error;
  EXPECT_TRUE(load_key_script(kSource + "/tests/runs/" + name, &keys, &error)) << error;
  return keys;
}

// A drive of the keys on track 1, its best laps kept as they come, to its end.
void drive_keeping(const std::vector<key_event>& keys) {
  static drive d;
  drive_setup setup;
  setup.asset_dir = VANTREL_SOURCE_DIR "/assets";
  setup.script = &keys;
  setup.timed = setup.keep_best = true;
  setup.frame_limit = keys.back().frame + 2;
  drive_start(&d, setup);
  while (drive_frame(&d)) trial_keep_lap_now(&d.trial, &d.game);
  trial_keep_lap_now(&d.trial, &d.game);
  drive_end(&d);
}

// One drive after those before it, in a fresh data folder, and what is kept
// after it. Laps of track 1 (sectors: to the first split, between splits, from
// the last split to the line):
//   three-laps.keys  3291 (314 348 663 1966), 1961 (463 553 463 482),
//                    2661 (283 872 1115 391)
//   lap.keys         959 (230 230 267 232)
//   ghost.keys       947 (229 228 263 227)
struct drives_case {
  const char* name;
  std::vector<std::string> drives;
  long best;
  std::vector<long> sectors;
  bool sectors_line;  // kept on a line of their own: some lap's is faster than the best lap's
};
void PrintTo(const drives_case& c, std::ostream* os) { *os << c.name; }

class TheoreticalBest : public testing::TestWithParam<drives_case> {};

TEST_P(TheoreticalBest, IsTheBestSectorsOfEveryLapDriven) {
  const drives_case& c = GetParam();
  temp_folder data;
  setenv("XDG_DATA_HOME", data.path.c_str(), 1);
  for (const std::string& run : c.drives) drive_keeping(script(run));
  const auto course = std::make_unique<track>();
  {
    static drive d;
    drive_setup setup;
    setup.asset_dir = VANTREL_SOURCE_DIR "/assets";
    setup.rules_only = true;
    drive_start(&d, setup);
    *course = d.game.course;
    drive_end(&d);
  }
  const std::string path = best_lap_path(best_lap_folder(), track_id(course->map));
  best_lap best;
  std::string note;
  ASSERT_EQ(read_best_lap(path, *course, &best, &note), best_read::kProved) << note;
  EXPECT_EQ(best.lap.frames(), c.best);
  EXPECT_EQ(std::vector<long>(best.sectors, best.sectors + kSectors), c.sectors);
  long sum = 0;
  for (const long s : c.sectors) sum += s;
  EXPECT_EQ(theoretical_best(best), sum);
  EXPECT_EQ(file_text(path).find("# best-lap sectors ") != std::string::npos, c.sectors_line);
  // The menu shows it beside the best lap.
  track_menu menu;
  track_menu_load(&menu, VANTREL_SOURCE_DIR "/assets", best_lap_folder(), track_choice{});
  ASSERT_FALSE(menu.tracks.empty());
  EXPECT_EQ(menu.tracks[0].best_frames, c.best);
  EXPECT_EQ(menu.tracks[0].ideal_frames, sum);
  unsetenv("XDG_DATA_HOME");
}

INSTANTIATE_TEST_SUITE_P(
    Drives, TheoreticalBest,
    testing::Values(
        drives_case{"OneLap", {"lap.keys"}, 959, {230, 230, 267, 232}, false},
        // The second lap is the best, and takes the first's first two sectors
        // along; the third, slower, is kept for its first and last.
        drives_case{"ThreeLapsOfOneDrive", {"three-laps.keys"}, 1961, {283, 348, 463, 391}, true},
        // A later faster lap, faster in every sector too.
        drives_case{
            "AFasterDriveLater", {"three-laps.keys", "lap.keys"}, 959, {230, 230, 267, 232}, false},
        // Slower laps after it better nothing: the file stays the lap's.
        drives_case{
            "SlowerDrivesLater", {"lap.keys", "three-laps.keys"}, 959, {230, 230, 267, 232}, false},
        drives_case{"FasterStill", {"lap.keys", "ghost.keys"}, 947, {229, 228, 263, 227}, false}),
    [](const testing::TestParamInfo<drives_case>& info) { return info.param.name; });

// A kept file of the committed lap (959 frames, sectors 230 230 267 232) with
// a sectors line put in, or none, as files from before were.
struct file_case {
  const char* name;
  const char* sectors_line;  // "": none
  const char* why;           // "": a best lap
  long theoretical;
};
void PrintTo(const file_case& c, std::ostream* os) { *os << c.name; }

class KeptSectors : public testing::TestWithParam<file_case> {};

TEST_P(KeptSectors, AreReadByOneRule) {
  const file_case& c = GetParam();
  static drive d;
  drive_setup setup;
  setup.asset_dir = VANTREL_SOURCE_DIR "/assets";
  setup.rules_only = true;
  drive_start(&d, setup);
  const track& course = d.game.course;
  std::vector<key_event> keys = script("lap.keys");
  const std::vector<lap_result> laps = drive_laps(keys, course, 2000);
  ASSERT_FALSE(laps.empty());
  std::string text =
      format_best_lap(best_lap_of(track_id(course.map), "", laps.front(), keys), "best.keys");
  ASSERT_EQ(text.find("# best-lap sectors"), std::string::npos) << "a lap alone has no line";
  if (*c.sectors_line) {
    const size_t keys_at = text.find("\n0 ") + 1;
    text.insert(keys_at, std::string(c.sectors_line) + "\n");
  }
  best_lap best;
  EXPECT_EQ(check_best_lap(text, course, &best), c.why);
  if (!*c.why) {
    EXPECT_EQ(theoretical_best(best), c.theoretical);
  }
  drive_end(&d);
}

INSTANTIATE_TEST_SUITE_P(
    Files, KeptSectors,
    testing::Values(file_case{"FromBeforeSectors", "", "", 959},
                    file_case{"SectorsKept", "# best-lap sectors 200 230 260 232", "", 922},
                    file_case{"TheLapsOwn", "# best-lap sectors 230 230 267 232", "", 959},
                    file_case{"ASectorSlowerThanTheLaps", "# best-lap sectors 231 230 267 232",
                              "its best sectors are not within its lap's", 0},
                    file_case{"ASectorOfNoFrames", "# best-lap sectors 0 230 267 232",
                              "its best sectors are not within its lap's", 0},
                    file_case{"ANegativeSector", "# best-lap sectors -5 230 267 232",
                              "its best sectors are not within its lap's", 0},
                    file_case{"ThreeSectors", "# best-lap sectors 200 230 267",
                              "a best-lap line cannot be read", 0},
                    file_case{"MoreAfterThem", "# best-lap sectors 200 230 267 232 9",
                              "a best-lap line cannot be read", 0},
                    file_case{"NoNumbers", "# best-lap sectors a b c d",
                              "a best-lap line cannot be read", 0}),
    [](const testing::TestParamInfo<file_case>& info) { return info.param.name; });

}  // namespace
