/*
 * Asks a board for its health over HTTP and turns the answer into one printed line and an exit
 * status. health_command repeats the ask until the board is healthy or the time is up, with
 * health_words reading each answer; board_url_of_listen makes a URL from a listening address.
 */
#include "board/health_client.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>

#include "board/http_server.h"
#include "client/board_http.h"
#include "system/system.h"

namespace {

// How long a failed ask waits before the next, with --wait.
constexpr auto kAskAgain = std::chrono::milliseconds(500);

// What an answer says of the board's writes, in one line.
std::string health_words(const http_answer& a) {
  if (a.status == 0) return answer_error(a);
  // With exceptions off, a body that is not JSON gives a discarded value, which is no object, so
  // text() returns "" and the last line answers.
  const nlohmann::json j = nlohmann::json::parse(a.body, nullptr, false);
  const auto text = [&j](const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>()
                                                                  : std::string();
  };
  if (a.status == 200 && text("writes") == "ok") return "writes ok (" + text("store") + ")";
  if (a.status == 503 && text("writes") == "failing")
    return "writes failing (" + text("store") + "): " + text("error");
  return "the board answered " + std::to_string(a.status) + ", not its health";
}

}  // namespace

std::string board_url_of_listen(const std::string& listen) {
  std::string address;
  int port = 0;
  if (!parse_listen_address(listen, &address, &port)) return "";
  if (address == "0.0.0.0") address = "127.0.0.1";
  if (address == "::") address = "::1";
  if (address.find(':') != std::string::npos) address = "[" + address + "]";
  return "http://" + address + ":" + std::to_string(port);
}

int health_command(const std::string& url, long wait_seconds) {
  http_client_start();
  using clock = std::chrono::steady_clock;
  const auto give_up = clock::now() + std::chrono::seconds(wait_seconds);
  for (;;) {
    // Each ask within what is left of the wait (a whole second at least).
    long ask = kHealthAskSeconds;
    // Whole seconds, rounded down, then held to 1..5: 30 s left asks for 5, 2.7 s for 2, 0.4 s for
    // 1.
    if (wait_seconds > 0)
      ask = std::clamp(
          static_cast<long>(
              std::chrono::duration_cast<std::chrono::seconds>(give_up - clock::now()).count()),
          1L, kHealthAskSeconds);
    const http_answer a = http_call(url, "GET", "/api/health", "", "", ask, nullptr);
    const bool healthy = a.status == 200 && health_words(a).rfind("writes ok", 0) == 0;
    if (healthy) {
      std::printf("%s: %s\n", url.c_str(), health_words(a).c_str());
      return 0;
    }
    // Gives up when the next ask would start at or past the end; with a wait of 0 that is after
    // the first failure.
    if (clock::now() + kAskAgain >= give_up) {
      plat_message("%s: %s", url.c_str(), health_words(a).c_str());
      return 1;
    }
    std::this_thread::sleep_for(kAskAgain);
  }
}
