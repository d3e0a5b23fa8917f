// A vantrel-board serve as an operator runs it: its log on a pipe the test
// reads when it likes (or never, to stall it), its errors in a file, and
// waits on what the log says rather than on the clock.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/board/board_fixture.h"

namespace board_test {

class ops_server {
 public:
  // args after "vantrel-board"; drain: read the log as it comes (else the
  // test reads it with read_log, or lets it stall).
  ops_server(std::vector<std::string> args, const std::string& error_file, bool drain = true) {
    args.insert(args.begin(), program());
    int out[2];
    // Close-on-exec: no other program started meanwhile holds it open.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      const int err = open(error_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (err >= 0) dup2(err, STDERR_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
    const std::string marker = "listening on http://127.0.0.1:";
    if (!read_log(60, [&](const std::string& seen) {
          const size_t at = seen.find(marker);
          return at != std::string::npos && seen.find('/', at + marker.size()) != std::string::npos;
        }))
      throw std::runtime_error("the board never said where it listens: " + log_ +
                               read_text(error_file));
    port_ = std::atoi(log_.c_str() + log_.find(marker) + marker.size());
    if (drain)
      drainer_ = std::thread([this] {
        while (read_some(-1)) {
        }
      });
  }

  ~ops_server() {
    if (pid_ > 0) stop(SIGKILL);
  }

  int port() const { return port_; }

  // Reads the log until done(everything so far) or `seconds` pass: whether done.
  bool read_log(int seconds, const std::function<bool(const std::string&)>& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      if (done(log())) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          give_up - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      if (drainer_.joinable()) {
        std::unique_lock<std::mutex> hold(lock_);
        more_.wait_for(hold, std::min<std::chrono::milliseconds>(left, kLook));
      } else if (!read_some(static_cast<int>(left.count()))) {
        return done(log());
      }
    }
  }

  std::string log() {
    const std::lock_guard<std::mutex> hold(lock_);
    return log_;
  }

  int stop(int signal) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (drainer_.joinable()) drainer_.join();
    close(out_);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  static constexpr std::chrono::milliseconds kLook{100};

  // One read of what the log has (waiting up to ms, -1: for ever); false at its end.
  bool read_some(int ms) {
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return ms >= 0;
    char buffer[8192];
    const ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) return false;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      log_.append(buffer, static_cast<size_t>(n));
    }
    more_.notify_all();
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int port_ = 0;
  std::mutex lock_;
  std::condition_variable more_;
  std::string log_;
  std::thread drainer_;
};

// The lines of a text.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

}  // namespace board_test
