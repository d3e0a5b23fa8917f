// A request to a board under test and its answer, as every test program of
// the board's asks it: over loopback, signed in by a bearer token when one is
// given, waiting as long as a loaded machine may need.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

namespace board_test {

struct reply {
  int status = 0;          // 0 when no answer came
  nlohmann::json body;     // discarded when the answer is not JSON
  std::string text;        // the answer's body as it came
  std::string type;        // its Content-Type
  std::string request_id;  // its X-Request-Id
  std::string error;       // why no answer came
};

// How a request goes: the type of a POST's body, and how long the client
// waits for the answer and to send the request.
struct ask_options {
  const char* type = "application/json";
  int read_seconds = 60;
  int write_seconds = 60;
};

// A GET, POST or DELETE to the board on 127.0.0.1:`port`.
inline reply ask(int port, const std::string& method, const std::string& path,
                 const std::string& body = "", const std::string& token = "",
                 const ask_options& options = {}) {
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(options.read_seconds, 0);
  c.set_write_timeout(options.write_seconds, 0);
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  httplib::Result r = method == "GET"    ? c.Get(path.c_str(), headers)
                      : method == "POST" ? c.Post(path.c_str(), headers, body, options.type)
                                         : c.Delete(path.c_str(), headers);
  reply out;
  if (!r) {
    out.error = httplib::to_string(r.error());
    return out;
  }
  out.status = r->status;
  out.text = r->body;
  out.type = r->get_header_value("Content-Type");
  out.request_id = r->get_header_value("X-Request-Id");
  out.body = nlohmann::json::parse(r->body, nullptr, false);
  return out;
}

// A new player `name` on the board at `port`: its token ("" and a failure
// when the board would not take it).
inline std::string join(int port, const std::string& name) {
  const reply r = ask(port, "POST", "/api/players", nlohmann::json{{"name", name}}.dump());
  EXPECT_EQ(r.status, 201) << r.text;
  if (r.status != 201) return "";
  if (!r.body.is_object() || !r.body.contains("token") || !r.body["token"].is_string()) {
    ADD_FAILURE() << "no token in " << r.text.substr(0, 300);
    return "";
  }
  return r.body["token"].get<std::string>();
}

}  // namespace board_test
