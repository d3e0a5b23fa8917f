// The board holds against what a player may try: the lap it ranks among
// those a script drives, laps after Esc, a built-in track sent as a player's,
// the smallest limit, another player's lap sent as one's own. Run once with --store=sqlite and once
// with
// --store=postgresql (a cluster of the test's own), like board_api.
// clang-format off
#include "tests/board/board_json.h"  // first: before anything brings in the JSON header
// clang-format on

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/board/board_fixture.h"
#include "tests/board/board_http_client.h"
#include "tests/board/board_program.h"
#include "tests/board/ring_track.h"
#include "track/track.h"
#include "trackkey/track_key.h"

using nlohmann::json;
using namespace board_test;

namespace {

// The script with Esc pressed in frame `at` and let go in the next, its
// lines kept in frame order.
std::string with_esc_at(const std::string& keys, long at) {
  std::string out;
  bool pressed = false;
  std::istringstream in(shifted(keys, 0));
  std::string line;
  while (std::getline(in, line)) {
    if (!pressed && std::stol(line) > at) {
      out += std::to_string(at) + " +esc\n" + std::to_string(at + 1) + " -esc\n";
      pressed = true;
    }
    out += line + "\n";
  }
  return out;
}

class holds : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = g_postgres ? g_cluster->new_database() : folder_.path + "/board.sqlite";
  }

  void start(std::vector<std::string> options = {}) {
    server_ = std::make_unique<board_server>(db_, options);
  }

  reply ask(const std::string& method, const std::string& path, const std::string& body = "",
            const std::string& token = "", const char* type = "application/json") {
    return board_test::ask(server_->port(), method, path, body, token, {.type = type});
  }

  std::string join(const std::string& name) { return board_test::join(server_->port(), name); }

  reply submit(const std::string& token, const std::string& track, const std::string& keys) {
    return ask("POST", "/api/laps", json{{"track", track}, {"keys", keys}}.dump(), token);
  }

  reply add_track(const std::string& token, const std::string& picture,
                  const std::string& query = "") {
    return ask("POST", "/api/tracks" + query, picture, token, "image/x-pcx");
  }

  temp_folder folder_;
  std::string db_;
  std::unique_ptr<board_server> server_;
};

// A lap request, the status it must get, and what else must hold of it.
struct lap_case {
  const char* what;
  std::string keys;
  int status;
  std::function<void(const json&)> check = nullptr;
};

TEST_F(holds, ranks_the_fastest_lap_a_script_drives_and_none_after_esc) {
  start({"--laps-per-player", "1000", "--laps-per-address", "1000"});
  const std::string one = builtin_key(1), lap = source_file("tests/runs/lap.keys");
  const std::string token = join("Ann");
  auto no_lap = [](const json& j) {
    EXPECT_NE(field(j, "error").dump().find("no complete lap"), std::string::npos) << j.dump();
  };
  const lap_case cases[] = {
      {"three laps, the second the fastest", source_file("tests/runs/three-laps.keys"), 201,
       [](const json& j) {
         EXPECT_EQ(field(j, "frames"), 1961);
         EXPECT_EQ(field(j, "splits"), json({463, 1016, 1479}));
       }},
      {"Esc first, then a lap", "0 +esc\n1 -esc\n" + shifted(lap, 10), 422, no_lap},
      {"Esc in the middle of the lap", with_esc_at(lap, 500), 422, no_lap},
      {"Esc after the lap", shifted(lap, 0), 201,
       [](const json& j) { EXPECT_EQ(field(j, "frames"), 959); }},
  };
  for (const lap_case& c : cases) {
    SCOPED_TRACE(c.what);
    const reply r = submit(token, one, c.keys);
    EXPECT_EQ(r.status, c.status) << r.text.substr(0, 300);
    if (c.check) c.check(r.body);
  }
  // The kept keys of the three laps stop just past the second.
  const reply keys = ask("GET", "/api/laps/1/keys");
  ASSERT_EQ(keys.status, 200);
  EXPECT_NE(keys.text.find("+esc"), std::string::npos);
  EXPECT_EQ(keys.text.find("\n9942 "), std::string::npos) << "the third lap's keys are kept";
}

TEST_F(holds, a_limit_of_one_lap_a_minute_lets_one_through) {
  start({"--laps-per-player", "1", "--laps-per-address", "1"});
  const std::string one = builtin_key(1), lap = source_file("tests/runs/lap.keys");
  const std::string token = join("Ann");
  EXPECT_EQ(submit(token, one, lap).status, 201);
  EXPECT_EQ(submit(token, one, lap).status, 429);
}

TEST_F(holds, a_built_in_track_is_no_players_track) {
  start();
  const std::string token = join("Ann");
  for (int number = 1; number <= 3; ++number) {
    SCOPED_TRACE("track " + std::to_string(number));
    size_t size = 0;
    const uint8_t* bytes = builtin_track_picture(number, &size);
    const reply r = add_track(token, std::string(bytes, bytes + size), "?name=Mine");
    EXPECT_EQ(r.status, 409) << r.text;
  }
  const reply tracks = ask("GET", "/api/tracks");
  EXPECT_EQ(tracks.body.size(), 3u) << tracks.text;
}

TEST_F(holds, a_copied_record_is_refused_however_its_keys_are_written) {
  start({"--laps-per-player", "1000", "--laps-per-address", "1000"});
  const std::string one = builtin_key(1), lap = source_file("tests/runs/lap.keys");
  const std::string ann = join("Ann"), bob = join("Bob");
  ASSERT_EQ(submit(ann, one, lap).status, 201);
  const reply record = ask("GET", "/api/laps/1/keys");
  ASSERT_EQ(record.status, 200);
  auto copy_of_ann = [](const json& j) {
    EXPECT_NE(field(j, "error").dump().find("Ann's"), std::string::npos) << j.dump();
  };
  auto own_repeat = [](const json& j) {
    EXPECT_EQ(field(j, "best"), false);
    EXPECT_EQ(field(j, "rank"), 1);
  };
  struct copy_case {
    const char* what;
    std::string token;
    std::string keys;
    int status;
    std::function<void(const json&)> check;
  };
  const copy_case cases[] = {
      {"the record's kept keys as Bob's", bob, record.text, 409, copy_of_ann},
      {"every frame one later", bob, shifted(lap, 1), 409, copy_of_ann},
      {"every frame forty later, comments dropped", bob, shifted(record.text, 40), 409,
       copy_of_ann},
      {"keys that change nothing pressed on the line", bob,
       "0 +left\n1 -left\n2 +right\n3 -right\n" + shifted(lap, 4), 409, copy_of_ann},
      {"Ann's own lap again, later", ann, shifted(lap, 7), 201, own_repeat},
      {"a lap of Bob's own, driven another way", bob, lap_variant(lap, 3), 201,
       [](const json& j) {
         EXPECT_EQ(field(j, "best"), true);
         EXPECT_EQ(field(j, "rank"), 2);
       }},
      {"Bob's lap as Ann's", ann, shifted(lap_variant(lap, 3), 2), 409,
       [](const json& j) {
         EXPECT_NE(field(j, "error").dump().find("Bob's"), std::string::npos) << j.dump();
       }},
  };
  for (const copy_case& c : cases) {
    SCOPED_TRACE(c.what);
    const reply r = submit(c.token, one, c.keys);
    EXPECT_EQ(r.status, c.status) << r.text.substr(0, 300);
    if (c.check) c.check(r.body);
  }
  // The table holds the two laps, each under its driver.
  const reply table = ask("GET", "/api/tracks/" + one + "/laps");
  ASSERT_TRUE(table.body.is_array()) << table.text;
  ASSERT_EQ(table.body.size(), 2u) << table.text;
  EXPECT_EQ(field(table.body[0], "player"), "Ann");
  EXPECT_EQ(field(table.body[1], "player"), "Bob");
  // The same path on another track is another lap: the path is the track's.
  const std::string three = builtin_key(3), lap3 = source_file("tests/runs/lap-track3.keys");
  EXPECT_EQ(submit(ann, three, lap3).status, 201);
  EXPECT_EQ(submit(bob, three, shifted(lap3, 1)).status, 409);
}

// Sixty players' tracks sent at once: each is checked on the checkers' own
// queue or told 503 to come back, and meanwhile a lap, a read of a player's
// track (first read from the store) and a known track's 409 are answered at
// once, none of them waiting on a check.
TEST_F(holds, uploads_wait_on_a_queue_of_their_own) {
  // A deadline on requests far past a check's time on a loaded machine:
  // what is tested is the queue, not the deadline.
  const std::vector<std::string> options = {
      "--track-checkers",   "1",    "--track-queue",     "2",  "--laps-per-player", "1000",
      "--laps-per-address", "1000", "--request-seconds", "120"};
  start(options);
  const std::string token = join("Ann");
  const std::string first = ring_track_picture(0);
  const reply added = add_track(token, first, "?name=Ring");
  ASSERT_EQ(added.status, 201) << added.text;
  const json key = field(added.body, "id");
  ASSERT_TRUE(key.is_string());
  // A new server, so the track is read from the store when first asked for.
  ASSERT_EQ(server_->stop(SIGTERM), 0);
  start(options);

  constexpr int kUploads = 60;
  std::atomic<int> finished{0};
  std::vector<int> status(kUploads, 0);
  std::vector<std::string> retry(kUploads), said(kUploads);
  std::vector<std::thread> uploads;
  const int port = server_->port();
  for (int i = 0; i < kUploads; ++i)
    uploads.emplace_back([&, i] {
      httplib::Client c("127.0.0.1", port);
      c.set_read_timeout(300, 0);
      const auto r = c.Post("/api/tracks", {{"Authorization", "Bearer " + token}},
                            ring_track_picture(i + 1), "image/x-pcx");
      if (r) {
        status[i] = r->status;
        retry[i] = r->get_header_value("Retry-After");
        said[i] = r->body.substr(0, 200);
      } else {
        said[i] = "no answer: " + httplib::to_string(r.error());
      }
      ++finished;
    });
  // The first uploads are in hand (one is being checked) before the others.
  const auto began = std::chrono::steady_clock::now();
  auto seconds_since = [](std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
  };
  const auto asked = std::chrono::steady_clock::now();
  const reply table = ask("GET", "/api/tracks/" + key.get<std::string>() + "/laps");
  const reply none = submit(token, key.get<std::string>(), "0 +esc\n");
  const reply lap = submit(token, builtin_key(1), source_file("tests/runs/lap.keys"));
  const reply known = add_track(token, first);
  const double answered = seconds_since(asked);
  const int done_then = finished;
  for (std::thread& t : uploads) t.join();
  const double all = seconds_since(began);
  EXPECT_EQ(table.status, 200) << table.text;
  EXPECT_EQ(none.status, 422) << none.text;  // driven on the track read from the store
  EXPECT_EQ(lap.status, 201) << lap.text;
  EXPECT_EQ(known.status, 409) << known.text;
  // Answered while checks were still going on: a check takes seconds.
  EXPECT_LT(done_then, kUploads) << "every upload was over before the reads were asked";
  EXPECT_LT(answered, all) << "the reads waited for the checks";
  int checked = 0;
  for (int i = 0; i < kUploads; ++i) {
    SCOPED_TRACE("upload " + std::to_string(i));
    EXPECT_TRUE(status[i] == 201 || status[i] == 503) << status[i] << " " << said[i];
    if (status[i] == 201) ++checked;
    if (status[i] == 503) {
      EXPECT_EQ(retry[i], "5");
    }
  }
  // One checker and two waiting: the rest are sent away at once.
  EXPECT_GE(checked, 1);
  EXPECT_LE(checked, 10);
  std::printf("%d of %d uploads checked in %.1f s; a read, two laps and a 409 in %.3f s\n", checked,
              kUploads, all, answered);
}

// Uploads whose clients give up while a check is going on are let go
// unchecked: answered 503 in the log, never added.
TEST_F(holds, an_upload_whose_client_has_gone_is_dropped) {
  start({"--track-checkers", "1", "--track-queue", "8", "--request-seconds", "120"});
  const std::string token = join("Ann");
  // One upload being checked, on a client that waits for it.
  std::thread checked([&] { EXPECT_EQ(add_track(token, ring_track_picture(0)).status, 201); });
  std::vector<std::unique_ptr<raw_client>> gone;
  for (int i = 1; i <= 3; ++i) {
    const std::string picture = ring_track_picture(i);
    gone.push_back(std::make_unique<raw_client>(server_->port()));
    gone.back()->send_text("POST /api/tracks HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                           token + "\r\nContent-Type: image/x-pcx\r\nContent-Length: " +
                           std::to_string(picture.size()) + "\r\n\r\n" + picture);
    gone.back()->stop_sending();
  }
  // Each is told 503 (which nobody reads) once the board sees it gone, or
  // let go unanswered when the server sees the end before it is asked.
  for (auto& g : gone) {
    const std::string answer = g->answer(60);
    EXPECT_TRUE(answer.empty() || answer.find("HTTP/1.1 503") != std::string::npos) << answer;
  }
  checked.join();
  EXPECT_EQ(add_track(token, ring_track_picture(4)).status, 201);
  const reply tracks = ask("GET", "/api/tracks");
  EXPECT_EQ(tracks.body.size(), 5u) << tracks.text;  // three built in, and the two waited for
}

TEST_F(holds, registrations_a_minute_from_one_address_are_limited) {
  start({"--joins-per-address", "3"});
  for (const char* name : {"Ann", "Bob", "Cy"})
    EXPECT_EQ(ask("POST", "/api/players", json{{"name", name}}.dump()).status, 201) << name;
  const reply fourth = ask("POST", "/api/players", json{{"name", "Dee"}}.dump());
  EXPECT_EQ(fourth.status, 429) << fourth.text;
  EXPECT_NE(field(fourth.body, "error").dump().find("127.0.0.1"), std::string::npos);
}

// What a lap of lap.keys with the brake tapped at a frame takes: a lap each.
struct kept_case {
  long tap;                     // the frame of the tap, 0 for none
  long frames;                  // the lap's frames
  std::vector<int> kept, gone;  // the laps there after it (by their order sent), and not
};

TEST_F(holds, keeps_a_players_best_and_latest_laps_only) {
  start({"--laps-per-player", "1000", "--laps-per-address", "1000", "--laps-kept", "2"});
  const std::string one = builtin_key(1), lap = source_file("tests/runs/lap.keys");
  const std::string ann = join("Ann");
  const kept_case cases[] = {
      {0, 959, {1}, {}},
      {611, 962, {1, 2}, {}},
      {379, 961, {1, 2, 3}, {}},      // 1 the best, 2 and 3 the latest
      {756, 953, {3, 4}, {1, 2}},     // 4 the best and one of the latest two
      {437, 957, {4, 5}, {1, 2, 3}},  // 4 the best, 4 and 5 the latest
  };
  std::vector<long> ids;
  auto there = [&](int n) {
    return ask("GET", "/api/laps/" + std::to_string(ids[n - 1])).status == 200;
  };
  for (const kept_case& c : cases) {
    SCOPED_TRACE("the lap tapped at " + std::to_string(c.tap));
    const reply r = submit(ann, one, c.tap ? brake_tapped(lap, c.tap) : lap);
    ASSERT_EQ(r.status, 201) << r.text;
    EXPECT_EQ(field(r.body, "frames"), c.frames);
    const json id = field(r.body, "id");
    ASSERT_TRUE(id.is_number());
    ids.push_back(id.get<long>());
    for (int n : c.kept) EXPECT_TRUE(there(n)) << "lap " << n << " is gone";
    for (int n : c.gone) EXPECT_FALSE(there(n)) << "lap " << n << " is kept";
  }
  const reply table = ask("GET", "/api/tracks/" + one + "/laps");
  ASSERT_TRUE(table.body.is_array() && table.body.size() == 1) << table.text;
  EXPECT_EQ(field(table.body[0], "frames"), 953);
  // Another player's laps are theirs to keep: Bob's first stays.
  const std::string bob = join("Bob");
  const reply bobs = submit(bob, one, lap_variant(lap, 0));
  ASSERT_EQ(bobs.status, 201) << bobs.text;
  EXPECT_EQ(submit(ann, one, brake_tapped(lap, 466 + 29)).status, 201);
  EXPECT_EQ(ask("GET", "/api/laps/" + std::to_string(field(bobs.body, "id").get<long>())).status,
            200);
}

TEST_F(holds, with_no_laps_kept_a_slower_lap_goes_once_answered) {
  start({"--laps-kept", "0"});
  const std::string one = builtin_key(1), lap = source_file("tests/runs/lap.keys");
  const std::string ann = join("Ann");
  const reply best = submit(ann, one, lap);
  ASSERT_EQ(best.status, 201) << best.text;
  const reply slower = submit(ann, one, brake_tapped(lap, 611));
  ASSERT_EQ(slower.status, 201) << slower.text;
  EXPECT_EQ(field(slower.body, "best"), false);
  EXPECT_EQ(ask("GET", "/api/laps/" + std::to_string(field(slower.body, "id").get<long>())).status,
            404);
  EXPECT_EQ(ask("GET", "/api/laps/" + std::to_string(field(best.body, "id").get<long>())).status,
            200);
}

TEST_F(holds, a_track_is_kept_as_its_picture_alone_and_a_player_adds_few) {
  start({"--tracks-per-player", "2"});
  const std::string ann = join("Ann"), bob = join("Bob");
  // A picture with a long tail: the track is the picture's, the tail is not kept.
  const std::string tail(300000, 'x');
  const reply first = add_track(ann, ring_track_picture(0) + tail);
  ASSERT_EQ(first.status, 201) << first.text;
  const json key = field(first.body, "id");
  ASSERT_TRUE(key.is_string());
  const reply picture = ask("GET", "/api/tracks/" + key.get<std::string>() + "/picture");
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(picture.text.size(), ring_track_picture(0).size());
  EXPECT_TRUE(picture.text == ring_track_picture(0)) << "not the picture as the game sees it";
  // The same track with another tail is the same track.
  EXPECT_EQ(add_track(bob, ring_track_picture(0) + "yy").status, 409);
  EXPECT_EQ(add_track(ann, ring_track_picture(1)).status, 201);
  const reply third = add_track(ann, ring_track_picture(2));
  EXPECT_EQ(third.status, 429) << third.text;
  EXPECT_NE(field(third.body, "error").dump().find("2 tracks"), std::string::npos);
  EXPECT_EQ(add_track(bob, ring_track_picture(2)).status, 201) << "Bob has his own";
}

TEST_F(holds, names_that_look_alike_are_one_name_for_players_and_tracks) {
  start({"--joins-per-address", "100"});
  struct join_case {
    const char* name;
    int status;
  };
  const join_case joins[] = {
      {"Ann", 201},  {"Ann.", 409}, {"Ann_", 409},     {"ANN", 409},     {"AnnI", 201},
      {"Annl", 409}, {"Bob", 201},  {"B0b", 409},      {"Arnie", 201},   {"Amie", 409},
      {".", 422},    {"-", 422},    {"Ann  Lee", 201}, {"Ann Lee", 409}, {"AnnLee", 409},
  };
  for (const join_case& c : joins) {
    SCOPED_TRACE(c.name);
    const reply r = ask("POST", "/api/players", json{{"name", c.name}}.dump());
    EXPECT_EQ(r.status, c.status) << r.text;
  }
  // Runs of spaces are one in the name kept.
  const reply lee = ask("POST", "/api/players", json{{"name", "Cy  Lee"}}.dump());
  EXPECT_EQ(field(lee.body, "name"), "Cy Lee");
  const std::string token = field(lee.body, "token").get<std::string>();
  EXPECT_EQ(add_track(token, ring_track_picture(0), "?name=Ring").status, 201);
  const reply like = add_track(token, ring_track_picture(1), "?name=R1ng");
  EXPECT_EQ(like.status, 409) << like.text;
  EXPECT_NE(field(like.body, "error").dump().find("Ring"), std::string::npos);
  EXPECT_EQ(add_track(token, ring_track_picture(2), "?name=ice%20ring").status, 409)
      << "a built-in track's name";
  EXPECT_EQ(add_track(token, ring_track_picture(3), "?name=Loop").status, 201);
}

}  // namespace

int main(int argc, char** argv) { return board_test::run_board_tests(argc, argv, "board test"); }
