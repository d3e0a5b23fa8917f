// The track menu: what each key does to it, in a table; its tracks with their
// best laps and medals as kept; and through the real drive, that the car
// stands while it is open (the throttle held let go, and written down so),
// that Enter picks, and that a drive restarted on the pick shows, frame by
// frame, what a fresh start on that track shows.
#include "game/track_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "game/best_lap.h"
#include "game/drive.h"
#include "game/key_script_file.h"
#include "game/overlay.h"
#include "game/track_inset.h"
#include "machine/scan_codes.h"
#include "platform/platform.h"
#include "system/system.h"
#include "tests/temp_folder.h"
#include "track/track_id.h"

namespace {

constexpr uint8_t kKeyT = 0x14;

struct key_case {
  const char* name;
  bool open;                   // before the keys
  int at;                      // the track the arrows are on before
  std::vector<uint8_t> bytes;  // the keys
  bool taken;                  // the last byte went to the menu, not the game
  bool open_after;
  int at_after;
  bool picked;
};
void PrintTo(const key_case& c, std::ostream* os) { *os << c.name; }

class MenuKeys : public testing::TestWithParam<key_case> {};

TEST_P(MenuKeys, MoveChooseAndClose) {
  const key_case& c = GetParam();
  track_menu menu;
  menu.tracks.resize(3);
  menu.open = c.open;
  menu.at = c.at;
  bool taken = false;
  for (const uint8_t byte : c.bytes) taken = track_menu_key(&menu, byte);
  EXPECT_EQ(taken, c.taken);
  EXPECT_EQ(menu.open, c.open_after);
  EXPECT_EQ(menu.at, c.at_after);
  EXPECT_EQ(menu.picked, c.picked);
}

const uint8_t kE0 = kKeyExtended;
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuKeys,
    testing::Values(
        key_case{"TOpens", false, 0, {kKeyT}, true, true, 0, false},
        key_case{"TCloses", true, 1, {kKeyT}, true, false, 1, false},
        key_case{"ClosedLetsDrivingKeysBy", false, 0, {kE0, kKeyUp}, false, false, 0, false},
        key_case{"GreyRight", true, 0, {kE0, kKeyRight}, true, true, 1, false},
        key_case{"DownIsRightToo", true, 1, {kKeyDown}, true, true, 2, false},
        key_case{"RightWrapsRound", true, 2, {kE0, kKeyRight}, true, true, 0, false},
        key_case{"LeftWrapsRound", true, 0, {kE0, kKeyLeft}, true, true, 2, false},
        key_case{"ReleasesTaken", true, 0, {kKeyRight | kKeyReleased}, true, true, 0, false},
        key_case{"EnterPicks", true, 1, {kKeyEnter}, true, true, 1, true},
        key_case{"EscQuitsAsEver", true, 1, {kKeyEsc}, false, true, 1, false},
        key_case{"ClosedEnterIsNotTheMenus", false, 0, {kKeyEnter}, false, false, 0, false}),
    [](const testing::TestParamInfo<key_case>& info) { return info.param.name; });

TEST(TrackMenu, HoldsEachTrackWithItsBestAndMedal) {
  temp_folder data;
  setenv("XDG_DATA_HOME", data.path.c_str(), 1);
  // Track 2's committed lap kept as its best.
  std::vector<key_event> keys;
  std::string error;
  ASSERT_TRUE(load_key_script(VANTREL_SOURCE_DIR "/tests/runs/lap-track2.keys", &keys, &error));
  static drive d;
  const track_choice two{2, ""};
  drive_setup setup;
  setup.asset_dir = VANTREL_SOURCE_DIR "/assets";
  setup.track = &two;
  setup.rules_only = true;
  drive_start(&d, setup);
  const std::vector<lap_result> laps = drive_laps(keys, d.game.course, 1000);
  ASSERT_FALSE(laps.empty());
  const uint64_t id = track_id(d.game.course.map);
  drive_end(&d);
  ASSERT_TRUE(write_best_lap(best_lap_path(best_lap_folder(), id),
                             best_lap_of(id, "--track 2", laps.front(), keys), &error))
      << error;
  track_menu menu;
  track_menu_load(&menu, VANTREL_SOURCE_DIR "/assets", best_lap_folder(), two);
  unsetenv("XDG_DATA_HOME");
  ASSERT_EQ(menu.tracks.size(), 3u);
  EXPECT_EQ(menu.at, 1);
  EXPECT_EQ(menu.tracks[0].name, "Ice Ring");
  EXPECT_EQ(menu.tracks[2].name, "Switchbacks");
  EXPECT_EQ(menu.tracks[0].best_frames, 0);
  EXPECT_EQ(menu.tracks[0].earned, medal::kNone);
  EXPECT_EQ(menu.tracks[1].best_frames, 662);
  EXPECT_EQ(menu.tracks[1].earned, medal::kAuthor);
  for (const menu_track& m : menu.tracks) EXPECT_TRUE(m.map) << m.name;
  EXPECT_EQ(track_title(two), "Track 2  Frozen Lake");
}

uint64_t screen_sum() {
  uint64_t h = 14695981039346656037ull;
  for (int i = 0; i < kVideoBytes; ++i) h = (h ^ plat_video_memory()[i]) * 1099511628211ull;
  uint8_t palette[256][3];
  plat_dac_palette(palette);
  for (const uint8_t b : palette[0]) h = (h ^ b) * 1099511628211ull;
  return h;
}

TEST(TrackMenu, StandsTheCarThenStartsThePick) {
  static drive d;
  const std::vector<key_event> none;
  drive_setup setup;
  setup.asset_dir = VANTREL_SOURCE_DIR "/assets";
  setup.script = &none;
  setup.player_drives = setup.timed = setup.trial_line = setup.overlay = true;
  setup.restart_key = setup.track_menu = true;
  drive_start(&d, setup);
  // Off the line with the throttle, then T: the throttle is let go.
  plat_key_byte(kKeyExtended);
  plat_key_byte(kKeyUp);
  for (int f = 0; f < 30; ++f) drive_frame(&d);
  plat_key_byte(kKeyT);
  plat_key_byte(kKeyT | kKeyReleased);
  ASSERT_TRUE(d.menu.open);
  drive_frame(&d);
  EXPECT_EQ(key_table[kKeyUp], 0) << "the throttle still held with the menu open";
  ASSERT_GE(d.recorded.size(), 4u);
  EXPECT_EQ(d.recorded.back().byte, kKeyUp | kKeyReleased);
  // Arrows and Enter reach the menu only.
  const size_t written = d.recorded.size();
  for (const uint8_t byte : {kKeyExtended, kKeyRight, kKeyExtended, kKeyRight, kKeyEnter})
    plat_key_byte(byte);
  EXPECT_EQ(d.recorded.size(), written);
  EXPECT_FALSE(d.restart_asked);
  ASSERT_TRUE(d.menu.picked);
  ASSERT_EQ(d.menu.at, 2);
  const track_choice picked = d.menu.tracks[2].choice;
  drive_restart(&d, &picked);
  EXPECT_FALSE(d.menu.open);
  std::vector<uint64_t> after;
  for (int f = 0; f < 20; ++f) drive_frame(&d), after.push_back(screen_sum());
  drive_end(&d);
  // A fresh start on track 3.
  const track_choice three{3, ""};
  setup.track = &three;
  drive_start(&d, setup);
  for (int f = 0; f < 20; ++f) {
    drive_frame(&d);
    ASSERT_EQ(screen_sum(), after[static_cast<size_t>(f)]) << "frame " << f;
  }
  drive_end(&d);
}

// R: the track with its author lap to race, where it has one.
TEST(TrackMenu, RPicksWithTheAuthorLap) {
  constexpr uint8_t kKeyR = 0x13;
  track_menu menu;
  menu.tracks.resize(2);
  menu.tracks[0].author_lap = true;
  menu.open = true;
  EXPECT_TRUE(track_menu_key(&menu, kKeyR));
  EXPECT_TRUE(menu.picked && menu.author);
  // Enter after it picks the track alone.
  EXPECT_TRUE(track_menu_key(&menu, kKeyEnter));
  EXPECT_TRUE(menu.picked);
  EXPECT_FALSE(menu.author);
  // A track with none: R does nothing.
  menu.picked = false;
  menu.at = 1;
  EXPECT_TRUE(track_menu_key(&menu, kKeyR));
  EXPECT_FALSE(menu.picked || menu.author);
}

// A track picture added after the built-in ones (a board's, kept as a file):
// its map and best lap read as theirs are, the arrows on it when it is the
// one driven, and picking it starts what a fresh start on that picture does.
TEST(TrackMenu, TakesAPictureAfterTheBuiltInOnesAndStartsIt) {
  temp_folder data;
  setenv("XDG_DATA_HOME", data.path.c_str(), 1);
  const std::string picture = data.path + "/lake.pcx";
  {
    std::ifstream from(VANTREL_SOURCE_DIR "/assets/track2.pcx", std::ios::binary);
    std::ofstream to(picture, std::ios::binary);
    to << from.rdbuf();
  }
  const track_choice own{1, picture};
  track_menu menu;
  track_menu_load(&menu, VANTREL_SOURCE_DIR "/assets", best_lap_folder(), own);
  menu_track m;
  m.choice = own;
  m.name = "Board's";
  m.medals = medal_times{0, 1500, 1600, 1700};
  m.record_frames = 1400;
  menu_track gone;
  gone.choice = track_choice{1, data.path + "/gone.pcx"};
  EXPECT_FALSE(track_menu_add(&menu, std::move(gone), "", own));
  ASSERT_TRUE(track_menu_add(&menu, std::move(m), best_lap_folder(), own));
  ASSERT_EQ(menu.tracks.size(), 4u);
  EXPECT_EQ(menu.at, 3);
  EXPECT_TRUE(menu.tracks[3].map);
  EXPECT_EQ(menu.tracks[3].record_frames, 1400);
  EXPECT_EQ(menu.tracks[3].best_frames, 0);
  // Drawn, a page of three with the fourth last on it: its map in the third
  // column (maps from row 84, the third's from x 230).
  menu.open = true;
  std::vector<uint8_t> layer(kVideoBytes, kOverlayClear);
  track_menu_draw(menu, layer.data());
  int differing = 0;
  for (int y = 0; y < kInsetSide; ++y)
    for (int x = 0; x < kInsetSide; ++x) {
      const uint8_t p = menu.tracks[3].map->picture[y * kInsetSide + x];
      differing += layer[static_cast<size_t>((84 + y) * kScreenWidth + 230 + x)] !=
                   (p == kOverlayClear ? 0 : p);
    }
  EXPECT_EQ(differing, 0) << "the fourth track's map is not in the third column";

  static drive d;
  const std::vector<key_event> none;
  drive_setup setup;
  setup.asset_dir = VANTREL_SOURCE_DIR "/assets";
  setup.script = &none;
  setup.player_drives = setup.timed = setup.trial_line = setup.overlay = true;
  setup.track_menu = true;
  drive_start(&d, setup);
  ASSERT_TRUE(track_menu_add(&d.menu, std::move(menu.tracks[3]), best_lap_folder(), d.game.chosen));
  for (const uint8_t byte : {kKeyT, kKeyExtended, kKeyLeft, kKeyEnter}) plat_key_byte(byte);
  ASSERT_TRUE(d.menu.picked);
  ASSERT_EQ(d.menu.at, 3);
  const track_choice picked = d.menu.tracks[3].choice;
  drive_restart(&d, &picked);
  std::vector<uint64_t> after;
  for (int f = 0; f < 20; ++f) drive_frame(&d), after.push_back(screen_sum());
  drive_end(&d);
  setup.track = &own;
  drive_start(&d, setup);
  for (int f = 0; f < 20; ++f) {
    drive_frame(&d);
    ASSERT_EQ(screen_sum(), after[static_cast<size_t>(f)]) << "frame " << f;
  }
  drive_end(&d);
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
