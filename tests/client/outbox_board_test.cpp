// The game's outbox against a real board (vantrel-board serve on a loopback
// port over a SQLite file of its own): each way a lap can go, one row of a
// table. A lap the board takes leaves the outbox; one it cannot answer, or
// answers "too many" (429), waits; one it refuses for what it is is set
// aside with the reason beside its keys; one whose name is taken or whose
// key is refused stays, marked, and goes once a later start mends it;
// another player's lap is never sent under this player's key; a lap handed
// over just before the stop is never lost; laps go oldest first; the board's
// limits are checked before a byte is sent; the token is the player's alone.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "client/board_account.h"
#include "client/board_link.h"
#include "client/outbox.h"
#include "gfx/pcx.h"
#include "tests/board/board_fixture.h"
#include "track/track.h"
#include "trackkey/track_key.h"

using nlohmann::json;
using namespace board_test;

namespace {

std::string source_file(const std::string& name) {
  return read_text(std::string(VANTREL_SOURCE_DIR) + "/" + name);
}

std::string track_one() {
  size_t size = 0;
  const uint8_t* bytes = builtin_track_picture(1, &size);
  uint8_t map[kTrackTexels];
  map_of_picture(bytes, size, map);
  return track_key(map);
}

// Every event of the script moved later by `frames`, the comments dropped.
std::string shifted(const std::string& keys, long frames) {
  std::string out, line;
  std::istringstream in(keys);
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    out += std::to_string(std::stol(line.substr(0, space)) + frames) + line.substr(space) + "\n";
  }
  return out;
}

// The first frame a script names.
long first_frame(const std::string& keys) {
  std::string line;
  std::istringstream in(keys);
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') return std::stol(line);
  return -1;
}

struct answer {
  int status = 0;
  json body;
  std::string text;
};

// The world of one row: a board, a data folder, and what the link said.
struct world {
  temp_folder folder;
  std::unique_ptr<board_server> server;
  std::string url, outbox;
  std::vector<std::string> lines, shown;
  unsigned outbox_names = 0;

  explicit world(std::vector<std::string> options = {}) {
    server = std::make_unique<board_server>(folder.path + "/board.sqlite", options);
    url = "http://127.0.0.1:" + std::to_string(server->port());
    setenv("XDG_DATA_HOME", (folder.path + "/data").c_str(), 1);
    outbox = folder.path + "/data/vantrel/outbox";
  }

  answer ask(const std::string& method, const std::string& path, const std::string& body = "") {
    httplib::Client c("127.0.0.1", server->port());
    c.set_read_timeout(60, 0);
    httplib::Result r =
        method == "GET" ? c.Get(path.c_str()) : c.Post(path.c_str(), body, "application/json");
    answer a;
    if (!r) return a;
    a.status = r->status;
    a.text = r->body;
    a.body = json::parse(r->body, nullptr, false);
    return a;
  }

  std::string join(const std::string& name) {
    const answer a = ask("POST", "/api/players", json{{"name", name}}.dump());
    return a.status == 201 ? a.body["token"].get<std::string>() : "";
  }

  board_setup setup(const std::string& player, const std::string& board = "") {
    const std::string b = board.empty() ? url : board;
    return {b, player, token_path(b, player), outbox, ""};
  }

  // Takes the link's news until `done` holds (or a minute passes: false).
  bool news_until(board_link* link, const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      board_news news;
      if (board_link_news(link, &news)) {
        lines.insert(lines.end(), news.lines.begin(), news.lines.end());
        if (!news.shown.empty()) shown.push_back(news.shown);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return true;
  }
  bool shown_has(const std::string& words) const {
    for (const std::string& s : shown)
      if (s.find(words) != std::string::npos) return true;
    return false;
  }

  // The laps of the board, by id, until the first it has not.
  std::vector<json> board_laps() {
    std::vector<json> laps;
    for (int id = 1;; ++id) {
      const answer a = ask("GET", "/api/laps/" + std::to_string(id));
      if (a.status != 200) return laps;
      laps.push_back(a.body);
    }
  }
  std::vector<std::string> refused_files() {
    std::vector<std::string> found;
    if (DIR* d = opendir(outbox.c_str())) {
      while (const dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n.size() > 8 && n.compare(n.size() - 8, 8, ".refused") == 0)
          found.push_back(outbox + "/" + n);
      }
      closedir(d);
    }
    return found;
  }
  void put(const std::string& player, const std::string& keys, const std::string& board = "") {
    outbox_lap lap;
    lap.board = board.empty() ? url : board;
    lap.player = player;
    lap.track = track_one();
    lap.keys = keys;
    std::string why;
    ASSERT_TRUE(outbox_put(outbox, &lap, &outbox_names, &why)) << why;
  }
  std::string said() const {
    std::string all;
    for (const std::string& l : lines) all += "  said: " + l + "\n";
    for (const std::string& s : shown) all += "  shown: " + s + "\n";
    return all;
  }
};

struct outbox_case {
  const char* what;
  std::vector<std::string> board_options;
  std::function<void(world&)> run;
};

const std::string kLap = source_file("tests/runs/lap.keys");

void taken_removed_and_ranked(world& w) {
  board_link* link = board_link_start(w.setup("Ann"));
  board_link_send(link, track_one(), kLap);
  EXPECT_TRUE(w.news_until(link, [&] { return w.shown_has("Rank"); })) << w.said();
  board_link_stop(link);
  EXPECT_TRUE(w.shown_has("Rank 1 of 1")) << w.said();
  EXPECT_TRUE(outbox_laps(w.outbox).empty());
  const std::vector<json> laps = w.board_laps();
  ASSERT_EQ(laps.size(), 1u);
  EXPECT_EQ(laps[0].value("player", ""), "Ann");
  EXPECT_EQ(laps[0].value("frames", 0), 959);
  // The token: the player's alone.
  struct stat st {};
  ASSERT_EQ(stat(token_path(w.url, "Ann").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

void no_lap_set_aside_with_its_reason(world& w) {
  board_link* link = board_link_start(w.setup("Ann"));
  board_link_send(link, track_one(), "0 +esc\n");
  EXPECT_TRUE(w.news_until(link, [&] { return w.shown_has("refused"); })) << w.said();
  board_link_stop(link);
  EXPECT_TRUE(outbox_laps(w.outbox).empty()) << "not sent again";
  const std::vector<std::string> refused = w.refused_files();
  ASSERT_EQ(refused.size(), 1u) << "kept, as the line says";
  const json kept = json::parse(read_text(refused[0]), nullptr, false);
  EXPECT_EQ(kept.value("keys", ""), "0 +esc\n");
  EXPECT_NE(kept.value("refused", "").find("no complete lap"), std::string::npos) << kept;
  EXPECT_TRUE(w.shown_has("the board refused the lap: the keys drive no complete lap")) << w.said();
}

void too_many_waits(world& w) {
  board_link* link = board_link_start(w.setup("Ann"));
  board_link_send(link, track_one(), kLap);
  EXPECT_TRUE(w.news_until(link, [&] { return w.shown_has("Rank"); })) << w.said();
  board_link_send(link, track_one(), shifted(kLap, 5));
  EXPECT_TRUE(w.news_until(link, [&] { return w.shown_has("busy"); })) << w.said();
  board_link_stop(link);
  EXPECT_TRUE(w.shown_has("the board is busy: the lap waits (1)")) << w.said();
  const std::vector<outbox_lap> left = outbox_laps(w.outbox);
  ASSERT_EQ(left.size(), 1u) << "a 429 is no refusal";
  EXPECT_EQ(left[0].held, "");
  EXPECT_TRUE(w.refused_files().empty());
}

void no_answer_waits_for_the_next_start(world& w) {
  const int port = w.server->port();
  w.server->stop(SIGTERM);
  board_link* link = board_link_start(w.setup("Ann"));
  board_link_send(link, track_one(), kLap);
  EXPECT_TRUE(w.news_until(link, [&] { return w.shown_has("does not answer"); })) << w.said();
  board_link_stop(link);
  EXPECT_TRUE(w.shown_has("the board does not answer: the lap waits (1)")) << w.said();
  ASSERT_EQ(outbox_laps(w.outbox).size(), 1u);
  // The board back on its port: the next start sends it.
  w.server = std::make_unique<board_server>(
      w.folder.path + "/board.sqlite",
      std::vector<std::string>{"--listen", "127.0.0.1:" + std::to_string(port)});
  ASSERT_EQ(w.server->port(), port);
  link = board_link_start(w.setup("Ann"));
  EXPECT_TRUE(w.news_until(link, [&] { return outbox_laps(w.outbox).empty(); })) << w.said();
  board_link_stop(link);
  ASSERT_EQ(w.board_laps().size(), 1u);
}

void another_players_lap_is_not_sent(world& w) {
  // Bob drives on this machine too, with a key of his own; Cy's lap waits
  // for a board that never answered him.
  const std::string bob = w.join("Bob");
  std::string why;
  ASSERT_TRUE(keep_token(token_path(w.url, "Bob"), w.url, "Bob", bob, &why)) << why;
  w.put("Bob", shifted(kLap, 7));
  w.put("Cy", shifted(kLap, 9));
  board_link* link = board_link_start(w.setup("Ann"));
  board_link_send(link, track_one(), kLap);
  EXPECT_TRUE(w.news_until(link, [&] { return w.shown_has("Rank"); })) << w.said();
  board_link_stop(link);
  const std::vector<json> laps = w.board_laps();
  ASSERT_EQ(laps.size(), 1u);
  EXPECT_EQ(laps[0].value("player", ""), "Ann");
  const std::vector<outbox_lap> left = outbox_laps(w.outbox);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].player, "Bob");
  EXPECT_EQ(left[1].player, "Cy");
}

void sent_then_stopped_at_once(world& w) {
  // Each lap handed over just before the stop is on the board or waits.
  for (int i = 0; i < 5; ++i) {
    board_link* link = board_link_start(w.setup("Ann"));
    board_link_send(link, track_one(), shifted(kLap, i));
    board_link_stop(link);
    EXPECT_GE(w.board_laps().size() + outbox_laps(w.outbox).size(), static_cast<size_t>(i + 1))
        << "lap " << i;
  }
  board_link* link = board_link_start(w.setup("Ann"));
  EXPECT_TRUE(w.news_until(link, [&] { return outbox_laps(w.outbox).empty(); })) << w.said();
  board_link_stop(link);
  EXPECT_GE(w.board_laps().size(), 5u);
}

// Connections made to a listening loopback port and not yet taken by its
// program (the kernel's count of them, in /proc/net/tcp).
long waiting_connections(int port) {
  std::istringstream table(read_text("/proc/net/tcp"));
  std::string line;
  char local[64];
  unsigned state = 0, tx = 0, rx = 0;
  while (std::getline(table, line))
    if (std::sscanf(line.c_str(), " %*d: %63s %*s %x %x:%x", local, &state, &tx, &rx) == 4 &&
        state == 0x0A && std::strtol(std::strchr(local, ':') + 1, nullptr, 16) == port)
      return static_cast<long>(rx);
  return 0;
}

void late_registration_keeps_its_key(world& w) {
  // The board is busy (stopped here) when the link registers the name, and
  // stays so past the link's stop, longer than the stop waits for an
  // answer: the board takes the name when it comes back, its answer lost.
  const pid_t board = w.server->pid();
  ASSERT_EQ(kill(board, SIGSTOP), 0);
  board_link* link = board_link_start(w.setup("Ann"));
  board_link_send(link, track_one(), kLap);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (waiting_connections(w.server->port()) == 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::thread busy([board] {
    std::this_thread::sleep_for(std::chrono::seconds(5));
    kill(board, SIGCONT);
  });
  board_link_stop(link);
  busy.join();
  // The name is Ann's all the same: the next start's link has its key and
  // sends the lap.
  const auto taken = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (w.ask("GET", "/api/tracks").status != 200 && std::chrono::steady_clock::now() < taken)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  link = board_link_start(w.setup("Ann"));
  EXPECT_TRUE(w.news_until(link, [&] { return outbox_laps(w.outbox).empty(); })) << w.said();
  board_link_stop(link);
  const std::vector<json> laps = w.board_laps();
  ASSERT_EQ(laps.size(), 1u);
  EXPECT_EQ(laps[0].value("player", ""), "Ann");
  std::string token;
  EXPECT_TRUE(read_token(token_path(w.url, "Ann"), &token));
  EXPECT_FALSE(read_token(asked_path(token_path(w.url, "Ann")), &token)) << "the asked token stays";
}

void oldest_first(world& w) {
  w.put("Ann", shifted(kLap, 3));
  w.put("Ann", shifted(kLap, 0));
  w.put("Ann", shifted(kLap, 6));
  board_link* link = board_link_start(w.setup("Ann"));
  EXPECT_TRUE(w.news_until(link, [&] { return outbox_laps(w.outbox).empty(); })) << w.said();
  board_link_stop(link);
  std::vector<long> firsts;
  for (int id = 1; id <= 3; ++id)
    firsts.push_back(first_frame(w.ask("GET", "/api/laps/" + std::to_string(id) + "/keys").text));
  const long start = first_frame(kLap);
  EXPECT_EQ(firsts, (std::vector<long>{start + 3, start, start + 6}));
}

void taken_name_held_then_sent_under_the_next(world& w) {
  ASSERT_NE(w.join("Paige"), "");  // in the page, by someone
  board_link* link = board_link_start(w.setup("Paige"));
  board_link_send(link, track_one(), kLap);
  EXPECT_TRUE(w.news_until(link, [&] { return w.shown_has("taken"); })) << w.said();
  board_link_stop(link);
  EXPECT_TRUE(w.shown_has("the board refused the lap: Paige is taken; see vantrel.conf"))
      << w.said();
  std::vector<outbox_lap> left = outbox_laps(w.outbox);
  ASSERT_EQ(left.size(), 1u) << "kept";
  EXPECT_TRUE(left[0].held_name);
  EXPECT_TRUE(w.refused_files().empty());
  // Once again with the name still taken: still held, still one.
  link = board_link_start(w.setup("Paige"));
  EXPECT_TRUE(w.news_until(link, [&] { return w.shown.size() >= 2; })) << w.said();
  board_link_stop(link);
  EXPECT_EQ(outbox_laps(w.outbox).size(), 1u);
  // player = Paige Two in the settings: the lap goes under that name.
  link = board_link_start(w.setup("Paige Two"));
  EXPECT_TRUE(w.news_until(link, [&] { return outbox_laps(w.outbox).empty(); })) << w.said();
  board_link_stop(link);
  const std::vector<json> laps = w.board_laps();
  ASSERT_EQ(laps.size(), 1u);
  EXPECT_EQ(laps[0].value("player", ""), "Paige Two");
}

void refused_key_held_then_sent_with_the_right_one(world& w) {
  const std::string right = w.join("Ann");
  std::string why;
  ASSERT_TRUE(keep_token(token_path(w.url, "Ann"), w.url, "Ann", "not-the-key", &why)) << why;
  board_link* link = board_link_start(w.setup("Ann"));
  board_link_send(link, track_one(), kLap);
  EXPECT_TRUE(w.news_until(link, [&] { return w.shown_has("key"); })) << w.said();
  board_link_stop(link);
  std::vector<outbox_lap> left = outbox_laps(w.outbox);
  ASSERT_EQ(left.size(), 1u) << "kept";
  EXPECT_NE(left[0].held.find("the key of Ann"), std::string::npos) << left[0].held;
  ASSERT_TRUE(keep_token(token_path(w.url, "Ann"), w.url, "Ann", right, &why)) << why;
  link = board_link_start(w.setup("Ann"));
  EXPECT_TRUE(w.news_until(link, [&] { return outbox_laps(w.outbox).empty(); })) << w.said();
  board_link_stop(link);
  ASSERT_EQ(w.board_laps().size(), 1u);
}

void past_the_limits_refused_before_sending(world& w) {
  std::string huge;
  for (int i = 0; i < 300; ++i) huge += "# " + std::string(4000, 'x') + "\n";
  const std::string cases[] = {"0 +up\n100001 -up\n", huge + kLap};
  board_link* link = board_link_start(w.setup("Ann"));
  for (const std::string& keys : cases) board_link_send(link, track_one(), keys);
  EXPECT_TRUE(w.news_until(link, [&] { return w.refused_files().size() == 2; })) << w.said();
  board_link_stop(link);
  EXPECT_TRUE(w.board_laps().empty());
  std::string reasons;
  for (const std::string& f : w.refused_files())
    reasons += json::parse(read_text(f), nullptr, false).value("refused", "") + "\n";
  EXPECT_NE(reasons.find("the keys go on to frame 100001, past the board's limit of 100000; "
                         "not sent"),
            std::string::npos)
      << reasons;
  EXPECT_NE(reasons.find("past the board's limit of 1048576; not sent"), std::string::npos)
      << reasons;
  // Said before any request: the name was never even registered.
  EXPECT_EQ(w.ask("POST", "/api/players", json{{"name", "Ann"}}.dump()).status, 201);
}

const outbox_case kCases[] = {
    {"201: taken, removed, ranked; the token 0600", {}, taken_removed_and_ranked},
    {"422: set aside with its reason", {}, no_lap_set_aside_with_its_reason},
    {"429: waits", {"--laps-per-player", "1"}, too_many_waits},
    {"no answer: waits for the next start", {}, no_answer_waits_for_the_next_start},
    {"another player's laps stay", {}, another_players_lap_is_not_sent},
    {"sent, then stopped at once", {}, sent_then_stopped_at_once},
    {"registered late: the name kept by its asked token", {}, late_registration_keeps_its_key},
    {"oldest first", {}, oldest_first},
    {"name taken: held, then sent under the next name",
     {},
     taken_name_held_then_sent_under_the_next},
    {"key refused: held, then sent with the right key",
     {},
     refused_key_held_then_sent_with_the_right_one},
    {"past the board's limits: refused before sending", {}, past_the_limits_refused_before_sending},
};

TEST(outbox_board, every_case) {
  for (const outbox_case& c : kCases) {
    SCOPED_TRACE(c.what);
    world w(c.board_options);
    c.run(w);
  }
}

}  // namespace
