// The operator's commands on a running board: each changes what the API
// answers at once (the tables a server keeps in memory told of it), audits
// clean, and goes with the export; a bad use is one line and a failure. A
// real server over a real store: run once with --store=sqlite (the command
// in a process of its own beside the server) and once with
// --store=postgresql (a cluster of the test's own).
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "tests/board/board_http_client.h"
#include "tests/board/board_program.h"
#include "tests/board/ops_server.h"
#include "tests/board/ring_track.h"

using nlohmann::json;
using namespace board_test;

namespace {

// vantrel-board with these words: its status, standard output and error.
struct run_result {
  int status = -1;
  std::string out, err;
};

// How long a server may take to hear of a command: PostgreSQL's NOTIFY
// reaches it a moment after the command's commit.
constexpr auto kHeard = std::chrono::seconds(20);

class moderation : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = g_postgres ? g_cluster->new_database() : folder_.path + "/board.sqlite";
  }

  void start(const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {"serve", "--db", db_, "--listen", "127.0.0.1:0"};
    args.insert(args.end(), options.begin(), options.end());
    server_ = std::make_unique<ops_server>(args, folder_.path + "/errors.log");
  }

  reply ask(const std::string& method, const std::string& path, const std::string& body = "",
            const std::string& token = "", const char* type = "application/json") {
    reply out = board_test::ask(server_->port(), method, path, body, token,
                                {.type = type, .read_seconds = 30, .write_seconds = 30});
    // An answer that is not JSON reads as null.
    if (out.body.is_discarded()) out.body = nullptr;
    return out;
  }

  std::string join(const std::string& name) { return board_test::join(server_->port(), name); }

  // A lap's id, or 0 when it was not taken.
  int64_t lap(const std::string& token, const std::string& keys_file, int track = 1) {
    const reply r =
        ask("POST", "/api/laps",
            json{{"track", builtin_key(track)}, {"keys", source_file("tests/runs/" + keys_file)}}
                .dump(),
            token);
    EXPECT_EQ(r.status, 201) << r.text;
    return r.status == 201 && r.body.contains("id") ? r.body["id"].get<int64_t>() : 0;
  }

  // The table's rows as "player lap" words, in order: "Ann 3, Bob 5".
  std::string table(const std::string& track) {
    const reply r = ask("GET", "/api/tracks/" + track + "/laps");
    if (r.status != 200 || !r.body.is_array()) return "answered " + std::to_string(r.status);
    std::string rows;
    for (const json& row : r.body)
      rows += (rows.empty() ? "" : ", ") + row.value("player", "?") + " " +
              std::to_string(row.value("id", int64_t{0}));
    return rows;
  }
  std::string table(int track) { return table(builtin_key(track)); }

  // The record /api/tracks lists for the track, as table() words; "none".
  std::string record(const std::string& track) {
    const reply r = ask("GET", "/api/tracks");
    if (!r.body.is_array()) return "answered " + std::to_string(r.status);
    for (const json& t : r.body)
      if (t.value("id", "") == track) {
        if (!t.contains("record") || !t["record"].is_object()) return "none";
        return t["record"].value("player", "?") + " " +
               std::to_string(t["record"].value("id", int64_t{0}));
      }
    return "not listed";
  }

  // Whether what(), asked again and again, comes to be `wanted`; false
  // (with what it last was in *last) if not in kHeard.
  static bool comes_to(const std::function<std::string()>& what, const std::string& wanted,
                       std::string* last) {
    const auto give_up = std::chrono::steady_clock::now() + kHeard;
    for (;;) {
      *last = what();
      if (*last == wanted) return true;
      if (std::chrono::steady_clock::now() > give_up) return false;
      poll(nullptr, 0, 20);
    }
  }

  run_result board(const std::string& words) {
    const std::string out = folder_.path + "/run.out", err = folder_.path + "/run.err";
    run_result r;
    r.status = shell("cd " + folder_.path + " && timeout 60 " + program() + " " + words +
                     " --db '" + db_ + "' >" + out + " 2>" + err + " </dev/null");
    r.out = read_text(out);
    r.err = read_text(err);
    return r;
  }

  // The command succeeds, saying so in the one line `said` when given.
  void command(const std::string& words, const std::string& said = "") {
    const run_result r = board(words);
    EXPECT_EQ(r.status, 0) << words << ": " << r.err;
    if (!said.empty()) {
      EXPECT_EQ(r.out, said + "\n") << words;
    }
  }

  // The audit of the board as it is: clean, its output.
  std::string audits_clean() {
    const run_result r = board("audit");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(", 0 rows are not what the board serves;"), std::string::npos) << r.out;
    return r.out;
  }

  void hand_edit(const std::string& statement) {
    if (g_postgres) {
      ASSERT_EQ(g_cluster->sql(db_, statement), 0) << statement;
      return;
    }
    std::FILE* hand = popen(("sqlite3 '" + db_ + "'").c_str(), "w");
    ASSERT_NE(hand, nullptr);
    std::fprintf(hand, "%s;\n", statement.c_str());
    ASSERT_EQ(pclose(hand), 0) << statement;
  }

  temp_folder folder_;
  std::string db_;
  std::unique_ptr<ops_server> server_;
};

#define EXPECT_COMES_TO(what, wanted)                        \
  do {                                                       \
    std::string last_;                                       \
    EXPECT_TRUE(comes_to(what, (wanted), &last_))            \
        << #what << " is " << last_ << ", not " << (wanted); \
  } while (0)

// A bad use of a command: its status, and the one line that says what is wrong.
struct bad_use {
  const char* words;
  int status;
  const char* says;
};

void expect_refused(const run_result& r, const bad_use& b) {
  EXPECT_EQ(r.status, b.status) << b.words << ": " << r.err;
  const std::vector<std::string> lines = lines_of(r.err);
  ASSERT_FALSE(lines.empty()) << b.words << ": nothing said";
  EXPECT_EQ(lines[0].rfind("vantrel-board: ", 0), 0u) << b.words << ": " << r.err;
  EXPECT_NE(lines[0].find(b.says), std::string::npos) << b.words << ": " << r.err;
  // A failure of the act is its line alone; a command line that makes no
  // sense is its line, then the usage.
  if (b.status == 1) {
    EXPECT_EQ(lines.size(), 1u) << b.words << ": " << r.err;
  }
  EXPECT_TRUE(r.out.empty()) << b.words << ": " << r.out;
}

TEST_F(moderation, a_hidden_lap_leaves_every_table_at_once_and_show_lap_brings_it_back) {
  start();
  const std::string ann = join("Ann"), bob = join("Bob");
  // Ann's three laps of one time (the first of them her best), then a slower one.
  const int64_t a1 = lap(ann, "ghost.keys"), a2 = lap(ann, "ghost.keys"),
                a3 = lap(ann, "ghost.keys");
  const int64_t a4 = lap(ann, "lap.keys"), b1 = lap(bob, "three-laps.keys");
  ASSERT_TRUE(a1 && a2 && a3 && a4 && b1);
  const std::string one = builtin_key(1);
  const auto id = [](int64_t n) { return std::to_string(n); };
  // Read once, so that the server answers them from its memory from now on.
  ASSERT_EQ(table(1), "Ann " + id(a1) + ", Bob " + id(b1));
  ASSERT_EQ(record(one), "Ann " + id(a1));
  ASSERT_EQ(ask("GET", "/api/laps/" + id(a1)).status, 200);

  command("hide-lap " + id(a1) + " --why 'a wall driven through'", "lap " + id(a1) + " hidden");
  // Her next best: the earlier of her two laps of the same time.
  EXPECT_COMES_TO([&] { return table(1); }, "Ann " + id(a2) + ", Bob " + id(b1));
  EXPECT_EQ(record(one), "Ann " + id(a2));
  EXPECT_EQ(ask("GET", "/api/laps/" + id(a1)).status, 404);
  EXPECT_EQ(ask("GET", "/api/laps/" + id(a1) + "/keys").status, 404);
  EXPECT_EQ(ask("GET", "/api/laps/" + id(a2)).status, 200);
  audits_clean();

  command("hide-lap " + id(a2) + " --why again");
  EXPECT_COMES_TO([&] { return table(1); }, "Ann " + id(a3) + ", Bob " + id(b1));
  command("hide-lap " + id(a3) + " --why again");
  // Her slower lap is her best now: behind Bob's or ahead of it, by its time.
  const reply slow = ask("GET", "/api/laps/" + id(a4)), bobs = ask("GET", "/api/laps/" + id(b1));
  ASSERT_TRUE(slow.body.is_object() && bobs.body.is_object());
  const bool ann_ahead = slow.body.value("frames", 0L) < bobs.body.value("frames", 0L);
  EXPECT_COMES_TO([&] { return table(1); }, ann_ahead ? "Ann " + id(a4) + ", Bob " + id(b1)
                                                      : "Bob " + id(b1) + ", Ann " + id(a4));
  // A new lap of hers is taken as any other, against what is shown.
  const int64_t a5 = lap(ann, "ghost.keys");
  ASSERT_TRUE(a5);
  EXPECT_COMES_TO([&] { return table(1); }, "Ann " + id(a5) + ", Bob " + id(b1));
  const std::string audit = audits_clean();
  EXPECT_NE(audit.find(" hide-lap " + id(a1) + ": a wall driven through\n"), std::string::npos)
      << audit;

  command("show-lap " + id(a1), "lap " + id(a1) + " shown again");
  EXPECT_COMES_TO([&] { return table(1); }, "Ann " + id(a1) + ", Bob " + id(b1));
  EXPECT_EQ(record(one), "Ann " + id(a1));
  EXPECT_EQ(ask("GET", "/api/laps/" + id(a1)).status, 200);
  EXPECT_NE(audits_clean().find(" show-lap " + id(a1) + "\n"), std::string::npos);

  const bad_use bad[] = {
      {"hide-lap 999 --why x", 1, "no lap 999 on the board"},
      {"show-lap 999", 1, "no lap 999 on the board"},
      {"hide-lap 2", 2, "hide-lap needs --why TEXT"},
      {"hide-lap two --why x", 2, "hide-lap takes a lap's number"},
      {"hide-lap --why x", 2, "hide-lap needs ID"},
      {"show-lap 4 5", 2, "show-lap does not take '5'"},
  };
  for (const bad_use& b : bad) expect_refused(board(b.words), b);
  expect_refused(board("hide-lap " + id(a2) + " --why twice"),
                 {"hide-lap twice", 1, "is hidden already"});
  expect_refused(board("show-lap " + id(a4)), {"show-lap of one shown", 1, "is not hidden"});
  audits_clean();
}

TEST_F(moderation, a_hidden_lap_stays_in_the_store_however_many_laps_come_after_it) {
  // One lap kept beside the best: each new lap lets the one before it go.
  start({"--laps-kept", "1"});
  const std::string ann = join("Ann");
  const int64_t fast = lap(ann, "ghost.keys");
  ASSERT_TRUE(fast);
  command("hide-lap " + std::to_string(fast) + " --why 'looked into'");
  const int64_t l2 = lap(ann, "lap.keys"), l3 = lap(ann, "lap.keys"), l4 = lap(ann, "lap.keys");
  ASSERT_TRUE(l2 && l3 && l4);
  EXPECT_COMES_TO([&] { return table(1); }, "Ann " + std::to_string(l2));
  // l3 went, as the board lets laps go; the hidden one did not.
  const run_result laps = board("laps --player Ann");
  EXPECT_EQ(lines_of(laps.out).size(), 3u) << laps.out;
  audits_clean();
  command("show-lap " + std::to_string(fast));
  EXPECT_COMES_TO([&] { return table(1); }, "Ann " + std::to_string(fast));
  audits_clean();
}

TEST_F(moderation, a_banned_player_is_refused_with_the_reason_and_off_the_tables_until_unbanned) {
  start();
  const std::string ann = join("Ann"), bob = join("Bob");
  const int64_t a1 = lap(ann, "lap.keys"), a2 = lap(ann, "lap-track2.keys", 2);
  const int64_t b1 = lap(bob, "three-laps.keys");
  ASSERT_TRUE(a1 && a2 && b1);
  const auto id = [](int64_t n) { return std::to_string(n); };
  ASSERT_EQ(table(1), "Ann " + id(a1) + ", Bob " + id(b1));
  ASSERT_EQ(table(2), "Ann " + id(a2));

  command("ban ann --why 'drove with a bot'", "ann banned");
  EXPECT_COMES_TO([&] { return table(1); }, "Bob " + id(b1));
  EXPECT_COMES_TO([&] { return table(2); }, "");
  EXPECT_EQ(record(builtin_key(2)), "none");
  EXPECT_EQ(ask("GET", "/api/laps/" + id(a1)).status, 404);
  // Her key, on every route that takes one: 403 with the reason.
  const std::string lap_body =
      json{{"track", builtin_key(1)}, {"keys", source_file("tests/runs/lap.keys")}}.dump();
  const reply posts[] = {
      ask("POST", "/api/laps", lap_body, ann),
      ask("POST", "/api/tracks", ring_track_picture(), ann, "image/x-pcx"),
      ask("GET", "/api/players/me", "", ann),
  };
  for (const reply& r : posts) {
    EXPECT_EQ(r.status, 403) << r.text;
    EXPECT_EQ(r.body.is_object() ? r.body.value("error", "") : "",
              "Ann is banned from the board: drove with a bot")
        << r.text;
  }
  EXPECT_EQ(ask("GET", "/api/players/me", "", bob).status, 200);
  EXPECT_TRUE(lap(bob, "lap-track3.keys", 3));
  std::string audit = audits_clean();
  EXPECT_NE(audit.find(" ban Ann: drove with a bot\n"), std::string::npos) << audit;

  command("unban Ann --why 'a mistake'", "Ann no longer banned");
  EXPECT_COMES_TO([&] { return table(1); }, "Ann " + id(a1) + ", Bob " + id(b1));
  EXPECT_COMES_TO([&] { return table(2); }, "Ann " + id(a2));
  EXPECT_EQ(ask("GET", "/api/players/me", "", ann).status, 200);
  EXPECT_TRUE(lap(ann, "lap.keys"));
  audit = audits_clean();
  EXPECT_NE(audit.find(" unban Ann: a mistake\n"), std::string::npos) << audit;

  const bad_use bad[] = {
      {"ban Zed --why x", 1, "no player Zed on the board"},
      {"unban Zed", 1, "no player Zed on the board"},
      {"unban Bob", 1, "Bob is not banned"},
      {"ban Bob", 2, "ban needs --why TEXT"},
      {"ban --why x", 2, "ban needs NAME"},
  };
  for (const bad_use& b : bad) expect_refused(board(b.words), b);
  command("ban Bob --why x");
  expect_refused(board("ban BOB --why y"), {"ban twice", 1, "Bob is banned already"});
  audits_clean();
}

TEST_F(moderation, a_renamed_players_laps_go_under_the_new_name_at_once) {
  start();
  const std::string ann = join("Ann"), bob = join("Bob");
  const int64_t a1 = lap(ann, "lap.keys");
  ASSERT_TRUE(a1);
  const std::string a = std::to_string(a1);
  ASSERT_EQ(table(1), "Ann " + a);
  ASSERT_EQ(record(builtin_key(1)), "Ann " + a);

  command("rename ann 'Ice  Queen' --why 'her wish'", "ann is now Ice Queen");
  EXPECT_COMES_TO([&] { return table(1); }, "Ice Queen " + a);
  EXPECT_EQ(record(builtin_key(1)), "Ice Queen " + a);
  const reply me = ask("GET", "/api/players/me", "", ann);
  EXPECT_EQ(me.body.is_object() ? me.body.value("name", "") : "", "Ice Queen") << me.text;
  const reply one = ask("GET", "/api/laps/" + a);
  EXPECT_EQ(one.body.is_object() ? one.body.value("player", "") : "", "Ice Queen") << one.text;
  const run_result laps = board("laps --player 'ice queen'");
  EXPECT_EQ(laps.status, 0) << laps.err;
  EXPECT_EQ(lines_of(laps.out).size(), 1u) << laps.out;
  // Her old name is free; her new one, and any that looks like it, is not.
  EXPECT_FALSE(join("Ann").empty());
  EXPECT_EQ(ask("POST", "/api/players", json{{"name", "ICE-QUEEN"}}.dump()).status, 409);
  // Her own name in other letters is hers to take.
  command("rename 'Ice Queen' 'ICE QUEEN'");
  EXPECT_COMES_TO([&] { return table(1); }, "ICE QUEEN " + a);
  EXPECT_NE(audits_clean().find(" rename Ice Queen: to ICE QUEEN\n"), std::string::npos);

  const bad_use bad[] = {
      {"rename 'ICE QUEEN' bob", 1, "the name bob is taken, or one that looks like it: Bob"},
      {"rename 'ICE QUEEN' B0B", 1, "the name B0B is taken"},
      {"rename Zed Zora", 1, "no player Zed on the board"},
      {"rename Bob ' '", 1, "the new name will not do: the name"},
      {"rename Bob 'x/y'", 1, "the new name will not do: the name may hold only"},
      {"rename Bob", 2, "rename needs OLD NEW"},
  };
  for (const bad_use& b : bad) expect_refused(board(b.words), b);
  EXPECT_EQ(table(1), "ICE QUEEN " + a);
  audits_clean();
}

TEST_F(moderation, a_deleted_track_leaves_the_lists_and_its_routes_answer_404) {
  start();
  const std::string ann = join("Ann");
  const std::string picture = ring_track_picture();
  const reply added = ask("POST", "/api/tracks?name=Ring", picture, ann, "image/x-pcx");
  ASSERT_EQ(added.status, 201) << added.text;
  const std::string key = added.body.value("id", "");
  const auto listed = [&] {
    const reply r = ask("GET", "/api/tracks");
    std::string keys;
    for (const json& t : r.body.is_array() ? r.body : json::array())
      keys += t.value("id", "").substr(0, 8) + " ";
    return keys;
  };
  const std::string all = listed();
  ASSERT_NE(all.find(key.substr(0, 8)), std::string::npos) << all;
  ASSERT_EQ(table(key), "");
  ASSERT_EQ(ask("GET", "/api/tracks/" + key + "/picture").status, 200);
  // Keys that drive no lap: the track is there to drive them on.
  const std::string nothing = json{{"track", key}, {"keys", "0 +esc\n"}}.dump();
  ASSERT_EQ(ask("POST", "/api/laps", nothing, ann).status, 422);

  command("delete-track " + key + " --why 'its picture spells a slur'",
          "track " + key + " deleted");
  std::string without = all;
  without.erase(without.find(key.substr(0, 8) + " "), 9);
  EXPECT_COMES_TO(listed, without);
  EXPECT_EQ(table(key), "answered 404");
  EXPECT_EQ(ask("GET", "/api/tracks/" + key + "/picture").status, 404);
  const reply lap_there = ask("POST", "/api/laps", nothing, ann);
  EXPECT_EQ(lap_there.status, 422);
  EXPECT_NE(lap_there.text.find("no track " + key), std::string::npos) << lap_there.text;
  // Sent again, it is not taken back.
  EXPECT_EQ(ask("POST", "/api/tracks", picture, ann, "image/x-pcx").status, 409);
  const std::string audit = audits_clean();
  EXPECT_NE(audit.find(" delete-track " + key + ": its picture spells a slur\n"), std::string::npos)
      << audit;

  const bad_use bad[] = {
      {"delete-track nowhere --why x", 1, "a track is known by 64 hex digits, not 'nowhere'"},
      {"delete-track 0000000000000000000000000000000000000000000000000000000000000000 --why x", 1,
       "no track 0000000000000000000000000000000000000000000000000000000000000000 on the board"},
      {"delete-track --why x", 2, "delete-track needs KEY"},
  };
  for (const bad_use& b : bad) expect_refused(board(b.words), b);
  expect_refused(board("delete-track " + builtin_key(2) + " --why x"),
                 {"a built-in track", 1, "is the built-in track 2"});
  expect_refused(board("delete-track " + key), {"no reason", 2, "delete-track needs --why TEXT"});
  expect_refused(board("delete-track " + key + " --why again"),
                 {"twice", 1, "(Ring) is deleted already"});
  audits_clean();
}

TEST_F(moderation, a_moderated_board_exports_imports_and_audits_clean_but_a_hand_edit_does_not) {
  start();
  const std::string ann = join("Ann"), bob = join("Bob"), cy = join("Cy");
  const int64_t a1 = lap(ann, "lap.keys"), a2 = lap(ann, "ghost.keys");
  const int64_t b1 = lap(bob, "three-laps.keys"), c1 = lap(cy, "lap-track2.keys", 2);
  ASSERT_TRUE(a1 && a2 && b1 && c1);
  const reply added =
      ask("POST", "/api/tracks?name=Ring", ring_track_picture(), bob, "image/x-pcx");
  ASSERT_EQ(added.status, 201) << added.text;
  command("hide-lap " + std::to_string(a1) + " --why cheat");
  command("ban Cy --why bot");
  command("rename Bob Bea");
  command("delete-track " + added.body.value("id", "") + " --why rude");
  audits_clean();

  // Export, import into an empty board, export again: the same file.
  const std::string first = folder_.path + "/first.jsonl";
  ASSERT_EQ(shell(program() + " export --db '" + db_ + "' >" + first), 0);
  for (const char* kind :
       {"\"kind\":\"hidden_lap\"", "\"kind\":\"banned_player\"", "\"kind\":\"deleted_track\""})
    EXPECT_NE(read_text(first).find(kind), std::string::npos) << kind;
  const std::string other = g_postgres ? g_cluster->new_database() : folder_.path + "/other.sqlite";
  ASSERT_EQ(shell(program() + " import --db '" + other + "' " + first + " >/dev/null"), 0);
  const std::string second = folder_.path + "/second.jsonl";
  ASSERT_EQ(shell(program() + " export --db '" + other + "' >" + second), 0);
  EXPECT_EQ(read_text(second), read_text(first));
  const std::string out = folder_.path + "/audit.txt";
  EXPECT_EQ(shell(program() + " audit --db '" + other + "' >" + out), 0) << read_text(out);
  EXPECT_EQ(shell(program() + " audit --from " + first + " >" + out), 0) << read_text(out);

  // A lap hidden by hand, its table mended to match: no act explains it.
  hand_edit("INSERT INTO hidden_laps (lap, at, why) VALUES (" + std::to_string(b1) + ", 1, 'x')");
  hand_edit("DELETE FROM bests WHERE lap = " + std::to_string(b1));
  run_result audit = board("audit");
  EXPECT_EQ(audit.status, 1) << audit.out;
  EXPECT_NE(
      audit.out.find("lap " + std::to_string(b1) + " is hidden, but no act of moderation hid it\n"),
      std::string::npos)
      << audit.out;
  EXPECT_NE(audit.out.find("1 thing off the tables with no act of moderation"), std::string::npos)
      << audit.out;
  // Shown again by hand, without its table mended: the rebuilt table has
  // the lap, the board's does not.
  hand_edit("DELETE FROM hidden_laps");
  audit = board("audit");
  EXPECT_EQ(audit.status, 1) << audit.out;
  EXPECT_NE(audit.out.find("the table of track " + builtin_key(1) +
                           ", rank 2: missing; the laps drive Bea's lap " + std::to_string(b1)),
            std::string::npos)
      << audit.out;
}

}  // namespace

int main(int argc, char** argv) {
  return board_test::run_board_tests(argc, argv, "the moderation test");
}
