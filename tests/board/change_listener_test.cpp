// The connection that hears of other servers' laps, against a database that
// speaks as PostgreSQL does on the wire but says what the test wants, when
// the test wants: a heartbeat's answer and a lap's news in one packet, as a
// loaded server sends them; and a database that is not there at all, whose
// failure goes to the log's queue.
#include "board/change_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/log.h"

namespace {

using clock_type = std::chrono::steady_clock;

// How long any step may take on a loaded machine: far past a heartbeat.
constexpr auto kBound = std::chrono::seconds(60);

// One message of the server's: its type, its length and its bytes.
std::string message(char type, const std::string& body) {
  std::string out(1, type);
  const uint32_t length = htonl(static_cast<uint32_t>(body.size() + 4));
  out.append(reinterpret_cast<const char*>(&length), 4);
  return out + body;
}
std::string int32(int32_t v) {
  const uint32_t n = htonl(static_cast<uint32_t>(v));
  return std::string(reinterpret_cast<const char*>(&n), 4);
}
std::string int16(int16_t v) {
  const uint16_t n = htons(static_cast<uint16_t>(v));
  return std::string(reinterpret_cast<const char*>(&n), 2);
}
// A 32-bit number as the wire has it, wherever it lies.
uint32_t be32(const char* at) {
  uint32_t n = 0;
  std::memcpy(&n, at, 4);
  return ntohl(n);
}
std::string text(const std::string& s) { return s + std::string(1, '\0'); }

const std::string kReady = message('Z', "I");

// A database of one connection on a loopback port: it lets the client in,
// takes its queries one at a time, and sends what the test gives.
class wire_database {
 public:
  wire_database() {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    EXPECT_EQ(bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), size), 0);
    EXPECT_EQ(listen(listen_fd_, 4), 0);
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
  }
  ~wire_database() {
    if (fd_ >= 0) close(fd_);
    close(listen_fd_);
  }

  std::string url() const {
    return "postgresql://board@127.0.0.1:" + std::to_string(port_) +
           "/board?sslmode=disable&gssencmode=disable&connect_timeout=60";
  }

  // Takes the client's connection and lets it in; false if none came.
  bool let_in() {
    pollfd p = {listen_fd_, POLLIN, 0};
    if (poll(&p, 1, ms(kBound)) != 1) return false;
    fd_ = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd_ < 0) return false;
    for (;;) {  // an encryption asked for first is refused, then the start-up comes
      std::string length, rest;
      if (!take(4, &length)) return false;
      const uint32_t n = be32(length.data());
      if (n < 8 || n > 10000 || !take(n - 4, &rest)) return false;
      const uint32_t code = be32(rest.data());
      if (code == 80877103u || code == 80877104u) {
        if (!give("N")) return false;
        continue;
      }
      break;
    }
    return give(message('R', int32(0)) + message('S', text("server_version") + text("16.0")) +
                message('S', text("client_encoding") + text("UTF8")) +
                message('S', text("standard_conforming_strings") + text("on")) +
                message('K', int32(4242) + int32(7)) + kReady);
  }

  // The next query's text, "" if none came within `within`.
  std::string query(std::chrono::milliseconds within) {
    pollfd p = {fd_, POLLIN, 0};
    if (poll(&p, 1, ms(within)) != 1) return "";
    std::string head, body;
    if (!take(5, &head) || head[0] != 'Q') return "";
    const uint32_t n = be32(head.data() + 1);
    if (n < 5 || n > 10000 || !take(n - 4, &body)) return "";
    return body.substr(0, body.find('\0'));
  }

  bool give(const std::string& bytes) {
    return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }

 private:
  static int ms(std::chrono::milliseconds d) { return static_cast<int>(d.count()); }
  bool take(size_t n, std::string* out) {
    out->clear();
    while (out->size() < n) {
      pollfd p = {fd_, POLLIN, 0};
      if (poll(&p, 1, ms(kBound)) != 1) return false;
      char buffer[4096];
      const ssize_t got = recv(fd_, buffer, std::min(sizeof buffer, n - out->size()), 0);
      if (got <= 0) return false;
      out->append(buffer, static_cast<size_t>(got));
    }
    return true;
  }

  int listen_fd_ = -1, fd_ = -1;
  int port_ = 0;
};

// What the listener heard, as it heard it.
struct heard_list {
  std::mutex lock;
  std::vector<std::string> tracks;
  void add(const std::string& t) {
    const std::lock_guard<std::mutex> hold(lock);
    tracks.push_back(t);
  }
  bool has(const std::string& t) {
    const std::lock_guard<std::mutex> hold(lock);
    for (const std::string& h : tracks)
      if (h == t) return true;
    return false;
  }
};

TEST(change_listener, hears_a_lap_that_came_with_the_heartbeats_answer) {
  wire_database db;
  heard_list heard;
  change_listener listener(db.url(), [&](const std::string& t) { heard.add(t); });
  std::string why;
  ASSERT_TRUE(listener.start(&why)) << why;
  ASSERT_TRUE(db.let_in());
  ASSERT_EQ(db.query(kBound), "LISTEN vantrel_tables");
  ASSERT_TRUE(db.give(message('C', text("LISTEN")) + kReady));
  // After a quiet while, the heartbeat; its answer and another server's lap
  // go out together, as they do when the database is busy.
  ASSERT_EQ(db.query(kBound), "SELECT 1");
  const std::string answer = message('T', int16(1) + text("?column?") + int32(0) + int16(0) +
                                              int32(23) + int16(4) + int32(-1) + int16(0)) +
                             message('D', int16(1) + int32(1) + "1") +
                             message('C', text("SELECT 1")) + kReady;
  const std::string lap = message(
      'A', int32(4243) + text("vantrel_tables") + text("track-of-the-lap 0123456789abcdef"));
  ASSERT_TRUE(db.give(answer + lap));
  // The lap is heard at once, not only when the socket next has something
  // to say (the next heartbeat's answer, which never comes here).
  const auto give_up = clock_type::now() + kBound;
  std::string next;
  while (!heard.has("track-of-the-lap") && clock_type::now() < give_up && next.empty())
    next = db.query(std::chrono::milliseconds(20));
  EXPECT_TRUE(heard.has("track-of-the-lap"))
      << (next.empty() ? "never heard" : "not heard before the next query: " + next);
  EXPECT_TRUE(listener.hearing());
}

TEST(change_listener, says_its_failure_on_the_logs_queue) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string why;
  board_log* log = log_open(log_format::kText, 100, fds[1], fds[1], &why);
  ASSERT_NE(log, nullptr) << why;
  std::string url;
  {
    wire_database gone;  // a port nobody listens on once it closes
    url = gone.url();
  }
  {
    std::atomic<int> heard{0};
    change_listener listener(
        url, [&](const std::string&) { ++heard; }, log);
    ASSERT_TRUE(listener.start(&why)) << why;
    // Read from the log until the failure's line is there.
    std::string said;
    const auto give_up = clock_type::now() + kBound;
    while (said.find("hears of other servers' laps failed") == std::string::npos &&
           clock_type::now() < give_up) {
      pollfd p = {fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) != 1) continue;
      char buffer[4096];
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n > 0) said.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_NE(said.find("error: the connection that hears of other servers' laps failed "
                        "(postgresql: "),
              std::string::npos)
        << said;
    EXPECT_FALSE(listener.hearing());
    EXPECT_EQ(heard, 0);
  }
  log_close(log);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
