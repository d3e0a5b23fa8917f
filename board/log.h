// The server's log: one line a request answered, and the lines of what went
// wrong. A request only puts its line on a bounded queue; a thread of the
// log's own writes the queue out, so a reader that stalls (a full pipe, a
// stopped journal) never holds up an answer: when the queue is full, lines
// are dropped and counted, and the count is written once the reader takes
// lines again. An error repeated within a second is written once, then once
// more with the number of times it came. Nothing a client sent in a header is
// ever written, so never a token.
#pragma once

#include <cstddef>
#include <string>

enum class log_format { kText, kJson };

// "text" or "json"; false for any other word.
bool parse_log_format(const std::string& word, log_format* format);

// One request as the log tells it.
struct request_record {
  std::string id;  // as sent back in X-Request-Id
  std::string address, method, path;
  int status = 0;
  size_t bytes = 0;
  double ms = 0;
};

struct board_log;

// Starts the log's thread: request lines to out_fd, errors to error_fd, at
// most most_lines waiting; nullptr with *why when the thread cannot start.
board_log* log_open(log_format format, size_t most_lines, int out_fd, int error_fd,
                    std::string* why);
// Writes what is waiting, then ends the thread.
void log_close(board_log* log);

// Each puts a line on the queue (or counts it dropped) and returns at once.
// A null log writes nothing.
void log_request(board_log* log, const request_record& request);
// request_id may be empty: an error of no request.
void log_error(board_log* log, const std::string& request_id, const std::string& what);

// A new request id: 16 hex digits from the system's random source.
std::string new_request_id();

// The text a client sent, as a log may show it: printable ASCII, at most 200
// bytes, anything else as '?'.
std::string loggable(const std::string& text);
