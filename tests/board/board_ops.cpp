// The board as its operator sees it: the log, the health check, the
// settings file, the moderation commands, backups and the metrics, each on a
// real server over a real store. Run once with --store=sqlite and once with
// --store=postgresql (a cluster of the test's own).
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "tests/board/board_http_client.h"
#include "tests/board/board_program.h"
#include "tests/board/ops_server.h"
#include "track/track.h"
#include "trackkey/track_key.h"

using nlohmann::json;
using namespace board_test;

namespace {

class ops : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = g_postgres ? g_cluster->new_database() : folder_.path + "/board.sqlite";
    errors_ = folder_.path + "/errors.log";
  }

  void start(std::vector<std::string> options = {}, bool drain = true) {
    std::vector<std::string> args = {"serve", "--db", db_, "--listen", "127.0.0.1:0"};
    args.insert(args.end(), options.begin(), options.end());
    server_ = std::make_unique<ops_server>(args, errors_, drain);
  }

  reply ask(const std::string& method, const std::string& path, const std::string& body = "",
            const std::string& token = "") {
    reply out = board_test::ask(server_->port(), method, path, body, token,
                                {.read_seconds = 20, .write_seconds = 20});
    // Fields are read with value(): anything but an object reads as none.
    if (!out.body.is_object()) out.body = nlohmann::json::object();
    return out;
  }

  std::string join(const std::string& name) { return board_test::join(server_->port(), name); }

  reply submit(const std::string& token, const std::string& keys, int track = 1) {
    return ask("POST", "/api/laps", json{{"track", builtin_key(track)}, {"keys", keys}}.dump(),
               token);
  }

  temp_folder folder_;
  std::string db_, errors_;
  std::unique_ptr<ops_server> server_;
};

// The JSON lines of a log, the others left out.
std::vector<json> json_lines(const std::string& log) {
  std::vector<json> all;
  for (const std::string& line : lines_of(log)) {
    json j = json::parse(line, nullptr, false);
    if (j.is_object()) all.push_back(j);
  }
  return all;
}

TEST_F(ops, a_stalled_log_reader_stalls_no_request) {
  if (g_postgres) GTEST_SKIP() << "the log is the same over either store";
  // The log is never read while the requests come: the pipe fills after a
  // few hundred lines, and a server that waited on it would answer no more.
  start({"--log-lines", "50"}, false);
  constexpr int kRequests = 2000;
  httplib::Client c("127.0.0.1", server_->port());
  c.set_read_timeout(20, 0);
  int answered = 0;
  for (int i = 0; i < kRequests; ++i) {
    httplib::Result r = c.Get("/api/tracks");
    if (!r || r->status != 200) {
      ADD_FAILURE() << "request " << i << " was not answered while the log's reader slept";
      break;
    }
    ++answered;
  }
  ASSERT_EQ(answered, kRequests);
  // Once read, the log has each request's line or counts it dropped.
  long lines = 0, dropped = 0;
  const auto tally = [&](const std::string& log) {
    lines = dropped = 0;
    for (const std::string& line : lines_of(log)) {
      if (line.find(" GET /api/tracks 200 ") != std::string::npos) ++lines;
      if (line.find(" dropped: the log's reader") != std::string::npos) {
        std::istringstream words(line);
        std::string time, id;
        long n = 0;
        words >> time >> id >> n;
        dropped += n;
      }
    }
    return lines + dropped == kRequests;
  };
  EXPECT_TRUE(server_->read_log(60, tally)) << lines << " lines and " << dropped << " dropped";
  EXPECT_GT(dropped, 0) << "the pipe never filled: the test stalled nothing";
  EXPECT_EQ(server_->stop(SIGTERM), 0);
}

TEST_F(ops, each_log_line_names_its_request_and_never_a_token) {
  if (g_postgres) GTEST_SKIP() << "the log is the same over either store";
  start({"--log-format", "json"});
  const std::string token = join("Ann");
  const reply lap = submit(token, source_file("tests/runs/lap.keys"));
  ASSERT_EQ(lap.status, 201) << lap.text;
  const reply missing = ask("GET", "/api/nothing/here");
  ASSERT_EQ(missing.status, 404);
  const reply wrong = submit(std::string(32, 'a'), "0 +esc\n");
  ASSERT_EQ(wrong.status, 401);
  struct seen {
    const reply* answer;
    const char *method, *path;
  } const cases[] = {{&lap, "POST", "/api/laps"},
                     {&missing, "GET", "/api/nothing/here"},
                     {&wrong, "POST", "/api/laps"}};
  for (const seen& s : cases) {
    SCOPED_TRACE(s.path);
    ASSERT_EQ(s.answer->request_id.size(), 16u) << "X-Request-Id: " << s.answer->request_id;
    json line;
    const bool found = server_->read_log(30, [&](const std::string& log) {
      for (const json& j : json_lines(log))
        if (j.value("id", "") == s.answer->request_id) line = j;
      return line.is_object();
    });
    ASSERT_TRUE(found) << "no log line has the request id " << s.answer->request_id << "\n"
                       << server_->log();
    EXPECT_EQ(line.value("method", ""), s.method);
    EXPECT_EQ(line.value("path", ""), s.path);
    EXPECT_EQ(line.value("status", 0), s.answer->status);
    EXPECT_EQ(line.value("bytes", size_t{0}), s.answer->text.size());
    EXPECT_EQ(line.value("address", ""), "127.0.0.1");
    EXPECT_GE(line.value("ms", -1.0), 0.0);
    const std::string time = line.value("time", "");
    EXPECT_EQ(time.size(), 24u) << time;  // 2027-01-02T01:23:43.123Z
    EXPECT_EQ(time.substr(time.size() - 1), "Z") << time;
  }
  const std::vector<std::string> ids = {lap.request_id, missing.request_id, wrong.request_id};
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_EQ(server_->stop(SIGTERM), 0);
  const std::string all = server_->log() + read_text(errors_);
  EXPECT_EQ(all.find(token), std::string::npos) << "the token is in the log";
}

TEST_F(ops, the_text_log_has_the_same_fields) {
  if (g_postgres) GTEST_SKIP() << "the log is the same over either store";
  start();
  const reply r = ask("GET", "/api/tracks");
  ASSERT_EQ(r.status, 200);
  std::string line;
  ASSERT_TRUE(server_->read_log(30, [&](const std::string& log) {
    for (const std::string& l : lines_of(log))
      if (l.find(r.request_id) != std::string::npos) line = l;
    return !line.empty();
  })) << server_->log();
  // TIME ID ADDRESS METHOD PATH STATUS BYTES MS
  std::istringstream words(line);
  std::string time, id, address, method, path, ms;
  int status = 0;
  size_t bytes = 0;
  words >> time >> id >> address >> method >> path >> status >> bytes >> ms;
  EXPECT_EQ(time.size(), 24u) << line;
  EXPECT_EQ(id, r.request_id) << line;
  EXPECT_EQ(address, "127.0.0.1") << line;
  EXPECT_EQ(method, "GET") << line;
  EXPECT_EQ(path, "/api/tracks") << line;
  EXPECT_EQ(status, 200) << line;
  EXPECT_EQ(bytes, r.text.size()) << line;
  EXPECT_EQ(ms.substr(ms.size() - 2), "ms") << line;
}

TEST_F(ops, health_says_whether_a_write_would_commit_now) {
  start({"--health-wait-ms", "300"});
  const reply ok = ask("GET", "/api/health");
  ASSERT_EQ(ok.status, 200) << ok.text;
  EXPECT_EQ(ok.body, json({{"store", g_postgres ? "postgresql" : "sqlite"}, {"writes", "ok"}}));
  if (g_postgres) return;  // PostgreSQL stopped under the server: a case of its own
  // A hand on the SQLite file holds its write lock: no lap could be
  // committed now, and the health check says so within its wait.
  const std::string held = folder_.path + "/held";
  std::FILE* hand = popen(("sqlite3 " + db_ + " >/dev/null").c_str(), "w");
  ASSERT_NE(hand, nullptr);
  std::fprintf(hand, "BEGIN IMMEDIATE;\n.once %s\nSELECT 1;\n", held.c_str());
  std::fflush(hand);
  for (int i = 0; i < 600 && access(held.c_str(), F_OK) != 0; ++i)
    poll(nullptr, 0, 50);  // waits for the hand's lock, not for a time
  ASSERT_EQ(access(held.c_str(), F_OK), 0) << "sqlite3 never took the lock";
  // The answer before the lock holds for a second; then the next check.
  reply failing;
  const auto stop_asking = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (failing.status != 503 && std::chrono::steady_clock::now() < stop_asking)
    failing = ask("GET", "/api/health");
  EXPECT_EQ(failing.status, 503) << failing.text;
  EXPECT_EQ(failing.body.value("writes", ""), "failing") << failing.text;
  EXPECT_NE(failing.body.value("error", "").find("did not commit within 300 ms"), std::string::npos)
      << failing.text;
  // Reads go on meanwhile.
  EXPECT_EQ(ask("GET", "/api/tracks").status, 200);
  std::fprintf(hand, "COMMIT;\n");
  pclose(hand);
  reply again;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (again.status != 200 && std::chrono::steady_clock::now() < give_up)
    again = ask("GET", "/api/health");
  EXPECT_EQ(again.status, 200) << again.text;
}

TEST_F(ops, health_fails_while_postgresql_is_away_and_recovers_with_it) {
  if (!g_postgres) GTEST_SKIP() << "a case of PostgreSQL";
  start({"--health-wait-ms", "2000"});
  const reply ok = ask("GET", "/api/health");
  ASSERT_EQ(ok.status, 200) << ok.text;
  ASSERT_EQ(g_cluster->stop(), "");
  // Whatever fails below, the cluster is up again for the next test.
  struct started_again {
    bool done = false;
    ~started_again() {
      if (!done) g_cluster->start_again();
    }
  } restart;
  // The answer before the stop holds for a second; then the writer fails.
  reply failing;
  const auto stop_asking = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (failing.status != 503 && std::chrono::steady_clock::now() < stop_asking)
    failing = ask("GET", "/api/health");
  EXPECT_EQ(failing.status, 503) << failing.text << read_text(errors_);
  EXPECT_EQ(failing.body.value("store", ""), "postgresql") << failing.text;
  EXPECT_EQ(failing.body.value("writes", ""), "failing") << failing.text;
  restart.done = true;
  ASSERT_EQ(g_cluster->start_again(), "");
  reply again;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (again.status != 200 && std::chrono::steady_clock::now() < give_up)
    again = ask("GET", "/api/health");
  EXPECT_EQ(again.status, 200) << again.text;
  // The log has the reason (written by the log's thread: waited for).
  const auto log_give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (read_text(errors_).find("health: ") == std::string::npos &&
         std::chrono::steady_clock::now() < log_give_up)
    poll(nullptr, 0, 50);
  EXPECT_NE(read_text(errors_).find("health: "), std::string::npos) << read_text(errors_);
}

// vantrel-board with these words, its status, standard output and error.
struct run_result {
  int status = -1;
  std::string out, err;
};

run_result run_board(const temp_folder& folder, const std::string& words) {
  const std::string out = folder.path + "/run.out", err = folder.path + "/run.err";
  run_result r;
  r.status = shell("cd " + folder.path + " && timeout 60 " + program() + " " + words + " >" + out +
                   " 2>" + err + " </dev/null");
  r.out = read_text(out);
  r.err = read_text(err);
  return r;
}

TEST_F(ops, the_settings_file_sets_every_option_and_the_command_line_wins) {
  if (g_postgres) GTEST_SKIP() << "the settings are the same over either store";
  const std::string conf = folder_.path + "/board.conf";
  // The file names the store, the log's format and the limits; the command
  // line the port and a limit of its own, which win.
  std::ofstream(conf) << "# the board's settings\n"
                      << "db = " << db_ << "\n"
                      << "listen = 127.0.0.1:1   # taken over by the command line\n"
                      << "\n"
                      << "laps-per-player = 1\n"
                      << "log-format = json\n";
  server_ = std::make_unique<ops_server>(
      std::vector<std::string>{"serve", "--config", conf, "--listen", "127.0.0.1:0",
                               "--laps-per-player", "2"},
      errors_);
  EXPECT_NE(server_->port(), 1);
  const std::string token = join("Ann");
  EXPECT_EQ(submit(token, source_file("tests/runs/lap.keys"), 1).status, 201);
  EXPECT_EQ(submit(token, source_file("tests/runs/lap-track2.keys"), 2).status, 201);
  const reply third = submit(token, source_file("tests/runs/lap.keys"), 1);
  EXPECT_EQ(third.status, 429) << "--laps-per-player 2 was not taken: " << third.text;
  const reply& second = third;
  // The log is JSON, as the file says.
  EXPECT_TRUE(server_->read_log(30, [&](const std::string& log) {
    for (const json& j : json_lines(log))
      if (j.value("id", "") == second.request_id) return true;
    return false;
  })) << server_->log();
  EXPECT_EQ(server_->stop(SIGTERM), 0);
  // The store is the file's: the lap is there.
  const run_result audit = run_board(folder_, "audit --config " + conf);
  EXPECT_EQ(audit.status, 0) << audit.err;
  EXPECT_NE(audit.out.find("2 laps driven again"), std::string::npos) << audit.out;
}

TEST_F(ops, every_option_of_serve_is_a_setting) {
  if (g_postgres) GTEST_SKIP() << "the settings are the same over either store";
  // Each option --help lists for serve, given in a file with a bad value,
  // is refused as that setting (so every one is read from the file).
  const run_result help = run_board(folder_, "--help");
  ASSERT_EQ(help.status, 0);
  std::vector<std::string> names;
  for (const std::string& line : lines_of(help.out)) {
    const size_t at = line.find("    --");
    if (at == 0) names.push_back(line.substr(6, line.find(' ', 6) - 6));
  }
  ASSERT_GT(names.size(), 10u) << help.out;
  // The package's settings file tells of each.
  const std::string packaged = source_file("board/service/board.conf");
  for (const std::string& name : names) {
    if (name == "config") continue;
    const bool told = packaged.find("\n" + name + " =") != std::string::npos ||
                      packaged.find("\n#" + name + " =") != std::string::npos;
    EXPECT_TRUE(told) << name << " is not in board/service/board.conf: add it there, with its "
                      << "default, as '#" << name << " = ...'";
  }
  // Each name with a value no number or checked text takes, then a line no
  // board takes: a number is refused on its own line, a free text (a path,
  // a URL) is taken and the next line refused; an unknown name would be
  // refused on its own line as no setting. Nothing starts either way.
  const std::string conf = folder_.path + "/bad.conf";
  for (const std::string& name : names) {
    if (name == "config") continue;
    SCOPED_TRACE(name);
    std::ofstream(conf) << "# a setting\n\n" << name << " = 99999999999999999999x\nnone = 0\n";
    const run_result r = run_board(folder_, "serve --config " + conf + " --listen 127.0.0.1:0");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.find(":3: no setting"), std::string::npos) << r.err;
    const bool own_line = r.err.rfind(conf + ":3: ", 0) == 0;
    if (own_line) {
      EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err.rfind(conf + ":4: no setting 'none'", 0), 0u) << r.err;
    }
  }
}

TEST_F(ops, a_settings_line_the_board_cannot_use_is_named_and_it_does_not_start) {
  if (g_postgres) GTEST_SKIP() << "the settings are the same over either store";
  const std::string conf = folder_.path + "/board.conf";
  struct bad_line {
    const char* what;
    std::string text;
    std::string said;
  } const cases[] = {
      {"no equals sign", "db " + db_, ":2: expected 'name = value', not 'db "},
      {"an unknown setting", "lap-per-player = 3", ":2: no setting 'lap-per-player'"},
      {"an option's dashes", "--db = x", ":2: no setting '--db'"},
      {"a number out of bounds", "laps-per-player = 0", ":2: laps-per-player: '0' is not from 1"},
      {"not a number", "threads = four", ":2: threads: 'four' is not a whole number"},
      {"a bad address", "listen = localhost", ":2: listen takes ADDR:PORT"},
      {"a bad log format", "log-format = xml", ":2: log-format takes text or json"},
      {"a setting twice", "listen = 127.0.0.1:0\nlisten = 127.0.0.1:1",
       ":3: listen is set already, on line 2"},
      {"audit's own option", "from = x.jsonl", ":2: no setting 'from'"},
      {"bytes that are not text", "\xff\x01 = 1", ":2: no setting '\\xFF\\x01'"},
  };
  for (const bad_line& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(conf) << "# the board\n" << c.text << "\n";
    const run_result r = run_board(folder_, "serve --config " + conf + " --listen 127.0.0.1:0");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out.find("listening"), std::string::npos) << "it started: " << r.out;
    EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind(conf + c.said, 0), 0u) << r.err;
  }
  const run_result missing = run_board(folder_, "serve --config " + folder_.path + "/none.conf");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, folder_.path + "/none.conf: No such file or directory\n");
}

TEST_F(ops, a_backup_taken_during_a_stream_of_laps_holds_each_answered_before_it) {
  if (g_postgres) {
    const run_result r = run_board(folder_, "backup --db '" + db_ + "' " + folder_.path + "/x");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("pg_dump"), std::string::npos) << r.err;
    return;
  }
  // Every lap kept (none is pruned as neither a best nor among the latest),
  // so that every lap answered is one the copy must hold.
  start(
      {"--laps-per-player", "1000000", "--laps-per-address", "1000000", "--laps-kept", "1000000"});
  // Two players, each driving laps on a track of their own, without a pause.
  std::mutex lock;
  std::vector<int64_t> answered;
  std::atomic<bool> stop{false};
  std::atomic<int> refused{0};
  const std::vector<std::pair<std::string, int>> drivers = {
      {source_file("tests/runs/lap.keys"), 1}, {source_file("tests/runs/lap-track2.keys"), 2}};
  std::vector<std::string> tokens = {join("Ann"), join("Bob")};
  std::vector<std::thread> streams;
  for (size_t d = 0; d < drivers.size(); ++d)
    streams.emplace_back([&, d] {
      while (!stop) {
        const reply r = submit(tokens[d], drivers[d].first, drivers[d].second);
        if (r.status != 201 || !r.body.contains("id")) {
          ++refused;
          continue;
        }
        const std::lock_guard<std::mutex> hold(lock);
        answered.push_back(r.body["id"].get<int64_t>());
      }
    });
  const auto count = [&] {
    const std::lock_guard<std::mutex> hold(lock);
    return answered.size();
  };
  const auto wait_for = [&](size_t n) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (count() < n && std::chrono::steady_clock::now() < give_up) poll(nullptr, 0, 10);
    return count() >= n;
  };
  const bool streaming = wait_for(20);
  std::vector<int64_t> before;
  {
    const std::lock_guard<std::mutex> hold(lock);
    before = answered;
  }
  const std::string copy = folder_.path + "/copy.sqlite";
  const run_result backup = run_board(folder_, "backup --db " + db_ + " " + copy);
  const size_t during = count();
  const bool went_on = wait_for(during + 10);
  stop = true;
  for (std::thread& t : streams) t.join();
  ASSERT_TRUE(streaming) << "the laps never came";
  EXPECT_TRUE(went_on) << "the laps stopped after the backup";
  EXPECT_EQ(refused, 0);
  ASSERT_EQ(backup.status, 0) << backup.err;
  // The copy is a board whose every lap drives its time, with every lap
  // answered before the backup began.
  const run_result audit = run_board(folder_, "audit --db " + copy);
  EXPECT_EQ(audit.status, 0) << audit.out << audit.err;
  const run_result exported = run_board(folder_, "export --db " + copy);
  ASSERT_EQ(exported.status, 0) << exported.err;
  std::set<int64_t> kept;
  for (const json& j : json_lines(exported.out))
    if (j.value("kind", "") == "lap" && j.contains("id") && j["id"].is_number_integer())
      kept.insert(j["id"].get<int64_t>());
  for (int64_t id : before) EXPECT_EQ(kept.count(id), 1u) << "lap " << id << " is not in the copy";
  EXPECT_LE(kept.size(), answered.size());
  // A copy over a file that is not a board's, or into a folder that is not
  // there, is refused, and nothing is left behind.
  const run_result nowhere =
      run_board(folder_, "backup --db " + db_ + " " + folder_.path + "/none/copy.sqlite");
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_EQ(lines_of(nowhere.err).size(), 1u) << nowhere.err;
  std::ofstream(folder_.path + "/junk") << "not a database";
  const run_result junk = run_board(folder_, "backup --db " + folder_.path + "/junk " + copy);
  EXPECT_EQ(junk.status, 1);
  EXPECT_NE(junk.err.find("not a board"), std::string::npos) << junk.err;
  EXPECT_EQ(run_board(folder_, "audit --db " + copy).status, 0)
      << "a failed backup spoiled the last";
}

TEST_F(ops, an_export_imported_into_an_empty_board_gives_the_same_board) {
  start();
  const std::string ann = join("Ann"), bob = join("Bob");
  ASSERT_EQ(submit(ann, source_file("tests/runs/lap.keys"), 1).status, 201);
  ASSERT_EQ(submit(bob, source_file("tests/runs/lap-track2.keys"), 2).status, 201);
  ASSERT_EQ(submit(ann, source_file("tests/runs/lap-track3.keys"), 3).status, 201);
  EXPECT_EQ(server_->stop(SIGTERM), 0);
  const run_result first = run_board(folder_, "export --db '" + db_ + "'");
  ASSERT_EQ(first.status, 0) << first.err;
  // Everything is there: key hashes (never a key), the tables, the paths.
  for (const char* kind : {"\"kind\":\"player\"", "\"key_hash\":", "\"kind\":\"best\"",
                           "\"kind\":\"lap_path\"", "\"kind\":\"lap\""})
    EXPECT_NE(first.out.find(kind), std::string::npos) << kind;
  EXPECT_EQ(first.out.find(ann), std::string::npos) << "a key is in the export";
  const std::string file = folder_.path + "/board.jsonl";
  std::ofstream(file) << first.out;
  EXPECT_EQ(run_board(folder_, "audit --from " + file).status, 0);

  const std::string other = g_postgres ? g_cluster->new_database() : folder_.path + "/other.sqlite";
  const run_result loaded = run_board(folder_, "import --db '" + other + "' " + file);
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(loaded.out, "3 laps driven again and loaded\n");
  const run_result second = run_board(folder_, "export --db '" + other + "'");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, first.out) << "the imported board is not the board exported";
  EXPECT_EQ(run_board(folder_, "audit --db '" + other + "'").status, 0);
  // The players' keys work on the new board, and its next lap is numbered
  // after the ones it took in.
  db_ = other;
  start();
  const reply lap = submit(bob, source_file("tests/runs/lap-track2.keys"), 2);
  EXPECT_EQ(lap.status, 201) << lap.text;
  EXPECT_EQ(lap.body.value("id", 0), 4) << lap.text;
  EXPECT_EQ(server_->stop(SIGTERM), 0);

  // Into a board that is not empty: refused, the board as it was.
  const run_result again = run_board(folder_, "import --db '" + other + "' " + file);
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("not empty"), std::string::npos) << again.err;
  // A lap whose keys do not drive its time: refused, naming its line, and
  // nothing of the file is kept.
  std::string forged = first.out;
  const size_t at = forged.find("\"frames\":959");
  ASSERT_NE(at, std::string::npos);
  forged.replace(at, 12, "\"frames\":958");
  std::ofstream(file) << forged;
  long line = 1;
  for (size_t i = 0; i < at; ++i) line += forged[i] == '\n';
  const std::string empty = g_postgres ? g_cluster->new_database() : folder_.path + "/empty.sqlite";
  const run_result refused = run_board(folder_, "import --db '" + empty + "' " + file);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(
      refused.err.find(file + ": line " + std::to_string(line) + ": lap 1: its keys drive 959"),
      std::string::npos)
      << refused.err;
  const run_result left = run_board(folder_, "export --db '" + empty + "'");
  EXPECT_EQ(left.out.find("\"kind\":\"player\""), std::string::npos) << "the import left players";
}

// The value of one sample of a Prometheus text page ("name{labels}"), 0 when absent.
double sample(const std::string& page, const std::string& name) {
  for (const std::string& line : lines_of(page))
    if (line.rfind(name + " ", 0) == 0) return std::atof(line.c_str() + name.size() + 1);
  return 0;
}

TEST_F(ops, the_metrics_count_laps_refusals_and_limits_and_promtool_takes_them) {
  if (g_postgres) GTEST_SKIP() << "the counts are the same over either store";
  if (shell("command -v promtool >/dev/null") != 0)
    GTEST_SKIP() << "no promtool (Debian's prometheus)";
  start({"--metrics-listen", "127.0.0.1:0", "--laps-per-player", "2"});
  const std::string said = "metrics on http://127.0.0.1:";
  const std::string log = server_->log();
  ASSERT_NE(log.find(said), std::string::npos) << log;
  const int port = std::atoi(log.c_str() + log.find(said) + said.size());
  const auto scrape = [&] {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(20, 0);
    httplib::Result r = c.Get("/metrics");
    return r && r->status == 200 ? r->body : std::string();
  };
  const std::string before = scrape();
  ASSERT_FALSE(before.empty()) << "no metrics on port " << port;
  const std::string token = join("Ann");
  ASSERT_EQ(submit(token, source_file("tests/runs/lap.keys"), 1).status, 201);
  ASSERT_EQ(submit(token, "0 +esc\n", 1).status, 422);
  ASSERT_EQ(submit(token, source_file("tests/runs/lap.keys"), 1).status, 429);
  ASSERT_EQ(ask("GET", "/api/tracks").status, 200);
  const std::string after = scrape();
  struct moved {
    const char* sample;
    double by;
  } const cases[] = {
      {"vantrel_board_laps_proven_total", 1},
      {"vantrel_board_laps_refused_total{reason=\"no_lap\"}", 1},
      {"vantrel_board_laps_refused_total{reason=\"rate_limit\"}", 1},
      {"vantrel_board_rate_limited_total", 1},
      {"vantrel_board_requests_total{route=\"/api/laps\",status=\"201\"}", 1},
      {"vantrel_board_requests_total{route=\"/api/laps\",status=\"429\"}", 1},
      {"vantrel_board_requests_total{route=\"/api/players\",status=\"201\"}", 1},
      {"vantrel_board_requests_total{route=\"/api/tracks\",status=\"200\"}", 1},
      {"vantrel_board_answer_seconds_count{route=\"/api/laps\"}", 3},
  };
  for (const moved& m : cases)
    EXPECT_EQ(sample(after, m.sample) - sample(before, m.sample), m.by) << m.sample << "\n"
                                                                        << after;
  // A track's key is not a route of its own: the counts stay few.
  ASSERT_EQ(ask("GET", "/api/tracks/" + builtin_key(2) + "/laps").status, 200);
  const std::string keyed = scrape();
  EXPECT_EQ(keyed.find(builtin_key(2)), std::string::npos);
  EXPECT_EQ(
      sample(keyed,
             "vantrel_board_requests_total{route=\"/api/tracks/:track/laps\",status=\"200\"}"),
      1);
  const std::string page = folder_.path + "/metrics.txt";
  std::ofstream(page) << keyed;
  EXPECT_EQ(shell("promtool check metrics <" + page + " >" + folder_.path + "/promtool.txt 2>&1"),
            0)
      << read_text(folder_.path + "/promtool.txt");
}

TEST_F(ops, a_new_key_on_a_running_board_works_at_once_and_the_old_one_is_refused) {
  start();
  const std::string old_key = join("Ann");
  ASSERT_EQ(submit(old_key, source_file("tests/runs/lap.keys"), 1).status, 201);
  const run_result given =
      run_board(folder_, "new-key ann --why 'lost her laptop' --db '" + db_ + "'");
  ASSERT_EQ(given.status, 0) << given.err;
  const std::string new_key = given.out.substr(0, given.out.find('\n'));
  EXPECT_EQ(new_key.size(), 32u) << given.out;
  EXPECT_EQ(submit(old_key, source_file("tests/runs/lap-track2.keys"), 2).status, 401);
  const reply lap = submit(new_key, source_file("tests/runs/lap-track2.keys"), 2);
  EXPECT_EQ(lap.status, 201) << lap.text;
  EXPECT_EQ(lap.body.value("player", ""), "Ann") << lap.text;
  // A name no player has, and no reason: refused.
  const run_result nobody = run_board(folder_, "new-key Zed --why x --db '" + db_ + "'");
  EXPECT_EQ(nobody.status, 1);
  EXPECT_NE(nobody.err.find("no player Zed"), std::string::npos) << nobody.err;
  EXPECT_EQ(run_board(folder_, "new-key Ann --db '" + db_ + "'").status, 2);
  // The players, and the act with its reason in the export.
  const run_result players = run_board(folder_, "players --db '" + db_ + "'");
  EXPECT_EQ(players.status, 0) << players.err;
  EXPECT_NE(players.out.find("Ann"), std::string::npos) << players.out;
  EXPECT_NE(players.out.find("2 laps"), std::string::npos) << players.out;
  const run_result exported = run_board(folder_, "export --db '" + db_ + "'");
  bool noted = false;
  for (const json& j : json_lines(exported.out))
    noted = noted || (j.value("kind", "") == "moderation" && j.value("act", "") == "new-key" &&
                      j.value("target", "") == "ann" && j.value("why", "") == "lost her laptop");
  EXPECT_TRUE(noted) << exported.out;
  EXPECT_EQ(exported.out.find(new_key), std::string::npos) << "the new key is in the export";
  const run_result laps = run_board(folder_, "laps --player ANN --db '" + db_ + "'");
  EXPECT_EQ(laps.status, 0) << laps.err;
  EXPECT_EQ(lines_of(laps.out).size(), 2u) << laps.out;
  EXPECT_NE(laps.out.find(builtin_key(2) + "     662 frames"), std::string::npos) << laps.out;
  EXPECT_EQ(run_board(folder_, "laps --player Zed --db '" + db_ + "'").status, 1);
  // The audit tells of it, from the store and from the export.
  const run_result audit = run_board(folder_, "audit --db '" + db_ + "'");
  EXPECT_EQ(audit.status, 0) << audit.out << audit.err;
  EXPECT_NE(audit.out.find(" new-key ann: lost her laptop\n1 act of moderation\n"),
            std::string::npos)
      << audit.out;
  const std::string file = folder_.path + "/board.jsonl";
  std::ofstream(file) << exported.out;
  const run_result from = run_board(folder_, "audit --from " + file);
  EXPECT_EQ(from.status, 0) << from.out << from.err;
  EXPECT_NE(from.out.find(" new-key ann: lost her laptop\n"), std::string::npos) << from.out;
}

}  // namespace

int main(int argc, char** argv) { return board_test::run_board_tests(argc, argv, "board test"); }
