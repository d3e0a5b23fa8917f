// The board's HTTP side against clients that will not play fair: readers that
// never read, holders of half-sent requests from many addresses, requests the
// protocol does not allow, files and links beneath the site's folder, a stop
// with requests in hand. The real server over a real store, raw sockets to it;
// run once with --store=sqlite and once with --store=postgresql, where the
// cases the store plays a part in run again.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "tests/board/board_fixture.h"
#include "tests/board/board_program.h"

using nlohmann::json;
using namespace board_test;

namespace {

using steady = std::chrono::steady_clock;

double seconds_since(steady::time_point t) {
  return std::chrono::duration<double>(steady::now() - t).count();
}

// One line of /proc/PID/status in kB ("VmHWM"), or -1.
long status_kb(pid_t pid, const std::string& field) {
  std::istringstream in(read_text("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  return -1;
}

// The descriptors the process holds open whose targets (as /proc shows
// them: a path, "socket:[N]", ...) `counted` takes.
long open_files(pid_t pid, const std::function<bool(const std::string&)>& counted) {
  long n = 0;
  std::error_code e;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", e)) {
    std::error_code gone;  // closed since it was listed
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), gone);
    if (!gone && counted(target.string())) ++n;
  }
  return n;
}

// Connections made to the port and not yet taken by the server: the accept
// queue of its listening socket (the receive queue /proc/net/tcp shows for a
// socket listening on 127.0.0.1); -1 if none listens there.
long waiting_to_be_taken(int port) {
  std::istringstream in(read_text("/proc/net/tcp"));
  std::string line;
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string slot, local, remote, state, queues;
    words >> slot >> local >> remote >> state >> queues;
    if (local == wanted && state == "0A")
      return std::strtol(queues.c_str() + queues.find(':') + 1, nullptr, 16);
  }
  return -1;
}

// Waits up to `seconds` for `ready`, looking every 20 ms; whether it came.
template <typename condition>
bool wait_for(double seconds, condition ready) {
  const auto began = steady::now();
  while (!ready()) {
    if (seconds_since(began) > seconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A socket of our own to the server, from a loopback address of our choice
// (127.0.0.2 and on are loopback too), with the reading a test needs.
class http_socket {
 public:
  // `from`: the source address ("" for any); `receive_buffer`: bytes, 0 the default.
  explicit http_socket(int port, const std::string& from = "", int receive_buffer = 0,
                       const std::string& to = "127.0.0.1") {
    const bool six = to.find(':') != std::string::npos;
    fd_ = socket(six ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return;
    if (receive_buffer > 0)
      setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    if (!from.empty()) {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      inet_pton(AF_INET, from.c_str(), &a.sin_addr);
      if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    }
    sockaddr_storage where{};
    socklen_t size = 0;
    if (six) {
      auto* a = reinterpret_cast<sockaddr_in6*>(&where);
      a->sin6_family = AF_INET6;
      a->sin6_port = htons(static_cast<uint16_t>(port));
      inet_pton(AF_INET6, to.c_str(), &a->sin6_addr);
      size = sizeof *a;
    } else {
      auto* a = reinterpret_cast<sockaddr_in*>(&where);
      a->sin_family = AF_INET;
      a->sin_port = htons(static_cast<uint16_t>(port));
      inet_pton(AF_INET, to.c_str(), &a->sin_addr);
      size = sizeof *a;
    }
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&where), size) == 0;
  }
  ~http_socket() {
    if (fd_ >= 0) close(fd_);
  }
  http_socket(const http_socket&) = delete;
  http_socket& operator=(const http_socket&) = delete;

  bool connected() const { return connected_; }

  bool send_text(const std::string& text) {
    return connected_ &&
           ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }

  // Reads what has come, waiting up to `ms` for the first of it; false at the
  // end of the connection (or an error, or nothing within `ms`).
  bool read_some(int ms, size_t most = 65536) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    std::string buffer(most, '\0');
    const ssize_t n = recv(fd_, buffer.data(), most, 0);
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    got_.append(buffer.data(), static_cast<size_t>(n));
    return true;
  }

  // One whole answer (its head and a body of its Content-Length), waiting
  // up to `seconds`; "" if none came whole. What follows stays for the next.
  std::string answer(double seconds) {
    const auto began = steady::now();
    for (;;) {
      const size_t head_end = got_.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        size_t length = 0;
        const std::string head = got_.substr(0, head_end);
        std::string lower = head;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const size_t at = lower.find("content-length:");
        if (at != std::string::npos) length = std::strtoul(head.c_str() + at + 15, nullptr, 10);
        if (got_.size() >= head_end + 4 + length) {
          const std::string whole = got_.substr(0, head_end + 4 + length);
          got_.erase(0, whole.size());
          return whole;
        }
      }
      const double left = seconds - seconds_since(began);
      if (left <= 0 || !read_some(static_cast<int>(left * 1000) + 1)) return "";
    }
  }

  // Whether the server ends the connection within `seconds` (reading and
  // dropping whatever comes before the end).
  bool ended_within(double seconds) {
    const auto began = steady::now();
    while (!ended_) {
      const double left = seconds - seconds_since(began);
      if (left <= 0) return false;
      read_some(static_cast<int>(left * 1000) + 1);
      got_.clear();
    }
    return true;
  }

  // Reads to the end of the connection, waiting up to `seconds`; the bytes
  // read (with those already here), or -1 if it did not end.
  long drain(double seconds) {
    long total = static_cast<long>(got_.size());
    got_.clear();
    const auto began = steady::now();
    while (!ended_) {
      const double left = seconds - seconds_since(began);
      if (left <= 0) return -1;
      read_some(static_cast<int>(left * 1000) + 1);
      total += static_cast<long>(got_.size());
      got_.clear();
    }
    return total;
  }

  const std::string& got() const { return got_; }
  void drop(size_t bytes) { got_.erase(0, bytes); }
  long received = 0;  // for a caller counting what it has read and dropped

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool ended_ = false;
  std::string got_;
};

// The status of an answer's first line, or 0.
int status_of(const std::string& answer) {
  if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return 0;
  return std::atoi(answer.c_str() + 9);
}

class board_http : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = g_postgres ? g_cluster->new_database() : folder_.path + "/board.sqlite";
  }
  // The cases where the store plays no part run once, on SQLite.
  bool store_plays_no_part() { return g_postgres; }
  void start(std::vector<std::string> options = {}, std::vector<std::string> wrapper = {}) {
    server_ = std::make_unique<board_server>(db_, options, wrapper);
  }
  int port() const { return server_->port(); }

  temp_folder folder_;
  std::string db_;
  std::unique_ptr<board_server> server_;
};

#define HTTP_ONLY()                                                  \
  do {                                                               \
    if (store_plays_no_part()) GTEST_SKIP() << "run on SQLite only"; \
  } while (0)

const std::string kGetTracks = "GET /api/tracks HTTP/1.1\r\nHost: x\r\n\r\n";

TEST_F(board_http, sends_a_big_site_file_from_the_disk_and_cuts_its_slow_readers) {
  HTTP_ONLY();
  const std::string site = folder_.path + "/site";
  std::filesystem::create_directory(site);
  constexpr size_t kFile = 60u << 20;
  {
    std::ofstream big(site + "/big.bin", std::ios::binary);
    const std::string block(1 << 20, 'v');
    for (size_t i = 0; i < kFile / block.size(); ++i) big << block;
  }
  // Each answer must be read at 512 KiB a second after its first second:
  // the whole file at that rate would take two minutes, a reader that falls
  // behind it is cut a second or two in.
  start({"--site", site, "--request-seconds", "1", "--slowest-reader", "512"});
  const long before_kb = status_kb(server_->pid(), "VmHWM");
  // The connections' sockets and the file's descriptors: not every one the
  // server holds, as the store opens files of its own when its first reads
  // come (its start's own on a thread of their own, maybe after this count).
  const std::string big_file = std::filesystem::canonical(site + "/big.bin").string();
  const auto sockets_or_file = [&](const std::string& target) {
    return target.rfind("socket:", 0) == 0 || target == big_file;
  };
  const auto file_only = [&](const std::string& target) { return target == big_file; };
  const long files_before = open_files(server_->pid(), sockets_or_file);
  constexpr int kReaders = 60;
  std::vector<std::unique_ptr<http_socket>> readers;
  for (int i = 0; i < kReaders; ++i) {
    readers.push_back(std::make_unique<http_socket>(port(), "", 8192));
    ASSERT_TRUE(readers.back()->connected());
    readers.back()->send_text("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n");
  }
  // Every reader has its answer's head, and then reads 4 KiB at a time, at
  // about 150 KiB a second: never idle, but slower than it must.
  for (auto& r : readers) {
    const bool head = wait_for(60, [&] {
      r->read_some(100, 512);
      return r->got().find("\r\n\r\n") != std::string::npos;
    });
    ASSERT_TRUE(head) << r->got().substr(0, 200);
    EXPECT_EQ(status_of(r->got()), 200) << r->got().substr(0, 200);
  }
  // The server lets go of them all when their deadline passes.
  const bool let_go = wait_for(60, [&] {
    for (auto& r : readers) {
      r->read_some(0, 4096);
      r->received += r->got().size();
      r->drop(r->got().size());
    }
    return open_files(server_->pid(), sockets_or_file) <= files_before;
  });
  const long after_kb = status_kb(server_->pid(), "VmHWM");
  EXPECT_TRUE(let_go) << open_files(server_->pid(), sockets_or_file)
                      << " sockets and copies of the file open, " << files_before
                      << " before the readers";
  EXPECT_EQ(open_files(server_->pid(), file_only), 0);
  // No file was held whole: the peak grew by less than the size of one.
  EXPECT_LT(after_kb - before_kb, static_cast<long>(kFile / 1024))
      << "peak " << before_kb << " kB before the readers, " << after_kb << " kB after";
  // What each had left to read ends short of the whole file.
  for (auto& r : readers) {
    const long rest = r->drain(60);
    EXPECT_GE(rest, 0) << "not ended";
    EXPECT_LT(r->received + rest, static_cast<long>(kFile));
  }
  http_socket probe(port());
  probe.send_text(kGetTracks);
  EXPECT_EQ(status_of(probe.answer(30)), 200);
}

TEST_F(board_http, serves_site_files_beneath_its_folder_only) {
  HTTP_ONLY();
  const std::string site = folder_.path + "/site";
  std::filesystem::create_directories(site + "/inner");
  std::ofstream(site + "/index.html") << "<p>page</p>";
  std::ofstream(site + "/inner/app.js") << "go()";
  std::ofstream(folder_.path + "/passwd.txt") << "secret";
  std::filesystem::create_symlink(folder_.path + "/passwd.txt", site + "/passwd.txt");
  std::filesystem::create_symlink("../passwd.txt", site + "/climbing.txt");
  std::filesystem::create_symlink(folder_.path, site + "/out");
  std::filesystem::create_symlink("inner/app.js", site + "/app.js");
  start({"--site", site});
  struct row {
    const char* path;
    int status;
    const char* body;  // the whole body of a 200
  };
  const row rows[] = {
      {"/", 200, "<p>page</p>"},         {"/inner/app.js", 200, "go()"},
      {"/app.js", 200, "go()"},  // a link that stays within the folder
      {"/passwd.txt", 404, nullptr},     {"/climbing.txt", 404, nullptr},
      {"/out/passwd.txt", 404, nullptr}, {"/inner", 404, nullptr},  // a folder is no file
  };
  for (const row& r : rows) {
    http_socket s(port());
    s.send_text(std::string("GET ") + r.path + " HTTP/1.1\r\nHost: x\r\n\r\n");
    const std::string answer = s.answer(30);
    EXPECT_EQ(status_of(answer), r.status) << r.path << ": " << answer.substr(0, 200);
    EXPECT_EQ(answer.find("secret"), std::string::npos) << r.path;
    if (r.body) {
      EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), r.body) << r.path;
    }
  }
}

TEST_F(board_http, cuts_a_slow_second_request_on_a_kept_alive_connection) {
  HTTP_ONLY();
  start({"--request-seconds", "2"});
  http_socket kept(port());
  ASSERT_TRUE(kept.send_text(kGetTracks));
  EXPECT_EQ(status_of(kept.answer(30)), 200);
  // The second request on the connection comes a byte at a time, each far
  // sooner than the idle limit: only its own deadline ends it.
  const std::string second = "GET /api/tracks HTTP/1.1\r\nHost: x\r\nX-Slow: ";
  const auto began = steady::now();
  bool cut = false;
  for (int i = 0; i < 200 && !cut; ++i)
    cut = !kept.send_text(second.substr(i % second.size(), 1)) || kept.ended_within(0.1);
  EXPECT_TRUE(cut) << "still connected after " << seconds_since(began) << " s";
  EXPECT_LT(seconds_since(began), 15.0);
}

TEST_F(board_http, a_full_pool_of_half_sent_requests_gives_way_to_a_new_client) {
  HTTP_ONLY();
  // The deadlines far off: only making room lets the probe in.
  start({"--max-connections", "40", "--address-connections", "10", "--head-seconds", "600",
         "--request-seconds", "600", "--idle-seconds", "600"});
  const std::string half = "GET /api/tracks HTTP/1.1\r\nHost: x\r\nX-Holding: ";
  std::vector<std::unique_ptr<http_socket>> holders;
  auto hold_from = [&](int first, int last) {
    for (int a = first; a <= last; ++a)
      for (int i = 0; i < 10; ++i) {
        holders.push_back(std::make_unique<http_socket>(port(), "127.0.0." + std::to_string(a)));
        ASSERT_TRUE(holders.back()->connected());
        holders.back()->send_text(half);
      }
    // Every one taken by the server before the next comes, so that they are
    // seen in the order made.
    ASSERT_TRUE(wait_for(60, [&] { return waiting_to_be_taken(port()) == 0; }));
  };
  hold_from(2, 5);  // forty, the pool full
  ASSERT_FALSE(HasFatalFailure());
  // An eleventh from one address is turned away.
  http_socket eleventh(port(), "127.0.0.2");
  eleventh.send_text(half);
  EXPECT_TRUE(eleventh.ended_within(5)) << "the eleventh from 127.0.0.2 was kept";
  for (int round = 0; round < 3; ++round) {
    const auto began = steady::now();
    http_socket probe(port(), "127.0.0.1");
    ASSERT_TRUE(probe.connected());
    probe.send_text(kGetTracks);
    EXPECT_EQ(status_of(probe.answer(30)), 200)
        << "round " << round << ", after " << seconds_since(began) << " s";
    hold_from(6 + 4 * round, 9 + 4 * round);  // forty more from four other addresses
    ASSERT_FALSE(HasFatalFailure());
  }
  // The first holders, the longest waiting, were the ones let go.
  EXPECT_TRUE(holders.front()->ended_within(30));
  EXPECT_FALSE(holders.back()->ended_within(0.2));
}

TEST_F(board_http, a_full_pool_keeps_a_client_that_reads_at_a_good_pace) {
  HTTP_ONLY();
  const std::string site = folder_.path + "/site";
  std::filesystem::create_directory(site);
  constexpr long kFile = 40L << 20;
  {
    std::ofstream big(site + "/big.bin", std::ios::binary);
    const std::string block(1 << 20, 'v');
    for (long i = 0; i < kFile / static_cast<long>(block.size()); ++i) big << block;
  }
  start({"--site", site, "--max-connections", "20", "--address-connections", "20", "--head-seconds",
         "600", "--request-seconds", "600", "--idle-seconds", "600"});
  // The first in, and the longest in its step: a download read at about
  // 6 MB a second, a few seconds in all.
  http_socket download(port(), "127.0.0.1", 65536);
  download.send_text("GET /big.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  ASSERT_TRUE(download.read_some(30000, 4096));
  std::atomic<bool> done{false};
  long total = static_cast<long>(download.got().size());
  download.drop(download.got().size());
  std::thread reader([&] {
    while (download.read_some(30000, 32768)) {
      total += static_cast<long>(download.got().size());
      download.drop(download.got().size());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the client's own pace
    }
    done = true;
  });
  // Holders of half-sent requests fill the pool and keep coming, each round
  // pushing out the last.
  std::vector<std::unique_ptr<http_socket>> holders;
  for (int round = 0; round < 20 && !done; ++round) {
    for (int i = 0; i < 20; ++i) {
      holders.push_back(std::make_unique<http_socket>(port(), "127.0.0." + std::to_string(2 + i)));
      holders.back()->send_text("GET /api/tracks HTTP/1.1\r\nHost: x\r\nX-Holding: ");
    }
    // (No ASSERT while the reader runs: the test must end by joining it.)
    const bool taken = wait_for(60, [&] { return waiting_to_be_taken(port()) == 0; });
    EXPECT_TRUE(taken);
    if (!taken) break;
    http_socket probe(port(), "127.0.0.1");
    probe.send_text(kGetTracks);
    EXPECT_EQ(status_of(probe.answer(30)), 200) << "round " << round;
  }
  reader.join();
  EXPECT_GT(total, kFile) << "the download was cut after " << total << " bytes";
}

TEST_F(board_http, gives_a_head_less_time_than_a_body) {
  HTTP_ONLY();
  start({"--head-seconds", "1", "--request-seconds", "30"});
  {
    // A head a byte at a time, far sooner than the idle limit: cut at its
    // own deadline.
    http_socket slow_head(port());
    const auto began = steady::now();
    bool cut = false;
    for (int i = 0; i < 300 && !cut; ++i)
      cut = !slow_head.send_text("X") || slow_head.ended_within(0.05);
    EXPECT_TRUE(cut) << "still connected after " << seconds_since(began) << " s";
    EXPECT_LT(seconds_since(began), 10.0);
  }
  {
    // The head at once, then a body over four seconds: answered.
    http_socket slow_body(port());
    const std::string body = R"({"name": "Slow Sender"})";
    slow_body.send_text(
        "POST /api/players HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n");
    for (char c : body) {
      slow_body.send_text(std::string(1, c));
      // The client's own pace, not a wait for the server.
      std::this_thread::sleep_for(std::chrono::milliseconds(4000 / body.size()));
    }
    EXPECT_EQ(status_of(slow_body.answer(30)), 201);
  }
}

// The soft limit on open files of a process, from /proc; -1 if not found.
long open_file_limit(pid_t pid) {
  std::istringstream in(read_text("/proc/" + std::to_string(pid) + "/limits"));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Max open files", 0) == 0) return std::atol(line.c_str() + 26);
  return -1;
}

TEST_F(board_http, fits_its_connections_in_the_files_it_may_open) {
  HTTP_ONLY();
  if (shell("command -v prlimit >/dev/null") != 0) GTEST_SKIP() << "no prlimit";
  rlimit mine{};
  getrlimit(RLIMIT_NOFILE, &mine);
  if (mine.rlim_max != RLIM_INFINITY && mine.rlim_max < 2048)
    GTEST_SKIP() << "the test itself may open only " << mine.rlim_max << " files";
  if (mine.rlim_cur < 2048) {
    mine.rlim_cur = 2048;
    setrlimit(RLIMIT_NOFILE, &mine);
  }
  {
    // Room to raise: the server takes what 1,000 connections need.
    start({}, {"prlimit", "--nofile=1024:4096"});
    EXPECT_GE(open_file_limit(server_->pid()), 2000);
    server_.reset();
  }
  // No room: the connections are lowered to fit, and that is said; a
  // thousand holders from ten addresses then leave room for a probe.
  const std::string err = folder_.path + "/err.txt";
  start({}, {"prlimit", "--nofile=1024:1024", "sh", "-c", "exec \"$0\" \"$@\" 2>" + err});
  EXPECT_EQ(open_file_limit(server_->pid()), 1024);
  const std::string said = read_text(err);
  EXPECT_NE(said.find("--max-connections 1000 lowered to"), std::string::npos) << said;
  std::vector<std::unique_ptr<http_socket>> holders;
  for (int a = 2; a <= 11; ++a)
    for (int i = 0; i < 100; ++i) {
      holders.push_back(std::make_unique<http_socket>(port(), "127.0.0." + std::to_string(a)));
      holders.back()->send_text("GET /api/tracks HTTP/1.1\r\nHost: x\r\n");
    }
  http_socket probe(port(), "127.0.0.1");
  probe.send_text(kGetTracks);
  EXPECT_EQ(status_of(probe.answer(30)), 200);
}

TEST_F(board_http, listens_on_ipv4_and_ipv6_at_once_on_every_address) {
  HTTP_ONLY();
  const int six = socket(AF_INET6, SOCK_STREAM, 0);
  if (six < 0) GTEST_SKIP() << "no IPv6 here";
  close(six);
  start({"--listen", "[::]:0"});
  for (const char* to : {"127.0.0.1", "::1"}) {
    http_socket s(port(), "", 0, to);
    ASSERT_TRUE(s.connected()) << to;
    s.send_text(kGetTracks);
    EXPECT_EQ(status_of(s.answer(30)), 200) << to;
  }
  EXPECT_EQ(server_->stop(SIGTERM), 0);
  // An IPv4 client is logged as such, not as ::ffff:127.0.0.1.
  EXPECT_NE(server_->log().find(" 127.0.0.1 GET /api/tracks 200"), std::string::npos)
      << server_->log();
  EXPECT_NE(server_->log().find(" ::1 GET /api/tracks 200"), std::string::npos) << server_->log();
}

// A request as raw bytes: its line and headers, then its body.
std::string raw(const std::string& line, const std::string& headers, const std::string& body = "") {
  return line + "\r\n" + headers + "\r\n" + body;
}

TEST_F(board_http, refuses_what_http_does_not_allow_and_closes) {
  HTTP_ONLY();
  start();
  const std::string json_type = "Content-Type: application/json\r\n";
  const std::string ann = R"({"name": "Ann"})";
  const std::string length = "Content-Length: " + std::to_string(ann.size()) + "\r\n";
  std::string query;
  for (int i = 0; i < 1000; ++i) query += (i ? "&a" : "?a") + std::to_string(i) + "=1";
  struct row {
    const char* what;
    std::string request;
    int status;
    bool closes;
  };
  const row rows[] = {
      {"a length and chunks",
       raw("POST /api/players HTTP/1.1",
           "Host: x\r\n" + json_type + length + "Transfer-Encoding: chunked\r\n",
           "f\r\n" + ann + "\r\n0\r\n\r\n"),
       400, true},
      {"two different lengths",
       raw("POST /api/players HTTP/1.1",
           "Host: x\r\n" + json_type + length + "Content-Length: 3\r\n", ann),
       400, true},
      {"HTTP/1.1 without Host", raw("GET /api/tracks HTTP/1.1", ""), 400, true},
      {"an encoding not chunked",
       raw("POST /api/players HTTP/1.1", "Host: x\r\n" + json_type + "Transfer-Encoding: gzip\r\n",
           ann),
       501, true},
      {"JSON, a NUL and junk",
       raw("POST /api/players HTTP/1.1",
           "Host: x\r\n" + json_type + "Content-Length: " + std::to_string(ann.size() + 5) + "\r\n",
           ann + std::string(1, '\0') + "junk"),
       400, true},
      {"a body as text",
       raw("POST /api/players HTTP/1.1", "Host: x\r\nContent-Type: text/plain\r\n" + length, ann),
       415, false},
      {"a body of no type", raw("POST /api/players HTTP/1.1", "Host: x\r\n" + length, ann), 415,
       false},
      {"a track as JSON",
       raw("POST /api/tracks?name=T HTTP/1.1", "Host: x\r\n" + json_type + "Content-Length: 2\r\n",
           "{}"),
       415, false},
      {"a thousand query arguments", raw("GET /api/tracks" + query + " HTTP/1.1", "Host: x\r\n"),
       414, true},
      {"HTTP/1.0 without Host", raw("GET /api/tracks HTTP/1.0", ""), 200, true},
      {"a few query arguments", raw("GET /api/tracks?a=1&b=2&c=3 HTTP/1.1", "Host: x\r\n"), 200,
       false},
      {"JSON with its charset",
       raw("POST /api/players HTTP/1.1",
           "Host: x\r\nContent-Type: Application/JSON; charset=utf-8\r\n" + length, ann),
       201, false},
  };
  for (const row& r : rows) {
    http_socket s(port());
    const auto began = steady::now();
    s.send_text(r.request);
    const std::string answer = s.answer(30);
    EXPECT_EQ(status_of(answer), r.status) << r.what << ": " << answer.substr(0, 300);
    EXPECT_LT(seconds_since(began), 3.0) << r.what << ": not answered at once";
    if (r.closes) {
      EXPECT_TRUE(s.ended_within(10)) << r.what << ": the connection stays open";
    } else {
      // Still open for the next request.
      s.send_text(kGetTracks);
      EXPECT_EQ(status_of(s.answer(30)), 200) << r.what << ": the connection ended";
    }
  }
}

TEST_F(board_http, takes_the_bearer_scheme_in_any_case) {
  HTTP_ONLY();
  start();
  http_socket s(port());
  const std::string body = R"({"name": "Ann"})";
  s.send_text(raw("POST /api/players HTTP/1.1",
                  "Host: x\r\nContent-Type: application/json\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n",
                  body));
  const std::string joined = s.answer(30);
  const json player = json::parse(joined.substr(joined.find("\r\n\r\n") + 4), nullptr, false);
  ASSERT_TRUE(player.is_object() && player.contains("token")) << joined;
  const std::string token = player["token"];
  struct row {
    std::string header;
    int status;
  };
  const row rows[] = {
      {"Bearer " + token, 200}, {"bearer " + token, 200},
      {"BEARER " + token, 200}, {"bEaReR  " + token, 200},
      {"Basic " + token, 401},  {"Bearer", 401},
      {"Bearer" + token, 401},  {"Bearer " + std::string(32, 'a'), 401},
  };
  for (const row& r : rows) {
    s.send_text(
        raw("GET /api/players/me HTTP/1.1", "Host: x\r\nAuthorization: " + r.header + "\r\n"));
    const std::string answer = s.answer(30);
    EXPECT_EQ(status_of(answer), r.status) << r.header.substr(0, 10) << ": " << answer;
  }
}

TEST_F(board_http, sees_nesting_through_escapes_in_strings) {
  HTTP_ONLY();
  start();
  const std::string deep = std::string(12, '[') + "1" + std::string(12, ']');
  struct row {
    const char* what;
    std::string body;
    int status;
    const char* words;  // in the error
  };
  const row rows[] = {
      {"an escaped backslash ends its string", R"({"name": "x\\", "k": )" + deep + "}", 400,
       "nests"},
      {"an escaped quote does not", R"({"name": "\"[[[[[[[[[[[[\""})", 422, ""},
      {"brackets in a string are no nesting", R"({"name": "[[[[[[[[[[[[{{{{{{{{"})", 422, ""},
      {"nesting itself", R"({"name": "x", "k": )" + deep + "}", 400, "nests"},
  };
  for (const row& r : rows) {
    http_socket s(port());
    s.send_text(raw("POST /api/players HTTP/1.1",
                    "Host: x\r\nContent-Type: application/json\r\nContent-Length: " +
                        std::to_string(r.body.size()) + "\r\n",
                    r.body));
    const std::string answer = s.answer(30);
    EXPECT_EQ(status_of(answer), r.status) << r.what << ": " << answer;
    EXPECT_NE(answer.find(r.words), std::string::npos) << r.what << ": " << answer;
  }
}

// The JSON body of an answer, or null.
json body_of(const std::string& answer) {
  const size_t at = answer.find("\r\n\r\n");
  return at == std::string::npos ? json() : json::parse(answer.substr(at + 4), nullptr, false);
}

TEST_F(board_http, answers_every_request_in_hand_before_it_stops) {
  start();
  const std::string lap = read_text(std::string(VANTREL_SOURCE_DIR) + "/tests/runs/lap.keys");
  ASSERT_FALSE(lap.empty());
  http_socket idle(port());  // kept alive between requests: not in hand
  const std::string name = R"({"name": "Ann"})";
  idle.send_text(raw("POST /api/players HTTP/1.1",
                     "Host: x\r\nContent-Type: application/json\r\nContent-Length: " +
                         std::to_string(name.size()) + "\r\n",
                     name));
  const json player = body_of(idle.answer(30));
  ASSERT_TRUE(player.is_object() && player.contains("token")) << player.dump();
  idle.send_text(kGetTracks);
  const json tracks = body_of(idle.answer(30));
  std::string one;
  for (const json& t : tracks)
    if (t.is_object() && t.value("number", 0) == 1) one = t.value("id", "");
  ASSERT_FALSE(one.empty()) << tracks.dump();
  // Two laps whose heads the server has (it asked for their bodies), the
  // bodies not yet sent.
  const std::string body = json{{"track", one}, {"keys", lap}}.dump();
  std::vector<std::unique_ptr<http_socket>> laps;
  for (int i = 0; i < 2; ++i) {
    laps.push_back(std::make_unique<http_socket>(port()));
    laps.back()->send_text(raw(
        "POST /api/laps HTTP/1.1",
        "Host: x\r\nContent-Type: application/json\r\nAuthorization: Bearer " +
            player["token"].get<std::string>() +
            "\r\nExpect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"));
    ASSERT_TRUE(wait_for(30, [&] {
      laps.back()->read_some(100);
      return laps.back()->got().find("100 Continue\r\n\r\n") != std::string::npos;
    })) << laps.back()->got();
    laps.back()->drop(laps.back()->got().size());
  }
  const auto began = steady::now();
  kill(server_->pid(), SIGTERM);
  // It takes no more connections...
  ASSERT_TRUE(wait_for(30, [&] { return waiting_to_be_taken(port()) < 0; }));
  // ...and lets the idle one go, but answers the two in hand, and closes them.
  EXPECT_TRUE(idle.ended_within(10));
  for (auto& l : laps) {
    l->send_text(body);
    const std::string answer = l->answer(30);
    EXPECT_EQ(status_of(answer), 201) << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
    EXPECT_TRUE(l->ended_within(10));
  }
  EXPECT_EQ(server_->stop(SIGTERM), 0);
  EXPECT_LT(seconds_since(began), 30.0);
  // Both were stored before the answer.
  start();
  for (const char* id : {"1", "2"}) {
    http_socket s(port());
    s.send_text(std::string("GET /api/laps/") + id + " HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(status_of(s.answer(30)), 200) << "lap " << id;
  }
}

}  // namespace

int main(int argc, char** argv) {
  return board_test::run_board_tests(argc, argv, "board HTTP test");
}
