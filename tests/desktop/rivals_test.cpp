// The order the desktop game races its rivals in, through the real drive's
// time trial: the --ghost files, then the settings' kinds as ghost = names
// them (an author lap picked in the menu first of all), the best lap kept
// after them; the board's laps coming later take their places among them, or
// the best lap's when it only stood in for them; a newer next rank races in
// the old one's place. The legend's names, slot by slot, in a table.
#include "desktop/rivals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "game/author_lap.h"
#include "game/best_lap.h"
#include "game/drive.h"
#include "game/key_script_file.h"
#include "tests/temp_folder.h"

namespace {

std::vector<key_event> keys_of(const std::string& name) {
  std::vector<key_event> keys;
  std::string error;
  EXPECT_TRUE(load_key_script(VANTREL_SOURCE_DIR "/tests/runs/" + name, &keys, &error)) << error;
  return keys;
}

// A step: a rival known at the start (`at_start`) or coming from the board
// later, of a kind (or a --ghost file, file > 0: the first, the second).
struct step {
  ghost_kind kind;
  int file = 0;
  bool at_start = false;
};

struct order_case {
  const char* name;
  std::vector<ghost_kind> kinds;  // ghost =
  bool author_picked;             // R in the menu
  std::vector<step> steps;
  std::vector<std::string> legend;  // the ghosts' names, slot by slot, at the end
};
void PrintTo(const order_case& c, std::ostream* os) { *os << c.name; }

class RivalOrder : public testing::TestWithParam<order_case> {};

TEST_P(RivalOrder, IsTheSettingsOrder) {
  const order_case& c = GetParam();
  temp_folder data;
  setenv("XDG_DATA_HOME", data.path.c_str(), 1);
  // A best lap kept, so that its slot races.
  {
    static drive d;
    const std::vector<key_event> slow = keys_of("three-laps.keys");
    drive_setup setup;
    setup.asset_dir = VANTREL_SOURCE_DIR "/assets";
    setup.script = &slow;
    setup.timed = setup.keep_best = true;
    setup.frame_limit = 9000;
    drive_start(&d, setup);
    while (drive_frame(&d)) trial_keep_lap_now(&d.trial, &d.game);
    drive_end(&d);
  }
  settings s;
  s.ghosts = c.kinds;
  static drive d;
  drive_setup setup;
  setup.asset_dir = VANTREL_SOURCE_DIR "/assets";
  setup.timed = setup.keep_best = true;
  setup.ghost_of_best = best_lap_races(s);
  setup.frame_limit = 10;
  drive_start(&d, setup);
  ASSERT_TRUE(d.trial.have_best);
  rivals r;
  rivals_start(&r, s);
  const char* const file_names[] = {"", "fast", "slow"};
  const char* const files[] = {"", "ghost.keys", "lap.keys"};
  for (const step& one : c.steps) {
    rival x;
    x.kind = one.kind;
    x.file = one.file > 0;
    x.order = x.file
                  ? one.file - 1
                  : rival_order(s, 2, one.kind, one.kind == ghost_kind::kAuthor && c.author_picked);
    x.name = x.file ? file_names[one.file] : ghost_kind_word(one.kind);
    x.about = x.name;
    // Every lap a committed one of track 1: the author's, or another.
    x.keys = x.file                            ? keys_of(files[one.file])
             : one.kind == ghost_kind::kAuthor ? keys_of("lap.keys")
                                               : keys_of("ghost.keys");
    if (!one.at_start && rivals_replace(&r, &d.trial, &d.game, x)) continue;
    ASSERT_TRUE(rivals_race(&r, &d.trial, &d.game, x, false)) << x.name;
  }
  std::vector<std::string> legend;
  for (int i = 0; i < d.trial.ghost_count; ++i) legend.push_back(d.trial.ghost_names[i]);
  EXPECT_EQ(legend, c.legend);
  drive_end(&d);
  unsetenv("XDG_DATA_HOME");
}

using gk = ghost_kind;
INSTANTIATE_TEST_SUITE_P(
    Table, RivalOrder,
    testing::Values(
        order_case{"BestAlone", {gk::kBest}, false, {}, {"best"}},
        order_case{"TheRecordBeforeTheBest",
                   {gk::kBest, gk::kRecord},
                   false,
                   {{gk::kRecord}},
                   {"record", "best"}},
        // The best lap races last, however ghost = names it.
        order_case{"TheBestLastAlways",
                   {gk::kRecord, gk::kBest},
                   false,
                   {{gk::kRecord}},
                   {"record", "best"}},
        // Standing in: the board's first lap takes the best lap's place.
        order_case{"TheRecordInTheBestsPlace", {gk::kRecord}, false, {{gk::kRecord}}, {"record"}},
        order_case{"NoBoardTheBestStaysIn", {gk::kNext}, false, {}, {"best"}},
        // The next rank comes after the record, and goes before it as named.
        order_case{"InTheOrderNamedWhateverComesFirst",
                   {gk::kNext, gk::kRecord},
                   false,
                   {{gk::kRecord}, {gk::kNext}},
                   {"next", "record"}},
        order_case{"TheAuthorAtTheStartTheNextLater",
                   {gk::kAuthor, gk::kNext},
                   false,
                   {{gk::kAuthor, 0, true}, {gk::kNext}},
                   {"author", "next"}},
        order_case{"AuthorAloneNoBest", {gk::kAuthor}, false, {{gk::kAuthor, 0, true}}, {"author"}},
        // The files first, then the settings' laps, whatever the order they come in.
        order_case{"FilesFirst",
                   {gk::kAuthor},
                   false,
                   {{gk::kBest, 2, true}, {gk::kAuthor, 0, true}, {gk::kBest, 1, true}},
                   {"fast", "slow", "author"}},
        // Picked with R, the author lap is the first ghost, the target.
        order_case{"PickedWithR",
                   {gk::kBest, gk::kRecord},
                   true,
                   {{gk::kAuthor, 0, true}, {gk::kRecord}},
                   {"author", "record", "best"}},
        // A newer next rank races in the old one's place.
        order_case{"ANewerNextInItsPlace",
                   {gk::kBest, gk::kNext, gk::kRecord},
                   false,
                   {{gk::kRecord}, {gk::kNext}, {gk::kNext}},
                   {"next", "record", "best"}}),
    [](const testing::TestParamInfo<order_case>& info) { return info.param.name; });

}  // namespace
