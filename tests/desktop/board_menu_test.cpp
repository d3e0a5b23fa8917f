// The board's tracks in the track menu: the records beside the built-in
// tracks; the board's own after them from the pictures kept, each with the
// medals of its targets (a track whose targets come from its table, with no
// author time, still has gold, silver and bronze) and the player's best lap
// and theoretical best kept on it, the best earning its medal; one with no
// picture kept is not listed; the track driven takes its best from the trial.
#include "desktop/board_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "game/best_lap.h"
#include "game/drive.h"
#include "game/key_script_file.h"
#include "tests/temp_folder.h"

namespace {

TEST(BoardMenu, ListsTheBoardsTracksWithTheirTargetsMedals) {
  temp_folder data;
  setenv("XDG_DATA_HOME", data.path.c_str(), 1);
  // Two of the board's own tracks, kept as pictures: the Frozen Lake's map
  // under other names.
  const std::string lake = data.path + "/lake.pcx", pond = data.path + "/pond.pcx";
  for (const std::string& to : {lake, pond}) {
    std::ifstream from(VANTREL_SOURCE_DIR "/assets/track2.pcx", std::ios::binary);
    std::ofstream(to, std::ios::binary) << from.rdbuf();
  }
  // A best lap kept on that map: the committed lap of track 2, 662 frames.
  static drive d;
  const track_choice on_lake{1, lake};
  drive_setup setup;
  setup.asset_dir = VANTREL_SOURCE_DIR "/assets";
  setup.track = &on_lake;
  setup.rules_only = true;
  drive_start(&d, setup);
  std::vector<key_event> keys;
  std::string error;
  ASSERT_TRUE(load_key_script(VANTREL_SOURCE_DIR "/tests/runs/lap-track2.keys", &keys, &error));
  const std::vector<lap_result> laps = drive_laps(keys, d.game.course, 1000);
  ASSERT_FALSE(laps.empty());
  const uint64_t id = track_id(d.game.course.map);
  drive_end(&d);
  ASSERT_TRUE(write_best_lap(best_lap_path(best_lap_folder(), id),
                             best_lap_of(id, "", laps.front(), keys), &error))
      << error;

  std::vector<board_track> tracks(4);
  tracks[0].number = 1, tracks[0].record_frames = 947;
  tracks[1].number = 3;  // no record
  // Targets from the table: no author time.
  tracks[2].name = "Lake", tracks[2].picture = lake, tracks[2].record_frames = 650;
  tracks[2].gold = 670, tracks[2].silver = 700, tracks[2].bronze = 760;
  // Targets from its author lap, with an author time; the same map, so the
  // same best lap kept (best laps are kept by the map).
  tracks[3].name = "Pond", tracks[3].picture = pond, tracks[3].author = 600;
  tracks[3].gold = 618, tracks[3].silver = 670, tracks[3].bronze = 690, tracks[3].author_lap = true;
  std::vector<board_track> with_gone = tracks;
  with_gone.push_back(board_track{});
  with_gone.back().name = "Gone", with_gone.back().picture = data.path + "/gone.pcx";

  track_menu board, menu;
  board_menu_read(&board, with_gone, best_lap_folder(), track_choice{});
  ASSERT_EQ(board.tracks.size(), 2u) << "a track whose picture is not kept is listed";
  track_menu_load(&menu, VANTREL_SOURCE_DIR "/assets", best_lap_folder(), track_choice{});
  time_trial no_best{};
  board_menu_into(&menu, &board, tracks, track_choice{}, no_best);
  unsetenv("XDG_DATA_HOME");
  ASSERT_EQ(menu.tracks.size(), 5u);
  EXPECT_EQ(menu.at, 0);
  EXPECT_EQ(menu.tracks[0].record_frames, 947);
  EXPECT_EQ(menu.tracks[1].record_frames, 0);
  EXPECT_EQ(menu.tracks[2].record_frames, 0);
  const menu_track& l = menu.tracks[3];
  EXPECT_EQ(l.name, "Lake");
  EXPECT_EQ(l.choice.file, lake);
  EXPECT_TRUE(l.map);
  EXPECT_EQ(l.record_frames, 650);
  EXPECT_EQ(l.best_frames, 662);
  EXPECT_EQ(l.ideal_frames, 662);
  EXPECT_EQ(l.earned, medal::kGold) << "a targets-only track's medal";
  EXPECT_FALSE(l.author_lap);
  const menu_track& p = menu.tracks[4];
  EXPECT_EQ(p.earned, medal::kSilver);
  EXPECT_TRUE(p.author_lap);

  // Driven now, with a better lap in the trial than the one read.
  time_trial driving{};
  driving.have_best = true;
  driving.best.lap = lap_result{1, 14, 14 + 610, {140, 300, 450}};
  lap_sectors(driving.best.lap, driving.best.sectors);
  driving.best.sectors[0] = 130;
  track_menu again;
  track_menu_load(&again, VANTREL_SOURCE_DIR "/assets", "", track_choice{1, pond});
  board_menu_into(&again, &board, tracks, track_choice{1, pond}, driving);
  ASSERT_EQ(again.tracks.size(), 5u);
  EXPECT_EQ(again.at, 4);
  EXPECT_EQ(again.tracks[4].best_frames, 610);
  EXPECT_EQ(again.tracks[4].ideal_frames, 600);
  EXPECT_EQ(again.tracks[4].earned, medal::kGold);
  EXPECT_EQ(again.tracks[3].best_frames, 662) << "another track's best changed";
}

}  // namespace
