// A store that fails in the middle of a request, on a read or a write: the
// request is answered 503 (never the 401, 404 or 409 a store that found
// nothing would give), the reason goes to the log and not to the client, and
// the next request, once the store is whole, is answered as ever. The store
// is made to fail by hand: a table renamed away under the running board (an
// operator's slip), then named back. Run once with --store=sqlite and once
// with --store=postgresql (a cluster of the test's own).
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include "tests/board/board_fixture.h"
#include "tests/board/board_http_client.h"
#include "tests/board/board_json.h"
#include "tests/board/board_program.h"

using nlohmann::json;
using namespace board_test;

namespace {

// A request while `table` is away, and what it is answered once it is back.
struct failing_read {
  const char* what;
  const char* table;
  const char* method;
  std::string path, body;
  bool signed_in;
  int status_when_whole;
};

TEST(store_fails, mid_request_is_503_and_the_next_request_is_answered) {
  temp_folder folder;
  const std::string db = g_postgres ? g_cluster->new_database() : folder.path + "/board.sqlite";
  // The log's errors (on stderr) with the rest, for the test to read.
  board_server server(db, {}, {"sh", "-c", "exec \"$0\" \"$@\" 2>&1"});
  const int port = server.port();
  const std::string one = builtin_key(1);
  const reply joined = ask(port, "POST", "/api/players", json{{"name", "Ann"}}.dump(), "");
  ASSERT_EQ(joined.status, 201) << joined.text;
  const std::string ann = field(joined.body, "token").get<std::string>();
  const std::string lap_body =
      json{{"track", one}, {"keys", source_file("tests/runs/lap.keys")}}.dump();
  const reply lap = ask(port, "POST", "/api/laps", lap_body, ann);
  ASSERT_EQ(lap.status, 201) << lap.text;
  const std::string lap_path = "/api/laps/" + std::to_string(field(lap.body, "id").get<long>());
  const std::string nowhere = "/api/tracks/" + std::string(64, 'a') + "/laps";

  // Tables that the board reads only from memory once answered come first,
  // before anything has put them there.
  const failing_read cases[] = {
      {"a list of tracks", "bests", "GET", "/api/tracks", "", false, 200},
      {"a track's table", "bests", "GET", "/api/tracks/" + one + "/laps", "", false, 200},
      {"a player signed in", "players", "GET", "/api/players/me", "", true, 200},
      {"a new player", "players", "POST", "/api/players", json{{"name", "Bea"}}.dump(), false, 201},
      {"a lap", "laps", "GET", lap_path, "", false, 200},
      {"a lap's keys", "laps", "GET", lap_path + "/keys", "", false, 200},
      {"a lap stored", "laps", "POST", "/api/laps", lap_body, true, 201},
      {"a track that is not on the board", "tracks", "GET", nowhere, "", false, 404},
  };
  auto rename = [&](const std::string& from, const std::string& to) {
    const std::string sql = "ALTER TABLE " + from + " RENAME TO " + to;
    return g_postgres ? g_cluster->sql(db, sql) : shell("sqlite3 '" + db + "' '" + sql + "'");
  };
  for (const failing_read& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string away = std::string(c.table) + "_away";
    ASSERT_EQ(rename(c.table, away), 0);
    const reply failed = ask(port, c.method, c.path, c.body, c.signed_in ? ann : "");
    EXPECT_EQ(failed.status, 503) << failed.text;
    EXPECT_EQ(failed.body, json({{"error", "the board's store failed; try again later"}}))
        << failed.text;
    ASSERT_EQ(rename(away, c.table), 0);
    const reply whole = ask(port, c.method, c.path, c.body, c.signed_in ? ann : "");
    EXPECT_EQ(whole.status, c.status_when_whole) << whole.text;
  }
  ASSERT_EQ(server.stop(SIGTERM), 0);
  // Each failure's reason, in the database's words, is in the log.
  for (const char* table : {"bests", "players", "laps", "tracks"}) {
    const std::string reason = g_postgres ? "relation \"" + std::string(table) + "\" does not exist"
                                          : "no such table: " + std::string(table);
    EXPECT_NE(server.log().find(reason), std::string::npos) << reason << "\n" << server.log();
  }
}

}  // namespace

int main(int argc, char** argv) {
  return board_test::run_board_tests(argc, argv, "board store failure test");
}
