// What the board's tests stand on: the real vantrel-board on a loopback
// port, over a real store (a SQLite file, or a PostgreSQL cluster the test
// starts for itself), and plain HTTP to it.
#pragma once

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/temp_folder.h"

namespace board_test {

inline std::string program() { return std::string(VANTREL_BINARY_DIR) + "/board/vantrel-board"; }

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a command through the shell; its status.
inline int shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The kept lap (tests/runs/lap.keys) driven a little differently, as
// another player would: the brake tapped for one frame, at a frame that
// variant k (0 to kLapVariants - 1) picks. A board knows a lap by the way the
// car goes, so each variant is a lap of its own, and each is still 959
// frames with the same splits.
inline constexpr int kLapVariants = 14;
// The keys with the brake tapped for one frame at frame `at`.
inline std::string brake_tapped(const std::string& keys, long at) {
  std::string out;
  bool tapped = false;
  std::istringstream in(keys);
  std::string line;
  while (std::getline(in, line)) {
    if (!tapped && !line.empty() && line[0] != '#' && std::stol(line) > at) {
      out += std::to_string(at) + " +down\n" + std::to_string(at + 1) + " -down\n";
      tapped = true;
    }
    out += line + "\n";
  }
  return out;
}
inline std::string lap_variant(const std::string& keys, int k) {
  static const long kTap[kLapVariants] = {60,  89,  118, 176, 234, 263, 292,
                                          321, 350, 495, 640, 669, 698, 727};
  return brake_tapped(keys, kTap[k % kLapVariants]);
}

// What stops the processes a test started however the test ends, by a crash
// or a kill too: a shell of its own reads lines from a pipe that only the test
// holds ("+NAME COMMAND" remembers a command, "-NAME" forgets it) and, once the
// pipe closes, which happens when the test's process ends in any way, runs
// every command still remembered. Spawned on first use (posix_spawn, safe
// with threads running); the pipe's end is closed in every other child.
inline std::mutex g_last_words_lock;
inline int g_last_words = -1;

inline void last_words_say(const std::string& line) {
  const std::lock_guard<std::mutex> hold(g_last_words_lock);
  if (g_last_words < 0) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    static const char kScript[] =
        "trap '' INT TERM HUP PIPE\n"
        "declare -A todo\n"
        "while IFS= read -r line; do\n"
        "  case $line in\n"
        "    +*) name=${line%% *}; todo[${name:1}]=${line#* } ;;\n"
        "    -*) unset \"todo[${line:1}]\" ;;\n"
        "  esac\n"
        "done\n"
        "for name in \"${!todo[@]}\"; do eval \"${todo[$name]}\" >/dev/null 2>&1; done\n";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    char bash[] = "/bin/bash", dash_c[] = "-c";
    char* argv[] = {bash, dash_c, const_cast<char*>(kScript), nullptr};
    pid_t guard = -1;
    const int failed = posix_spawn(&guard, bash, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    if (failed != 0) {
      close(ends[1]);
      return;
    }
    g_last_words = ends[1];
  }
  const std::string text = line + "\n";
  if (write(g_last_words, text.data(), text.size()) < 0) {
  }
}

// Runs `command` when the test ends unless forgotten first.
inline void last_words_remember(const std::string& name, const std::string& command) {
  last_words_say("+" + name + " " + command);
}
inline void last_words_forget(const std::string& name) { last_words_say("-" + name); }

// A vantrel-board serve of our own, on a port it picks itself.
class board_server {
 public:
  // `wrapper`: a command the server is run under (its words before the program's).
  board_server(const std::string& db, std::vector<std::string> options = {},
               std::vector<std::string> wrapper = {}) {
    std::vector<std::string> args = wrapper;
    for (const std::string& a : {program(), std::string("serve"), std::string("--db"), db,
                                 std::string("--listen"), std::string("127.0.0.1:0")})
      args.push_back(a);
    args.insert(args.end(), options.begin(), options.end());
    int out[2];
    // Close-on-exec: a server started at the same time by another thread
    // must not hold this one's pipe open, or its log would never end.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
    if (pid_ > 0) last_words_remember(guard_name(), "kill -9 " + std::to_string(pid_));
    // Waits for the line that says where it listens (the store may take a
    // while to open under the sanitizers).
    std::string seen;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (port_ == 0) {
      pollfd p{out_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          give_up - std::chrono::steady_clock::now());
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
        give_up_starting("the board never said where it listens: " + seen);
      char buffer[512];
      const ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) give_up_starting("the board ended before it listened: " + seen);
      seen.append(buffer, static_cast<size_t>(n));
      // "listening on http://127.0.0.1:PORT/" or "http://[::]:PORT/".
      const size_t at = seen.find("listening on http://");
      const size_t end = at == std::string::npos ? at : seen.find('/', at + 20);
      if (end != std::string::npos) port_ = std::atoi(seen.c_str() + seen.rfind(':', end) + 1);
    }
    // The request log keeps coming; it is read so the board never waits on it.
    drain_ = std::thread([this, seen] {
      std::string all = seen;
      char buffer[4096];
      ssize_t n;
      while ((n = read(out_, buffer, sizeof buffer)) > 0)
        all.append(buffer, static_cast<size_t>(n));
      log_ = all;
    });
  }

  ~board_server() {
    if (pid_ > 0) stop(SIGKILL);
  }

  int port() const { return port_; }
  pid_t pid() const { return pid_; }

  // Sends the signal and waits for the end: the exit status, or 128 + signal.
  int stop(int signal) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    last_words_forget(guard_name());
    pid_ = -1;
    drain_.join();
    close(out_);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  const std::string& log() const { return log_; }

 private:
  std::string guard_name() const { return "server" + std::to_string(pid_); }

  // A constructor that throws has no destructor run: the server is ended here.
  [[noreturn]] void give_up_starting(const std::string& why) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    last_words_forget(guard_name());
    close(out_);
    throw std::runtime_error(why);
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int port_ = 0;
  std::thread drain_;
  std::string log_;
};

// A PostgreSQL cluster in a scratch folder, on a unix socket there, run as
// `nobody` when the test runs as root (PostgreSQL will not run as root).
class postgres_cluster {
 public:
  // "" when it started, else why not. `settings`: the server's own options.
  std::string start(const std::string& settings = "-c max_connections=300") {
    settings_ = settings;
    bin_ = find_bin();
    if (bin_.empty())
      return "no PostgreSQL server programs (initdb, pg_ctl) under /usr/lib/postgresql";
    if (geteuid() == 0) {
      if (shell("command -v setpriv >/dev/null") != 0) return "running as root and no setpriv";
      as_ = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
      if (shell("chown nobody " + folder_.path) != 0) return "cannot hand the scratch folder over";
    }
    const std::string d = folder_.path;
    if (shell(as_ + bin_ + "/initdb -D " + d + "/data -U board --auth=trust -E UTF8 --no-sync >" +
              d + "/initdb.log 2>&1") != 0)
      return "initdb failed: " + read_text(d + "/initdb.log");
    return start_again();
  }

  // Stops the server as an operator would (fast: sessions are ended); ""
  // or why not. start_again starts it once more, with the same settings.
  std::string stop() {
    if (shell(as_ + bin_ + "/pg_ctl -D " + folder_.path + "/data -m fast -w stop >/dev/null") != 0)
      return "the server did not stop: " + server_log();
    running_ = false;
    return "";
  }
  std::string start_again() {
    const std::string d = folder_.path;
    if (shell(as_ + bin_ + "/pg_ctl -D " + d + "/data -o \"-k " + d +
              " -c listen_addresses= -p 5432 " + settings_ + "\" -w -l " + d +
              "/server.log start >/dev/null") != 0)
      return "the server did not start: " + server_log();
    running_ = true;
    last_words_remember(guard_name(), stop_command());
    return "";
  }

  std::string server_log() const { return read_text(folder_.path + "/server.log"); }

  ~postgres_cluster() {
    if (!running_) return;
    shell(stop_command() + " >/dev/null 2>&1");
    last_words_forget(guard_name());
  }

  std::string url(const std::string& database) const {
    return "postgresql://board@/" + database + "?host=" + folder_.path + "&port=5432";
  }

  // A new, empty database; its URL.
  std::string new_database() {
    const std::string name = "board" + std::to_string(++databases_);
    if (shell("psql -q -X '" + url("postgres") + "' -c 'CREATE DATABASE " + name +
              "' >/dev/null") != 0)
      throw std::runtime_error("cannot make database " + name);
    return url(name);
  }

  // Runs SQL on the database; its status.
  int sql(const std::string& db_url, const std::string& statement) {
    return shell("psql -q -X '" + db_url + "' -c \"" + statement + "\" >/dev/null");
  }
  // The rows a query gives, one a line, columns split by '|'; "" on a failure.
  std::string sql_rows(const std::string& db_url, const std::string& query) {
    const std::string out = folder_.path + "/rows.txt";
    if (shell("psql -q -X -tA '" + db_url + "' -c \"" + query + "\" >" + out + " 2>&1") != 0)
      return "";
    return read_text(out);
  }

 private:
  std::string stop_command() const {
    return as_ + bin_ + "/pg_ctl -D " + folder_.path + "/data -m immediate stop";
  }
  std::string guard_name() const {
    return "postgres" + std::to_string(reinterpret_cast<uintptr_t>(this));
  }

  static std::string find_bin() {
    for (int v = 20; v >= 11; --v) {
      const std::string bin = "/usr/lib/postgresql/" + std::to_string(v) + "/bin";
      if (access((bin + "/initdb").c_str(), X_OK) == 0 &&
          access((bin + "/pg_ctl").c_str(), X_OK) == 0)
        return bin;
    }
    return "";
  }

  temp_folder folder_;
  std::string bin_, as_, settings_;
  bool running_ = false;
  int databases_ = 0;
};

// Bytes sent as they are, on a socket of our own: for what a polite client
// library would not send.
class raw_client {
 public:
  explicit raw_client(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
      throw std::runtime_error("cannot connect");
  }
  ~raw_client() { close(fd_); }
  // False once the server has closed its side.
  // Says no more will come, as a client that has given up does (the server
  // sees the connection's end on its side).
  void stop_sending() { shutdown(fd_, SHUT_WR); }
  bool send_text(const std::string& text) {
    return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // Everything the server sends until it closes or `seconds` pass.
  std::string answer(int seconds) {
    std::string all;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          give_up - std::chrono::steady_clock::now());
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return all;
      char buffer[4096];
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return all;
      all.append(buffer, static_cast<size_t>(n));
    }
  }
  // Whether the server has closed the connection (waits up to `ms`).
  bool closed_within(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char byte;
    return recv(fd_, &byte, 1, MSG_PEEK) <= 0;
  }

 private:
  int fd_ = -1;
};

}  // namespace board_test
