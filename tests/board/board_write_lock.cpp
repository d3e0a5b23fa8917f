// A write while another process holds the SQLite file's write lock for a
// moment (an operator's command, a sqlite3 shell in a transaction): it waits
// for the lock, up to the store's busy time, and is answered 201 once the
// lock goes, not 503 at once. Run once with --store=sqlite and once with
// --store=postgresql (where the case is skipped: its writers wait on locks
// as long as they are held).
// clang-format off
#include "tests/board/board_json.h"  // first: before anything brings in the JSON header
// clang-format on

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "tests/board/board_http_client.h"
#include "tests/board/board_program.h"
#include "tests/board/ops_server.h"

using nlohmann::json;
using namespace board_test;

namespace {

using steady = std::chrono::steady_clock;

// The value of one sample of a Prometheus text page ("name{labels}"); -1
// when the page has no such sample.
double sample(const std::string& page, const std::string& name) {
  for (const std::string& line : lines_of(page))
    if (line.rfind(name + " ", 0) == 0) return std::atof(line.c_str() + name.size() + 1);
  return -1;
}

// A sqlite3 shell holding the file's write lock from when holds() is true
// until let_go() or its end.
class sqlite_hand {
 public:
  sqlite_hand(const std::string& db, const std::string& folder) {
    const std::string held = folder + "/held";
    hand_ = popen(("sqlite3 '" + db + "' >/dev/null").c_str(), "w");
    if (!hand_) return;
    std::fprintf(hand_, "BEGIN IMMEDIATE;\n.once %s\nSELECT 1;\n", held.c_str());
    std::fflush(hand_);
    for (int i = 0; i < 600 && access(held.c_str(), F_OK) != 0; ++i)
      poll(nullptr, 0, 50);  // waits for the hand's lock, not for a time
    holds_ = access(held.c_str(), F_OK) == 0;
  }
  ~sqlite_hand() { let_go(); }
  bool holds() const { return holds_; }
  void let_go() {
    if (!hand_) return;
    std::fprintf(hand_, "COMMIT;\n");
    pclose(hand_);
    hand_ = nullptr;
  }

 private:
  std::FILE* hand_ = nullptr;
  bool holds_ = false;
};

class write_lock : public ::testing::Test {
 public:
  void SetUp() override {
    db_ = g_postgres ? g_cluster->new_database() : folder_.path + "/board.sqlite";
    errors_ = folder_.path + "/errors.log";
  }

  void start() {
    server_ = std::make_unique<ops_server>(
        std::vector<std::string>{"serve", "--db", db_, "--listen", "127.0.0.1:0",
                                 "--metrics-listen", "127.0.0.1:0"},
        errors_);
  }

  int metrics_port() {
    const std::string said = "metrics on http://127.0.0.1:";
    const std::string log = server_->log();
    const size_t at = log.find(said);
    return at == std::string::npos ? 0 : std::atoi(log.c_str() + at + said.size());
  }

  double writer_in_use() {
    httplib::Client c("127.0.0.1", metrics_port());
    c.set_read_timeout(20, 0);
    httplib::Result r = c.Get("/metrics");
    return sample(r && r->status == 200 ? r->body : std::string(),
                  "vantrel_board_db_connections{role=\"writer\",state=\"in_use\"}");
  }

  // The status and body of a request (0 when no answer came).
  std::pair<int, std::string> ask(const std::string& method, const std::string& path,
                                  const std::string& body = "", const std::string& token = "") {
    const reply r =
        board_test::ask(server_->port(), method, path, body, token, {.write_seconds = 20});
    return {r.status, r.text};
  }

  std::string join(const std::string& name) { return board_test::join(server_->port(), name); }

  temp_folder folder_;
  std::string db_, errors_;
  std::unique_ptr<ops_server> server_;
};

// A write the board makes, sent while the hand holds the lock.
struct held_write {
  const char* what;
  std::function<std::pair<int, std::string>(write_lock&, const std::string& token)> send;
};

TEST_F(write_lock, a_write_waits_for_a_lock_held_a_moment_and_commits_once_it_goes) {
  if (g_postgres) GTEST_SKIP() << "a case of SQLite's write lock";
  start();
  ASSERT_NE(metrics_port(), 0) << server_->log();
  const std::string token = join("Ann");
  ASSERT_FALSE(token.empty());
  const held_write writes[] = {
      // Its commit reads before it writes: the upgrade SQLite would refuse at once.
      {"a lap",
       [](write_lock& t, const std::string& key) {
         return t.ask(
             "POST", "/api/laps",
             json{{"track", builtin_key(1)}, {"keys", source_file("tests/runs/lap.keys")}}.dump(),
             key);
       }},
      {"a new player",
       [](write_lock& t, const std::string&) {
         return t.ask("POST", "/api/players", json{{"name", "Bea"}}.dump());
       }},
  };
  for (const held_write& w : writes) {
    SCOPED_TRACE(w.what);
    sqlite_hand hand(db_, folder_.path);
    ASSERT_TRUE(hand.holds()) << "sqlite3 never took the lock";
    std::future<std::pair<int, std::string>> answer =
        std::async(std::launch::async, [&] { return w.send(*this, token); });
    // The hand lets go once the writer is in its commit (waiting on the
    // lock), or once the answer came without waiting (the fault).
    const auto give_up = steady::now() + std::chrono::seconds(60);
    while (writer_in_use() != 1 && steady::now() < give_up &&
           answer.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    }
    hand.let_go();
    const auto [status, body] = answer.get();
    EXPECT_EQ(status, 201) << body << "\n" << read_text(errors_);
  }
  // The lap is on its table.
  const auto [status, body] = ask("GET", "/api/tracks/" + builtin_key(1) + "/laps");
  EXPECT_EQ(status, 200);
  EXPECT_NE(body.find("\"Ann\""), std::string::npos) << body;
}

}  // namespace

int main(int argc, char** argv) { return board_test::run_board_tests(argc, argv, "board test"); }
