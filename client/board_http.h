// One request to a board over HTTP (libcurl), made from the client's own
// thread, never from one that draws frames: an answer, or none and why.
#pragma once

#include <atomic>
#include <string>

struct http_answer {
  long status = 0;    // 0: no answer (no network, the board down, given up)
  std::string body;   // at most kMaxAnswerBytes
  std::string error;  // with status 0: why, in the library's words
};

// The most of an answer read: a lap's keys at the board's limit, and more.
inline constexpr size_t kMaxAnswerBytes = 4u << 20;

// libcurl's global start: once per program, before any thread calls
// http_call (the board's server has an http_start of its own).
void http_client_start();

// METHOD board + path (path starts with "/api/"), with a body of that type
// when body is not empty and "Authorization: Bearer TOKEN" when token is not.
// Gives up after `seconds`, or soon after *stop turns true (stop may be
// nullptr).
http_answer http_call(const std::string& board, const char* method, const std::string& path,
                      const std::string& body, const std::string& token, long seconds,
                      const std::atomic<bool>* stop, const char* type = "application/json");

// The board's own line from an answer that is not a success: its JSON
// "error" (with its "problems" on lines of their own, indented), else "the
// board answered STATUS"; with no answer, "no answer from the board: WHY".
std::string answer_error(const http_answer& answer);

// A word for a query's value: letters and digits as they are, every other
// byte as %XX.
std::string query_escaped(const std::string& text);
