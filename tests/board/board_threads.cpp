// A board that cannot start a thread (a system out of them) says so in one
// line and ends with status 1, whichever of its threads it was: the store's
// writers, the listener for other servers, the log, the track checkers, the
// HTTP pool or its deadline keeper, and under a service manager the
// watchdog's. Never an abort. A health check whose thread cannot start is
// answered 503 and the next one is checked. Each
// start in turn is made to fail by a preloaded shim
// (tests/board/thread_fail_shim.cpp). Run once over each store.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/board/board_fixture.h"
#include "tests/board/board_json.h"
#include "tests/board/board_program.h"

using nlohmann::json;
using namespace board_test;

namespace {

// One `vantrel-board serve` whose Nth thread start fails: what it wrote
// (stdout and stderr together) until it ended or said where it listens.
class failing_board {
 public:
  // notify: a service manager's socket to tell of the board (a watchdog
  // asked for), or "".
  failing_board(const std::string& db, long fail_thread, const std::string& notify = "") {
    int out[2];
    // Close-on-exec: no other program started meanwhile holds it open.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(out[1], STDERR_FILENO);
      close(out[0]);
      close(out[1]);
      setenv("LD_PRELOAD", VANTREL_THREAD_SHIM, 1);
      setenv("VANTREL_FAIL_THREAD", std::to_string(fail_thread).c_str(), 1);
      if (!notify.empty()) {
        setenv("NOTIFY_SOCKET", notify.c_str(), 1);
        setenv("WATCHDOG_USEC", "60000000", 1);
      }
      // The sanitizers' runtime would have itself first among the libraries.
      const char* asan = std::getenv("ASAN_OPTIONS");
      setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(),
             1);
      const std::string p = program();
      execl(p.c_str(), p.c_str(), "serve", "--db", db.c_str(), "--listen", "127.0.0.1:0",
            "--threads", "2", "--db-connections", "10", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
    if (pid_ > 0) last_words_remember(guard(), "kill -9 " + std::to_string(pid_));
    // Until it listens or ends (its output closed), at most a minute.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const std::string marker = "listening on http://127.0.0.1:";
    while (port_ == 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          give_up - std::chrono::steady_clock::now());
      pollfd p{out_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      const ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) break;
      said_.append(buffer, static_cast<size_t>(n));
      const size_t at = said_.find(marker);
      if (at != std::string::npos && said_.find('/', at + marker.size()) != std::string::npos)
        port_ = std::atoi(said_.c_str() + at + marker.size());
    }
  }
  ~failing_board() {
    if (pid_ > 0) end(SIGKILL);
    if (out_ >= 0) close(out_);
  }

  int port() const { return port_; }
  const std::string& said() const { return said_; }

  // Sends the signal (0: none, it is ending by itself) and waits: its exit
  // status, or 128 + the signal that ended it.
  int end(int signal) {
    if (signal) kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    last_words_forget(guard());
    pid_ = -1;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out_, buffer, sizeof buffer)) > 0)
      said_.append(buffer, static_cast<size_t>(n));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  std::string guard() const { return "threads" + std::to_string(pid_); }
  pid_t pid_ = -1;
  int out_ = -1;
  int port_ = 0;
  std::string said_;
};

json health(int port, int* status) {
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(60, 0);
  httplib::Result r = c.Get("/api/health");
  *status = r ? r->status : 0;
  return r ? json::parse(r->body, nullptr, false) : json();
}

// What a board that ended before it listened said: one line of its own
// through plat_fatal (the log may hold a library's own line on the same
// failure, libmicrohttpd's on its pool), and no abort.
void expect_one_line_of_its_own(const std::string& said) {
  long own = 0;
  for (size_t at = 0; at < said.size(); at = said.find('\n', at) + 1) {
    if (said.compare(at, 15, "vantrel-board: ") == 0) {
      ++own;
      EXPECT_NE(said.find("cannot", at), std::string::npos) << said;
    }
    if (said.find('\n', at) == std::string::npos) break;
  }
  EXPECT_EQ(own, 1) << said;
  EXPECT_EQ(said.find("terminate"), std::string::npos) << said;
}

TEST(threads, a_thread_that_cannot_start_is_one_line_and_status_1) {
  temp_folder folder;
  // Each start the server makes before it listens fails in turn, until the
  // first run that listens: every one before it ended cleanly, naming why.
  long failed_starts = 0;
  for (long n = 1; n <= 64; ++n) {
    SCOPED_TRACE("thread start " + std::to_string(n));
    const std::string db = g_postgres ? g_cluster->new_database() : folder.path + "/board.sqlite";
    failing_board board(db, n);
    if (board.port() != 0) {
      // The first start after it listens is the health check's: 503, then
      // the next check is made and answered.
      int status = 0;
      const json first = health(board.port(), &status);
      EXPECT_EQ(status, 503) << first.dump();
      EXPECT_EQ(field(first, "writes"), "failing") << first.dump();
      const json second = health(board.port(), &status);
      EXPECT_EQ(status, 200) << second.dump();
      EXPECT_EQ(board.end(SIGTERM), 0) << board.said();
      EXPECT_NE(board.said().find("cannot start the health check"), std::string::npos)
          << board.said();
      break;
    }
    ++failed_starts;
    const int status = board.end(0);
    EXPECT_EQ(status, 1) << board.said();
    expect_one_line_of_its_own(board.said());
  }
  // The store's writers, the log, a checker, the HTTP pool's two and the
  // keeper at the least.
  EXPECT_GE(failed_starts, 6);
  EXPECT_LT(failed_starts, 64) << "it never listened";
}

}  // namespace

// Under a service manager that asks for a watchdog, the watchdog's thread
// starts once the board listens: one that cannot start ends the board with
// status 1 and says why, never an abort.
TEST(threads, a_watchdog_that_cannot_start_ends_the_board) {
  temp_folder folder;
  const std::string notify = folder.path + "/notify";
  const int manager = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(manager, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", notify.c_str());
  ASSERT_EQ(bind(manager, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  bool watchdog_failed = false, served = false;
  for (long n = 1; n <= 64 && !served; ++n) {
    SCOPED_TRACE("thread start " + std::to_string(n));
    const std::string db = g_postgres ? g_cluster->new_database() : folder.path + "/board.sqlite";
    failing_board board(db, n, notify);
    if (board.port() == 0) {
      EXPECT_EQ(board.end(0), 1) << board.said();
      expect_one_line_of_its_own(board.said());
      continue;
    }
    // SIGTERM waits for the main thread's sigwait, which a board whose
    // watchdog did not start never reaches.
    const int status = board.end(SIGTERM);
    if (board.said().find("vantrel-board: cannot start the watchdog's thread") !=
        std::string::npos) {
      watchdog_failed = true;
      EXPECT_EQ(status, 1) << board.said();
      EXPECT_EQ(board.said().find("terminate"), std::string::npos) << board.said();
    } else {
      EXPECT_EQ(status, 0) << board.said();
      served = true;
    }
  }
  close(manager);
  EXPECT_TRUE(watchdog_failed);
  EXPECT_TRUE(served) << "it never served";
}

int main(int argc, char** argv) {
  return board_test::run_board_tests(argc, argv, "board threads test");
}
