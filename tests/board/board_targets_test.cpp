// The targets a racer aims at, against the real server over a real store:
// each track's medal times in the list of tracks (a built-in track's from
// the game, a player's from the auto-driver's lap the upload drove, then
// from its table once enough players are on it), the author lap's keys
// (which replay to the author time), the author lap driven at the start for
// a track an older board kept without one, and the row to beat next. Run
// once with --store=sqlite and once with --store=postgresql.
// clang-format off
#include "tests/board/board_json.h"  // first: before anything brings in the JSON header
// clang-format on

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/api.h"
#include "board/players.h"
#include "board/store.h"
#include "board/track_targets.h"
#include "game/medals.h"
#include "tests/board/board_fixture.h"
#include "tests/board/board_http_client.h"
#include "tests/board/board_program.h"
#include "tests/board/ring_track.h"
#include "track/track_list.h"

using nlohmann::json;
using namespace board_test;

namespace {

class targets : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = g_postgres ? g_cluster->new_database() : folder_.path + "/board.sqlite";
  }

  void start() { server_ = std::make_unique<board_server>(db_); }

  reply ask(const std::string& method, const std::string& path, const std::string& body = "",
            const std::string& token = "", const char* type = "application/json") {
    return board_test::ask(server_->port(), method, path, body, token,
                           {.type = type, .read_seconds = 120});
  }
  std::string join(const std::string& name) { return board_test::join(server_->port(), name); }
  reply submit(const std::string& token, const std::string& track, const std::string& keys) {
    return ask("POST", "/api/laps", json{{"track", track}, {"keys", keys}}.dump(), token);
  }
  // The ring road added by a player: its key.
  std::string add_ring(const std::string& token) {
    const reply r =
        ask("POST", "/api/tracks?name=Ring", ring_track_picture(), token, "image/x-pcx");
    EXPECT_EQ(r.status, 201) << r.text;
    return r.status == 201 ? field(r.body, "id").get<std::string>() : "";
  }
  // The track's element of GET /api/tracks (null when it is not there).
  json listed(const std::string& key) {
    const reply r = ask("GET", "/api/tracks");
    EXPECT_EQ(r.status, 200) << r.text;
    if (r.body.is_array())
      for (const json& t : r.body)
        if (t.is_object() && t.value("id", "") == key) return t;
    ADD_FAILURE() << "no track " << key << " in " << r.text.substr(0, 300);
    return nullptr;
  }
  // SQL on the test's own store, as an operator would run it.
  void sql(const std::string& statement) {
    if (g_postgres)
      ASSERT_EQ(g_cluster->sql(db_, statement), 0) << statement;
    else
      ASSERT_EQ(shell("sqlite3 '" + db_ + "' '" + statement + "'"), 0) << statement;
  }
  // The laps the runner finds in the keys on the track it is given.
  std::string runner_laps(const std::string& keys, const std::string& track_words) {
    const std::string file = folder_.path + "/author.keys", out = folder_.path + "/laps.txt";
    { std::ofstream(file) << keys; }
    const std::string runner = std::string(VANTREL_BINARY_DIR) + "/tools/vantrel-replay";
    EXPECT_EQ(shell(runner + " " + track_words + " --keys " + file + " --laps --frames 200000 >" +
                    out + " 2>" + out + ".err"),
              0)
        << read_text(out + ".err");
    return read_text(out);
  }

  temp_folder folder_;
  std::string db_;
  std::unique_ptr<board_server> server_;
};

json targets_of_times(const medal_times& m, const char* from) {
  return {{"author", m.author},
          {"gold", m.gold},
          {"silver", m.silver},
          {"bronze", m.bronze},
          {"from", from}};
}

// The keys with the brake pressed in frame `at` and let go `frames` later,
// the rest as they were: a lap of its own, faster or slower.
std::string braked(const std::string& keys, long at, long frames) {
  std::string out;
  bool pressed = false, released = false;
  std::istringstream in(keys);
  std::string line;
  while (std::getline(in, line)) {
    const bool event = !line.empty() && line[0] != '#';
    if (event && !pressed && std::stol(line) > at) {
      out += std::to_string(at) + " +down\n";
      pressed = true;
    }
    if (event && !released && std::stol(line) > at + frames) {
      out += std::to_string(at + frames) + " -down\n";
      released = true;
    }
    out += line + "\n";
  }
  return out;
}

// "lap 1: 959 frames ..." for a lap of that many frames.
std::string first_lap_line(long frames) { return "lap 1: " + std::to_string(frames) + " frames"; }

TEST_F(targets, a_builtin_tracks_are_the_games_medals_and_its_author_lap_the_committed_one) {
  start();
  const char* kLaps[] = {"tests/runs/lap.keys", "tests/runs/lap-track2.keys",
                         "tests/runs/lap-track3.keys"};
  for (const builtin_track& b : kBuiltinTracks) {
    SCOPED_TRACE(b.name);
    const std::string key = builtin_key(b.number);
    const json t = listed(key);
    EXPECT_EQ(field(t, "targets"), targets_of_times(medal_times_of(b.author_frames), "author"));
    EXPECT_EQ(field(t, "author_lap"), true);
    const reply author = ask("GET", "/api/tracks/" + key + "/author");
    ASSERT_EQ(author.status, 200);
    EXPECT_EQ(author.text, source_file(kLaps[b.number - 1]));
    const std::string laps = runner_laps(author.text, "--track " + std::to_string(b.number));
    EXPECT_EQ(laps.rfind(first_lap_line(b.author_frames), 0), 0u) << laps;
  }
  EXPECT_EQ(ask("GET", "/api/tracks/" + std::string(64, '0') + "/author").status, 404);
  EXPECT_EQ(ask("GET", "/api/tracks/nothex/author").status, 404);
}

TEST_F(targets, a_players_track_aims_at_its_author_lap_then_at_its_table) {
  start();
  const std::string ann = join("Ann");
  const std::string key = add_ring(ann);
  ASSERT_FALSE(key.empty());

  // The auto-driver's lap the upload drove, proven as a lap is.
  const reply author = ask("GET", "/api/tracks/" + key + "/author");
  ASSERT_EQ(author.status, 200) << author.text;
  const reply proven = submit(ann, key, author.text);
  ASSERT_EQ(proven.status, 201) << proven.text;
  const long frames = field(proven.body, "frames").get<long>();
  EXPECT_GT(frames, 0);
  json t = listed(key);
  EXPECT_EQ(field(t, "targets"), targets_of_times(medal_times_of(frames), "author"));
  EXPECT_EQ(field(t, "author_lap"), true);
  // The runner drives the same lap from the keys, on the picture as a file.
  { std::ofstream(folder_.path + "/" + key + ".pcx") << ring_track_picture(); }
  const std::string laps = runner_laps(author.text, "--track " + folder_.path + "/" + key + ".pcx");
  EXPECT_EQ(laps.rfind(first_lap_line(frames), 0), 0u) << laps;

  // Players' laps: the author lap with the brake tapped somewhere, each
  // another lap; Ann's own is the author lap itself.
  std::vector<std::string> names = {"Ann"};
  for (int p = 1; names.size() < static_cast<size_t>(kTablePlayers); ++p) {
    ASSERT_LT(p, 60) << "too few of the variants drive a lap";
    const std::string name = "Player" + std::to_string(p);
    const std::string token = join(name);
    const reply lap = submit(token, key, brake_tapped(author.text, 20 + 7 * p));
    if (lap.status != 201) continue;
    names.push_back(name);
    t = listed(key);
    if (names.size() < static_cast<size_t>(kTablePlayers)) {
      EXPECT_EQ(field(field(t, "targets"), "from"), "author") << names.size() << " players";
    }
  }
  const reply table = ask("GET", "/api/tracks/" + key + "/laps?limit=100");
  ASSERT_EQ(table.status, 200);
  ASSERT_EQ(table.body.size(), static_cast<size_t>(kTablePlayers));
  // Ten players: gold is the first row's time, silver the third's, bronze the sixth's.
  auto time_at = [&](size_t rank) { return field(table.body[rank - 1], "frames").get<long>(); };
  EXPECT_EQ(field(t, "targets"), json({{"author", frames},
                                       {"gold", time_at(1)},
                                       {"silver", time_at(3)},
                                       {"bronze", time_at(6)},
                                       {"from", "table"}}));
}

TEST_F(targets, table_ranks_of_the_targets) {
  struct rank_case {
    long players, per_cent, rank;
  };
  const rank_case cases[] = {
      {10, kTableGoldPerCent, 1},
      {10, kTableSilverPerCent, 3},
      {10, kTableBronzePerCent, 6},
      {11, kTableGoldPerCent, 2},
      {19, kTableSilverPerCent, 6},
      {100, kTableBronzePerCent, 60},
      {101, kTableBronzePerCent, 61},
      {1, 0, 1},
      {3, 100, 3},
  };
  for (const rank_case& c : cases)
    EXPECT_EQ(table_target_rank(c.players, c.per_cent), c.rank)
        << c.players << " players, " << c.per_cent << " %";
}

TEST_F(targets, an_older_boards_tracks_get_their_author_laps_at_the_start) {
  start();
  const std::string ann = join("Ann");
  const std::string key = add_ring(ann);
  ASSERT_FALSE(key.empty());
  const std::string kept = ask("GET", "/api/tracks/" + key + "/author").text;
  const json before = field(listed(key), "targets");
  ASSERT_EQ(server_->stop(SIGTERM), 0);
  // A board from before author laps: no table of them at all.
  sql("DROP TABLE author_laps");
  start();
  // The lap is driven on a checker's thread once the server is up.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  reply author;
  while ((author = ask("GET", "/api/tracks/" + key + "/author")).status == 404 &&
         std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(author.status, 200) << author.text;
  EXPECT_EQ(author.text, kept);
  EXPECT_EQ(field(listed(key), "targets"), before);
}

TEST_F(targets, the_next_rival_is_the_row_just_above) {
  start();
  const std::string one = builtin_key(1), two = builtin_key(2);
  const std::string lap = source_file("tests/runs/lap.keys");
  const std::string ann = join("Ann"), bob = join("Bob"), cat = join("Cat");
  join("Dan");
  // Ann fastest (956 frames), then Bob (959), then Cat (976).
  ASSERT_EQ(submit(ann, one, braked(lap, 800, 10)).status, 201);
  ASSERT_EQ(submit(bob, one, lap).status, 201);
  ASSERT_EQ(submit(cat, one, braked(lap, 600, 6)).status, 201);
  const reply table = ask("GET", "/api/tracks/" + one + "/laps");
  ASSERT_EQ(table.status, 200);
  ASSERT_EQ(table.body.size(), 3u);
  std::map<std::string, json> row;
  for (const json& r : table.body) row[field(r, "player").get<std::string>()] = r;
  ASSERT_EQ(field(row["Ann"], "rank"), 1);
  ASSERT_EQ(field(row["Bob"], "rank"), 2);
  ASSERT_EQ(field(row["Cat"], "rank"), 3);

  struct next_case {
    const char* what;
    std::string track, query;
    int status;
    json player, next;
  };
  const std::string tracks = "/api/tracks/";
  const next_case cases[] = {
      {"the name in another case", one, "?player=bOB", 200, row["Bob"], row["Ann"]},
      {"a player in the middle", one, "?player=Bob", 200, row["Bob"], row["Ann"]},
      {"the last row", one, "?player=Cat", 200, row["Cat"], row["Bob"]},
      {"the record holder", one, "?player=Ann", 200, row["Ann"], nullptr},
      {"a player with no row", one, "?player=Dan", 200, nullptr, row["Cat"]},
      {"no such player at all", one, "?player=Zed", 200, nullptr, row["Cat"]},
      {"an empty table", two, "?player=Ann", 200, nullptr, nullptr},
      {"an unknown track", std::string(64, 'a'), "?player=Ann", 404, {}, {}},
      {"not a track's key", "track1", "?player=Ann", 404, {}, {}},
      {"no player", one, "", 400, {}, {}},
      {"an empty name", one, "?player=", 400, {}, {}},
      {"a name too long", one, "?player=" + std::string(25, 'x'), 400, {}, {}},
      {"a name the board refuses", one, "?player=a%0Ab", 400, {}, {}},
  };
  for (const next_case& c : cases) {
    SCOPED_TRACE(c.what);
    const reply r = ask("GET", tracks + c.track + "/next" + c.query);
    EXPECT_EQ(r.status, c.status) << r.text;
    if (c.status != 200) {
      EXPECT_TRUE(r.body.is_object() && r.body.contains("error")) << r.text;
      continue;
    }
    EXPECT_EQ(field(r.body, "player"), c.player);
    EXPECT_EQ(field(r.body, "next"), c.next);
  }

  // A new best changes the table at once, and what is next with it: the
  // answer read (and kept) just before is not given again.
  ASSERT_EQ(ask("GET", tracks + one + "/next?player=Cat").body,
            json({{"player", row["Cat"]}, {"next", row["Bob"]}}));
  const reply faster = submit(cat, one, braked(lap, 330, 3));  // 957 frames
  ASSERT_EQ(faster.status, 201) << faster.text;
  ASSERT_EQ(field(faster.body, "rank"), 2);
  const reply now = ask("GET", tracks + one + "/next?player=Cat");
  ASSERT_EQ(now.status, 200);
  EXPECT_EQ(field(field(now.body, "player"), "id"), field(faster.body, "id"));
  EXPECT_EQ(field(field(now.body, "player"), "rank"), 2);
  EXPECT_EQ(field(now.body, "next"), row["Ann"]);
}

TEST_F(targets, a_hidden_lap_is_off_the_next_rival) {
  start();
  const std::string one = builtin_key(1);
  const std::string lap = source_file("tests/runs/lap.keys");
  const std::string ann = join("Ann"), bob = join("Bob"), cat = join("Cat");
  const reply record = submit(ann, one, braked(lap, 800, 10));  // 956 frames
  ASSERT_EQ(record.status, 201) << record.text;
  ASSERT_EQ(submit(bob, one, lap).status, 201);                  // 959
  ASSERT_EQ(submit(cat, one, braked(lap, 600, 6)).status, 201);  // 976
  const std::string next = "/api/tracks/" + one + "/next?player=";
  ASSERT_EQ(field(field(ask("GET", next + "Bob").body, "next"), "player"), "Ann");
  // The operator hides Ann's lap: off the table, and off what is next.
  const std::string out = folder_.path + "/hide.txt";
  ASSERT_EQ(shell(program() + " hide-lap " + std::to_string(field(record.body, "id").get<long>()) +
                  " --why 'a wall driven through' --db '" + db_ + "' >" + out + " 2>&1"),
            0)
      << read_text(out);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  reply bob_next;
  auto bob_is_first = [&] {
    bob_next = ask("GET", next + "Bob");
    return bob_next.body.is_object() && bob_next.body.contains("next") &&
           bob_next.body["next"].is_null();
  };
  while (!bob_is_first() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(field(field(bob_next.body, "player"), "rank"), 1) << bob_next.text;
  EXPECT_EQ(field(bob_next.body, "next"), nullptr) << bob_next.text;
  const reply ann_next = ask("GET", next + "Ann");
  EXPECT_EQ(field(ann_next.body, "player"), nullptr) << ann_next.text;
  EXPECT_EQ(field(field(ann_next.body, "next"), "player"), "Cat") << ann_next.text;
}

// The names the server keeps of a table may be older than the table (the
// memory not yet told of a change): the rows read with them are checked to
// be the player's, and the table is read whole when they are not.
TEST_F(targets, next_holds_when_the_kept_names_are_older_than_the_table) {
  std::string why;
  // The service first, so that it goes last: the store's threads tell its
  // memory of changes until the store is closed.
  std::unique_ptr<board_service> service;
  std::unique_ptr<board_store> store = open_store(db_, store_options{}, &why);
  ASSERT_TRUE(store) << why;
  service = std::make_unique<board_service>(store.get(), board_limits{});
  board_service& b = *service;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!store->hearing_changes() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(store->hearing_changes());
  const std::string key = builtin_key(1);
  // Ann 900 frames, Bob 910, Cat 920; Dan on no table.
  for (const char* name : {"Ann", "Bob", "Cat", "Dan"})
    ASSERT_EQ(store->add_player(name, name_key(name), token_hash(name), 0, &why), store_add::kAdded)
        << why;
  long frames = 900;
  for (const char* name : {"Ann", "Bob", "Cat"}) {
    player_row p;
    ASSERT_EQ(store->find_player(token_hash(name), &p, &why), store_find::kFound) << why;
    lap_row lap;
    lap.track = key;
    lap.player_id = p.id;
    lap.frames = frames;
    lap.last_frame = frames;
    frames += 10;
    lap_receipt receipt;
    ASSERT_TRUE(store->add_lap(lap, "127.0.0.1", &receipt, &why)) << why;
  }

  struct kept_case {
    const char* what;
    std::string kept;  // the names as kept
    const char* name;
    const char* player;  // the player's row's name, "" for none
    long rank;
    const char* next;  // the next row's name, "" for none
  };
  const kept_case cases[] = {
      {"as the table is", "ann\nbob\ncat\n", "cat", "Cat", 3, "Bob"},
      {"as the table is: the record", "ann\nbob\ncat\n", "Ann", "Ann", 1, ""},
      {"as the table is: no row", "ann\nbob\ncat\n", "Dan", "", 0, "Cat"},
      {"the player lower since", "cat\nann\nbob\n", "Cat", "Cat", 3, "Bob"},
      {"the player higher since", "ann\nbob\ncat\n", "Bob", "Bob", 2, "Ann"},
      {"the player on no table then", "ann\nbob\n", "Cat", "Cat", 3, "Bob"},
      {"a row more since", "ann\nbob\n", "Dan", "", 0, "Cat"},
      {"a row fewer since", "ann\nbob\ncat\nzed\n", "Dan", "", 0, "Cat"},
      {"an empty table then", "", "Dan", "", 0, "Cat"},
      {"the player gone from the table", "ann\ndan\nbob\ncat\n", "Dan", "", 0, "Cat"},
  };
  for (const kept_case& c : cases) {
    SCOPED_TRACE(c.what);
    b.memory.drop(key);
    b.memory.keep(b.memory.ticket(), key + " names", {c.kept, ""});
    rows_around around;
    ASSERT_TRUE(next_rows(b, key, c.name, &around, &why)) << why;
    EXPECT_EQ(around.has_player ? around.player.lap.player : "", c.player);
    EXPECT_EQ(around.has_player ? around.player.rank : 0, c.rank);
    EXPECT_EQ(around.has_next ? around.next.lap.player : "", c.next);
  }
}

}  // namespace

int main(int argc, char** argv) { return run_board_tests(argc, argv, "the board's targets"); }
