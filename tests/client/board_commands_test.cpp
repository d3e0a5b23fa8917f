// vantrel-board submit, top, ghost and login against a real board (serve on
// a loopback port over a SQLite file of its own), the board and the player
// from the settings file where the command line leaves them out: a table of
// command lines, each with its status and what it must say. Then the key a
// page shows, kept by login in another data folder, signs there without a
// new name, and GET /api/players/me names a key's player.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "client/board_account.h"
#include "tests/board/board_fixture.h"
#include "tests/board/ring_track.h"

using nlohmann::json;
using namespace board_test;

namespace {

struct said {
  int status;
  std::string out, err;
};

struct command_case {
  const char* what;
  std::string command;  // after "vantrel-board "; @URL@, @DIR@ and @LAP@ filled in
  int status;
  std::vector<std::string> out, err;  // each found in standard output, or error
};

class board_commands : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<board_server>(folder_.path + "/board.sqlite");
    url_ = "http://127.0.0.1:" + std::to_string(server_->port());
    shell("mkdir -p " + folder_.path + "/config/vantrel");
    std::ofstream(folder_.path + "/config/vantrel/vantrel.conf")
        << "board = " << url_ << "\nplayer = Ann\n";
    std::ofstream(folder_.path + "/ring.pcx", std::ios::binary) << ring_track_picture();
    setenv("XDG_DATA_HOME", (folder_.path + "/data").c_str(), 1);  // for token_path's answers
  }

  // The key file's name in any data folder.
  std::string key_file(const std::string& name) const {
    const std::string path = token_path(url_, name);
    return path.substr(path.rfind('/') + 1);
  }

  std::string fill(std::string text) const {
    const std::pair<std::string, std::string> words[] = {
        {"@URL@", url_},
        {"@DIR@", folder_.path},
        {"@LAP@", std::string(VANTREL_SOURCE_DIR) + "/tests/runs/lap.keys"}};
    for (const auto& [word, value] : words)
      for (size_t at; (at = text.find(word)) != std::string::npos;)
        text.replace(at, word.size(), value);
    return text;
  }

  // The command run as the player would, in the data folder `data`.
  said run(const std::string& command, const std::string& data = "data") {
    const std::string out = folder_.path + "/out", err = folder_.path + "/err";
    const int status = shell("cd " + folder_.path + " && XDG_CONFIG_HOME=" + folder_.path +
                             "/config XDG_DATA_HOME=" + folder_.path + "/" + data + " " +
                             program() + " " + fill(command) + " >" + out + " 2>" + err);
    return {status, read_text(out), read_text(err)};
  }

  json get(const std::string& path, const std::string& token = "", int* status = nullptr) {
    httplib::Client c("127.0.0.1", server_->port());
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    httplib::Result r = c.Get(path.c_str(), headers);
    if (status) *status = r ? r->status : 0;
    return r ? json::parse(r->body, nullptr, false) : json();
  }

  temp_folder folder_;
  std::unique_ptr<board_server> server_;
  std::string url_;
};

TEST_F(board_commands, each_command_line_says_what_it_did) {
  // Paige's name is the page's already.
  httplib::Client c("127.0.0.1", server_->port());
  ASSERT_TRUE(c.Post("/api/players", R"({"name":"Paige"})", "application/json"));
  const std::string track1 = get("/api/tracks")[0].value("name", "");
  ASSERT_FALSE(track1.empty());
  const std::string runner = std::string(VANTREL_BINARY_DIR) + "/tools/vantrel-replay";

  const command_case cases[] = {
      {"the board and the player from the settings file",
       "submit @LAP@ --track 1",
       0,
       {"Ann: registered on @URL@, the key kept in @DIR@/data/vantrel/board-",
        "lap 959 frames, 52.67 s, rank 1 of 1, a new best (lap #1 on the board)\n"},
       {}},
      {"a track by its name on the board, in any case",
       "submit @LAP@ --track '" + track1 + "'",
       0,
       {"lap 959 frames, 52.67 s, rank 1 of 1 (lap #2 on the board)\n"},
       {}},
      {"the table", "top --track 1", 0, {"   1  Ann                          959  52.67\n"}, {}},
      {"an empty table says so", "top --track 2", 0, {"no laps on this track yet\n"}, {}},
      {"a ghost of an empty table",
       "ghost --track 2 -o none.keys",
       1,
       {},
       {"no laps on this track yet"}},
      {"the ghost's file and the line that replays it",
       "ghost --track 1 -o ghost.keys",
       0,
       {"ghost.keys: the keys of Ann's lap #1, rank 1: 959 frames (52.67 s)\n",
        "replay it: vantrel-replay --keys ghost.keys --laps --frames 975\n",
        "race it: vantrel --ghost ghost.keys\n"},
       {}},
      {"a new track named",
       "submit @LAP@ --track ring.pcx --name 'Ring Road'",
       1,
       {},
       {"the board refused the lap: the keys drive no complete lap"}},
      {"--name without a picture",
       "submit @LAP@ --track 1 --name Ring",
       2,
       {},
       {"--name names a new track, given as its picture"}},
      {"a name that is no track's",
       "top --track Nowhere",
       2,
       {},
       {"--track Nowhere: no such file, and no track of that name on @URL@ (its tracks: " +
        track1}},
      {"a taken name, and what to do if it is yours",
       "submit @LAP@ --track 1 --player Paige",
       1,
       {},
       {"vantrel-board: the name Paige is taken on @URL@; if it is yours, vantrel-board login "
        "--board @URL@ --player Paige keeps its key"}},
      {"a player's name the board would refuse",
       "submit @LAP@ --track 1 --player ' Ann'",
       2,
       {},
       {"--player  Ann: the name begins or ends with a space"}},
      {"an option twice", "top --track 1 --track 2", 2, {}, {"option --track given twice"}},
      {"no board there",
       "top --board http://127.0.0.1:1 --track 1",
       1,
       {},
       {"cannot reach the board at http://127.0.0.1:1"}},
      {"no URL", "top --board ftp://x --track 1", 2, {}, {"--board takes a URL"}},
      {"a wrong key",
       "login --key-file @DIR@/wrong.key",
       1,
       {},
       {"the board at @URL@ knows no player by that key"}},
  };
  std::ofstream(folder_.path + "/wrong.key") << "0123456789abcdef0123456789abcdef\n";
  for (const command_case& k : cases) {
    SCOPED_TRACE(k.what);
    const said s = run(k.command);
    EXPECT_EQ(s.status, k.status) << s.out << s.err;
    for (const std::string& o : k.out)
      EXPECT_NE(s.out.find(fill(o)), std::string::npos) << s.out << s.err;
    for (const std::string& e : k.err)
      EXPECT_NE(s.err.find(fill(e)), std::string::npos) << s.out << s.err;
  }
  // The ghost's line replays it as it says.
  const std::string laps = folder_.path + "/laps.txt";
  EXPECT_EQ(shell("cd " + folder_.path + " && " + runner +
                  " --keys ghost.keys --laps --frames 975 >" + laps),
            0);
  EXPECT_EQ(read_text(laps), "lap 1: 959 frames (52.67 s) splits 230 460 727\n");
  // The new track is on the board by the name given.
  bool named = false;
  for (const json& t : get("/api/tracks")) named = named || t.value("name", "") == "Ring Road";
  EXPECT_TRUE(named) << get("/api/tracks").dump();
}

TEST_F(board_commands, a_key_kept_by_login_signs_in_another_data_folder) {
  // The name made by submit in one data folder; its key as the page shows it.
  ASSERT_EQ(run("submit @LAP@ --track 1").status, 0);
  std::string key;
  ASSERT_TRUE(read_token(token_path(url_, "Ann"), &key));
  int status = 0;
  EXPECT_EQ(get("/api/players/me", key, &status).value("name", ""), "Ann");
  EXPECT_EQ(status, 200);
  get("/api/players/me", "", &status);
  EXPECT_EQ(status, 401);
  get("/api/players/me", "not-a-key", &status);
  EXPECT_EQ(status, 401);

  // Another machine: the key on standard input, kept where the game looks.
  std::ofstream(folder_.path + "/ann.key") << key << "\n";
  said s = run("login --player ann <" + folder_.path + "/ann.key", "other");
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_NE(s.out.find("Ann: the key kept in " + folder_.path + "/other/vantrel/board-"),
            std::string::npos)
      << s.out;
  struct stat st {};
  const std::string kept = folder_.path + "/other/vantrel/" + key_file("Ann");
  ASSERT_EQ(stat(kept.c_str(), &st), 0) << kept;
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  s = run("submit @LAP@ --track 1", "other");
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.out.find("registered"), std::string::npos) << "no new name: " << s.out;
  EXPECT_NE(s.out.find("(lap #2 on the board)"), std::string::npos) << s.out;
  // A key is one player's.
  s = run("login --player Bob --key-file " + folder_.path + "/ann.key", "third");
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.err.find("the key is Ann's, not Bob's"), std::string::npos) << s.err;
}

}  // namespace
