// The link's questions for the racer's loop, against a real board
// (vantrel-board serve on a loopback port over a SQLite file of its own): the
// next rank above a player, as a table of players; the board's tracks with
// their records and targets, the pictures of its own kept as files once they
// are the tracks of their keys; a board track's author lap.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <thread>

#include "client/board_account.h"
#include "client/board_link.h"
#include "tests/board/board_fixture.h"
#include "tests/board/ring_track.h"
#include "track/track.h"
#include "trackkey/track_key.h"

using nlohmann::json;
using namespace board_test;

namespace {

std::string source_file(const std::string& name) {
  return read_text(std::string(VANTREL_SOURCE_DIR) + "/" + name);
}

// The key comes of the map read out of the picture, not of the file's bytes. The tests work out
// the keys they expect with this function, and the links get the same one as their picture_key, so
// both sides judge a picture alike.
std::string key_of_picture(const std::string& bytes) {
  uint8_t map[kTrackTexels];
  map_of_picture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), map);
  return track_key(map);
}

// Worked out from the game's own picture and not written down as a constant, so the expected keys
// follow when a built-in picture changes.
std::string builtin_key(int number) {
  size_t size = 0;
  const uint8_t* bytes = builtin_track_picture(number, &size);
  return key_of_picture(std::string(reinterpret_cast<const char*>(bytes), size));
}

// One board for the whole table: Ann 947 frames on track 1 (the record), Bob
// 959, Cy 1961; a track of the board's own, the ring, added by Ann.
class Rivals : public testing::Test {
 protected:
  // Googletest runs this once for each suite, so the Rivals tests and the NextRank table each get
  // a fresh board, and the static members are set anew. The order matters: the server must be up
  // before anyone joins, and Ann's key must be at hand before the ring is posted with it.
  static void SetUpTestSuite() {
    folder_ = new temp_folder;
    server_ = new board_server(folder_->path + "/board.sqlite");
    url_ = "http://127.0.0.1:" + std::to_string(server_->port());
    const std::pair<const char*, const char*> laps[] = {{"Ann", "tests/runs/ghost.keys"},
                                                        {"Bob", "tests/runs/lap.keys"},
                                                        {"Cy", "tests/runs/three-laps.keys"}};
    for (const auto& [name, keys] : laps) {
      const std::string token = join(name);
      ASSERT_FALSE(token.empty());
      if (std::string(name) == "Ann") ann_ = token;
      const json lap = {{"track", builtin_key(1)}, {"keys", source_file(keys)}};
      // Each lap must be taken, as the ranks rest on all three: 947, 959 and 1961 frames make Ann
      // 1, Bob 2 and Cy 3.
      ASSERT_EQ(post("/api/laps", lap.dump(), token, "application/json").status, 201) << name;
    }
    const reply ring = post("/api/tracks?name=Ring", ring_track_picture(), ann_, "image/x-pcx");
    ASSERT_EQ(ring.status, 201) << ring.text;
  }
  static void TearDownTestSuite() {
    // The server goes first, since its SQLite file lies in the folder.
    delete server_;
    delete folder_;
  }

  struct reply {
    // Stays 0 when no answer came at all, which equals no HTTP status, so a dead server fails the
    // caller's check of the status.
    int status = 0;
    std::string text;
  };
  static reply post(const std::string& path, const std::string& body, const std::string& token,
                    const char* type) {
    httplib::Client c("127.0.0.1", server_->port());
    c.set_read_timeout(120, 0);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    httplib::Result r = c.Post(path.c_str(), headers, body, type);
    return r ? reply{r->status, r->body} : reply{};
  }
  static reply get(const std::string& path) {
    httplib::Client c("127.0.0.1", server_->port());
    c.set_read_timeout(60, 0);
    httplib::Result r = c.Get(path.c_str());
    return r ? reply{r->status, r->body} : reply{};
  }
  static std::string join(const std::string& name) {
    const reply r = post("/api/players", json{{"name", name}}.dump(), "", "application/json");
    // Parsed without exceptions: a body that is no JSON gives a discarded value, and the token is
    // read from it only after a 201. The empty string tells the caller that the name was not made.
    const json v = json::parse(r.text, nullptr, false);
    return r.status == 201 ? v["token"].get<std::string>() : "";
  }

  // A link that only asks, as `player`, its data in a folder of the test's.
  board_link* start(const std::string& player) {
    // Set before the link's thread starts, so that what is looked up under the data home lands in
    // this test's folder and not in the user's own.
    setenv("XDG_DATA_HOME", (data_.path + "/data").c_str(), 1);
    board_setup s{url_, player, "", data_.path + "/outbox", ""};
    s.tracks_folder = data_.path + "/tracks";
    s.is_track_key = [](const std::string& word) { return is_track_key(word); };
    s.picture_key = key_of_picture;
    return board_link_start(s);
  }
  // The news until `done` holds of it, or a minute passes.
  static bool news_until(board_link* link, board_news* news,
                         const std::function<bool(const board_news&)>& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up) {
      // A new one each round, so that nothing of an earlier batch is taken for part of this one.
      board_news n;
      if (board_link_news(link, &n)) {
        // A batch that `done` turns down is dropped, not added to the next. A caller whose answers
        // may come in several batches must gather them inside `done`, as the author lap test does.
        if (done(n)) {
          *news = std::move(n);
          return true;
        }
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return false;
  }

  // One for each test, unlike the shared folder_: the tracks folder starts out empty, so a test
  // can say exactly which files the link has put there.
  temp_folder data_;
  static temp_folder* folder_;
  static board_server* server_;
  static std::string url_, ann_;
};
temp_folder* Rivals::folder_ = nullptr;
board_server* Rivals::server_ = nullptr;
std::string Rivals::url_, Rivals::ann_;

struct next_case {
  const char* name;
  const char* player;
  const char* next;  // "": none
  // Counted from 1; the cases without a next rank leave it 0, and it is not checked for them.
  long rank;
  const char* why;  // without one
};
// Googletest finds this by the argument's type and prints the case's name; without it a failure
// would show the struct's raw bytes.
void PrintTo(const next_case& c, std::ostream* os) { *os << c.name; }

class NextRank : public Rivals, public testing::WithParamInterface<next_case> {};

TEST_P(NextRank, IsTheRowJustAbove) {
  const next_case& c = GetParam();
  board_link* link = start(c.player);
  board_link_ask_next(link, builtin_key(1));
  board_news news;
  // A refusal comes as an entry too, with its reason in `why` and no keys, so the wait ends for
  // the cases without a next rank as well.
  const bool came = news_until(link, &news, [](const board_news& n) { return !n.next.empty(); });
  // Stopped before the first ASSERT, which leaves the test when it fails: the link would otherwise
  // still run while its data folder is removed.
  board_link_stop(link);
  ASSERT_TRUE(came);
  ASSERT_EQ(news.next.size(), 1u);
  const board_rival& r = news.next[0];
  EXPECT_EQ(r.track, builtin_key(1));
  if (!*c.next) {
    EXPECT_EQ(r.keys, "");
    EXPECT_EQ(r.why, c.why);
    return;
  }
  EXPECT_EQ(r.player, c.next);
  EXPECT_EQ(r.rank, c.rank);
  // Its keys as the board serves them, by the row's lap.
  const reply table = get("/api/tracks/" + builtin_key(1) + "/laps");
  const json rows = json::parse(table.text, nullptr, false);
  ASSERT_TRUE(rows.is_array());
  // Checked before the row is picked, since an index past the end has no defined result. Rank 2 is
  // rows[1], Bob's lap, so at least two rows are needed.
  ASSERT_GE(rows.size(), static_cast<size_t>(c.rank));
  const long id = rows[static_cast<size_t>(c.rank - 1)].value("id", 0L);
  EXPECT_EQ(r.keys, get("/api/laps/" + std::to_string(id) + "/keys").text);
  EXPECT_FALSE(r.keys.empty());
}

// Cy, at rank 3, races Bob at rank 2; Dee has no lap, so the next above is the last row, Cy's at
// rank 3. The lambda turns each case's name into the test's name, so the names must differ and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, NextRank,
    testing::Values(next_case{"TheLastGetsTheMiddle", "Cy", "Bob", 2, ""},
                    next_case{"TheMiddleGetsTheRecord", "Bob", "Ann", 1, ""},
                    next_case{"NameInAnyCase", "bob", "Ann", 1, ""},
                    next_case{"NoRowGetsTheLast", "Dee", "Cy", 3, ""},
                    next_case{"TheRecordHasNone", "Ann", "", 0, "Ann holds the record"},
                    next_case{"NoNameHasNone", "", "", 0,
                              "no player = NAME in the settings, so no rank to race the next of"},
                    next_case{"ANameTheBoardTakesNot", "Dee!", "", 0,
                              "player: the name may hold only letters, digits, space, '-', '_' "
                              "and '.'"}),
    [](const testing::TestParamInfo<next_case>& info) { return info.param.name; });

TEST_F(Rivals, TracksComeWithRecordsTargetsAndTheBoardsPicturesKept) {
  board_link* link = start("");
  board_link_ask_tracks(link);
  board_news news;
  const bool came = news_until(link, &news, [](const board_news& n) { return n.tracks_came; });
  board_link_stop(link);
  ASSERT_TRUE(came);
  // The fixture adds one track, the ring; the other three are on the board from the start and come
  // before it.
  ASSERT_EQ(news.tracks.size(), 4u);
  const board_track& one = news.tracks[0];
  EXPECT_EQ(one.key, builtin_key(1));
  EXPECT_EQ(one.number, 1);
  EXPECT_EQ(one.record_frames, 947);
  EXPECT_EQ(one.record_player, "Ann");
  // Ann's record of 947 beats this, so the author's time cannot have been taken from the record.
  EXPECT_EQ(one.author, 959);  // the built-in's medals
  EXPECT_EQ(one.gold, 988);
  EXPECT_TRUE(one.author_lap);
  EXPECT_EQ(one.picture, "") << "a built-in track's picture is the game's own";
  const board_track& ring = news.tracks[3];
  EXPECT_EQ(ring.name, "Ring");
  EXPECT_EQ(ring.number, 0);
  EXPECT_EQ(ring.record_frames, 0);
  // Whether the board has an author lap for the ring is left open here; the flag and the frame
  // count must only agree.
  EXPECT_EQ(ring.author_lap, ring.author > 0);
  ASSERT_EQ(ring.picture, data_.path + "/tracks/" + ring.key + ".pcx");
  // Compared inside EXPECT_TRUE, so that a failure does not print two binary files.
  EXPECT_TRUE(read_text(ring.picture) == ring_track_picture()) << "not the board's picture";
  EXPECT_EQ(key_of_picture(read_text(ring.picture)), ring.key);
}

TEST_F(Rivals, ABoardTracksAuthorLap) {
  std::string ring;
  for (const json& t : json::parse(get("/api/tracks").text, nullptr, false))
    if (t.value("name", "") == "Ring") ring = t.value("id", "");
  ASSERT_FALSE(ring.empty());
  board_link* link = start("Bob");
  board_link_ask_author(link, ring);
  board_link_ask_author(link, builtin_key(2));
  board_news news;
  std::vector<board_rival> authors;
  const bool came = news_until(link, &news, [&](const board_news& n) {
    // The two answers may come in one batch or in two, so they are gathered over the calls. Their
    // order is that of the questions, which the indices below rely on.
    authors.insert(authors.end(), n.authors.begin(), n.authors.end());
    return authors.size() == 2;
  });
  board_link_stop(link);
  ASSERT_TRUE(came);
  const reply served = get("/api/tracks/" + ring + "/author");
  EXPECT_EQ(authors[0].track, ring);
  // The board's own answer decides what is expected: with a 200 the keys must be the served ones
  // and the reason empty, otherwise the other way round.
  EXPECT_EQ(authors[0].keys, served.status == 200 ? served.text : "");
  EXPECT_EQ(authors[0].why, served.status == 200 ? "" : "the board has no author lap of it");
  // Nobody has driven track 2 on this board, so these keys come from no player's lap.
  EXPECT_EQ(authors[1].keys, source_file("tests/runs/lap-track2.keys"));
}

// A board that lies about its tracks, on a loopback port of the test's own:
// what it serves as each track's picture, by the track's key.
struct lying_board {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  lying_board(const std::string& tracks, std::map<std::string, std::string> pictures) {
    // Captured by value: the handlers run on the server's threads long after the constructor's
    // arguments are gone.
    server.Get("/api/tracks", [tracks](const httplib::Request&, httplib::Response& r) {
      r.set_content(tracks, "application/json");
    });
    server.Get(R"(/api/tracks/([0-9a-f]+)/picture)",
               [pictures](const httplib::Request& q, httplib::Response& r) {
                 const auto found = pictures.find(q.matches[1]);
                 if (found == pictures.end()) {
                   r.status = 404;
                   return;
                 }
                 r.set_content(found->second, "image/x-pcx");
               });
    // Bound here and not in the thread, so the port is known before the constructor returns. A
    // failed bind gives no port above 0, and the wait below is then skipped.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (port > 0 && !server.is_running() && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~lying_board() {
    // The stop makes listen_after_bind return, which lets the join end. Both come before the
    // members are destroyed, since the thread uses the server and a thread still joinable would
    // end the program.
    server.stop();
    thread.join();
  }
};

// Only a picture that is the track of its key, and no larger than a track's
// picture can be, is kept and listed; a key that is no key is passed over
// before it names a file or a request.
TEST_F(Rivals, APictureThatIsNotItsTracksIsNeitherKeptNorListed) {
  // Three variants give three real keys, so the liar's entry fails by its picture alone and not by
  // the form of its key.
  const std::string ring = ring_track_picture(), padded = ring_track_picture(1),
                    liar_key = key_of_picture(ring_track_picture(2));
  const std::string ring_key = key_of_picture(ring), padded_key = key_of_picture(padded);
  const std::string long_name(kMaxTrackName + 10, 'x');
  const json tracks = json::array({
      {{"id", ring_key}, {"name", long_name}},            // kept, its name cut
      {{"id", liar_key}, {"name", "Lies"}},               // served the ring's picture
      {{"id", padded_key}, {"name", "Padded"}},           // its picture, and far more
      {{"id", "../../../../tmp/x"}, {"name", "Escape"}},  // no key
      {{"id", std::string(64, 'b')}, {"name", "None"}},   // no picture at all
  });
  // The padded entry starts with the right picture and goes on for 200000 bytes more, so its size
  // is what is wrong with it.
  lying_board liar(
      tracks.dump(),
      {{ring_key, ring}, {liar_key, ring}, {padded_key, padded + std::string(200000, '\0')}});
  setenv("XDG_DATA_HOME", (data_.path + "/data").c_str(), 1);
  board_setup s{"http://127.0.0.1:" + std::to_string(liar.port), "", "", data_.path + "/outbox",
                ""};
  s.tracks_folder = data_.path + "/tracks";
  s.is_track_key = [](const std::string& word) { return is_track_key(word); };
  s.picture_key = key_of_picture;
  board_link* link = board_link_start(s);
  board_link_ask_tracks(link);
  board_news news;
  const bool came = news_until(link, &news, [](const board_news& n) { return n.tracks_came; });
  board_link_stop(link);
  ASSERT_TRUE(came);
  // One of the five entries is left; the other four are passed over without spoiling the list.
  ASSERT_EQ(news.tracks.size(), 1u);
  EXPECT_EQ(news.tracks[0].key, ring_key);
  EXPECT_EQ(news.tracks[0].name, std::string(kMaxTrackName, 'x'));
  EXPECT_TRUE(read_text(news.tracks[0].picture) == ring);
  // The whole folder is listed, so a refused picture left behind under any name would show.
  std::vector<std::string> kept;
  for (const auto& e : std::filesystem::directory_iterator(data_.path + "/tracks"))
    kept.push_back(e.path().filename().string());
  EXPECT_EQ(kept, std::vector<std::string>{ring_key + ".pcx"});
}

}  // namespace
