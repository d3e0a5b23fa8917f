#include "client/board_link.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "client/board_account.h"
#include "client/board_http.h"
#include "client/outbox.h"

using nlohmann::json;

namespace {
constexpr long kRequestSeconds = 20;  // a lap's check on a busy board, and its way back

struct job {
  enum { kSendLap, kRecord } what;
  std::string track, keys;
};
}  // namespace

struct board_link {
  board_setup setup;
  std::thread thread;
  std::mutex lock;
  std::condition_variable wake;
  std::deque<job> jobs;
  board_news news;
  bool have_news = false;
  // Set under `lock`, the lock the worker checks it under before it waits,
  // so the stop's wake-up cannot fall between the check and the wait; atomic
  // too, for the request on its way, which reads it without the lock.
  std::atomic<bool> stop{false};
  std::string token;
  bool name_refused = false;  // the board took no name: nothing more is sent this run
};

namespace {

void tell(board_link* l, const std::string& line) {
  const std::lock_guard<std::mutex> hold(l->lock);
  l->news.lines.push_back(line);
  l->have_news = true;
}

http_answer call(board_link* l, const char* method, const std::string& path,
                 const std::string& body, bool signed_in) {
  return http_call(l->setup.board, method, path, body, signed_in ? l->token : "", kRequestSeconds,
                   &l->stop);
}

// The token for the player's name, registered once; false when there is none.
bool signed_in(board_link* l) {
  if (!l->token.empty()) return true;
  if (l->name_refused) return false;
  if (read_token(l->setup.token_file, &l->token)) return true;
  const http_answer a =
      call(l, "POST", "/api/players", json{{"name", l->setup.player}}.dump(), false);
  if (a.status == 0) return false;  // no board: the laps wait
  const json v = json::parse(a.body, nullptr, false);
  if (a.status != 201 || !v.is_object() || !v.contains("token") || !v["token"].is_string()) {
    l->name_refused = a.status != 0 && a.status < 500;
    tell(l, "the board " + l->setup.board + " took no name " + l->setup.player + ": " +
                answer_error(a) + "; laps wait in " + l->setup.outbox);
    return false;
  }
  l->token = v["token"].get<std::string>();
  std::string why;
  if (!keep_token(l->setup.token_file, l->setup.board, l->setup.player, l->token, &why))
    tell(l, why + " (the token lives this run only)");
  return true;
}

// The track's entry in the board's list, or null.
json track_entry(board_link* l, const std::string& track) {
  const http_answer a = call(l, "GET", "/api/tracks", "", false);
  const json all = a.status == 200 ? json::parse(a.body, nullptr, false) : json();
  if (all.is_array())
    for (const json& t : all)
      if (t.is_object() && t.value("id", "") == track) return t;
  return nullptr;
}

// Sends the outbox's laps for this board and player, oldest first, until
// one gets no answer; true when none is left waiting.
void send_waiting(board_link* l, bool fresh) {
  for (const outbox_lap& lap : outbox_laps(l->setup.outbox)) {
    if (board_url(lap.board) != board_url(l->setup.board) || lap.player != l->setup.player)
      continue;
    if (l->stop || !signed_in(l)) return;
    const http_answer a =
        call(l, "POST", "/api/laps", json{{"track", lap.track}, {"keys", lap.keys}}.dump(), true);
    if (a.status == 0 || a.status >= 500 || a.status == 429) return;  // it waits
    if (a.status == 401) {  // the token is no more: a new name is asked next time
      l->token.clear();
      tell(l,
           "the board " + l->setup.board + " knows the token of " + l->setup.player + " no more");
      return;
    }
    if (a.status != 201) {
      outbox_refuse(lap);
      tell(l,
           "the board refused a lap: " + answer_error(a) + " (kept as " + lap.file + ".refused)");
      continue;
    }
    outbox_remove(lap);
    const json v = json::parse(a.body, nullptr, false);
    if (!fresh || !v.is_object() || !v.contains("rank") || !v["rank"].is_number_integer()) continue;
    const json t = track_entry(l, lap.track);
    const long players = t.is_object() ? t.value("players", 0L) : 0L;
    const std::string rank = "Rank " + std::to_string(v["rank"].get<long>()) +
                             (players > 0 ? " of " + std::to_string(players) : "");
    const std::lock_guard<std::mutex> hold(l->lock);
    l->news.rank = rank;
    l->have_news = true;
  }
}

void fetch_record(board_link* l, const std::string& track) {
  const json t = track_entry(l, track);
  const json record = t.is_object() ? t.value("record", json()) : json();
  std::string keys, player;
  if (record.is_object() && record.contains("id") && record["id"].is_number_integer()) {
    const http_answer a =
        call(l, "GET", "/api/laps/" + std::to_string(record["id"].get<long long>()) + "/keys", "",
             false);
    if (a.status == 200) keys = a.body, player = record.value("player", "");
  }
  const std::lock_guard<std::mutex> hold(l->lock);
  l->news.record = !keys.empty();
  l->news.no_record = keys.empty();
  l->news.record_keys = keys;
  l->news.record_player = player;
  l->have_news = true;
}

void put_in_outbox(board_link* l, const job& j) {
  outbox_lap lap{"", l->setup.board, l->setup.player, j.track, j.keys};
  std::string why;
  if (!outbox_put(l->setup.outbox, &lap, &why)) tell(l, why + " (the lap is not sent)");
}

void run(board_link* l) {
  send_waiting(l, false);
  for (;;) {
    job j;
    {
      std::unique_lock<std::mutex> hold(l->lock);
      while (!l->stop && l->jobs.empty()) {
        if (l->setup.before_wait) l->setup.before_wait();
        l->wake.wait(hold);
      }
      if (l->jobs.empty()) return;
      j = std::move(l->jobs.front());
      l->jobs.pop_front();
    }
    if (j.what == job::kSendLap) {
      put_in_outbox(l, j);
      if (!l->stop) send_waiting(l, true);
    } else if (!l->stop) {
      fetch_record(l, j.track);
    }
  }
}

void add_job(board_link* l, job j) {
  {
    const std::lock_guard<std::mutex> hold(l->lock);
    l->jobs.push_back(std::move(j));
  }
  l->wake.notify_one();
}

}  // namespace

board_link* board_link_start(const board_setup& setup) {
  http_start();
  board_link* l = new board_link;
  l->setup = setup;
  l->thread = std::thread(run, l);
  return l;
}

void board_link_send(board_link* l, const std::string& track, const std::string& keys) {
  add_job(l, {job::kSendLap, track, keys});
}

void board_link_ask_record(board_link* l, const std::string& track) {
  add_job(l, {job::kRecord, track, ""});
}

bool board_link_news(board_link* l, board_news* news) {
  std::unique_lock<std::mutex> hold(l->lock, std::try_to_lock);
  if (!hold.owns_lock() || !l->have_news) return false;
  *news = std::move(l->news);
  l->news = board_news{};
  l->have_news = false;
  return true;
}

void board_link_stop(board_link* l) {
  {
    const std::lock_guard<std::mutex> hold(l->lock);
    l->stop = true;
  }
  l->wake.notify_one();
  l->thread.join();
  // Laps handed over after the thread's last look go to the outbox too.
  for (const job& j : l->jobs)
    if (j.what == job::kSendLap) put_in_outbox(l, j);
  delete l;
}
