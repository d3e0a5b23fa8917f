// The board as a whole: the real server on a loopback port over a real
// store, every route and status of its API in one table, the forged laps it
// must see through, a client that will not hurry, many players at once, a
// kill -9 in the middle of a stream of laps, two servers on one database,
// and the audit finding a time changed by hand. Run once with --store=sqlite
// and once with --store=postgresql (a cluster of the test's own).
// clang-format off
#include "tests/board/board_json.h"  // first: before anything brings in the JSON header
// clang-format on

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "gfx/pcx.h"
#include "gfx/pcx_writer.h"
#include "platform/platform.h"
#include "tests/board/board_fixture.h"
#include "tests/board/board_http_client.h"
#include "tests/board/board_program.h"
#include "tests/board/ring_track.h"
#include "track/track.h"
#include "trackkey/track_key.h"

using nlohmann::json;
using namespace board_test;

namespace {

// One board server over a fresh store for each test.
class board : public ::testing::Test {
 protected:
  // Only chooses the database. No server runs yet, so each test calls start itself, with its own
  // options, before it uses ask, join or submit without a port.
  void SetUp() override {
    db_ = g_postgres ? g_cluster->new_database() : folder_.path + "/board.sqlite";
  }

  // The database stays db_, so a test that stops its server and calls start again opens the same
  // store and can look for what the first server kept.
  void start(std::vector<std::string> options = {}) {
    server_ = std::make_unique<board_server>(db_, options);
  }

  // Port 0 stands for the test's own server, here and in the helpers below; any other port reaches
  // a server without touching server_.
  httplib::Client client(int port = 0) {
    httplib::Client c("127.0.0.1", port ? port : server_->port());
    c.set_read_timeout(60, 0);
    c.set_write_timeout(60, 0);
    return c;
  }

  // The status and the JSON of a request (null when the body is not JSON).
  reply ask(const std::string& method, const std::string& path, const std::string& body = "",
            const std::string& token = "", int port = 0) {
    // A track's picture goes as its own type, as the clients send it.
    const char* type = path.rfind("/api/tracks", 0) == 0 && path.find('/', 5) == std::string::npos
                           ? "image/x-pcx"
                           : "application/json";
    // The search for a slash starts at index 5, past the two in "/api/", so a third slash means a
    // path below a track. "/api/tracks" and "/api/tracks?name=x" go as a picture,
    // "/api/tracks/1/laps" as JSON.
    return board_test::ask(port ? port : server_->port(), method, path, body, token,
                           {.type = type});
  }

  std::string join(const std::string& name, int port = 0) {
    return board_test::join(port ? port : server_->port(), name);
  }

  reply submit(const std::string& token, const std::string& track, const std::string& keys,
               int port = 0) {
    return ask("POST", "/api/laps", json{{"track", track}, {"keys", keys}}.dump(), token, port);
  }

  // Members are destroyed in reverse order, so server_ must stay below folder_: the server object
  // goes before the folder that holds its SQLite file.
  temp_folder folder_;
  std::string db_;
  std::unique_ptr<board_server> server_;
};

// One row of the API's table: a request, the status it must get, and what
// else must hold of the answer.
struct api_case {
  // Shown by SCOPED_TRACE with each failure, so it is what tells one row of the table from
  // another.
  const char* what;
  std::string method, path, body;
  // A key into the test's map of tokens, not the token itself, since the real ones exist only once
  // the players have joined. Empty sends no token.
  std::string token;  // "ann", "bob", "wrong" or ""
  int status;
  // Left null, the row checks the status alone.
  std::function<void(const json&)> check = nullptr;
};

// The rows share one server and run in order, and later ones count on what earlier ones stored:
// Ann's laps take ids 1 and 2, Bob's takes 3. One more accepted lap or player in between can shift
// the ids, ranks and player counts expected further down.
TEST_F(board, answers_every_route_with_its_status) {
  start();
  const std::string one = builtin_key(1), two = builtin_key(2);
  const std::string lap = source_file("tests/runs/lap.keys");
  const std::string lap2 = source_file("tests/runs/lap-track2.keys");
  // The wrong token has 32 characters, the length the first row expects of a real one, so its
  // length does not set it apart from a player's token.
  std::map<std::string, std::string> tokens = {{"wrong", std::string(32, 'a')}};
  tokens["ann"] = join("Ann");
  tokens["bob"] = join("Bob");
  auto lap_body = [](const std::string& track, const std::string& keys) {
    return json{{"track", track}, {"keys", keys}}.dump();
  };
  // Makes a check that the answer's "error" holds the given words. The lambda keeps only the
  // pointer, so words must outlive the table; string literals do.
  auto error_names = [](const char* words) {
    return [words](const json& j) {
      ASSERT_TRUE(j.is_object());
      EXPECT_NE(j.value("error", "").find(words), std::string::npos) << j.dump();
    };
  };
  // As many brackets closed as opened: the text is well-formed JSON, so only its depth can be the
  // reason for the refusal.
  std::string nested(1000, '[');
  nested += std::string(1000, ']');
  // Every byte value once, which is not valid UTF-8. A plain dump would throw on it, so the row
  // that sends it asks dump to replace the bad bytes.
  std::string binary;
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  const std::string big_name(25, 'x');

  // Two rows build their keys by position. The cut script finds the first line end from offset 200
  // on, then the next "+up", and keeps two characters of it, so it ends in "+u". The script with
  // NUL bytes gives its length, 6 + 3 + 7 = 16, because a string made from the bare literal would
  // end at the first NUL.
  const api_case cases[] = {
      {"a new player", "POST", "/api/players", R"({"name": "Cy d-e_f.9"})", "", 201,
       [](const json& j) {
         EXPECT_EQ(j["name"], "Cy d-e_f.9");
         EXPECT_EQ(j["token"].get<std::string>().size(), 32u);
       }},
      {"a name taken, in another case", "POST", "/api/players", R"({"name": "aNN"})", "", 409,
       error_names("taken")},
      {"an empty name", "POST", "/api/players", R"({"name": ""})", "", 422, error_names("empty")},
      {"a name with a space at the end", "POST", "/api/players", R"({"name": "Dee "})", "", 422,
       error_names("space")},
      {"a name of 25 characters", "POST", "/api/players", json{{"name", big_name}}.dump(), "",
       422, error_names("longer")},
      {"a name of markup", "POST", "/api/players", R"({"name": "<b>x</b>"})", "", 422,
       error_names("letters")},
      {"a name of SQL", "POST", "/api/players", R"({"name": "x';DROP TABLE laps"})", "",
       422, error_names("letters")},
      {"a name not a string", "POST", "/api/players", R"({"name": 7})", "", 400,
       error_names("not a string")},
      {"no name", "POST", "/api/players", R"({"nom": "x"})", "", 400, error_names("no \"name\"")},
      {"a body not JSON", "POST", "/api/players", "{name: x", "", 400, error_names("not JSON")},
      {"a body not an object", "POST", "/api/players", "[1]", "", 400, error_names("object")},
      {"JSON nested a thousand deep", "POST", "/api/players", nested, "", 400,
       error_names("nests")},
      {"a lap with no token", "POST", "/api/laps", lap_body(one, lap), "", 401,
       error_names("no token")},
      {"a lap with a wrong token", "POST", "/api/laps", lap_body(one, lap), "wrong", 401,
       error_names("no player")},
      {"a lap", "POST", "/api/laps", lap_body(one, lap), "ann", 201,
       [one](const json& j) {
         // The frames come from driving the keys, as the request holds no time. 959 frames in
         // 52.67 s is about 18.2 a second, the same rate as the 500 frames in 27.46 s that a row
         // below claims.
         EXPECT_EQ(j["frames"], 959);
         EXPECT_EQ(j["seconds"], 52.67);
         EXPECT_EQ(j["splits"], json({230, 460, 727}));
         EXPECT_EQ(j["track"], one);
         EXPECT_EQ(j["player"], "Ann");
         EXPECT_EQ(j["rank"], 1);
         EXPECT_EQ(j["best"], true);
         EXPECT_EQ(j["id"], 1);
       }},
      {"the same lap again: no new best", "POST", "/api/laps", lap_body(one, lap), "ann", 201,
       [](const json& j) {
         // A lap that is no new best is still accepted and takes an id of its own, 2, which is why
         // Bob's next one is lap 3.
         EXPECT_EQ(j["best"], false);
         EXPECT_EQ(j["rank"], 1);
       }},
      {"a real lap whose comment claims 500 frames", "POST", "/api/laps",
       lap_body(one, "# lap 1: 500 frames (27.46 s)\n" + shifted(lap_variant(lap, 0), 3)), "bob", 201,
       [](const json& j) {
         // The comment's 500 frames count for nothing, and the three frames of shift do not
         // lengthen the lap. Bob ties with Ann at 959 and ranks second because his lap came later.
         EXPECT_EQ(j["frames"], 959);
         EXPECT_EQ(j["rank"], 2);
         EXPECT_EQ(j["best"], true);
       }},
      {"another track's keys", "POST", "/api/laps", lap_body(one, lap2), "bob", 422,
       error_names("no complete lap")},
      {"keys that drive no lap", "POST", "/api/laps", lap_body(one, "0 +up\n40 +esc\n"), "bob",
       422, error_names("no complete lap")},
      {"keys cut in the middle of a line", "POST", "/api/laps",
       lap_body(one, lap.substr(0, lap.find("+up", lap.find('\n', 200)) + 2)), "bob", 422,
       error_names("not a key script")},
      {"binary keys", "POST", "/api/laps",
       json{{"track", one}, {"keys", binary}}.dump(-1, ' ', false, json::error_handler_t::replace),
       "bob", 422, error_names("not a key script")},
      {"keys with NUL bytes", "POST", "/api/laps",
       lap_body(one, std::string("0 +up\n\0\0\0 +left\n", 16)), "bob", 422,
       error_names("not a key script")},
      {"keys past frame 100,000", "POST", "/api/laps", lap_body(one, "0 +up\n100001 -up\n"),
       "bob", 413, error_names("100000")},
      {"an unknown track", "POST", "/api/laps", lap_body(std::string(64, '0'), lap), "bob", 422,
       error_names("no track")},
      {"a track by number", "POST", "/api/laps", lap_body("1", lap), "bob", 422,
       error_names("64 hex digits")},
      {"a track not a string", "POST", "/api/laps", R"({"track": 1, "keys": "0 +up"})", "bob",
       400, error_names("\"track\" is not a string")},
      {"keys not a string", "POST", "/api/laps", json{{"track", one}, {"keys", {1, 2}}}.dump(),
       "bob", 400, error_names("\"keys\" is not a string")},
      {"the tracks", "GET", "/api/tracks", "", "", 200,
       [one](const json& j) {
         ASSERT_EQ(j.size(), 3u);
         EXPECT_EQ(j[0]["id"], one);
         EXPECT_EQ(j[0]["name"], "Ice Ring");
         EXPECT_EQ(j[0]["number"], 1);
         // Players, not laps: Ann has two laps on this track by now and Bob one.
         EXPECT_EQ(j[0]["players"], 2);
         EXPECT_EQ(j[0]["record"]["player"], "Ann");
         EXPECT_EQ(j[0]["record"]["frames"], 959);
         EXPECT_EQ(j[1]["players"], 0);
         EXPECT_TRUE(j[1]["record"].is_null());
       }},
      {"a track's table: each player once, ties by the earlier lap", "GET",
       "/api/tracks/" + one + "/laps", "", "", 200,
       [](const json& j) {
         ASSERT_EQ(j.size(), 2u);
         EXPECT_EQ(j[0]["rank"], 1);
         EXPECT_EQ(j[0]["player"], "Ann");
         EXPECT_EQ(j[0]["id"], 1);
         EXPECT_EQ(j[1]["rank"], 2);
         EXPECT_EQ(j[1]["player"], "Bob");
         EXPECT_EQ(j[1]["frames"], 959);
         EXPECT_EQ(j[1]["splits"], json({230, 460, 727}));
         // Only the length is checked, since the time itself differs from run to run.
         EXPECT_EQ(j[1]["when"].get<std::string>().size(), 20u);
       }},
      {"a table's page", "GET", "/api/tracks/" + one + "/laps?limit=1&offset=1", "", "", 200,
       [](const json& j) {
         // The offset skips Ann, yet Bob keeps rank 2: ranks count from the top of the whole
         // table, not of the page.
         ASSERT_EQ(j.size(), 1u);
         EXPECT_EQ(j[0]["rank"], 2);
         EXPECT_EQ(j[0]["player"], "Bob");
       }},
      {"a track in capitals", "GET", "/api/tracks/" + two + "/laps", "", "", 200,
       [](const json& j) { EXPECT_EQ(j, json::array()); }},
      {"a limit not a number", "GET", "/api/tracks/" + one + "/laps?limit=ten", "", "", 400,
       error_names("limit")},
      {"a limit too large", "GET", "/api/tracks/" + one + "/laps?limit=1000", "", "", 400,
       error_names("limit")},
      {"the table of no track", "GET", "/api/tracks/" + std::string(64, 'f') + "/laps", "", "",
       404, error_names("no track")},
      {"a lap", "GET", "/api/laps/3", "", "", 200,
       [](const json& j) {
         // Id 3 is Bob's lap from the row with the false comment, after Ann's two.
         EXPECT_EQ(j["player"], "Bob");
         EXPECT_EQ(j["frames"], 959);
       }},
      {"no such lap", "GET", "/api/laps/99", "", "", 404, error_names("no lap")},
      {"a lap not a number", "GET", "/api/laps/x1", "", "", 404, error_names("no lap")},
      {"a built-in track's picture", "GET", "/api/tracks/" + one + "/picture", "", "", 200},
      {"a picture that is no track", "POST", "/api/tracks", "not a picture at all", "ann", 422,
       [](const json& j) {
         EXPECT_NE(j["error"].get<std::string>().find("problem"), std::string::npos);
         ASSERT_TRUE(j["problems"].is_array());
         EXPECT_GE(j["problems"].size(), 1u);
       }},
      {"a track without a token", "POST", "/api/tracks", "x", "", 401, error_names("token")},
      {"a way the API has not", "DELETE", "/api/tracks", "", "", 405, error_names("DELETE")},
      {"a path the API has not", "GET", "/api/nothing", "", "", 404, error_names("no such")},
      {"a path off the API, with no site", "GET", "/index.html", "", "", 404, nullptr},
  };
  for (const api_case& c : cases) {
    SCOPED_TRACE(c.what);
    // tokens.at throws on a name the map lacks, so a misspelt token in a row cannot pass for a
    // request without one.
    const reply r = ask(c.method, c.path, c.body, c.token.empty() ? "" : tokens.at(c.token));
    EXPECT_EQ(r.status, c.status) << r.text.substr(0, 300);
    // The pictures and the page off the API need not be JSON. Where the answer says it is, r.body
    // must have parsed, as ask leaves it null otherwise.
    if (r.type.find("json") != std::string::npos) {
      EXPECT_TRUE(r.body.is_object() || r.body.is_array());
    }
    if (c.check) c.check(r.body);
  }

  // The picture is the track's own; the keys are a lap's and nothing more.
  EXPECT_EQ(ask("GET", "/api/tracks/" + one + "/picture").text, source_file("assets/track1.pcx"));
  const reply keys = ask("GET", "/api/laps/1/keys");
  EXPECT_EQ(keys.status, 200);
  // rfind from position 0 is a test of the prefix, so a charset may follow the type.
  EXPECT_EQ(keys.type.rfind("text/plain", 0), 0u) << keys.type;
  EXPECT_EQ(keys.text.find("token"), std::string::npos);
}

TEST_F(board, kept_keys_replay_to_the_very_lap_in_the_runner) {
  start();
  const std::string token = join("Ann");
  const std::string three = builtin_key(3);
  const reply lap = submit(token, three, source_file("tests/runs/lap-track3.keys"));
  ASSERT_EQ(lap.status, 201) << lap.text;
  const reply keys =
      ask("GET", "/api/laps/" + std::to_string(lap.body["id"].get<long>()) + "/keys");
  ASSERT_EQ(keys.status, 200);
  { std::ofstream(folder_.path + "/lap.keys") << keys.text; }
  // The block above closed the key file, so the runner finds it written out in full.
  const std::string runner = std::string(VANTREL_BINARY_DIR) + "/tools/vantrel-replay";
  ASSERT_EQ(shell(runner + " --track 3 --keys " + folder_.path +
                  "/lap.keys --laps --frames 200000 >" + folder_.path + "/laps.txt"),
            0);
  // The expected line is made of the board's own answer, so the test holds the board and the
  // runner to the same frames, seconds and splits without fixing any of them here.
  char expected[128];
  std::snprintf(expected, sizeof expected, "lap 1: %ld frames (%.2f s) splits %ld %ld %ld\n",
                lap.body["frames"].get<long>(), lap.body["seconds"].get<double>(),
                lap.body["splits"][0].get<long>(), lap.body["splits"][1].get<long>(),
                lap.body["splits"][2].get<long>());
  // The kept keys stop with Esc just past the lap: the runner sees that lap alone.
  EXPECT_EQ(read_text(folder_.path + "/laps.txt"), expected);
}

TEST_F(board, a_players_track_is_checked_kept_and_driven) {
  start();
  const std::string token = join("Ann");
  const std::string picture = ring_track_picture();
  httplib::Client c = client();
  auto sent = c.Post("/api/tracks?name=Ring%20Road", {{"Authorization", "Bearer " + token}},
                     picture, "image/x-pcx");
  // An httplib result is empty when the connection itself failed, and must be tested before it is
  // read through.
  ASSERT_TRUE(sent);
  ASSERT_EQ(sent->status, 201) << sent->body;
  const json added = json::parse(sent->body);
  const std::string key = added["id"];
  EXPECT_EQ(added["name"], "Ring Road");
  // The picture comes back byte for byte, not decoded and written anew.
  EXPECT_EQ(ask("GET", "/api/tracks/" + key + "/picture").text, picture);
  const reply tracks = ask("GET", "/api/tracks");
  // The three built-in tracks and this one, which is listed after them.
  ASSERT_EQ(tracks.body.size(), 4u);
  EXPECT_EQ(tracks.body[3]["id"], key);
  EXPECT_EQ(tracks.body[3]["name"], "Ring Road");
  // Up and a little left, round the ring: whatever lap that is, the board
  // times it as the runner does.
  const reply none = submit(token, key, "0 +esc\n");
  EXPECT_EQ(none.status, 422);
  auto again =
      c.Post("/api/tracks", {{"Authorization", "Bearer " + token}}, picture, "image/x-pcx");
  ASSERT_TRUE(again);
  // The second sending carries no name, so it is the picture that is recognised, not "Ring Road".
  EXPECT_EQ(again->status, 409);
}

TEST_F(board, cuts_off_a_client_that_sends_a_byte_a_second) {
  start({"--request-seconds", "2"});
  raw_client slow(server_->port());
  // The request has no blank line, and repeating it from the start makes none either, so the
  // server never sees the end of the head.
  const std::string request = "GET /api/tracks HTTP/1.1\r\nHost: x\r\nX-Slow: ";
  const auto began = std::chrono::steady_clock::now();
  bool cut = false;
  // Each byte a little after the last, far more often than the idle limit:
  // only a deadline on the whole request stops it.
  for (int i = 0; i < 100 && !cut; ++i) {
    // A failed send counts as cut off too, since the server may close between two bytes. The wait
    // for the close is also the pause before the next byte.
    cut = !slow.send_text(request.substr(i % request.size(), 1)) || slow.closed_within(250);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  EXPECT_TRUE(cut) << "still connected after " << seconds << " s";
  // Well above the 2 s the server was given, to leave room for a slow machine, but low enough to
  // show that a deadline ended the connection.
  EXPECT_LT(seconds, 10.0);
  // The slow client must not have taken the server down or kept it from others.
  EXPECT_EQ(ask("GET", "/api/tracks").status, 200);
}

TEST_F(board, bounds_heads_and_bodies) {
  start();
  {
    raw_client huge_head(server_->port());
    huge_head.send_text(
        "GET /api/tracks HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(100000, 'h') + "\r\n\r\n");
    const std::string answer = huge_head.answer(20);
    // Closing without a word is as good as an error status here; only a 200 would mean that the
    // head was accepted.
    EXPECT_TRUE(answer.empty() || answer.find(" 200 ") == std::string::npos)
        << answer.substr(0, 80);
  }
  {
    // 10 MB announced: refused on the head alone, before any of it is read.
    raw_client big_body(server_->port());
    // The length is 10 x 1024 x 1024, and no byte of the body follows, so a server that waited for
    // the body would have nothing to answer.
    big_body.send_text(
        "POST /api/laps HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
        "Content-Length: 10485760\r\n\r\n");
    const std::string answer = big_body.answer(20);
    EXPECT_NE(answer.find("HTTP/1.1 413"), std::string::npos) << answer.substr(0, 200);
  }
  {
    // Sent in chunks with no length said: refused once past 1 MiB.
    raw_client chunked(server_->port());
    chunked.send_text(
        "POST /api/players HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
    // The chunk size is in hexadecimal: 10000 is 65536 bytes. Sixteen chunks make exactly 1 MiB,
    // and the seventeenth goes past it.
    const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
    // The sending is all in the condition, so the loop also ends once the server has closed its
    // side.
    for (int i = 0; i < 17 && chunked.send_text(chunk); ++i) {
    }
    // Its result is ignored, as the server may have refused the body already; the answer read next
    // decides.
    chunked.send_text("0\r\n\r\n");
    const std::string answer = chunked.answer(20);
    EXPECT_NE(answer.find("HTTP/1.1 413"), std::string::npos) << answer.substr(0, 200);
  }
  EXPECT_EQ(ask("GET", "/api/tracks").status, 200);
}

TEST_F(board, limits_laps_a_minute_from_a_player_and_an_address) {
  start({"--laps-per-player", "2", "--laps-per-address", "3"});
  const std::string one = builtin_key(1), keys = source_file("tests/runs/lap.keys");
  const std::string ann = join("Ann"), bob = join("Bob");
  EXPECT_EQ(submit(ann, one, keys).status, 201);
  EXPECT_EQ(submit(ann, one, keys).status, 201);
  // Ann's own limit of 2 stops this one while the address still has room for a third lap, and the
  // message must name her.
  const reply third = submit(ann, one, keys);
  EXPECT_EQ(third.status, 429);
  EXPECT_NE(third.text.find("Ann"), std::string::npos);
  // Accepted only because Ann's refused lap did not count against the address: 2 of hers and 1 of
  // Bob's make 3.
  EXPECT_EQ(submit(bob, one, lap_variant(keys, 0)).status, 201);  // the address's third
  // Bob has sent just one lap that counted, so this refusal can only come from the address's
  // limit.
  EXPECT_EQ(submit(bob, one, lap_variant(keys, 1)).status, 429);
}

TEST_F(board, many_players_at_once_leave_a_consistent_table) {
  // All 12 x 6 = 72 laps come from one address within moments, so both limits are raised far out
  // of the way.
  start({"--laps-per-player", "1000", "--laps-per-address", "100000"});
  const std::string one = builtin_key(1), keys = source_file("tests/runs/lap.keys");
  constexpr int kPlayers = 12, kLapsEach = 6;
  std::vector<std::string> tokens;
  for (int p = 0; p < kPlayers; ++p) tokens.push_back(join("Player " + std::to_string(p)));
  std::mutex lock;
  std::map<std::string, long> best;  // player -> fewest frames answered
  // The threads only count their failures; the check is made once, after they have joined.
  std::atomic<int> failures{0};
  std::vector<std::thread> senders;
  for (int p = 0; p < kPlayers; ++p)
    senders.emplace_back([&, p] {
      for (int k = 0; k < kLapsEach; ++k) {
        // Waiting longer on the line gives the same lap; some laps are
        // driven with a second lap after, which is no faster.
        const reply r = submit(tokens[p], one, shifted(lap_variant(keys, p), (p * 7 + k * 3) % 40));
        if (r.status != 201) {
          ++failures;
          continue;
        }
        const std::lock_guard<std::mutex> hold(lock);
        const std::string name = "Player " + std::to_string(p);
        const long frames = r.body["frames"];
        // The count is asked first because best[name] would create an entry of 0 for a new player,
        // and no lap is below that.
        if (!best.count(name) || frames < best[name]) best[name] = frames;
      }
    });
  // After the joins only this thread uses best, so the checks below read it without the lock.
  for (std::thread& t : senders) t.join();
  EXPECT_EQ(failures, 0);
  // The limit is above the 12 players, so one page holds the whole table.
  const reply table = ask("GET", "/api/tracks/" + one + "/laps?limit=100");
  ASSERT_EQ(table.body.size(), static_cast<size_t>(kPlayers));
  std::set<std::string> seen;
  for (size_t i = 0; i < table.body.size(); ++i) {
    const json& row = table.body[i];
    EXPECT_EQ(row["rank"], i + 1);
    EXPECT_TRUE(seen.insert(row["player"]).second) << row["player"] << " twice";
    // The table must show the fewest frames among the answers the player received, whichever order
    // the laps were stored in.
    EXPECT_EQ(row["frames"], best[row["player"]]);
    if (i > 0) {
      const json& above = table.body[i - 1];
      // Strict order: fewer frames first, and among equal frames the lower id, which is the
      // earlier lap.
      EXPECT_TRUE(above["frames"] < row["frames"] ||
                  (above["frames"] == row["frames"] && above["id"] < row["id"]));
    }
  }
  EXPECT_EQ(ask("GET", "/api/tracks").body[0]["players"], kPlayers);
}

TEST_F(board, every_answered_lap_survives_a_kill_9) {
  // Every lap kept, so that every one answered can be looked for.
  start({"--laps-per-player", "100000", "--laps-per-address", "100000", "--laps-kept", "1000000"});
  const std::string one = builtin_key(1), keys = source_file("tests/runs/lap.keys");
  const std::string token = join("Ann");
  std::mutex lock;
  std::vector<long> answered;
  std::atomic<bool> killed{false};
  std::vector<std::thread> senders;
  // Copied before the threads start: with a port given, submit does not touch server_, which this
  // thread stops while they are still sending.
  const int port = server_->port();
  for (int s = 0; s < 4; ++s)
    senders.emplace_back([&] {
      while (!killed) {
        const reply r = submit(token, one, keys, port);
        // Between the kill and the flag requests fail; such a lap was not promised to anyone, so
        // its id is not recorded.
        if (r.status != 201) continue;
        const std::lock_guard<std::mutex> hold(lock);
        answered.push_back(r.body["id"]);
      }
    });
  // Killed while laps are on their way, once enough have been answered.
  for (;;) {
    {
      const std::lock_guard<std::mutex> hold(lock);
      // Forty answers first, so that there is enough to look for. The senders go on while the
      // signal is sent, so it can strike in the middle of a lap.
      if (answered.size() >= 40) break;
    }
    std::this_thread::yield();
  }
  // The status a shell gives for death by a signal: 128 + 9 = 137. Anything else would mean that
  // the server ended some other way.
  EXPECT_EQ(server_->stop(SIGKILL), 128 + SIGKILL);
  killed = true;
  for (std::thread& t : senders) t.join();
  // The same database, opened as the kill left it.
  start();
  // One direction only: each answered lap must be there. A lap stored but not yet answered when
  // the kill came is no error.
  for (long id : answered) {
    const reply r = ask("GET", "/api/laps/" + std::to_string(id));
    EXPECT_EQ(r.status, 200) << "lap " << id << " was answered and is gone";
    EXPECT_EQ(r.body.value("frames", 0), 959);
  }
  // Ann sent all the laps, and the table shows a player once.
  EXPECT_EQ(ask("GET", "/api/tracks/" + one + "/laps").body.size(), 1u);
}

TEST_F(board, ends_cleanly_on_sigterm) {
  start();
  const std::string token = join("Ann");
  EXPECT_EQ(submit(token, builtin_key(1), source_file("tests/runs/lap.keys")).status, 201);
  // Status 0, not 128 + SIGTERM: the server handles the signal and ends by itself.
  EXPECT_EQ(server_->stop(SIGTERM), 0);
  EXPECT_NE(server_->log().find("stopped by SIGTERM"), std::string::npos) << server_->log();
  EXPECT_NE(server_->log().find("127.0.0.1 POST /api/laps 201"), std::string::npos);
  // No token in the log.
  EXPECT_EQ(server_->log().find(token), std::string::npos);
  // Without --laps-kept or any other option, the restarted server still finds the lap of the first
  // one.
  start();
  EXPECT_EQ(ask("GET", "/api/laps/1").status, 200);
}

TEST_F(board, two_servers_on_one_database_serve_one_board) {
  if (!g_postgres) GTEST_SKIP() << "two servers share a board through PostgreSQL";
  // Both start at once on the new database, and both make its tables.
  std::unique_ptr<board_server> second;
  std::string failed;
  // The exception is caught inside the thread, because one that leaves a thread's function ends
  // the whole program.
  std::thread starting([&] {
    try {
      second = std::make_unique<board_server>(db_);
    } catch (const std::exception& e) {
      failed = e.what();
    }
  });
  std::string first_failed;
  // Caught here too, so that the thread is joined either way; destroying a thread not yet joined
  // would end the program as well.
  try {
    start();
  } catch (const std::exception& e) {
    first_failed = e.what();
  }
  // The thread writes second and failed, so neither may be read before this join.
  starting.join();
  ASSERT_TRUE(server_) << first_failed;
  ASSERT_TRUE(second) << failed;
  board_server& other = *second;
  const std::string one = builtin_key(1), keys = source_file("tests/runs/lap.keys");
  const std::string token = join("Ann", server_->port());
  // The token was given out by the first server and is used at the second, so players must be
  // looked up in the database, not in one server's memory.
  const reply lap = submit(token, one, keys, other.port());
  ASSERT_EQ(lap.status, 201) << lap.text;
  const reply table = ask("GET", "/api/tracks/" + one + "/laps", "", "", server_->port());
  ASSERT_EQ(table.body.size(), 1u);
  EXPECT_EQ(table.body[0]["id"], lap.body["id"]);
  // The name was taken through the first server, and the second refuses it in another case as
  // well.
  EXPECT_EQ(ask("POST", "/api/players", R"({"name": "ann"})", "", other.port()).status, 409);
  // A track added through one is driven through the other.
  httplib::Client c = client(server_->port());
  auto added = c.Post("/api/tracks", {{"Authorization", "Bearer " + token}}, ring_track_picture(),
                      "image/x-pcx");
  ASSERT_TRUE(added);
  ASSERT_EQ(added->status, 201) << added->body;
  const std::string key = json::parse(added->body)["id"];
  // Asked before the lap below because an unknown track would also get 422 there; this 200 shows
  // that the second server has the track.
  EXPECT_EQ(ask("GET", "/api/tracks/" + key + "/picture", "", "", other.port()).status, 200);
  EXPECT_EQ(submit(token, key, "0 +esc\n", other.port()).status, 422);
}

TEST_F(board, audit_finds_a_time_changed_by_hand) {
  start();
  const std::string one = builtin_key(1), three = builtin_key(3);
  const std::string ann = join("Ann"), bob = join("Bob");
  ASSERT_EQ(submit(ann, one, source_file("tests/runs/lap.keys")).status, 201);
  // The second lap stored, so its id is 2, the one the UPDATE below changes.
  ASSERT_EQ(submit(bob, one, shifted(lap_variant(source_file("tests/runs/lap.keys"), 0), 5)).status,
            201);
  ASSERT_EQ(submit(bob, three, source_file("tests/runs/lap-track3.keys")).status, 201);
  // The server is stopped first, so nothing else is at work in the database while it is audited
  // and edited.
  ASSERT_EQ(server_->stop(SIGTERM), 0);
  const std::string board = program();
  const std::string out = folder_.path + "/audit.txt";
  EXPECT_EQ(shell(board + " audit --db '" + db_ + "' >" + out), 0) << read_text(out);
  EXPECT_NE(read_text(out).find("3 laps driven again, 0 do not"), std::string::npos)
      << read_text(out);

  // The keys stay as they were and still drive 959 frames, so only driving the lap again can show
  // that 500 is false.
  const std::string change = "UPDATE laps SET frames = 500 WHERE id = 2";
  if (g_postgres)
    ASSERT_EQ(g_cluster->sql(db_, change), 0);
  else
    ASSERT_EQ(shell("sqlite3 '" + db_ + "' '" + change + "'"), 0);
  // A finding is status 1, so a script can act on the audit without reading its text.
  EXPECT_EQ(shell(board + " audit --db '" + db_ + "' >" + out), 1);
  const std::string found = read_text(out);
  EXPECT_NE(found.find("lap 2 by Bob: stored as 500 frames"), std::string::npos) << found;
  EXPECT_NE(found.find("1 does not"), std::string::npos) << found;

  // The export holds the board without its tokens, and audits the same.
  const std::string exported = folder_.path + "/board.jsonl";
  ASSERT_EQ(shell(board + " export --db '" + db_ + "' >" + exported), 0);
  const std::string text = read_text(exported);
  EXPECT_EQ(text.find(ann), std::string::npos);
  EXPECT_EQ(text.find("token"), std::string::npos);
  EXPECT_NE(text.find("\"kind\":\"player\""), std::string::npos);
  // The export carries both the stored time and the keys, so the false 500 travels with it and is
  // found without the database.
  EXPECT_EQ(shell(board + " audit --from " + exported + " >" + out), 1);
  EXPECT_NE(read_text(out).find("lap 2 by Bob: stored as 500 frames"), std::string::npos);
}

TEST_F(board, serves_the_site_beside_the_api) {
  const std::string site = folder_.path + "/site";
  // An index page, an empty folder, a hidden file, and a file just outside the site that must
  // never be served.
  shell("mkdir -p " + site + "/sub && printf '<p>page</p>' >" + site + "/index.html && printf x >" +
        site + "/.hidden && printf 'secret' >" + folder_.path + "/outside.txt");
  start({"--site", site});
  const reply page = ask("GET", "/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.text, "<p>page</p>");
  EXPECT_EQ(page.type.rfind("text/html", 0), 0u);
  EXPECT_EQ(ask("GET", "/.hidden").status, 404);
  // A folder without an index page is a 404, not a list of its files.
  EXPECT_EQ(ask("GET", "/sub/").status, 404);
  // A raw connection sends the path with its ".." exactly as written here.
  raw_client sneaky(server_->port());
  sneaky.send_text("GET /../outside.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  const std::string answer = sneaky.answer(20);
  // Any status will do, as long as the outside file's text is not in the answer.
  EXPECT_EQ(answer.find("secret"), std::string::npos) << answer;
  EXPECT_EQ(ask("GET", "/api/tracks").status, 200);
}

TEST_F(board, client_commands_send_read_and_fetch) {
  start();
  const std::string url = "http://127.0.0.1:" + std::to_string(server_->port());
  // The data folder lies in the test's own, so the tokens the commands keep never mix with those
  // of the user running the test.
  const std::string run = "XDG_DATA_HOME='" + folder_.path + "/data' " + program();
  const std::string lap = std::string(VANTREL_SOURCE_DIR) + "/tests/runs/lap.keys";
  const std::string out = folder_.path + "/out.txt", err = folder_.path + "/err.txt";
  // Each command overwrites both files, so they must be read before the next one runs.
  auto said = [&](const std::string& command) {
    return shell(run + " " + command + " >" + out + " 2>" + err);
  };
  ASSERT_EQ(said("submit " + lap + " --board " + url + " --track 1 --player Ann"), 0)
      << read_text(err);
  EXPECT_NE(read_text(out).find("Ann: registered on " + url), std::string::npos) << read_text(out);
  EXPECT_NE(read_text(out).find("lap 959 frames, 52.67 s, rank 1 of 1, a new best (lap #1 on the "
                                "board)"),
            std::string::npos)
      << read_text(out);
  // The token is the player's alone, and used again without registering.
  const std::string data = folder_.path + "/data/vantrel";
  // The name is a pattern: a second token file would make stat print two lines, and the comparison
  // would fail. It checks one file as well as its mode.
  EXPECT_EQ(shell("test \"$(stat -c %a " + data + "/board-*.token)\" = 600"), 0);
  // The board with a slash at the end, the track by key instead of number, the name in another
  // case: all must lead to the token already kept.
  ASSERT_EQ(
      said("submit " + lap + " --board " + url + "/ --track " + builtin_key(1) + " --player ann"),
      0)
      << read_text(err);
  // Compared whole, so that neither a registration line nor "a new best" can slip in. The lap is
  // stored as the second, though it only equals the first.
  EXPECT_EQ(read_text(out), "lap 959 frames, 52.67 s, rank 1 of 1 (lap #2 on the board)\n");
  ASSERT_EQ(said("top --board " + url + " --track 1"), 0) << read_text(err);
  EXPECT_EQ(read_text(out), "   1  Ann                          959  52.67\n");

  const std::string ghost = folder_.path + "/ghost.keys";
  ASSERT_EQ(said("ghost --board " + url + " --track 1 -o " + ghost), 0) << read_text(err);
  // The board's keys, their replay line naming the file written.
  std::string kept = ask("GET", "/api/laps/1/keys").text;
  // The 15 characters replaced are "--keys lap.keys". If the kept text lacked them, find would
  // give npos and replace would throw.
  kept.replace(kept.find("--keys lap.keys"), 15, "--keys " + ghost);
  EXPECT_EQ(read_text(ghost), kept);
  const std::string runner = std::string(VANTREL_BINARY_DIR) + "/tools/vantrel-replay";
  ASSERT_EQ(shell(runner + " --keys " + ghost + " --laps --frames 5000 >" + out), 0);
  EXPECT_EQ(read_text(out), "lap 1: 959 frames (52.67 s) splits 230 460 727\n");

  // Refusals: one line, status 1; a command line that makes no sense: 2.
  EXPECT_EQ(said("ghost --board " + url + " --track 1 --rank 2 -o " + ghost), 1);
  EXPECT_EQ(read_text(err), "vantrel-board: the table has no rank 2\n");
  // The temporary stream closes at the end of this statement, so the command below reads a
  // finished file.
  std::ofstream(folder_.path + "/still.keys") << "0 +esc\n";
  EXPECT_EQ(
      said("submit " + folder_.path + "/still.keys --board " + url + " --track 1 --player Ann"), 1);
  EXPECT_NE(read_text(err).find("the board refused the lap: the keys drive no complete lap"),
            std::string::npos)
      << read_text(err);
  // A board that does not answer is status 1 like a refusal, since the command line itself made
  // sense.
  EXPECT_EQ(said("top --board http://127.0.0.1:1 --track 1"), 1);
  EXPECT_NE(read_text(err).find("cannot reach the board at http://127.0.0.1:1"), std::string::npos);
  // Track 9 and the ftp address below are mistakes in the command line, hence 2.
  EXPECT_EQ(said("top --board " + url + " --track 9"), 2);
  EXPECT_EQ(said("top --board ftp://x --track 1"), 2);

  // Without --board: the board the settings file names, as the game reads it.
  const std::string config = folder_.path + "/config";
  shell("mkdir -p " + config + "/vantrel");
  // The variable is set in front of the command, so the same string runs before and after the
  // settings file is written, and only that file changes the result.
  const std::string settled =
      "XDG_CONFIG_HOME='" + config + "' " + run + " top --track 1 >" + out + " 2>" + err;
  EXPECT_EQ(shell(settled), 2) << "no settings file: no board";
  EXPECT_NE(read_text(err).find("needs --board URL, or board = URL in " + config +
                                "/vantrel/vantrel.conf"),
            std::string::npos)
      << read_text(err);
  // The note after the address must be dropped as a comment, or the command would take it as part
  // of the URL.
  std::ofstream(config + "/vantrel/vantrel.conf") << "board = " << url << "  # the club's\n";
  ASSERT_EQ(shell(settled), 0) << read_text(err);
  EXPECT_EQ(read_text(out), "   1  Ann                          959  52.67\n");
}

}  // namespace

int main(int argc, char** argv) { return board_test::run_board_tests(argc, argv, "board test"); }
