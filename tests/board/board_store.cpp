// The board's store under the faults a database has: PostgreSQL restarted
// and away under a running board, a cluster that allows fewer connections
// than a server wants, connections ended under it. The real server over a
// real store; run once with --store=sqlite and once with --store=postgresql
// (a cluster of the test's own), each case where its store matters.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "tests/board/board_fixture.h"
#include "tests/board/board_http_client.h"
#include "tests/board/board_program.h"
#include "track/track.h"
#include "trackkey/track_key.h"

using nlohmann::json;
using namespace board_test;

namespace {

// Polls `done` every 50 ms until it holds or `seconds` pass; whether it held.
bool within(int seconds, const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

reply submit(int port, const std::string& token, const std::string& track,
             const std::string& keys) {
  return ask(port, "POST", "/api/laps", json{{"track", track}, {"keys", keys}}.dump(), token);
}

class store : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = g_postgres ? g_cluster->new_database() : folder_.path + "/board.sqlite";
  }
  void start(std::vector<std::string> options = {}) {
    server_ = std::make_unique<board_server>(db_, options);
  }
  int port() const { return server_->port(); }

  // A new, empty store of this run's kind, `name` telling it apart.
  std::string another_db(const std::string& name) {
    return g_postgres ? g_cluster->new_database() : folder_.path + "/" + name + ".sqlite";
  }

  // Runs SQL on a store by hand, as an operator (or an intruder) would,
  // with its foreign keys not enforced; its status.
  int by_hand(const std::string& db, const std::string& sql) {
    if (g_postgres) return g_cluster->sql(db, "SET session_replication_role = replica; " + sql);
    return shell("sqlite3 '" + db + "' '" + sql + "'");
  }

  // Runs a file of SQL on a store as it is written (triggers and foreign
  // keys as the store has them); its status.
  int sql_file(const std::string& db, const std::string& sql) {
    const std::string file = folder_.path + "/edit.sql";
    std::ofstream(file) << sql;
    if (g_postgres) return shell("psql -q -X -v ON_ERROR_STOP=1 '" + db + "' -f " + file);
    return shell("sqlite3 '" + db + "' <" + file);
  }

  temp_folder folder_;
  std::string db_;
  std::unique_ptr<board_server> server_;
};

const std::string kUnlimited[] = {"--laps-per-player", "1000000", "--laps-per-address", "1000000"};

TEST_F(store, answers_laps_again_once_postgresql_is_back) {
  if (!g_postgres) GTEST_SKIP() << "a SQLite file does not restart";
  start({kUnlimited[0], kUnlimited[1], kUnlimited[2], kUnlimited[3]});
  const std::string one = builtin_key(1), keys = source_file("tests/runs/lap.keys");
  const std::string ann = join(port(), "Ann");
  ASSERT_EQ(submit(port(), ann, one, keys).status, 201);
  long laps = 1;
  auto lap_answered = [&] {
    const reply r = submit(port(), ann, one, keys);
    EXPECT_TRUE(r.status == 201 || r.status == 503) << r.status << " " << r.text;
    laps += r.status == 201;
    return r.status == 201;
  };

  // Restarted while the board is idle: every connection it holds is gone,
  // which the first read and the first lap find out, and go on with new ones.
  ASSERT_EQ(g_cluster->stop(), "");
  ASSERT_EQ(g_cluster->start_again(), "");
  const reply read = ask(port(), "GET", "/api/laps/1");
  EXPECT_EQ(read.status, 200) << read.text;
  const reply lap = submit(port(), ann, one, keys);
  EXPECT_EQ(lap.status, 201) << lap.text;
  laps += lap.status == 201;
  EXPECT_TRUE(within(30, lap_answered)) << "no lap answered after PostgreSQL restarted";

  // Away for a while, laps sent meanwhile: each is told 503 at once, and
  // laps are answered again once it is back.
  ASSERT_EQ(g_cluster->stop(), "");
  for (int i = 0; i < 5; ++i) {
    const reply r = submit(port(), ann, one, keys);
    EXPECT_EQ(r.status, 503) << r.text;
    EXPECT_EQ(ask(port(), "GET", "/api/tracks").status == 0, false) << "a read never answered";
  }
  ASSERT_EQ(g_cluster->start_again(), "");
  EXPECT_TRUE(within(30, lap_answered)) << "no lap answered after PostgreSQL came back";
  EXPECT_TRUE(within(30, [&] { return ask(port(), "GET", "/api/tracks").status == 200; }));

  // Every lap answered is there; the table is whole.
  const reply table = ask(port(), "GET", "/api/tracks/" + one + "/laps");
  ASSERT_EQ(table.status, 200) << table.text;
  ASSERT_EQ(table.body.size(), 1u);
  EXPECT_EQ(table.body[0].value("player", ""), "Ann");
  const std::string count = g_cluster->sql_rows(db_, "SELECT count(*) FROM laps");
  EXPECT_EQ(std::atol(count.c_str()), laps) << count;
}

// A board of four laps: Ann's two of 959 frames on track 1 (laps 1 and 2),
// Bob's of 947 there (lap 3), so Bob is first and Ann second on her earlier
// lap; and Cy's on track 3 (lap 4). Stopped when made.
void make_audited_board(const std::string& db) {
  board_server server(db);
  const std::string one = builtin_key(1), keys = source_file("tests/runs/lap.keys");
  const std::string ann = join(server.port(), "Ann"), bob = join(server.port(), "Bob"),
                    cy = join(server.port(), "Cy");
  EXPECT_EQ(submit(server.port(), ann, one, keys).status, 201);
  EXPECT_EQ(submit(server.port(), ann, one, shifted(keys, 5)).status, 201);
  const reply record = submit(server.port(), bob, one, source_file("tests/runs/ghost.keys"));
  EXPECT_EQ(record.status, 201);
  EXPECT_EQ(record.body.value("frames", 0), 947);
  EXPECT_EQ(
      submit(server.port(), cy, builtin_key(3), source_file("tests/runs/lap-track3.keys")).status,
      201);
  EXPECT_EQ(server.stop(SIGTERM), 0);
}

struct audit_case {
  const char* what;
  std::string sql;                 // the edit by hand; "" for none
  int status;                      // the audit's
  std::vector<std::string> lines;  // what its report says, each somewhere
};

TEST_F(store, audit_rebuilds_the_tables_and_finds_them_edited_by_hand) {
  const std::string one = builtin_key(1);
  const std::string table = "the table of track " + one;
  const audit_case cases[] = {
      {"nothing changed",
       "",
       0,
       {"4 laps driven again, 0 do not drive the time stored",
        "2 tables rebuilt from the laps, 0 rows are not what the board serves; 0 laps of "
        "players gone"}},
      {"frames: Bob's best made slower, so Ann is served first",
       "UPDATE bests SET frames = 990 WHERE player = 2",
       1,
       {table + ", rank 1: serves Ann's lap 1 (959 frames), but the laps drive Bob's lap 3 (947 "
                "frames) there",
        table + ", rank 2: serves Bob's lap 3 (990 frames), but the laps drive Ann's lap 1",
        "2 rows are not"}},
      {"which lap: Ann's later lap of the same time",
       "UPDATE bests SET lap = 2 WHERE player = 1",
       1,
       {table + ", rank 2: serves Ann's lap 2 (959 frames), but the laps drive Ann's lap 1",
        "1 row is not"}},
      {"whose lap: Bob's row on Ann's lap",
       "UPDATE bests SET lap = 1 WHERE player = 2",
       1,
       {table + ", rank 1: serves Bob's lap 1 (947 frames), but the laps drive Bob's lap 3"}},
      {"a row gone",
       "DELETE FROM bests WHERE player = 2",
       1,
       {table + ", rank 1: serves Ann's lap 1 (959 frames), but the laps drive Bob's lap 3",
        table + ", rank 2: missing; the laps drive Ann's lap 1 there"}},
      {"a lap whose keys drive no lap any more",
       "UPDATE laps SET keys = substr(keys, 1, 9) WHERE id = 3",
       1,
       {"lap 3 by Bob: ",
        table + ", rank 1: serves Bob's lap 3 (947 frames), but the laps drive Ann's lap 1",
        table + ", rank 2: serves Ann's lap 1 (959 frames), past the 1 row the laps drive"}},
      {"the third split",
       "UPDATE laps SET split3 = split3 + 1 WHERE id = 3",
       1,
       {"lap 3 by Bob: stored as 947 frames (frames ",
        "splits 229 457 721), but its keys drive 947 frames",
        table + ", rank 1: serves Bob's lap 3 (947 frames) with the splits 229 457 721, but its "
                "keys drive 229 457 720"}},
      {"a player gone",
       "DELETE FROM bests WHERE player = 3; DELETE FROM players WHERE id = 3",
       1,
       {"lap 4: its player is gone",
        "1 table rebuilt from the laps, 0 rows are not what the board serves; 1 lap of players "
        "gone"}},
  };
  int n = 0;
  for (const audit_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string db = another_db("audited" + std::to_string(++n));
    make_audited_board(db);
    if (!c.sql.empty()) {
      ASSERT_EQ(by_hand(db, c.sql), 0) << c.sql;
    }
    const std::string out = folder_.path + "/audit.txt";
    EXPECT_EQ(shell(program() + " audit --db '" + db + "' >" + out + " 2>&1"), c.status);
    const std::string report = read_text(out);
    for (const std::string& line : c.lines)
      EXPECT_NE(report.find(line), std::string::npos) << line << "\nnot in:\n" << report;
  }
}

// Many laps of the same players at once, on several connections each (a
// player's devices, a script): PostgreSQL's writers never deadlock on the
// table's rows, and every lap is answered.
TEST_F(store, writers_never_deadlock_on_one_players_laps_sent_at_once) {
  if (!g_postgres) GTEST_SKIP() << "SQLite has one writer";
  start({kUnlimited[0], kUnlimited[1], kUnlimited[2], kUnlimited[3]});
  auto deadlocks = [] {
    const std::string log = g_cluster->server_log();
    long n = 0;
    for (size_t at = log.find("deadlock detected"); at != std::string::npos;
         at = log.find("deadlock detected", at + 1))
      ++n;
    return n;
  };
  const long before = deadlocks();
  const std::string one = builtin_key(1), keys = source_file("tests/runs/lap.keys");
  constexpr int kPlayers = 6, kConnectionsEach = 8, kLapsEach = 6;
  std::vector<std::string> tokens;
  for (int p = 0; p < kPlayers; ++p) tokens.push_back(join(port(), "Player " + std::to_string(p)));
  std::atomic<int> answered{0};
  std::map<int, int> refused;
  std::mutex lock;
  std::vector<std::thread> senders;
  for (int c = 0; c < kPlayers * kConnectionsEach; ++c)
    senders.emplace_back([&, c] {
      for (int k = 0; k < kLapsEach; ++k) {
        const reply r = submit(port(), tokens[c % kPlayers], one,
                               shifted(lap_variant(keys, c % kPlayers), (c + k) % 9));
        if (r.status == 201) {
          ++answered;
          continue;
        }
        const std::lock_guard<std::mutex> hold(lock);
        ++refused[r.status];
      }
    });
  for (std::thread& t : senders) t.join();
  EXPECT_EQ(answered, kPlayers * kConnectionsEach * kLapsEach);
  for (const auto& [status, count] : refused) ADD_FAILURE() << count << " laps told " << status;
  EXPECT_EQ(deadlocks(), before) << "PostgreSQL broke deadlocks between the board's writers";
  const reply table = ask(port(), "GET", "/api/tracks/" + one + "/laps");
  EXPECT_EQ(table.body.size(), static_cast<size_t>(kPlayers)) << table.text;
}

// No lap is answered before its commit: a commit made to fail at COMMIT
// itself (a deferred foreign key, which the store checks only then) is
// answered 503, and nothing of it is kept; once it can commit, 201. A board
// that answered first would say 201 for a lap that is not there.
TEST_F(store, no_lap_is_answered_before_its_commit) {
  start();
  const std::string one = builtin_key(1), keys = source_file("tests/runs/lap.keys");
  const std::string ann = join(port(), "Ann");
  const std::string gate =
      g_postgres
          ? "CREATE TABLE gate_parent (id BIGINT PRIMARY KEY);\n"
            "CREATE TABLE gate (x BIGINT REFERENCES gate_parent (id) DEFERRABLE INITIALLY "
            "DEFERRED);\n"
            "CREATE FUNCTION gate_lap() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN INSERT INTO "
            "gate VALUES (NEW.id); RETURN NEW; END $$;\n"
            "CREATE TRIGGER gate_laps AFTER INSERT ON laps FOR EACH ROW EXECUTE FUNCTION "
            "gate_lap();\n"
          : "CREATE TABLE gate_parent (id INTEGER PRIMARY KEY);\n"
            "CREATE TABLE gate (x INTEGER REFERENCES gate_parent (id) DEFERRABLE INITIALLY "
            "DEFERRED);\n"
            "CREATE TRIGGER gate_laps AFTER INSERT ON laps BEGIN INSERT INTO gate VALUES (NEW.id); "
            "END;\n";
  ASSERT_EQ(sql_file(db_, gate), 0);
  for (int i = 0; i < 3; ++i) {
    const reply r = submit(port(), ann, one, keys);
    EXPECT_EQ(r.status, 503) << r.text;
  }
  EXPECT_EQ(ask(port(), "GET", "/api/tracks/" + one + "/laps").text, "[]");
  EXPECT_EQ(ask(port(), "GET", "/api/laps/1").status, 404);
  ASSERT_EQ(
      sql_file(db_, "DROP TRIGGER gate_laps" + std::string(g_postgres ? " ON laps" : "") + ";\n"),
      0);
  const reply lap = submit(port(), ann, one, keys);
  ASSERT_EQ(lap.status, 201) << lap.text;
  EXPECT_EQ(ask(port(), "GET", "/api/laps/" + std::to_string(lap.body.value("id", 0))).status, 200);
}

// A full disk: the lap is refused (503) and the log names the cause as the
// database said it, not the rollback that followed; what was answered stays.
TEST_F(store, a_full_disk_is_named_in_the_log) {
  if (g_postgres) GTEST_SKIP() << "the disk under PostgreSQL is its own";
  if (shell("unshare -rm true 2>/dev/null") != 0)
    GTEST_SKIP() << "no mount namespace of our own (unshare -rm) for a small disk";
  // A small disk of its own: a tmpfs mounted in a namespace of the server's.
  const std::string disk = folder_.path + "/disk";
  ASSERT_EQ(shell("mkdir " + disk), 0);
  board_server server(
      disk + "/board.sqlite",
      {kUnlimited[0], kUnlimited[1], kUnlimited[2], kUnlimited[3], "--laps-kept", "1000000"},
      {"unshare", "-rm", "sh", "-c",
       "mount -t tmpfs -o size=256k tmpfs " + disk + " && exec \"$0\" \"$@\" 2>&1"});
  const std::string one = builtin_key(1), keys = source_file("tests/runs/lap.keys");
  const std::string ann = join(server.port(), "Ann");
  std::vector<long> answered;
  reply refused;
  for (int i = 0; i < 500 && refused.status == 0; ++i) {
    const reply r = submit(server.port(), ann, one, shifted(keys, i % 50));
    if (r.status == 201)
      answered.push_back(r.body.value("id", 0L));
    else
      refused = r;
  }
  EXPECT_EQ(refused.status, 503) << refused.text;
  EXPECT_FALSE(answered.empty());
  for (long id : answered)
    EXPECT_EQ(ask(server.port(), "GET", "/api/laps/" + std::to_string(id)).status, 200) << id;
  EXPECT_EQ(ask(server.port(), "GET", "/api/tracks").status, 200);
  server.stop(SIGTERM);
  EXPECT_NE(server.log().find("database or disk is full"), std::string::npos) << server.log();
  EXPECT_EQ(server.log().find("cannot rollback"), std::string::npos) << server.log();
}

// The board's own sessions on the cluster, not counting psql's.
long board_sessions(postgres_cluster& cluster, const std::string& url) {
  const std::string n = cluster.sql_rows(
      url,
      "SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend' AND "
      "application_name <> 'psql'");
  EXPECT_FALSE(n.empty()) << "cannot count the board's sessions";
  return n.empty() ? -1 : std::atol(n.c_str());
}

TEST_F(store, keeps_to_its_connections_on_a_cluster_that_allows_few) {
  if (!g_postgres) GTEST_SKIP() << "connection limits are PostgreSQL's";
  postgres_cluster small;
  const std::string why = small.start("-c max_connections=10");
  ASSERT_EQ(why, "");
  const std::string url = small.url("postgres");

  // More than the cluster allows: one line saying why, status 1, at once.
  const std::string out = folder_.path + "/out.txt", err = folder_.path + "/err.txt";
  EXPECT_EQ(shell(program() + " serve --db '" + url +
                  "' --listen 127.0.0.1:0 --db-connections 40 >" + out + " 2>" + err),
            1);
  const std::string said = read_text(err);
  EXPECT_NE(said.find("too many clients"), std::string::npos) << said;
  EXPECT_NE(said.find("connection "), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(said.find("terminate"), std::string::npos) << said;

  // Within them: many readers at once never make it open more, nor do
  // connections ended under it; it is answering again once they are opened anew.
  constexpr long kConnections = 6;
  board_server board(url, {"--db-connections", std::to_string(kConnections), kUnlimited[0],
                           kUnlimited[1], kUnlimited[2], kUnlimited[3]});
  const std::string one = builtin_key(1), keys = source_file("tests/runs/lap.keys");
  const std::string ann = join(board.port(), "Ann");
  ASSERT_EQ(submit(board.port(), ann, one, keys).status, 201);
  std::atomic<bool> done{false};
  std::atomic<int> unanswered{0}, reads{0};
  std::map<int, int> statuses;
  std::mutex lock;
  std::vector<std::thread> readers;
  for (int t = 0; t < 24; ++t)
    readers.emplace_back([&, t] {
      while (!done) {
        const reply r = t % 8 == 0 ? submit(board.port(), ann, one, keys)
                                   : ask(board.port(), "GET", "/api/tracks/" + one + "/laps");
        ++reads;
        if (r.status == 0) ++unanswered;
        const std::lock_guard<std::mutex> hold(lock);
        ++statuses[r.status];
      }
    });
  long most = 0;
  auto sample = [&] {
    most = std::max(most, board_sessions(small, url));
    return true;
  };
  for (int i = 0; i < 20; ++i) sample();
  // Every session of the board ended under it.
  small.sql(url,
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE backend_type = 'client "
            "backend' AND pid <> pg_backend_pid()");
  for (int i = 0; i < 20; ++i) sample();
  const int before = reads;
  const bool answering = within(30, [&] {
    sample();
    return reads > before + 50 && ask(board.port(), "GET", "/api/tracks").status == 200;
  });
  done = true;
  for (std::thread& t : readers) t.join();
  EXPECT_TRUE(answering);
  EXPECT_LE(most, kConnections);
  EXPECT_GT(most, 0);
  EXPECT_EQ(unanswered, 0);
  for (const auto& [status, count] : statuses)
    EXPECT_TRUE(status == 200 || status == 201 || status == 503) << count << " times " << status;
  EXPECT_EQ(ask(board.port(), "GET", "/api/tracks/" + one + "/laps").status, 200);
}

}  // namespace

int main(int argc, char** argv) {
  return board_test::run_board_tests(argc, argv, "board store test");
}
