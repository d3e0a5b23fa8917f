// The board on many servers, as whole programs: behind a proxy that names
// its clients in X-Forwarded-For (trusted from --trust-proxy's peers alone),
// tables answered from memory and kept true as laps come in, on this server
// or another one on the same PostgreSQL, with ETags a proxy or browser may
// revalidate; Debian's nginx in front of two servers. Run once with
// --store=sqlite and once with --store=postgresql (a cluster of its own).
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "board/track_key.h"
#include "gfx/pcx.h"
#include "tests/board/proxy_fixture.h"
#include "track/track.h"

using nlohmann::json;
using namespace board_test;

namespace {

bool g_postgres = false;
postgres_cluster* g_cluster = nullptr;

std::string source_file(const std::string& name) {
  return read_text(std::string(VANTREL_SOURCE_DIR) + "/" + name);
}

std::string builtin_key(int number) {
  size_t size = 0;
  const uint8_t* bytes = builtin_track_picture(number, &size);
  uint8_t map[kTrackTexels];
  map_of_picture(bytes, size, map);
  return track_key(map);
}

// The address a refusal names, or a lap's id: the JSON of a reply, or null.
json body_of(const http_reply& r) { return json::parse(r.body, nullptr, false); }

class scale : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = g_postgres ? g_cluster->new_database() : folder_.path + "/board.sqlite";
    track_ = builtin_key(1);
    keys_ = source_file("tests/runs/lap.keys");
  }

  std::string join(int port, const std::string& name) {
    const http_reply r =
        http_call(port, "127.0.0.1", "POST", "/api/players", {}, json{{"name", name}}.dump());
    EXPECT_EQ(r.status, 201) << r.body;
    const json j = body_of(r);
    return j.is_object() && j.contains("token") ? j["token"].get<std::string>() : "";
  }

  // A lap of lap.keys on track 1, sent from `from` with these headers more.
  http_reply lap(int port, const std::string& from, const std::string& token,
                 std::vector<std::string> headers = {}) {
    headers.push_back("Authorization: Bearer " + token);
    return http_call(port, from, "POST", "/api/laps", headers,
                     json{{"track", track_}, {"keys", keys_}}.dump());
  }

  temp_folder folder_;
  std::string db_, track_, keys_;
};

TEST_F(scale, believes_forwarded_for_from_the_trusted_proxy_alone) {
  board_server server(
      db_, {"--trust-proxy", "127.0.0.2", "--laps-per-address", "2", "--laps-per-player", "1000"});
  const int port = server.port();
  const std::string token = join(port, "Ann");
  const std::string proxy = "127.0.0.2", other = "127.0.0.1";
  // Through the proxy each client has a limit of its own.
  EXPECT_EQ(lap(port, proxy, token, {"X-Forwarded-For: 192.0.2.1"}).status, 201);
  EXPECT_EQ(lap(port, proxy, token, {"X-Forwarded-For: 192.0.2.1"}).status, 201);
  const http_reply third = lap(port, proxy, token, {"X-Forwarded-For: 192.0.2.1"});
  EXPECT_EQ(third.status, 429);
  EXPECT_NE(third.body.find("192.0.2.1"), std::string::npos) << third.body;
  EXPECT_EQ(lap(port, proxy, token, {"X-Forwarded-For: 192.0.2.2"}).status, 201);
  // What the client wrote left of the proxy's own entry changes nothing.
  EXPECT_EQ(lap(port, proxy, token, {"X-Forwarded-For: 192.0.2.77, 192.0.2.1"}).status, 429);
  EXPECT_EQ(
      lap(port, proxy, token, {"X-Forwarded-For: 192.0.2.77", "X-Forwarded-For: 192.0.2.1"}).status,
      429);
  // A peer that is not the proxy forges the header and gains nothing: it
  // is itself, whatever it names.
  EXPECT_EQ(lap(port, other, token, {"X-Forwarded-For: 192.0.2.3"}).status, 201);
  EXPECT_EQ(lap(port, other, token, {"X-Forwarded-For: 192.0.2.4"}).status, 201);
  const http_reply forged = lap(port, other, token, {"X-Forwarded-For: 192.0.2.5"});
  EXPECT_EQ(forged.status, 429);
  EXPECT_NE(forged.body.find(other), std::string::npos) << forged.body;
  // The proxy with no header is a client of its own.
  EXPECT_EQ(lap(port, proxy, token).status, 201);
  EXPECT_EQ(server.stop(SIGTERM), 0);
  // The log names the clients, never the proxy for them nor what was forged.
  const std::string& log = server.log();
  EXPECT_NE(log.find("192.0.2.1 POST /api/laps 201"), std::string::npos) << log;
  EXPECT_NE(log.find("192.0.2.1 POST /api/laps 429"), std::string::npos) << log;
  EXPECT_NE(log.find("192.0.2.2 POST /api/laps 201"), std::string::npos) << log;
  EXPECT_NE(log.find("127.0.0.1 POST /api/laps 429"), std::string::npos) << log;
  for (const char* forged_name : {"192.0.2.3", "192.0.2.4", "192.0.2.5", "192.0.2.77"})
    EXPECT_EQ(log.find(forged_name), std::string::npos) << forged_name << " in\n" << log;
}

TEST_F(scale, without_the_option_forwarded_for_is_nothing) {
  board_server server(db_, {"--laps-per-address", "2", "--laps-per-player", "1000"});
  const int port = server.port();
  const std::string token = join(port, "Ann");
  EXPECT_EQ(lap(port, "127.0.0.2", token, {"X-Forwarded-For: 192.0.2.1"}).status, 201);
  EXPECT_EQ(lap(port, "127.0.0.2", token, {"X-Forwarded-For: 192.0.2.2"}).status, 201);
  EXPECT_EQ(lap(port, "127.0.0.2", token, {"X-Forwarded-For: 192.0.2.3"}).status, 429);
  EXPECT_EQ(server.stop(SIGTERM), 0);
  EXPECT_EQ(server.log().find("192.0.2."), std::string::npos) << server.log();
}

TEST_F(scale, refuses_a_trust_proxy_that_names_no_address) {
  const std::string err = folder_.path + "/err";
  const int status =
      shell(program() + " serve --db " + folder_.path +
            "/x.sqlite --listen 127.0.0.1:0 --trust-proxy 127.0.0.1,proxy.example 2>" + err +
            " </dev/null");
  EXPECT_EQ(status, 2);
  const std::string said = read_text(err);
  EXPECT_EQ(said.rfind("vantrel-board: option --trust-proxy: 'proxy.example' is not", 0), 0u)
      << said;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string store = "sqlite";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--store=", 8) == 0) store = argv[i] + 8;
  g_postgres = store == "postgresql";
  std::unique_ptr<postgres_cluster> cluster;
  if (g_postgres) {
    cluster = std::make_unique<postgres_cluster>();
    const std::string why = cluster->start();
    if (!why.empty()) {
      std::printf("board scale test on PostgreSQL skipped: %s\n", why.c_str());
      return 77;
    }
    g_cluster = cluster.get();
  }
  return RUN_ALL_TESTS();
}
