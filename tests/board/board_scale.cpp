// The board on many servers, as whole programs: behind a proxy that names
// its clients in X-Forwarded-For (trusted from --trust-proxy's peers alone),
// tables answered from memory and kept true as laps come in, on this server
// or another one on the same PostgreSQL, with ETags a proxy or browser may
// revalidate; Debian's nginx in front of two servers. Run once with
// --store=sqlite and once with --store=postgresql (a cluster of its own).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "gfx/pcx.h"
#include "tests/board/board_program.h"
#include "tests/board/proxy_fixture.h"
#include "track/track.h"
#include "trackkey/track_key.h"

using nlohmann::json;
using namespace board_test;

namespace {

// The address a refusal names, or a lap's id: the JSON of a reply, or null.
json body_of(const http_reply& r) { return json::parse(r.body, nullptr, false); }

// A header of the reply, "" when it has none.
std::string head(const http_reply& r, const std::string& name) {
  const auto found = r.header.find(name);
  return found == r.header.end() ? "" : found->second;
}

// How long a change on one server may take to reach another's tables: a
// second, as the board promises, and more under the sanitizers, which slow
// every program several times over.
constexpr auto kReachWithin = std::chrono::milliseconds(1000 * VANTREL_SLOWER);

// Waits until `holds` is true, looking again every 10 ms, at most `within`.
template <typename F>
bool within(std::chrono::milliseconds bound, F holds) {
  const auto give_up = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (holds()) return true;
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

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

  // A lap of lap.keys (the player's variant of it) on track 1, sent from `from` with these headers
  // more.
  http_reply lap(int port, const std::string& from, const std::string& token,
                 std::vector<std::string> headers = {}) {
    headers.push_back("Authorization: Bearer " + token);
    // Each player drives a lap of their own: a board refuses another's.
    const int variant = variants_.emplace(token, static_cast<int>(variants_.size())).first->second;
    return http_call(port, from, "POST", "/api/laps", headers,
                     json{{"track", track_}, {"keys", lap_variant(keys_, variant)}}.dump());
  }

  // The table of track 1 as one server answers it.
  http_reply table(int port, std::vector<std::string> headers = {}) {
    return http_call(port, "127.0.0.1", "GET", "/api/tracks/" + track_ + "/laps", headers);
  }

  // The players' names in a server's table of track 1, in its order.
  std::string names(int port) {
    const json rows = body_of(table(port));
    std::string all;
    if (!rows.is_array()) return "(no table)";
    for (const json& row : rows) all += row.value("player", "?") + " ";
    return all;
  }

  // Whether a server's table of track 1 holds the lap of that reply.
  bool holds(int port, const http_reply& lap) {
    const json j = body_of(lap), rows = body_of(table(port));
    if (!j.is_object() || !j.contains("id") || !rows.is_array()) return false;
    for (const json& row : rows)
      if (row.value("id", json()) == j["id"]) return true;
    return false;
  }

  // Changes the store behind the servers' backs, as no lap does.
  void by_hand(const std::string& sql) {
    const int status = g_postgres ? g_cluster->sql(db_, sql)
                                  : shell("sqlite3 " + db_ + " \"" + sql + "\" >/dev/null");
    ASSERT_EQ(status, 0) << sql;
  }

  temp_folder folder_;
  std::string db_, track_, keys_;
  std::map<std::string, int> variants_;  // each player's lap_variant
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

// An IPv6 client is counted by its /64 in the per-address limits, as in the
// pool: one host is commonly handed a whole /64.
TEST_F(scale, counts_an_ipv6_client_by_its_64_in_the_limits) {
  board_server server(
      db_, {"--trust-proxy", "127.0.0.2", "--laps-per-address", "2", "--laps-per-player", "1000"});
  const int port = server.port();
  const std::string token = join(port, "Ann");
  const std::string proxy = "127.0.0.2";
  EXPECT_EQ(lap(port, proxy, token, {"X-Forwarded-For: 2001:db8:1:2::1"}).status, 201);
  EXPECT_EQ(lap(port, proxy, token, {"X-Forwarded-For: 2001:db8:1:2::2"}).status, 201);
  EXPECT_EQ(lap(port, proxy, token, {"X-Forwarded-For: 2001:db8:1:2:ffff::9"}).status, 429)
      << "a third address of the same /64";
  EXPECT_EQ(lap(port, proxy, token, {"X-Forwarded-For: 2001:db8:1:3::1"}).status, 201)
      << "the next /64 is another client";
  EXPECT_EQ(server.stop(SIGTERM), 0);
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

TEST_F(scale, tags_what_may_be_kept_and_answers_304) {
  board_server server(db_);
  const int port = server.port();
  const std::string token = join(port, "Ann");
  const http_reply first = lap(port, "127.0.0.1", token);
  ASSERT_EQ(first.status, 201) << first.body;
  const std::string id = std::to_string(body_of(first)["id"].get<long>());
  struct kept_case {
    std::string path;
    const char* cache;  // the Cache-Control it must carry
  };
  const kept_case cases[] = {
      {"/api/tracks/" + track_ + "/laps", "no-cache"},
      {"/api/tracks/" + track_ + "/laps?limit=1", "no-cache"},
      {"/api/tracks", "no-cache"},
      {"/api/tracks/" + track_ + "/picture", "public, max-age=86400"},
      {"/api/laps/" + id, "no-cache"},
      {"/api/laps/" + id + "/keys", "public, max-age=31536000, immutable"},
  };
  for (const kept_case& c : cases) {
    SCOPED_TRACE(c.path);
    const http_reply fresh = http_call(port, "127.0.0.1", "GET", c.path);
    ASSERT_EQ(fresh.status, 200) << fresh.body;
    const std::string tag = head(fresh, "etag");
    EXPECT_EQ(tag.size(), 18u) << tag;
    EXPECT_EQ(tag.front(), '"');
    EXPECT_EQ(head(fresh, "cache-control"), c.cache);
    // The same again: the same tag, and 304 with no body when it is sent back.
    EXPECT_EQ(http_call(port, "127.0.0.1", "GET", c.path).header["etag"], tag);
    for (const std::string& sent :
         std::vector<std::string>{tag, "W/" + tag, "\"0000000000000000\", " + tag, "*"}) {
      const http_reply again =
          http_call(port, "127.0.0.1", "GET", c.path, {"If-None-Match: " + sent});
      EXPECT_EQ(again.status, 304) << sent;
      EXPECT_EQ(again.body, "") << sent;
      EXPECT_EQ(head(again, "etag"), tag) << sent;
      EXPECT_EQ(head(again, "cache-control"), c.cache) << sent;
    }
    const http_reply other =
        http_call(port, "127.0.0.1", "GET", c.path, {"If-None-Match: \"0123456789abcdef\""});
    EXPECT_EQ(other.status, 200);
    EXPECT_EQ(other.body, fresh.body);
  }
  // A new lap on the table is a new table: a new tag, and the old one gets it whole.
  const http_reply before = table(port),
                   list_before = http_call(port, "127.0.0.1", "GET", "/api/tracks");
  const http_reply second = lap(port, "127.0.0.1", join(port, "Bob"));
  ASSERT_EQ(second.status, 201) << second.body;
  const http_reply after = table(port, {"If-None-Match: " + head(before, "etag")});
  EXPECT_EQ(after.status, 200);
  EXPECT_NE(head(after, "etag"), head(before, "etag"));
  EXPECT_TRUE(holds(port, second)) << after.body;
  const http_reply list_after = http_call(port, "127.0.0.1", "GET", "/api/tracks",
                                          {"If-None-Match: " + head(list_before, "etag")});
  EXPECT_EQ(list_after.status, 200);
  EXPECT_NE(head(list_after, "etag"), head(list_before, "etag"));
  // Errors and writes are never kept.
  const http_reply missing =
      http_call(port, "127.0.0.1", "GET", "/api/laps/999999", {"If-None-Match: *"});
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.header.count("etag"), 0u);
  EXPECT_EQ(head(missing, "cache-control"), "no-store");
  EXPECT_EQ(second.header.count("etag"), 0u);
  EXPECT_EQ(head(second, "cache-control"), "no-store");
}

TEST_F(scale, answers_tables_from_memory_until_a_lap_changes_them) {
  board_server server(db_);
  const int port = server.port();
  const std::string token = join(port, "Ann");
  ASSERT_EQ(lap(port, "127.0.0.1", token).status, 201);
  EXPECT_EQ(names(port), "Ann ");
  // A name changed behind the server's back is not seen: the table comes
  // from memory...
  by_hand("UPDATE players SET name = 'Zed' WHERE name = 'Ann'");
  EXPECT_EQ(names(port), "Ann ");
  const http_reply list = http_call(port, "127.0.0.1", "GET", "/api/tracks");
  // ...until a lap on the track is committed, which drops it at once.
  const http_reply bob = lap(port, "127.0.0.1", join(port, "Bob"));
  ASSERT_EQ(bob.status, 201) << bob.body;
  EXPECT_EQ(names(port), "Zed Bob ");
  EXPECT_NE(http_call(port, "127.0.0.1", "GET", "/api/tracks").body.find("Zed"), std::string::npos)
      << list.body;
  // A lap that is no new best leaves the table as it was, and in memory.
  by_hand("UPDATE players SET name = 'Yan' WHERE name = 'Zed'");
  const http_reply again = lap(port, "127.0.0.1", token);
  ASSERT_EQ(again.status, 201) << again.body;
  EXPECT_EQ(body_of(again).value("best", true), false);
  EXPECT_EQ(names(port), "Zed Bob ");
}

TEST_F(scale, without_table_memory_reads_the_store_each_time) {
  board_server server(db_, {"--table-memory", "0"});
  const int port = server.port();
  ASSERT_EQ(lap(port, "127.0.0.1", join(port, "Ann")).status, 201);
  EXPECT_EQ(names(port), "Ann ");
  by_hand("UPDATE players SET name = 'Zed' WHERE name = 'Ann'");
  EXPECT_EQ(names(port), "Zed ");
}

TEST_F(scale, a_lap_on_one_server_is_on_the_others_table_within_a_second) {
  if (!g_postgres) GTEST_SKIP() << "servers share a board through PostgreSQL";
  board_server a(db_), b(db_);
  const std::string token = join(a.port(), "Ann");
  EXPECT_EQ(names(b.port()), "");  // kept in b's memory, empty
  const http_reply ann = lap(a.port(), "127.0.0.1", token);
  ASSERT_EQ(ann.status, 201) << ann.body;
  EXPECT_TRUE(holds(a.port(), ann));  // the server that took it: at once
  EXPECT_TRUE(within(kReachWithin, [&] { return holds(b.port(), ann); })) << names(b.port());
  // b keeps its table in memory again (a name changed by hand is not seen)...
  by_hand("UPDATE players SET name = 'Zed' WHERE name = 'Ann'");
  EXPECT_EQ(names(b.port()), "Ann ");
  // ...and hears of the next lap sent to a as well.
  const http_reply bob = lap(a.port(), "127.0.0.1", join(a.port(), "Bob"));
  ASSERT_EQ(bob.status, 201) << bob.body;
  EXPECT_TRUE(within(kReachWithin, [&] { return holds(b.port(), bob); })) << names(b.port());
  EXPECT_EQ(names(b.port()), "Zed Bob ");
}

TEST_F(scale, a_server_that_cannot_listen_reads_the_database_until_it_can) {
  if (!g_postgres) GTEST_SKIP() << "servers hear of each other's laps through PostgreSQL";
  board_server a(db_), b(db_);
  const std::string token = join(a.port(), "Ann");
  ASSERT_EQ(lap(a.port(), "127.0.0.1", token).status, 201);
  EXPECT_EQ(names(b.port()), "Ann ");
  // The listening connections are cut, and no new connection is let in:
  // b, no longer hearing, must read its tables from the database.
  const size_t name_at = db_.find("@/") + 2;
  const std::string database = db_.substr(name_at, db_.find('?') - name_at);
  by_hand("UPDATE players SET name = 'Zed' WHERE name = 'Ann'");
  const std::string cluster = g_cluster->url("postgres");
  ASSERT_EQ(g_cluster->sql(cluster, "ALTER DATABASE " + database + " ALLOW_CONNECTIONS false"), 0);
  ASSERT_EQ(g_cluster->sql(cluster,
                           "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                           "WHERE application_name = 'vantrel-board listener'"),
            0);
  EXPECT_TRUE(within(kReachWithin * 5, [&] { return names(b.port()) == "Zed "; }))
      << names(b.port());
  const http_reply bob = lap(a.port(), "127.0.0.1", join(a.port(), "Bob"));
  ASSERT_EQ(bob.status, 201) << bob.body;
  EXPECT_TRUE(holds(b.port(), bob)) << names(b.port());
  // Let back in, b listens again and answers from memory once more: a name
  // changed by hand stops showing, and a lap on a is heard of.
  ASSERT_EQ(g_cluster->sql(cluster, "ALTER DATABASE " + database + " ALLOW_CONNECTIONS true"), 0);
  int round = 0;
  EXPECT_TRUE(within(std::chrono::seconds(30), [&] {
    const std::string name = "N" + std::to_string(++round);
    const std::string shown = names(b.port());
    g_cluster->sql(db_, "UPDATE players SET name = '" + name + "' WHERE name <> 'Bob'");
    return names(b.port()) == shown;
  }));
  const http_reply cy = lap(a.port(), "127.0.0.1", join(a.port(), "Cy"));
  ASSERT_EQ(cy.status, 201) << cy.body;
  EXPECT_TRUE(within(kReachWithin, [&] { return holds(b.port(), cy); })) << names(b.port());
}

// nginx in front of the servers named, or the test skipped (with why).
#define START_NGINX(proxy, ...)                                         \
  do {                                                                  \
    const std::string nginx_why = (proxy).start({__VA_ARGS__});         \
    if (nginx_why.rfind("no nginx", 0) == 0) GTEST_SKIP() << nginx_why; \
    ASSERT_EQ(nginx_why, "");                                           \
  } while (false)

TEST_F(scale, through_nginx_a_lap_is_on_both_servers_tables) {
  if (!g_postgres) GTEST_SKIP() << "two servers share a board through PostgreSQL";
  board_server a(db_, {"--trust-proxy", "127.0.0.2"}), b(db_, {"--trust-proxy", "127.0.0.2"});
  nginx_proxy proxy;
  START_NGINX(proxy, a.port(), b.port());
  const std::string token = join(proxy.port(), "Ann");
  // Both tables read once, so both servers keep them in memory.
  EXPECT_EQ(names(a.port()), "");
  EXPECT_EQ(names(b.port()), "");
  const http_reply ann = lap(proxy.port(), "127.0.0.1", token);
  ASSERT_EQ(ann.status, 201) << ann.body;
  // The server nginx chose has it at once; the other hears of it.
  EXPECT_TRUE(holds(a.port(), ann) || holds(b.port(), ann));
  EXPECT_TRUE(within(kReachWithin, [&] { return holds(a.port(), ann) && holds(b.port(), ann); }))
      << names(a.port()) << "/ " << names(b.port());
  // Laps through the proxy land on both servers in turn, and every one is
  // on both tables.
  std::vector<http_reply> laps;
  for (const char* name : {"Bob", "Cy", "Dee", "Eve"}) {
    laps.push_back(lap(proxy.port(), "127.0.0.1", join(proxy.port(), name)));
    ASSERT_EQ(laps.back().status, 201) << laps.back().body;
  }
  EXPECT_TRUE(within(kReachWithin,
                     [&] {
                       for (const http_reply& l : laps)
                         if (!holds(a.port(), l) || !holds(b.port(), l)) return false;
                       return true;
                     }))
      << names(a.port()) << "/ " << names(b.port());
  EXPECT_EQ(names(a.port()), names(b.port()));
  // One table, one tag, from either server and through the proxy: 304.
  const std::string tag = head(table(a.port()), "etag");
  EXPECT_EQ(head(table(b.port()), "etag"), tag);
  const std::string path = "/api/tracks/" + track_ + "/laps";
  for (int i = 0; i < 4; ++i) {  // each server in turn
    const http_reply again =
        http_call(proxy.port(), "127.0.0.1", "GET", path, {"If-None-Match: " + tag});
    EXPECT_EQ(again.status, 304);
    EXPECT_EQ(again.body, "");
    EXPECT_EQ(head(again, "etag"), tag);
  }
  const http_reply fay = lap(proxy.port(), "127.0.0.1", join(proxy.port(), "Fay"));
  ASSERT_EQ(fay.status, 201) << fay.body;
  EXPECT_TRUE(within(kReachWithin, [&] { return holds(a.port(), fay) && holds(b.port(), fay); }));
  for (int i = 0; i < 2; ++i) {
    const http_reply changed =
        http_call(proxy.port(), "127.0.0.1", "GET", path, {"If-None-Match: " + tag});
    EXPECT_EQ(changed.status, 200);
    EXPECT_NE(head(changed, "etag"), tag);
    EXPECT_NE(changed.body.find("Fay"), std::string::npos);
  }
}

TEST_F(scale, behind_nginx_each_forwarded_client_is_limited_apart) {
  // One server, so that one count of each address decides; nginx reaches
  // it from 127.0.0.2, and 127.0.0.3 stands for a proxy in front of nginx
  // (a CDN, say) that names its own clients.
  board_server server(db_, {"--trust-proxy", "127.0.0.2,127.0.0.3", "--laps-per-address", "2",
                            "--laps-per-player", "1000"});
  nginx_proxy proxy;
  START_NGINX(proxy, server.port());
  const int via = proxy.port();
  const std::string token = join(via, "Ann");
  const std::string front = "127.0.0.3";
  EXPECT_EQ(lap(via, front, token, {"X-Forwarded-For: 192.0.2.1"}).status, 201);
  EXPECT_EQ(lap(via, front, token, {"X-Forwarded-For: 192.0.2.1"}).status, 201);
  const http_reply third = lap(via, front, token, {"X-Forwarded-For: 192.0.2.1"});
  EXPECT_EQ(third.status, 429);
  EXPECT_NE(third.body.find("192.0.2.1"), std::string::npos) << third.body;
  EXPECT_EQ(lap(via, front, token, {"X-Forwarded-For: 192.0.2.2"}).status, 201);
  EXPECT_EQ(lap(via, front, token, {"X-Forwarded-For: 192.0.2.2"}).status, 201);
  EXPECT_EQ(lap(via, front, token, {"X-Forwarded-For: 192.0.2.2"}).status, 429);
  // A client that forges the header through nginx is the address nginx saw.
  EXPECT_EQ(lap(via, "127.0.0.1", token, {"X-Forwarded-For: 192.0.2.3"}).status, 201);
  EXPECT_EQ(lap(via, "127.0.0.1", token, {"X-Forwarded-For: 192.0.2.4"}).status, 201);
  const http_reply forged = lap(via, "127.0.0.1", token, {"X-Forwarded-For: 192.0.2.5"});
  EXPECT_EQ(forged.status, 429);
  EXPECT_NE(forged.body.find("127.0.0.1"), std::string::npos) << forged.body;
  // And one that goes round nginx to the server is itself.
  EXPECT_EQ(lap(server.port(), "127.0.0.4", token, {"X-Forwarded-For: 192.0.2.6"}).status, 201);
  EXPECT_EQ(lap(server.port(), "127.0.0.4", token, {"X-Forwarded-For: 192.0.2.7"}).status, 201);
  const http_reply round = lap(server.port(), "127.0.0.4", token, {"X-Forwarded-For: 192.0.2.8"});
  EXPECT_EQ(round.status, 429);
  EXPECT_NE(round.body.find("127.0.0.4"), std::string::npos) << round.body;
  proxy.stop();
  EXPECT_EQ(server.stop(SIGTERM), 0);
  const std::string& log = server.log();
  EXPECT_NE(log.find("192.0.2.1 POST /api/laps 429"), std::string::npos) << log;
  EXPECT_NE(log.find("192.0.2.2 POST /api/laps 201"), std::string::npos) << log;
  for (const char* forged_name : {"192.0.2.3", "192.0.2.4", "192.0.2.5", "192.0.2.6"})
    EXPECT_EQ(log.find(forged_name), std::string::npos) << forged_name << " in\n" << log;
}

}  // namespace

int main(int argc, char** argv) {
  return board_test::run_board_tests(argc, argv, "board scale test");
}
