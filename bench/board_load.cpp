// The board's figures: how long proving one lap takes on one core, and what
// a running board answers over HTTP on loopback: laps verified and stored a
// second (with p50 and p99 of their answers), and tables read a second. The
// proof is given beside the C library's sine of a heading, timed alike.
// Bounded in count and time: each stage stops at its count or its seconds.
//
//   board_load verify [--laps N]
//   board_load http --port P [--threads T] [--laps N] [--reads N] [--seconds S]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board/lap_check.h"
#include "host/read_file.h"
#include "tests/board/board_fixture.h"
#include "trackkey/track_key.h"

using nlohmann::json;
using seconds_clock = std::chrono::steady_clock;

namespace {

std::string lap_keys() {
  std::string text, why;
  const std::string path = std::string(VANTREL_SOURCE_DIR) + "/tests/runs/lap.keys";
  if (!host_read_file(path, 1 << 20, &text, &why)) {
    std::fprintf(stderr, "board_load: %s: %s\n", path.c_str(), why.c_str());
    std::exit(1);
  }
  return text;
}

std::string option(int argc, char** argv, const char* name, const char* fallback) {
  for (int i = 2; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  return fallback;
}

double percentile(std::vector<double> ms, double p) {
  if (ms.empty()) return 0;
  std::sort(ms.begin(), ms.end());
  return ms[std::min(ms.size() - 1, static_cast<size_t>(p * static_cast<double>(ms.size())))];
}

// The C library's sine of a heading, as bench/fpu_bench times it (the same
// 4096 arguments), in nanoseconds: the machine's own yardstick, so that a
// lap's figure can be compared across machines as a number of them.
double libc_sine_ns() {
  std::mt19937_64 rng(42);
  std::vector<double> xs(4096);
  for (double& x : xs) x = std::uniform_real_distribution<double>(-0.01, 6.3)(rng);
  constexpr int kRounds = 2000;
  [[maybe_unused]] volatile double sink = 0;
  const auto began = seconds_clock::now();
  for (int round = 0; round < kRounds; ++round)
    for (double x : xs) sink = std::sin(x);
  const double ns = std::chrono::duration<double, std::nano>(seconds_clock::now() - began).count();
  return ns / (static_cast<double>(kRounds) * static_cast<double>(xs.size()));
}

int verify(long laps) {
  size_t size = 0;
  const uint8_t* picture = builtin_track_picture(1, &size);
  uint8_t map[kTrackTexels];
  map_of_picture(picture, size, map);
  const auto track = make_drivable_track(map, "");
  const std::string keys = lap_keys();
  lap_result lap{};
  std::string kept, why;
  const auto began = seconds_clock::now();
  for (long i = 0; i < laps; ++i)
    if (check_lap(*track, keys.data(), keys.size(), &lap, &kept, &why) != lap_verdict::kLap) {
      std::fprintf(stderr, "board_load: the lap does not verify: %s\n", why.c_str());
      return 1;
    }
  const double us =
      std::chrono::duration<double, std::micro>(seconds_clock::now() - began).count() /
      static_cast<double>(laps);
  // The lap's path (what a copied lap is known by): its kept keys driven again.
  const auto path_began = seconds_clock::now();
  for (long i = 0; i < laps; ++i)
    if (lap_path(*track, kept, lap).empty()) return 1;
  const double path_us =
      std::chrono::duration<double, std::micro>(seconds_clock::now() - path_began).count() /
      static_cast<double>(laps);
  const double sine_ns = libc_sine_ns();
  std::printf(
      "verify: %ld times a lap of %ld frames, %.1f us a lap on one core, and %.1f us more for its "
      "path; the C library's sin of a heading %.2f ns, the lap %.0f of them\n",
      laps, lap.frames(), us, path_us, sine_ns, us * 1000 / sine_ns);
  return 0;
}

struct stage {
  std::mutex lock;
  std::vector<double> ms;
  std::atomic<long> left;
  std::atomic<long> failed{0};
};

// Runs `work` from `threads` threads until `count` are done or `seconds` pass.
template <typename Work>
void run_stage(const char* what, int threads, long count, double seconds, Work work) {
  stage s;
  s.left = count;
  const auto began = seconds_clock::now();
  const auto end = began + std::chrono::duration<double>(seconds);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      std::vector<double> mine;
      auto job = work(t);
      while (s.left-- > 0 && seconds_clock::now() < end) {
        const auto at = seconds_clock::now();
        if (!job()) ++s.failed;
        mine.push_back(
            std::chrono::duration<double, std::milli>(seconds_clock::now() - at).count());
      }
      const std::lock_guard<std::mutex> hold(s.lock);
      s.ms.insert(s.ms.end(), mine.begin(), mine.end());
    });
  for (std::thread& t : pool) t.join();
  const double took = std::chrono::duration<double>(seconds_clock::now() - began).count();
  std::printf("%s: %zu in %.2f s from %d connections: %.0f a second, p50 %.2f ms, p99 %.2f ms%s\n",
              what, s.ms.size(), took, threads, static_cast<double>(s.ms.size()) / took,
              percentile(s.ms, 0.5), percentile(s.ms, 0.99),
              s.failed ? (", " + std::to_string(s.failed.load()) + " FAILED").c_str() : "");
}

int http(int port, int threads, int players, long laps, long reads, double seconds) {
  size_t size = 0;
  const uint8_t* picture = builtin_track_picture(1, &size);
  uint8_t map[kTrackTexels];
  map_of_picture(picture, size, map);
  const std::string track = track_key(map);
  // One player a connection, or `players` shared among them in turn (then
  // one player's laps are on their way at once, as from a player's several
  // devices or a script): each registered first. Each player drives a lap
  // of their own, since a board refuses a lap whose path another player has,
  // so there are at most as many players as laps of the kept lap's kind.
  if (players <= 0 || players > threads) players = threads;
  players = std::min(players, board_test::kLapVariants);
  std::vector<std::string> bodies;
  for (int p = 0; p < players; ++p)
    bodies.push_back(
        json{{"track", track}, {"keys", board_test::lap_variant(lap_keys(), p)}}.dump());
  std::vector<std::string> tokens;
  httplib::Client first("127.0.0.1", port);
  const std::string run =
      std::to_string(std::chrono::system_clock::now().time_since_epoch().count() % 1000000);
  for (int t = 0; t < players; ++t) {
    auto r =
        first.Post("/api/players", json{{"name", "load " + run + " " + std::to_string(t)}}.dump(),
                   "application/json");
    if (!r || r->status != 201) {
      std::fprintf(stderr, "board_load: cannot register a player on port %d\n", port);
      return 1;
    }
    tokens.push_back(json::parse(r->body)["token"]);
  }
  run_stage("submit", threads, laps, seconds, [&](int t) {
    auto c = std::make_shared<httplib::Client>("127.0.0.1", port);
    c->set_keep_alive(true);
    c->set_tcp_nodelay(true);  // a POST goes as head and body: no waiting on the first ACK
    const httplib::Headers headers = {{"Authorization", "Bearer " + tokens[t % players]}};
    const std::string& body = bodies[t % players];
    return [c, headers, &body] {
      auto r = c->Post("/api/laps", headers, body, "application/json");
      return r && r->status == 201;
    };
  });
  const std::string table = "/api/tracks/" + track + "/laps?limit=10";
  if (reads == 0) return 0;
  run_stage("read table", threads, reads, seconds, [&](int) {
    auto c = std::make_shared<httplib::Client>("127.0.0.1", port);
    c->set_keep_alive(true);
    c->set_tcp_nodelay(true);  // a POST goes as head and body: no waiting on the first ACK
    return [c, &table] {
      auto r = c->Get(table.c_str());
      return r && r->status == 200;
    };
  });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "verify") return verify(std::stol(option(argc, argv, "--laps", "5000")));
  if (command == "http")
    return http(std::stoi(option(argc, argv, "--port", "8080")),
                std::stoi(option(argc, argv, "--threads", "32")),
                std::stoi(option(argc, argv, "--players", "0")),
                std::stol(option(argc, argv, "--laps", "20000")),
                std::stol(option(argc, argv, "--reads", "200000")),
                std::stod(option(argc, argv, "--seconds", "10")));
  std::fprintf(
      stderr,
      "usage: board_load verify [--laps N]\n"
      "       board_load http --port P [--threads T] [--players N] [--laps N] [--reads N]\n"
      "                       [--seconds S]\n");
  return 2;
}
