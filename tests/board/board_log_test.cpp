// The board's log apart from a server: a reader that never reads holds up
// no caller, the lines it missed are counted, and an error that repeats is
// written once with its count.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/log.h"

namespace {

// A pipe whose far end the test reads when it likes.
struct log_pipe {
  int fds[2] = {-1, -1};
  log_pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~log_pipe() {
    close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
  }
  // Everything written, read until the writer's end is closed.
  std::string read_to_end() {
    std::string all;
    char buffer[8192];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) all.append(buffer, n);
    return all;
  }
  // Closes the writer's end, then reads everything.
  std::string read_all() {
    close(fds[1]);
    fds[1] = -1;
    return read_to_end();
  }
};

long count_of(const std::string& text, const std::string& word) {
  long n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

request_record a_request(int i) {
  request_record r;
  r.id = "0123456789abcdef";
  r.address = "127.0.0.1";
  r.method = "GET";
  r.path = "/api/tracks/" + std::to_string(i) + std::string(100, 'x');
  r.status = 200;
  r.bytes = 10;
  r.ms = 0.5;
  return r;
}

TEST(board_log, a_reader_that_never_reads_holds_up_no_caller) {
  log_pipe out, errors;
  std::string why;
  board_log* log = log_open(log_format::kText, 100, out.fds[1], errors.fds[1], &why);
  ASSERT_NE(log, nullptr) << why;
  // Far more than a pipe holds: a caller that waited on the reader would
  // never get through them (and the reader below wakes only after a while).
  constexpr int kLines = 20000;
  std::promise<void> through;
  std::thread caller([&] {
    for (int i = 0; i < kLines; ++i) log_request(log, a_request(i));
    through.set_value();
  });
  EXPECT_EQ(through.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "the callers waited on a reader that never read";
  // The reader wakes: the log writes what it kept and the count of the rest.
  std::thread reader([&] {
    const std::string all = out.read_to_end();
    long dropped = 0;
    std::istringstream lines(all);
    std::string line;
    while (std::getline(lines, line))
      if (line.find(" dropped: the log's reader did not keep up") != std::string::npos) {
        std::istringstream words(line);
        std::string time, dash;
        long n = 0;
        words >> time >> dash >> n;
        dropped += n;
      }
    EXPECT_GT(dropped, 0);
    EXPECT_EQ(count_of(all, " GET /api/tracks/") + dropped, kLines);
  });
  caller.join();
  log_close(log);
  close(out.fds[1]);  // the log is done with it: the reader sees the end
  out.fds[1] = -1;
  reader.join();
}

TEST(board_log, an_error_repeated_within_a_second_is_written_once_with_its_count) {
  log_pipe out, errors;
  std::string why;
  board_log* log = log_open(log_format::kText, 1000, out.fds[1], errors.fds[1], &why);
  ASSERT_NE(log, nullptr) << why;
  for (int i = 0; i < 79; ++i) log_error(log, "00000000000000aa", "postgresql: no connection");
  log_error(log, "00000000000000bb", "another failure");
  log_close(log);
  const std::string all = errors.read_all();
  EXPECT_EQ(count_of(all, "postgresql: no connection"), 2) << all;
  EXPECT_EQ(count_of(all, "(78 more times within a second)"), 1) << all;
  EXPECT_EQ(count_of(all, "00000000000000aa error: postgresql: no connection\n"), 1) << all;
  EXPECT_EQ(count_of(all, "another failure"), 1) << all;
  EXPECT_EQ(out.read_all(), "");
}

TEST(board_log, json_lines_are_objects_with_every_field) {
  log_pipe out, errors;
  std::string why;
  board_log* log = log_open(log_format::kJson, 1000, out.fds[1], errors.fds[1], &why);
  ASSERT_NE(log, nullptr) << why;
  request_record r = a_request(1);
  r.path = "/api/\"quoted\"";
  log_request(log, r);
  log_error(log, "", "a failure");
  log_close(log);
  const std::string line = out.read_all();
  EXPECT_NE(line.find("\"path\":\"/api/\\\"quoted\\\"\""), std::string::npos) << line;
  for (const char* field : {"\"time\":", "\"id\":", "\"address\":", "\"method\":", "\"status\":200",
                            "\"bytes\":10", "\"ms\":0.5"})
    EXPECT_NE(line.find(field), std::string::npos) << field << " in " << line;
  const std::string error = errors.read_all();
  EXPECT_NE(error.find("\"level\":\"error\""), std::string::npos) << error;
  EXPECT_NE(error.find("\"error\":\"a failure\""), std::string::npos) << error;
}

TEST(board_log, formats_are_two_words) {
  log_format f = log_format::kText;
  EXPECT_TRUE(parse_log_format("json", &f));
  EXPECT_EQ(f, log_format::kJson);
  EXPECT_TRUE(parse_log_format("text", &f));
  EXPECT_EQ(f, log_format::kText);
  EXPECT_FALSE(parse_log_format("JSON", &f));
  EXPECT_FALSE(parse_log_format("", &f));
}

}  // namespace
