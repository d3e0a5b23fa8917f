// The operator's reading commands on PostgreSQL (audit, export) answer from
// the database alone, so they open no connection that listens for other
// servers' laps; a server does. PostgreSQL's own log of connections tells.
// Run once with --store=sqlite (skipped: SQLite has no listener) and once
// with --store=postgresql.
// clang-format off
#include "tests/board/board_json.h"  // first: before anything brings in the JSON header
// clang-format on

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/board/board_fixture.h"
#include "tests/board/board_program.h"

using nlohmann::json;
using namespace board_test;

namespace {

// The listening connections PostgreSQL's log tells of, to that database.
long listeners_logged(const std::string& database) {
  const std::string log = g_cluster->server_log();
  long n = 0;
  for (size_t at = log.find("connection authorized"); at != std::string::npos;
       at = log.find("connection authorized", at + 1)) {
    const std::string line = log.substr(at, log.find('\n', at) - at);
    if (line.find("database=" + database + " ") != std::string::npos &&
        line.find("application_name=vantrel-board listener") != std::string::npos)
      ++n;
  }
  return n;
}

TEST(reading_commands, audit_and_export_open_no_listener) {
  if (!g_postgres) GTEST_SKIP() << "only PostgreSQL's servers listen for each other's laps";
  const std::string admin = g_cluster->url("postgres");
  ASSERT_EQ(g_cluster->sql(admin, "ALTER SYSTEM SET log_connections = on"), 0);
  ASSERT_EQ(g_cluster->sql(admin, "SELECT pg_reload_conf()"), 0);
  const std::string url = g_cluster->new_database();
  const size_t name_at = url.find("@/") + 2;
  const std::string database = url.substr(name_at, url.find('?') - name_at);
  {
    // A server listens, and the log says so: the way of telling works. Its
    // laps give the audit and the export something to read.
    board_server server(url);
    const std::string lap = source_file("tests/runs/lap.keys");
    int variant = 0;
    for (const char* name : {"Ann", "Bob", "Cy"}) {
      httplib::Client c("127.0.0.1", server.port());
      c.set_read_timeout(60, 0);
      const auto joined = c.Post("/api/players", json{{"name", name}}.dump(), "application/json");
      ASSERT_TRUE(joined && joined->status == 201);
      const std::string token = json::parse(joined->body)["token"].get<std::string>();
      const auto sent =
          c.Post("/api/laps", {{"Authorization", "Bearer " + token}},
                 json{{"track", builtin_key(1)}, {"keys", lap_variant(lap, variant++)}}.dump(),
                 "application/json");
      ASSERT_TRUE(sent && sent->status == 201) << (sent ? sent->body : "no answer");
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (listeners_logged(database) == 0 && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(listeners_logged(database), 1) << g_cluster->server_log();
  }
  const temp_folder scratch;
  for (const char* command : {"audit", "export"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(
        shell(program() + " " + command + " --db '" + url + "' >" + scratch.path + "/out 2>&1"), 0)
        << read_text(scratch.path + "/out");
    EXPECT_EQ(listeners_logged(database), 1) << "a listener opened by " << command;
  }
}

}  // namespace

int main(int argc, char** argv) { return board_test::run_board_tests(argc, argv, "board test"); }
