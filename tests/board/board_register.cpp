// A name's registration with a token the client gives: asked again after an
// answer that was lost, it is answered alike; the name of another, another's
// token, or a token not written as the board writes one is refused. Run once
// with --store=sqlite and once with --store=postgresql.
// clang-format off
#include "tests/board/board_json.h"  // first: before anything brings in the JSON header
// clang-format on

#include <gtest/gtest.h>

#include <string>

#include "tests/board/board_fixture.h"
#include "tests/board/board_http_client.h"
#include "tests/board/board_program.h"

using nlohmann::json;
using namespace board_test;

namespace {

struct register_case {
  const char* what;
  json body;
  int status;
  std::string name, token;  // what a 201 says ("": a token of the board's own)
};

class board_register : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = g_postgres ? g_cluster->new_database() : folder_.path + "/board.sqlite";
  }
  temp_folder folder_;
  std::string db_;
};

TEST_F(board_register, a_token_given_is_the_names_key_and_asked_again_alike) {
  board_server server(db_, {"--joins-per-address", "1000"});
  const int port = server.port();
  const std::string ann = "0123456789abcdef0123456789abcdef";
  const std::string other = "fedcba9876543210fedcba9876543210";
  const register_case cases[] = {
      {"a new name with its token", {{"name", "Ann"}, {"token", ann}}, 201, "Ann", ann},
      {"the same again, its answer lost", {{"name", "Ann"}, {"token", ann}}, 201, "Ann", ann},
      {"a look-alike of the name with its token",
       {{"name", "ANN"}, {"token", ann}},
       201,
       "Ann",
       ann},
      {"the name with another token", {{"name", "Ann"}, {"token", other}}, 409, "", ""},
      {"the name without a token", {{"name", "Ann"}}, 409, "", ""},
      {"another name with Ann's token", {{"name", "Bob"}, {"token", ann}}, 409, "", ""},
      {"a token too short", {{"name", "Cy"}, {"token", ann.substr(1)}}, 422, "", ""},
      {"a token too long", {{"name", "Cy"}, {"token", ann + "0"}}, 422, "", ""},
      {"a token in capitals",
       {{"name", "Cy"}, {"token", "0123456789ABCDEF0123456789ABCDEF"}},
       422,
       "",
       ""},
      {"a token not hex",
       {{"name", "Cy"}, {"token", "0123456789abcdef0123456789abcdeg"}},
       422,
       "",
       ""},
      {"a token that is no string", {{"name", "Cy"}, {"token", 5}}, 400, "", ""},
      {"a name without a token: the board's own", {{"name", "Dee"}}, 201, "Dee", ""},
  };
  for (const register_case& c : cases) {
    SCOPED_TRACE(c.what);
    const reply r = ask(port, "POST", "/api/players", c.body.dump());
    EXPECT_EQ(r.status, c.status) << r.text;
    if (c.status != 201 || r.status != 201) continue;
    EXPECT_EQ(field(r.body, "name"), c.name) << r.text;
    const json token = field(r.body, "token");
    ASSERT_TRUE(token.is_string()) << r.text;
    if (!c.token.empty()) {
      EXPECT_EQ(token.get<std::string>(), c.token);
    }
    EXPECT_EQ(token.get<std::string>().size(), 32u);
    // The token is the name's key.
    const reply me = ask(port, "GET", "/api/players/me", "", token.get<std::string>());
    EXPECT_EQ(me.status, 200) << me.text;
    EXPECT_EQ(field(me.body, "name"), c.name) << me.text;
  }
  // Cy was never registered by the refused tries, and the other token is no one's.
  EXPECT_EQ(ask(port, "POST", "/api/players", json{{"name", "Cy"}}.dump()).status, 201);
  EXPECT_EQ(ask(port, "GET", "/api/players/me", "", other).status, 401);
}

}  // namespace

int main(int argc, char** argv) { return board_test::run_board_tests(argc, argv, "board test"); }
