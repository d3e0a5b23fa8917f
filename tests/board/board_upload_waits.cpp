// Uploads wait for their track checks apart from the server's threads that
// answer requests: with a single such thread, every other connection is
// answered all the while (a read, a lap), and the uploads are answered in
// their turn. Run once with --store=sqlite and once with --store=postgresql.
// clang-format off
#include "tests/board/board_json.h"  // first: before anything brings in the JSON header
// clang-format on

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/board/board_fixture.h"
#include "tests/board/board_http_client.h"
#include "tests/board/board_program.h"
#include "tests/board/ring_track.h"

using nlohmann::json;
using namespace board_test;

namespace {

// Uploads queue behind each other on a loaded machine: the answer may be
// long in coming. Its text is kept short for the failure messages, or says
// why no answer came.
reply ask(int port, const std::string& method, const std::string& path, const std::string& body,
          const std::string& token, const char* type) {
  reply out = board_test::ask(port, method, path, body, token, {.type = type, .read_seconds = 300});
  out.text = out.status == 0 ? "no answer: " + out.error : out.text.substr(0, 300);
  return out;
}

class upload_waits : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = g_postgres ? g_cluster->new_database() : folder_.path + "/board.sqlite";
  }
  temp_folder folder_;
  std::string db_;
};

TEST_F(upload_waits, other_connections_are_answered_while_uploads_wait_for_checks) {
  // One thread answers every connection; one checker, and room for all
  // the uploads to wait, as long as they need. Long deadlines: what is
  // tested is who waits.
  board_server server(db_, {"--threads", "1", "--track-checkers", "1", "--track-queue", "8",
                            "--request-seconds", "300", "--idle-seconds", "300", "--track-wait",
                            "300", "--laps-per-player", "1000", "--laps-per-address", "1000"});
  const int port = server.port();
  const reply joined =
      ask(port, "POST", "/api/players", json{{"name", "Ann"}}.dump(), "", "application/json");
  ASSERT_EQ(joined.status, 201) << joined.text;
  const json token_field = field(json::parse(joined.text, nullptr, false), "token");
  ASSERT_TRUE(token_field.is_string()) << joined.text;
  const std::string token = token_field.get<std::string>();

  constexpr int kUploads = 4;
  std::atomic<int> answered{0};
  std::vector<reply> uploads(kUploads);
  std::vector<std::thread> senders;
  for (int i = 0; i < kUploads; ++i)
    senders.emplace_back([&, i] {
      uploads[i] = ask(port, "POST", "/api/tracks", ring_track_picture(i), token, "image/x-pcx");
      ++answered;
    });
  // Reads and laps, one after another on connections of their own, while
  // the checks go on: each is answered before the next is asked, so every
  // one of them asked while no upload was yet answered shows that nothing
  // waited behind the checks.
  const std::string lap = source_file("tests/runs/lap.keys");
  int asked_while_checking = 0;
  std::vector<std::string> wrong;
  for (int i = 0; answered == 0 && i < 10000; ++i) {
    const reply r = i % 2 == 0
                        ? ask(port, "GET", "/api/tracks", "", "", "")
                        : ask(port, "POST", "/api/laps",
                              json{{"track", builtin_key(1)}, {"keys", shifted(lap, i)}}.dump(),
                              token, "application/json");
    if (r.status != (i % 2 == 0 ? 200 : 201))
      wrong.push_back(std::to_string(r.status) + " " + r.text);
    if (answered == 0) ++asked_while_checking;
  }
  for (std::thread& t : senders) t.join();
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " answered wrongly, the first: " << wrong[0];
  // Four checks take far longer than a few requests, however loaded the
  // machine: were the reads held up behind them, the first would end only
  // after an upload's answer.
  EXPECT_GE(asked_while_checking, 10) << "requests answered while the uploads waited";
  for (int i = 0; i < kUploads; ++i) {
    SCOPED_TRACE("upload " + std::to_string(i));
    EXPECT_EQ(uploads[i].status, 201) << uploads[i].text;
  }
  std::printf("%d requests answered while %d uploads waited for their checks\n",
              asked_while_checking, kUploads);
}

}  // namespace

int main(int argc, char** argv) { return board_test::run_board_tests(argc, argv, "board test"); }
