// The best laps kept before the board knew them, offered by the game's link
// against a real board (vantrel-board serve on a loopback port over a SQLite
// file of its own): the kept best of every track, a built-in one's and a
// picture's, reaches the board at the first start with a board; the next
// start sends none again; a board that has lost them (a fresh database) gets
// them again, though the file of laps offered names them; a best whose
// picture is gone, or whose keys do not drive the lap it claims, is passed
// over in one line; a best the board has already (sent from another machine)
// is not sent twice.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "client/board_account.h"
#include "client/board_link.h"
#include "client/outbox.h"
#include "desktop/kept_bests.h"
#include "game/best_lap.h"
#include "game/lap_course.h"
#include "game/rules_drive.h"
#include "game/track_choice.h"
#include "host/read_file.h"
#include "tests/board/board_fixture.h"
#include "track/track_id.h"
#include "trackkey/track_key.h"

using nlohmann::json;
using namespace board_test;

namespace {

std::string source_file(const std::string& name) {
  return read_text(std::string(VANTREL_SOURCE_DIR) + "/" + name);
}

// The track a choice names, as the game sees it.
std::unique_ptr<track> track_of(const track_choice& choice) {
  auto t = std::make_unique<track>();
  std::string bytes;
  if (choice.file.empty()) {
    size_t size = 0;
    const uint8_t* builtin = builtin_track_picture(choice.number, &size);
    bytes.assign(reinterpret_cast<const char*>(builtin), size);
  } else {
    bytes = read_text(choice.file);
  }
  map_of_picture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), t->map);
  return t;
}

struct kept {
  std::string track;  // its board key
  std::string path;   // its best file
  long frames = 0;
};

// Keeps the fastest lap the script drives on the track as its best, as the
// game does.
kept keep_best(const std::string& folder, const track_choice& choice, const std::string& script) {
  const std::unique_ptr<track> t = track_of(choice);
  std::vector<key_event> keys;
  std::string why;
  EXPECT_TRUE(parse_key_script(script.data(), script.size(), &keys, &why)) << why;
  auto road = std::make_unique<lap_course>();
  build_lap_course(road.get(), t->map, t->start.heading);
  lap_result fastest{};
  EXPECT_TRUE(rules_fastest_lap(*t, *road, keys, &fastest)) << describe_track_choice(choice);
  const best_lap best = best_lap_of(track_id(t->map), track_option(choice, true), fastest, keys);
  const std::string path = best_lap_path(folder, track_id(t->map));
  EXPECT_TRUE(write_best_lap(path, best, &why)) << why;
  return {track_key(t->map), path, fastest.frames()};
}

// The world of one row: a board, a data folder with kept bests of track 2
// and of a picture of the player's (track 3's pixels, as a file), and one
// of another picture that has since gone.
struct world {
  temp_folder folder;
  std::unique_ptr<board_server> server;
  int port = 0;
  std::string url, data, outbox;
  kept two, mine, gone;
  std::vector<std::string> lines, shown;

  world() {
    data = folder.path + "/data/vantrel";
    outbox = data + "/outbox";
    setenv("XDG_DATA_HOME", (folder.path + "/data").c_str(), 1);
    start_board();
    two = keep_best(data, {2, ""}, source_file("tests/runs/lap-track2.keys"));
    const std::string picture = folder.path + "/my track.pcx";
    std::FILE* f = std::fopen(picture.c_str(), "wb");
    const std::string bytes = source_file("assets/track3.pcx");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    mine = keep_best(data, {1, picture}, source_file("tests/runs/lap-track3.keys"));
    // Track 1's pixels, kept under a picture that is then removed.
    const std::string lost = folder.path + "/lost.pcx";
    f = std::fopen(lost.c_str(), "wb");
    const std::string one = source_file("assets/track1.pcx");
    std::fwrite(one.data(), 1, one.size(), f);
    std::fclose(f);
    gone = keep_best(data, {1, lost}, source_file("tests/runs/lap.keys"));
    std::remove(lost.c_str());
  }

  // The board, on the port it had when it had one, over a file of its own.
  void start_board() {
    std::vector<std::string> options;
    if (port) options = {"--listen", "127.0.0.1:" + std::to_string(port)};
    server = std::make_unique<board_server>(folder.path + "/board.sqlite", options);
    port = server->port();
    url = "http://127.0.0.1:" + std::to_string(port);
  }

  // The board's database lost: a fresh one on the same port.
  void fresh_board() {
    server->stop(SIGTERM);
    for (const char* end : {"", "-wal", "-shm"})
      std::remove((folder.path + "/board.sqlite" + end).c_str());
    start_board();
  }

  board_setup setup(const std::string& player) {
    board_setup s;
    s.board = url;
    s.player = player;
    s.token_file = token_path(url, player);
    s.outbox = outbox;
    s.offered = offered_path(url, player);
    s.kept_folder = data;
    s.find_kept = find_kept_bests;
    return s;
  }

  // A start of the game with the board: the link started, its start's work
  // done (the record asked after it has come), and stopped.
  void start_game(const std::string& player) {
    board_link* link = board_link_start(setup(player));
    board_link_ask_record(link, two.track);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < give_up) {
      board_news news;
      if (board_link_news(link, &news)) {
        lines.insert(lines.end(), news.lines.begin(), news.lines.end());
        if (!news.shown.empty()) shown.push_back(news.shown);
        done = news.record || news.no_record;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    board_link_stop(link);
    EXPECT_TRUE(done) << "the start's work never ended" << said();
  }

  json ask(const std::string& path) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(60, 0);
    httplib::Result r = c.Get(path.c_str());
    return r && r->status == 200 ? json::parse(r->body, nullptr, false) : json();
  }
  // The track's table: "player frames" a row.
  std::vector<std::string> table(const std::string& track) {
    std::vector<std::string> rows;
    const json all = ask("/api/tracks/" + track + "/laps");
    if (all.is_array())
      for (const json& row : all)
        rows.push_back(row.value("player", "") + " " + std::to_string(row.value("frames", 0L)));
    return rows;
  }
  // Every lap on the board, by id.
  size_t board_laps() {
    size_t n = 0;
    while (ask("/api/laps/" + std::to_string(n + 1)).is_object()) ++n;
    return n;
  }
  size_t lines_with(const std::string& words) const {
    size_t n = 0;
    for (const std::string& l : lines) n += l.find(words) != std::string::npos ? 1 : 0;
    return n;
  }
  std::string said() const {
    std::string all;
    for (const std::string& l : lines) all += "\n  said: " + l;
    for (const std::string& s : shown) all += "\n  shown: " + s;
    return all;
  }
  void forget() { lines.clear(), shown.clear(); }
};

std::string row(const std::string& player, long frames) {
  return player + " " + std::to_string(frames);
}

void offered_at_the_first_start(world& w) {
  w.start_game("Kay");
  EXPECT_EQ(w.table(w.two.track), std::vector<std::string>{row("Kay", w.two.frames)}) << w.said();
  EXPECT_EQ(w.table(w.mine.track), std::vector<std::string>{row("Kay", w.mine.frames)}) << w.said();
  EXPECT_EQ(w.board_laps(), 2u) << "the gone picture's best is not sent" << w.said();
  EXPECT_TRUE(outbox_laps(w.outbox).empty()) << w.said();
  // Each one's rank, told with its track.
  EXPECT_EQ(w.lines_with("the best lap kept of track 2 (Frozen Lake) is on the board: Rank 1 of 1"),
            1u)
      << w.said();
  EXPECT_EQ(w.lines_with("my track.pcx is on the board: Rank 1 of 1"), 1u) << w.said();
  // On the screen the last rank stays (a later one takes an earlier's place),
  // with its track's name; a picture by its file's name.
  ASSERT_FALSE(w.shown.empty()) << w.said();
  EXPECT_TRUE(w.shown.back() == "my track.pcx: Rank 1 of 1" ||
              w.shown.back() == "track 2 (Frozen Lake): Rank 1 of 1")
      << w.said();
  // The gone picture's: one line, naming the file and its picture.
  EXPECT_EQ(w.lines_with(w.gone.path + ": not offered to the board: its track picture " +
                         w.folder.path + "/lost.pcx is gone"),
            1u)
      << w.said();
}

void not_again_at_the_next_start(world& w) {
  w.start_game("Kay");
  w.forget();
  w.start_game("Kay");
  EXPECT_EQ(w.board_laps(), 2u) << w.said();
  EXPECT_EQ(w.lines_with("is on the board"), 0u) << w.said();
  EXPECT_TRUE(outbox_laps(w.outbox).empty()) << w.said();
}

void again_when_the_board_lost_them(world& w) {
  w.start_game("Kay");
  w.fresh_board();
  // The key was the old board's: the name is registered again.
  std::remove(token_path(w.url, "Kay").c_str());
  w.forget();
  w.start_game("Kay");
  EXPECT_EQ(w.table(w.two.track), std::vector<std::string>{row("Kay", w.two.frames)}) << w.said();
  EXPECT_EQ(w.table(w.mine.track), std::vector<std::string>{row("Kay", w.mine.frames)}) << w.said();
  EXPECT_EQ(w.board_laps(), 2u) << w.said();
  EXPECT_EQ(w.lines_with("is on the board: Rank 1 of 1"), 2u) << w.said();
}

void a_best_that_does_not_prove_is_not_offered(world& w) {
  // The lap's last frame claimed one earlier than the keys drive it.
  std::string text = read_text(w.two.path);
  const std::string last = " last ";
  const size_t at = text.find(last, text.find("# best-lap lap ")) + last.size();
  const size_t end = text.find(' ', at);
  const long frame = std::stol(text.substr(at, end - at));
  text.replace(at, end - at, std::to_string(frame - 1));
  std::FILE* f = std::fopen(w.two.path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  w.start_game("Kay");
  EXPECT_TRUE(w.table(w.two.track).empty()) << w.said();
  EXPECT_EQ(w.board_laps(), 1u) << w.said();
  EXPECT_EQ(w.lines_with(w.two.path + ": not offered to the board: "), 1u) << w.said();
}

void one_the_board_has_is_not_sent_twice(world& w) {
  // Kay sent track 2's lap from another machine, under the same name.
  w.start_game("Kay");
  const std::string sent = offered_path(w.url, "Kay");
  ASSERT_EQ(std::remove(sent.c_str()), 0) << sent;
  w.forget();
  w.start_game("Kay");
  EXPECT_EQ(w.board_laps(), 2u) << w.said();
  EXPECT_EQ(w.lines_with("is on the board"), 0u) << w.said();
  std::string text, why;
  ASSERT_TRUE(host_read_file(sent, 1 << 20, &text, &why)) << why;
  EXPECT_NE(text.find(w.two.track + " "), std::string::npos) << "known as offered again: " << text;
}

struct offer_case {
  const char* what;
  std::function<void(world&)> run;
};

const offer_case kCases[] = {
    {"the first start with a board: every track's, the gone picture's passed over",
     offered_at_the_first_start},
    {"the next start: none again", not_again_at_the_next_start},
    {"a fresh board database: offered again", again_when_the_board_lost_them},
    {"a best that does not drive its lap: passed over", a_best_that_does_not_prove_is_not_offered},
    {"a best the board has: not sent twice", one_the_board_has_is_not_sent_twice},
};

TEST(kept_bests_offer, every_case) {
  for (const offer_case& c : kCases) {
    SCOPED_TRACE(c.what);
    world w;
    c.run(w);
  }
}

}  // namespace
