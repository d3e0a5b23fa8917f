// Watching a board as its operator does: the metrics of its store, its
// connections and its uploads scraped as they move (and promtool taking
// them), the health command against a real server, healthy and not, and
// the board under a service manager's notify socket and watchdog. Run once
// with --store=sqlite and once with --store=postgresql (a cluster of the
// test's own).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

using steady = std::chrono::steady_clock;

// The value of one sample of a Prometheus text page ("name{labels}"); -1
// when the page has no such sample.
double sample(const std::string& page, const std::string& name) {
  for (const std::string& line : lines_of(page))
    if (line.rfind(name + " ", 0) == 0) return std::atof(line.c_str() + name.size() + 1);
  return -1;
}

// A TCP connection of the test's own to a port on loopback, closed when it goes.
struct raw_connection {
  int fd = -1;
  explicit raw_connection(int port) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      fd = -1;
    }
  }
  ~raw_connection() {
    if (fd >= 0) close(fd);
  }
  // Sends all of `text`; false if the connection would not take it.
  bool send_all(const std::string& text) const {
    for (size_t at = 0; at < text.size();) {
      const ssize_t n = send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += static_cast<size_t>(n);
    }
    return true;
  }
  // Everything the server sends until it closes, within `seconds`.
  std::string answer(int seconds) const {
    std::string got;
    const auto give_up = steady::now() + std::chrono::seconds(seconds);
    while (steady::now() < give_up) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  // Whether the server closed it within `seconds`.
  bool closed_within(int seconds) const {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, seconds * 1000) <= 0) return false;
    char c;
    return recv(fd, &c, 1, 0) <= 0;
  }
};

// vantrel-board with these words: its status, standard output and error.
struct run_result {
  int status = -1;
  std::string out, err;
};

class watch : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = g_postgres ? g_cluster->new_database() : folder_.path + "/board.sqlite";
    errors_ = folder_.path + "/errors.log";
  }

  void start(std::vector<std::string> options = {}) {
    std::vector<std::string> args = {"serve", "--db", db_, "--listen", "127.0.0.1:0"};
    args.insert(args.end(), options.begin(), options.end());
    server_ = std::make_unique<ops_server>(args, errors_);
  }

  // The metrics' port the server said, after start({"--metrics-listen", "127.0.0.1:0"}).
  int metrics_port() {
    const std::string said = "metrics on http://127.0.0.1:";
    const std::string log = server_->log();
    const size_t at = log.find(said);
    return at == std::string::npos ? 0 : std::atoi(log.c_str() + at + said.size());
  }

  std::string scrape() {
    httplib::Client c("127.0.0.1", metrics_port());
    c.set_read_timeout(20, 0);
    httplib::Result r = c.Get("/metrics");
    return r && r->status == 200 ? r->body : std::string();
  }

  // Scrapes until the sample satisfies `good` or 30 seconds pass: the last page.
  std::string scrape_until(const std::string& name, const std::function<bool(double)>& good) {
    const auto give_up = steady::now() + std::chrono::seconds(30);
    std::string page = scrape();
    while (!good(sample(page, name)) && steady::now() < give_up) {
      poll(nullptr, 0, 50);
      page = scrape();
    }
    return page;
  }

  reply ask(const std::string& method, const std::string& path, const std::string& body = "",
            const std::string& token = "", const char* type = "application/json") {
    return board_test::ask(server_->port(), method, path, body, token,
                           {.type = type, .write_seconds = 20});
  }

  std::string join(const std::string& name) { return board_test::join(server_->port(), name); }

  int status_of(const reply& r) { return r.status; }

  // `name`: of its output's files, for runs at once.
  run_result run_board(const std::string& words, const std::string& name = "run") {
    const std::string out = folder_.path + "/" + name + ".out",
                      err = folder_.path + "/" + name + ".err";
    run_result r;
    r.status = shell("cd " + folder_.path + " && timeout 90 " + program() + " " + words + " >" +
                     out + " 2>" + err + " </dev/null");
    r.out = read_text(out);
    r.err = read_text(err);
    return r;
  }

  // Runs `health WORDS` until its status is `wanted` or 30 seconds pass: the last run.
  run_result health_until(const std::string& words, int wanted) {
    const auto give_up = steady::now() + std::chrono::seconds(30);
    run_result r = run_board("health " + words);
    while (r.status != wanted && steady::now() < give_up) {
      poll(nullptr, 0, 100);
      r = run_board("health " + words);
    }
    return r;
  }

  std::string listen_words() { return "--listen 127.0.0.1:" + std::to_string(server_->port()); }

  // promtool's word on a page: "" when it passes.
  std::string promtool(const std::string& page) {
    const std::string file = folder_.path + "/metrics.txt", said = folder_.path + "/promtool.txt";
    std::ofstream(file) << page;
    if (shell("promtool check metrics <" + file + " >" + said + " 2>&1") == 0) return "";
    return "promtool check metrics: " + read_text(said);
  }

  temp_folder folder_;
  std::string db_, errors_;
  std::unique_ptr<ops_server> server_;
};

// A hand on the SQLite file that holds its write lock while it lives.
class sqlite_hand {
 public:
  sqlite_hand(const std::string& db, const std::string& folder) {
    const std::string held = folder + "/held";
    hand_ = popen(("sqlite3 " + db + " >/dev/null").c_str(), "w");
    if (!hand_) return;
    std::fprintf(hand_, "BEGIN IMMEDIATE;\n.once %s\nSELECT 1;\n", held.c_str());
    std::fflush(hand_);
    for (int i = 0; i < 600 && access(held.c_str(), F_OK) != 0; ++i)
      poll(nullptr, 0, 50);  // waits for the hand's lock, not for a time
    holds_ = access(held.c_str(), F_OK) == 0;
  }
  ~sqlite_hand() {
    if (!hand_) return;
    std::fprintf(hand_, "COMMIT;\n");
    pclose(hand_);
  }
  bool holds() const { return holds_; }

 private:
  std::FILE* hand_ = nullptr;
  bool holds_ = false;
};

TEST_F(watch, a_lap_moves_the_proof_time_and_the_store_s_commits_and_connections) {
  start({"--metrics-listen", "127.0.0.1:0"});
  ASSERT_NE(metrics_port(), 0) << server_->log();
  // Every connection is opened at the start: the writers idle, the readers
  // idle once the start's own reads (an old board's tracks) are done.
  const char* const reading = "vantrel_board_db_connections{role=\"reader\",state=\"in_use\"}";
  const std::string before = scrape_until(reading, [](double v) { return v == 0; });
  ASSERT_FALSE(before.empty());
  EXPECT_GE(sample(before, "vantrel_board_db_connections{role=\"writer\",state=\"idle\"}"), 1)
      << before;
  EXPECT_GE(sample(before, "vantrel_board_db_connections{role=\"reader\",state=\"idle\"}"), 1)
      << before;
  // PostgreSQL's connection that hears of other servers' laps, once it has
  // connected (on a thread of its own); SQLite has none.
  const char* const listening = "vantrel_board_db_connections{role=\"listener\",state=\"idle\"}";
  const double listeners = g_postgres ? 1 : 0;
  const std::string heard = scrape_until(listening, [&](double v) { return v == listeners; });
  EXPECT_EQ(sample(heard, listening), listeners) << heard;
  EXPECT_EQ(sample(heard, "vantrel_board_db_connections{role=\"listener\",state=\"in_use\"}"), 0)
      << heard;
  const std::string token = join("Ann");
  ASSERT_EQ(
      status_of(
          ask("POST", "/api/laps",
              json{{"track", builtin_key(1)}, {"keys", source_file("tests/runs/lap.keys")}}.dump(),
              token)),
      201);
  ASSERT_EQ(status_of(ask("GET", "/api/tracks/" + builtin_key(1) + "/laps")), 200);
  const std::string after = scrape_until(reading, [](double v) { return v == 0; });
  const auto moved = [&](const std::string& name) {
    return sample(after, name) - sample(before, name);
  };
  // One proof; the player's and the lap's commits (each waited for alone).
  EXPECT_EQ(moved("vantrel_board_proof_seconds_count"), 1) << after;
  EXPECT_GT(moved("vantrel_board_proof_seconds_sum"), 0) << after;
  EXPECT_GE(moved("vantrel_board_store_commit_seconds_count"), 2) << after;
  EXPECT_GT(moved("vantrel_board_store_commit_seconds_sum"), 0) << after;
  EXPECT_GE(moved("vantrel_board_store_commit_writes_count"), 2) << after;
  EXPECT_GE(moved("vantrel_board_store_commit_writes_sum"), 2) << after;
  // Each commit, one after another, held one write.
  EXPECT_EQ(sample(after, "vantrel_board_store_commit_writes_bucket{le=\"1\"}"),
            sample(after, "vantrel_board_store_commit_writes_count"))
      << after;
  EXPECT_EQ(sample(after, "vantrel_board_store_commits_failed_total"), 0) << after;
  // Nothing waits now, and every connection is back where it was.
  EXPECT_EQ(sample(after, "vantrel_board_store_write_queue"), 0) << after;
  EXPECT_EQ(sample(after, listening), listeners) << after;
  for (const char* role : {"writer", "reader"}) {
    const std::string idle = std::string("vantrel_board_db_connections{role=\"") + role +
                             "\",state=\"idle\"}",
                      busy = std::string("vantrel_board_db_connections{role=\"") + role +
                             "\",state=\"in_use\"}";
    EXPECT_EQ(sample(after, idle), sample(before, idle)) << after;
    EXPECT_EQ(sample(after, busy), 0) << after;
  }
  EXPECT_EQ(promtool(after), "");
}

// A hand on a PostgreSQL board: a session of psql's that holds the health
// check's table locked while it lives, so the check's write waits for it as
// long as it holds, however long that is.
class postgres_hand {
 public:
  postgres_hand(const std::string& url, const std::string& folder) {
    const std::string held = folder + "/held";
    hand_ = popen(("psql -q -X '" + url + "' >/dev/null 2>&1").c_str(), "w");
    if (!hand_) return;
    std::fprintf(
        hand_,
        "BEGIN;\nLOCK TABLE board_health IN ACCESS EXCLUSIVE MODE;\n\\o %s\nSELECT 1;\n\\o\n",
        held.c_str());
    std::fflush(hand_);
    for (int i = 0; i < 600 && access(held.c_str(), F_OK) != 0; ++i)
      poll(nullptr, 0, 50);  // waits for the hand's lock, not for a time
    holds_ = access(held.c_str(), F_OK) == 0;
  }
  ~postgres_hand() {
    if (!hand_) return;
    std::fprintf(hand_, "COMMIT;\n\\q\n");
    pclose(hand_);
  }
  bool holds() const { return holds_; }

 private:
  std::FILE* hand_ = nullptr;
  bool holds_ = false;
};

TEST_F(watch, writes_waiting_for_a_held_writer_show_on_its_queue_and_go_in_one_commit) {
  if (!g_postgres) GTEST_SKIP() << "PostgreSQL holds a writer for as long as a lock is held";
  // Five connections: one writer, so every write waits for the one held.
  start({"--metrics-listen", "127.0.0.1:0", "--health-wait-ms", "300", "--db-connections", "5"});
  ASSERT_NE(metrics_port(), 0) << server_->log();
  const char* const busy = "vantrel_board_db_connections{role=\"writer\",state=\"in_use\"}";
  const char* const queue = "vantrel_board_store_write_queue";
  std::vector<std::thread> joins;
  std::vector<int> statuses(2, 0);
  {
    postgres_hand hand(db_, folder_.path);
    ASSERT_TRUE(hand.holds()) << "psql never took the lock";
    // The health check's write waits on the lock in the writer's commit...
    ASSERT_EQ(status_of(ask("GET", "/api/health")), 503);
    const std::string held = scrape_until(busy, [](double v) { return v == 1; });
    EXPECT_EQ(sample(held, busy), 1) << held;
    // ... and two new players wait for the writer meanwhile.
    for (int k = 0; k < 2; ++k)
      joins.emplace_back([this, &statuses, k] {
        statuses[k] =
            status_of(ask("POST", "/api/players", json{{"name", k == 0 ? "Ann" : "Bea"}}.dump()));
      });
    const std::string queued = scrape_until(queue, [](double v) { return v == 2; });
    EXPECT_EQ(sample(queued, queue), 2) << queued;
    EXPECT_EQ(sample(queued, "vantrel_board_store_commit_writes_count"),
              sample(queued, "vantrel_board_store_commit_writes_bucket{le=\"1\"}"))
        << "a commit of more than one write before the hand let go\n"
        << queued;
  }
  for (std::thread& t : joins) t.join();
  EXPECT_EQ(statuses, std::vector<int>({201, 201}));
  const std::string after = scrape_until(queue, [](double v) { return v == 0; });
  EXPECT_EQ(sample(after, queue), 0) << after;
  EXPECT_EQ(sample(after, busy), 0) << after;
  // The two, queued together, went in one commit.
  EXPECT_EQ(sample(after, "vantrel_board_store_commit_writes_bucket{le=\"2\"}") -
                sample(after, "vantrel_board_store_commit_writes_bucket{le=\"1\"}"),
            1)
      << after;
}

TEST_F(watch, a_commit_that_fails_is_counted_and_its_lap_refused) {
  if (g_postgres) GTEST_SKIP() << "a trigger on the SQLite file makes its writer fail";
  start({"--metrics-listen", "127.0.0.1:0"});
  ASSERT_NE(metrics_port(), 0) << server_->log();
  const std::string token = join("Ann");
  const std::string before = scrape();
  // The lap's commit fails at once: a hand's trigger refuses every new lap
  // (a lock held would only make it wait, up to SQLite's busy time).
  ASSERT_EQ(shell("sqlite3 '" + db_ +
                  "' 'CREATE TRIGGER no_laps BEFORE INSERT ON laps BEGIN SELECT RAISE(ABORT, "
                  "\"no laps today\"); END'"),
            0);
  EXPECT_EQ(
      status_of(
          ask("POST", "/api/laps",
              json{{"track", builtin_key(1)}, {"keys", source_file("tests/runs/lap.keys")}}.dump(),
              token)),
      503);
  const std::string after = scrape();
  const auto moved = [&](const std::string& name) {
    return sample(after, name) - sample(before, name);
  };
  // The batch, then the lap again alone: both rolled back, neither timed as a commit.
  EXPECT_EQ(moved("vantrel_board_store_commits_failed_total"), 2) << after;
  EXPECT_EQ(moved("vantrel_board_store_commit_seconds_count"), 0) << after;
  EXPECT_EQ(sample(after, "vantrel_board_laps_refused_total{reason=\"store\"}"), 1) << after;
  EXPECT_EQ(sample(after, "vantrel_board_db_connections{role=\"writer\",state=\"idle\"}"), 1)
      << after;
}

TEST_F(watch, connections_postgresql_took_with_it_are_shown_closed_and_open_again) {
  if (!g_postgres) GTEST_SKIP() << "a case of PostgreSQL";
  start({"--metrics-listen", "127.0.0.1:0", "--table-memory", "0"});
  ASSERT_NE(metrics_port(), 0) << server_->log();
  const std::string token = join("Ann");
  const char* const writers = "vantrel_board_db_connections{role=\"writer\",state=\"idle\"}";
  const char* const readers = "vantrel_board_db_connections{role=\"reader\",state=\"idle\"}";
  const char* const reading = "vantrel_board_db_connections{role=\"reader\",state=\"in_use\"}";
  const std::string before = scrape_until(reading, [](double v) { return v == 0; });
  const double writers_before = sample(before, writers);
  ASSERT_GE(writers_before, 1) << before;
  ASSERT_GE(sample(before, readers), 1) << before;
  ASSERT_EQ(g_cluster->stop(), "");
  // Whatever fails below, the cluster is up again for the next test.
  struct started_again {
    bool done = false;
    ~started_again() {
      if (!done) g_cluster->start_again();
    }
  } restart;
  // A read finds its connection gone, and with it every idle one; the
  // health check's writer finds its own gone.
  EXPECT_EQ(status_of(ask("GET", "/api/players/me", "", token)), 503);
  EXPECT_EQ(status_of(ask("GET", "/api/health")), 503);
  const std::string away = scrape_until(readers, [](double v) { return v == 0; });
  EXPECT_EQ(sample(away, readers), 0) << away;
  EXPECT_EQ(sample(away, reading), 0) << away;
  EXPECT_EQ(sample(away, writers), writers_before - 1) << away;
  restart.done = true;
  ASSERT_EQ(g_cluster->start_again(), "");
  // Opened again as they are needed, no sooner than their pace allows.
  const auto give_up = steady::now() + std::chrono::seconds(60);
  while (status_of(ask("GET", "/api/players/me", "", token)) != 200 && steady::now() < give_up)
    poll(nullptr, 0, 100);
  while (status_of(ask("GET", "/api/health")) != 200 && steady::now() < give_up)
    poll(nullptr, 0, 100);
  const std::string back = scrape_until(reading, [](double v) { return v == 0; });
  EXPECT_GE(sample(back, readers), 1) << back;
  EXPECT_EQ(sample(back, writers), writers_before) << back;
}

TEST_F(watch, connections_open_and_those_a_limit_refused_are_counted) {
  if (g_postgres) GTEST_SKIP() << "the connections are the same over either store";
  start({"--metrics-listen", "127.0.0.1:0", "--address-connections", "2", "--head-seconds", "1",
         "--request-seconds", "1"});
  ASSERT_NE(metrics_port(), 0) << server_->log();
  const char* const open = "vantrel_board_connections_open";
  const std::string quiet = scrape_until(open, [](double v) { return v == 0; });
  ASSERT_EQ(sample(quiet, open), 0) << quiet;
  {
    // Two held open, a third from the same address refused.
    raw_connection one(server_->port()), two(server_->port());
    ASSERT_GE(one.fd, 0);
    ASSERT_GE(two.fd, 0);
    const std::string held = scrape_until(open, [](double v) { return v == 2; });
    EXPECT_EQ(sample(held, open), 2) << held;
    raw_connection three(server_->port());
    EXPECT_TRUE(three.closed_within(30)) << "a third connection from one address was kept";
    const char* const crowded =
        "vantrel_board_connections_refused_total{limit=\"address_connections\"}";
    const std::string refused = scrape_until(crowded, [](double v) { return v >= 1; });
    EXPECT_GE(sample(refused, crowded), 1) << refused;
    // Neither sends a request's head: each is cut at --head-seconds.
    EXPECT_TRUE(one.closed_within(30)) << "a connection sending no head was kept";
    EXPECT_TRUE(two.closed_within(30)) << "a connection sending no head was kept";
    const char* const headless = "vantrel_board_connections_refused_total{limit=\"head_seconds\"}";
    const std::string cut = scrape_until(headless, [](double v) { return v >= 2; });
    EXPECT_EQ(sample(cut, headless), 2) << cut;
  }
  {
    // A body that stops coming is cut at --request-seconds.
    raw_connection slow(server_->port());
    ASSERT_TRUE(slow.send_all(
        "POST /api/laps HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"track\""));
    EXPECT_TRUE(slow.closed_within(30)) << "a body that stopped coming was kept";
    const char* const late = "vantrel_board_connections_refused_total{limit=\"request_seconds\"}";
    const std::string cut = scrape_until(late, [](double v) { return v >= 1; });
    EXPECT_EQ(sample(cut, late), 1) << cut;
  }
  const std::string after = scrape_until(open, [](double v) { return v == 0; });
  EXPECT_EQ(sample(after, open), 0) << after;
  EXPECT_EQ(sample(after, "vantrel_board_connections_refused_total{limit=\"max_connections\"}"), 0)
      << after;
  EXPECT_EQ(promtool(after), "");
  // A board with one place: a new connection takes the idle one's.
  server_.reset();
  start({"--metrics-listen", "127.0.0.1:0", "--max-connections", "1"});
  raw_connection idle(server_->port());
  ASSERT_GE(idle.fd, 0);
  ASSERT_EQ(sample(scrape_until(open, [](double v) { return v == 1; }), open), 1);
  raw_connection newcomer(server_->port());
  ASSERT_GE(newcomer.fd, 0);
  EXPECT_TRUE(idle.closed_within(30)) << "the idle connection kept its place";
  const char* const full = "vantrel_board_connections_refused_total{limit=\"max_connections\"}";
  const std::string made_room = scrape_until(full, [](double v) { return v >= 1; });
  EXPECT_EQ(sample(made_room, full), 1) << made_room;
}

TEST_F(watch, uploads_checked_and_refused_are_counted) {
  if (g_postgres) GTEST_SKIP() << "the uploads' check is the same over either store";
  // The three waiting may wait long on a loaded machine: no upload here is
  // to be refused for its wait.
  start({"--metrics-listen", "127.0.0.1:0", "--track-wait", "3600"});
  ASSERT_NE(metrics_port(), 0) << server_->log();
  const std::string token = join("Ann");
  // Four at once for the one checker, sent whole before any is read: three
  // wait while it checks the first, and the last one's client goes.
  std::vector<std::unique_ptr<raw_connection>> uploads;
  for (int k = 0; k < 4; ++k) {
    const std::string picture = ring_track_picture(3 + k);
    uploads.push_back(std::make_unique<raw_connection>(server_->port()));
    ASSERT_TRUE(uploads.back()->send_all(
        "POST /api/tracks HTTP/1.1\r\nHost: x\r\nConnection: close\r\nAuthorization: Bearer " +
        token + "\r\nContent-Type: image/x-pcx\r\nContent-Length: " +
        std::to_string(picture.size()) + "\r\n\r\n" + picture));
  }
  const char* const queued = "vantrel_board_uploads_queued";
  const std::string waiting = scrape_until(queued, [](double v) { return v == 3; });
  EXPECT_EQ(sample(waiting, queued), 3) << waiting;
  uploads.back().reset();
  uploads.pop_back();
  for (auto& u : uploads) {
    const std::string answer = u->answer(120);
    EXPECT_EQ(answer.rfind("HTTP/1.1 201", 0), 0u) << answer.substr(0, 300);
  }
  const char* const dropped = "vantrel_board_uploads_dropped_total";
  EXPECT_EQ(sample(scrape_until(dropped, [](double v) { return v == 1; }), dropped), 1);
  ASSERT_EQ(status_of(ask("POST", "/api/tracks", "not a picture", token, "image/x-pcx")), 422);
  const std::string page = scrape();
  EXPECT_EQ(sample(page, "vantrel_board_uploads_checked_total{outcome=\"sound\"}"), 3) << page;
  EXPECT_EQ(sample(page, "vantrel_board_uploads_checked_total{outcome=\"faulty\"}"), 1) << page;
  EXPECT_EQ(sample(page, "vantrel_board_upload_check_seconds_count"), 4) << page;
  EXPECT_GT(sample(page, "vantrel_board_upload_check_seconds_sum"), 0) << page;
  EXPECT_EQ(sample(page, queued), 0) << page;
  EXPECT_EQ(sample(page, "vantrel_board_uploads_refused_total{reason=\"queue_full\"}"), 0) << page;
  EXPECT_EQ(promtool(page), "");
  // A board that lets no upload wait refuses each at once, unchecked.
  server_.reset();
  start({"--metrics-listen", "127.0.0.1:0", "--track-queue", "0"});
  const std::string again = join("Bea");
  const reply full = ask("POST", "/api/tracks", ring_track_picture(9), again, "image/x-pcx");
  EXPECT_EQ(status_of(full), 503);
  const std::string refused = scrape();
  EXPECT_EQ(sample(refused, "vantrel_board_uploads_refused_total{reason=\"queue_full\"}"), 1)
      << refused;
  EXPECT_EQ(sample(refused, "vantrel_board_upload_check_seconds_count"), 0) << refused;
}

TEST_F(watch, the_health_command_says_whether_the_board_takes_laps) {
  start({"--health-wait-ms", "300"});
  // Healthy: asked where --listen says, from a settings file as the service
  // does, and by URL.
  const run_result ok = run_board("health " + listen_words());
  EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
  EXPECT_NE(ok.out.find(std::string("writes ok (") + (g_postgres ? "postgresql" : "sqlite") + ")"),
            std::string::npos)
      << ok.out;
  const std::string conf = folder_.path + "/board.conf";
  std::ofstream(conf) << "db = " << db_ << "\nlisten = 127.0.0.1:" << server_->port() << "\n";
  EXPECT_EQ(run_board("health --config " + conf).status, 0);
  EXPECT_EQ(run_board("health --url http://127.0.0.1:" + std::to_string(server_->port())).status,
            0);
  if (!g_postgres) {
    run_result waited;
    std::thread waiting;
    {
      sqlite_hand hand(db_, folder_.path);
      ASSERT_TRUE(hand.holds()) << "sqlite3 never took the lock";
      const run_result held = health_until(listen_words(), 1);
      EXPECT_EQ(held.status, 1) << held.out << held.err;
      EXPECT_NE(
          held.err.find("writes failing (sqlite): the store's writer did not commit within 300 ms"),
          std::string::npos)
          << held.err;
      // --wait asks again until the board is healthy: once it has been
      // told 503 (its line in the log), the hand lets go.
      const auto told = [](const std::string& log) {
        long n = 0;
        for (const std::string& line : lines_of(log))
          n += line.find(" GET /api/health 503 ") != std::string::npos;
        return n;
      };
      const long before = told(server_->log());
      waiting =
          std::thread([&] { waited = run_board("health --wait 60 " + listen_words(), "waited"); });
      EXPECT_TRUE(server_->read_log(60, [&](const std::string& log) { return told(log) > before; }))
          << server_->log();
    }
    waiting.join();
    EXPECT_EQ(waited.status, 0) << waited.out << waited.err;
  } else {
    ASSERT_EQ(g_cluster->stop(), "");
    // Whatever fails below, the cluster is up again for the next test.
    struct started_again {
      bool done = false;
      ~started_again() {
        if (!done) g_cluster->start_again();
      }
    } restart;
    const run_result away = health_until(listen_words(), 1);
    EXPECT_EQ(away.status, 1) << away.out << away.err;
    EXPECT_NE(away.err.find("writes failing (postgresql)"), std::string::npos) << away.err;
    restart.done = true;
    ASSERT_EQ(g_cluster->start_again(), "");
  }
  // Healthy again: --wait asks until it is.
  const run_result back = run_board("health --wait 60 " + listen_words());
  EXPECT_EQ(back.status, 0) << back.out << back.err;
  // No board there, within its wait; and a command line that makes no sense.
  server_.reset();
  const run_result none = run_board("health --wait 1 --config " + conf);
  EXPECT_EQ(none.status, 1) << none.out << none.err;
  EXPECT_NE(none.err.find("no answer from the board"), std::string::npos) << none.err;
  EXPECT_EQ(run_board("health --db x").status, 2);
  EXPECT_EQ(run_board("health --wait forever").status, 2);
}

// A service manager's notify socket, as systemd gives a Type=notify unit:
// NOTIFY_SOCKET (and WATCHDOG_USEC for a watchdog) for the board started
// while it lives.
class notify_socket {
 public:
  notify_socket(const std::string& path, long watchdog_usec) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd_);
      fd_ = -1;
    }
    setenv("NOTIFY_SOCKET", path.c_str(), 1);
    if (watchdog_usec > 0) setenv("WATCHDOG_USEC", std::to_string(watchdog_usec).c_str(), 1);
  }
  ~notify_socket() {
    unsetenv("NOTIFY_SOCKET");
    unsetenv("WATCHDOG_USEC");
    if (fd_ >= 0) close(fd_);
  }
  // The next message within `seconds`, or "".
  std::string next(int seconds) {
    pollfd p{fd_, POLLIN, 0};
    if (fd_ < 0 || poll(&p, 1, seconds * 1000) <= 0) return "";
    char text[4096];
    const ssize_t n = recv(fd_, text, sizeof text, 0);
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : "";
  }
  // Messages until one holds `part` (30 seconds at most): that one, or "".
  std::string until(const std::string& part) {
    const auto give_up = steady::now() + std::chrono::seconds(30);
    while (steady::now() < give_up) {
      const std::string m = next(1);
      if (m.find(part) != std::string::npos) return m;
    }
    return "";
  }
  bool ready() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

TEST_F(watch, under_a_service_manager_it_says_ready_and_feeds_its_watchdog_while_it_answers) {
  if (g_postgres) GTEST_SKIP() << "the service manager's side is the same over either store";
  // A ping every 0.3 s: half the watchdog's time.
  notify_socket manager(folder_.path + "/notify", 600000);
  ASSERT_TRUE(manager.ready());
  start({"--health-wait-ms", "300"});
  EXPECT_EQ(manager.next(30), "READY=1\nSTATUS=listening");
  EXPECT_EQ(manager.until("WATCHDOG=1"), "WATCHDOG=1\nSTATUS=writes ok");
  EXPECT_EQ(manager.until("WATCHDOG=1"), "WATCHDOG=1\nSTATUS=writes ok");
  {
    // Writes failing: still answering, so still fed, the status saying so.
    sqlite_hand hand(db_, folder_.path);
    ASSERT_TRUE(hand.holds()) << "sqlite3 never took the lock";
    EXPECT_EQ(manager.until("failing"), "WATCHDOG=1\nSTATUS=writes failing (GET /api/health: 503)");
  }
  EXPECT_EQ(manager.until("writes ok"), "WATCHDOG=1\nSTATUS=writes ok");
  EXPECT_EQ(server_->stop(SIGTERM), 0);
  EXPECT_EQ(manager.until("STOPPING"), "STOPPING=1");
}

TEST_F(watch, with_no_watchdog_asked_it_only_says_ready_and_stopping) {
  if (g_postgres) GTEST_SKIP() << "the service manager's side is the same over either store";
  notify_socket manager(folder_.path + "/notify", 0);
  ASSERT_TRUE(manager.ready());
  start();
  EXPECT_EQ(manager.next(30), "READY=1\nSTATUS=listening");
  EXPECT_EQ(manager.next(2), "");
  EXPECT_EQ(server_->stop(SIGTERM), 0);
  EXPECT_EQ(manager.next(30), "STOPPING=1");
}

}  // namespace

int main(int argc, char** argv) { return board_test::run_board_tests(argc, argv, "board watch"); }
