#include "client/board_link.h"

#include <atomic>
#include <cctype>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "client/board_account.h"
#include "client/board_http.h"
#include "client/lap_limits.h"
#include "client/outbox.h"
#include "digest/digest.h"
#include "host/read_file.h"
#include "host/write_file.h"
#include "input/key_script.h"

using nlohmann::json;

namespace {
constexpr long kRequestSeconds = 20;          // a lap's check on a busy board, and its way back
constexpr long kRegisterSeconds = 3;          // a name's registration, which the stop waits for
constexpr size_t kMaxOfferedFile = 1u << 20;  // some thousands of laps' lines
// The board's table is read a page of its most rows at a time, as the page
// reads it, while its laps are as fast as the kept best; past so many pages
// (tens of thousands of players ahead) the file of laps offered is believed.
constexpr long kTableRows = 100, kMostTablePages = 100;

struct job {
  enum { kSendLap, kRecord, kTracks, kNext, kAuthor } what;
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
  // Why the board takes nothing more this run ("": it may); a later start
  // may mend it, with another name (refused_name) or the name's own key.
  std::string refused;
  bool refused_name = false;
  unsigned outbox_names = 0;  // the outbox's names this link has given (client/outbox.h)
  // The kept bests offered this run, whose ranks are told with their track.
  std::vector<kept_offer> offers;
};

namespace {

void tell(board_link* l, const std::string& line) {
  const std::lock_guard<std::mutex> hold(l->lock);
  l->news.lines.push_back(line);
  l->have_news = true;
}

// The board's state in a few words for the screen.
void show(board_link* l, const std::string& line) {
  const std::lock_guard<std::mutex> hold(l->lock);
  l->news.shown = line;
  l->have_news = true;
}

http_answer call(board_link* l, const char* method, const std::string& path,
                 const std::string& body, bool signed_in) {
  // Passing the stop flag lets board_link_stop cut short a request already under way.
  return http_call(l->setup.board, method, path, body, signed_in ? l->token : "", kRequestSeconds,
                   &l->stop);
}

enum class sign { kIn, kNoAnswer, kRefused };

// The token for the player's name, registered once.
sign signed_in(board_link* l) {
  if (!l->token.empty()) return sign::kIn;
  if (!l->refused.empty()) return sign::kRefused;
  if (read_token(l->setup.token_file, &l->token)) return sign::kIn;
  // The token is the link's own, kept aside before it is asked for: a name
  // the board took while its answer was lost (a busy board, the stop) is
  // asked again with it at the next start, and the board answers alike.
  const std::string asked = asked_path(l->setup.token_file);
  std::string proposed, why;
  if (!read_token(asked, &proposed)) {
    proposed = new_board_token();
    if (!asked.empty() && !keep_token(asked, l->setup.board, l->setup.player, proposed, &why))
      tell(l, why);
  }
  // Not given up at the stop, but not waited for long either: the token is kept.
  const http_answer a = http_call(l->setup.board, "POST", "/api/players",
                                  json{{"name", l->setup.player}, {"token", proposed}}.dump(), "",
                                  kRegisterSeconds, nullptr);
  if (a.status == 0 || a.status >= 500 || a.status == 429) return sign::kNoAnswer;
  const json v = json::parse(a.body, nullptr, false);
  if (a.status != 201 || !v.is_object() || !v.contains("token") || !v["token"].is_string()) {
    l->refused = a.status == 409 ? l->setup.player + " is taken" : answer_error(a);
    l->refused_name = true;
    if (!asked.empty()) std::remove(asked.c_str());  // the token asked for is no one's key
    tell(l, "the board " + l->setup.board + " took no name " + l->setup.player + ": " +
                answer_error(a) +
                (a.status == 409 ? "; if the name is yours, vantrel-board login --board " +
                                       board_url(l->setup.board) + " --player " + l->setup.player +
                                       " keeps its key for the game"
                                 : "") +
                "; else set another player = in vantrel.conf; the laps wait in " + l->setup.outbox);
    return sign::kRefused;
  }
  l->token = v["token"].get<std::string>();
  if (keep_token(l->setup.token_file, l->setup.board, l->setup.player, l->token, &why))
    std::remove(asked.c_str());
  else
    tell(l, why + " (the token lives this run only)");
  return sign::kIn;
}

// The track's entry in the board's list, or null.
json track_entry(board_link* l, const std::string& track) {
  const http_answer a = call(l, "GET", "/api/tracks", "", false);
  // A failed request or bad JSON is not an array, so both end in the null below.
  const json all = a.status == 200 ? json::parse(a.body, nullptr, false) : json();
  if (all.is_array())
    for (const json& t : all)
      if (t.is_object() && t.value("id", "") == track) return t;
  return nullptr;
}

// Whether this player may send the lap: its own, or one whose name the
// board never took (no token kept for it), which the player's next name
// carries. Another player's lap, with a key of its own, is never sent.
bool ours(board_link* l, const outbox_lap& lap) {
  if (board_url(lap.board) != board_url(l->setup.board)) return false;
  if (lap.player == l->setup.player) return true;
  std::string token;
  return lap.held_name && !read_token(token_path(lap.board, lap.player), &token);
}

// Why the board would refuse the lap for what it is, or "".
std::string refused_here(const std::string& body, const std::string& keys) {
  std::vector<key_event> events;
  std::string why;
  if (!parse_key_script(keys.data(), keys.size(), &events, &why))
    return "the keys are not a key script: " + why;
  if (!events.empty() && events.back().frame > kMaxScriptFrames)
    return "the keys go on to frame " + std::to_string(events.back().frame) +
           ", past the board's limit of " + std::to_string(kMaxScriptFrames);
  if (body.size() > kDefaultMaxBody)
    return "the lap is " + std::to_string(body.size()) + " bytes, past the board's limit of " +
           std::to_string(kDefaultMaxBody);
  return "";
}

size_t laps_waiting(board_link* l) {
  size_t n = 0;
  for (const outbox_lap& lap : outbox_laps(l->setup.outbox)) n += ours(l, lap) ? 1 : 0;
  return n;
}

void hold(board_link* l, outbox_lap* lap, const std::string& reason, bool for_name) {
  std::string why;
  if (lap->held != reason && !outbox_hold(lap, reason, for_name, &why)) tell(l, why);
}

void set_aside(board_link* l, const outbox_lap& lap, const std::string& reason) {
  std::string why;
  if (!outbox_refuse(lap, reason, &why)) {
    tell(l, "the board refused a lap: " + reason + "; " + why + " (it stays in " + lap.file + ")");
    return;
  }
  tell(l, "the board refused a lap: " + reason + " (set aside as " + lap.file + ".refused)");
  show(l, "the board refused the lap: " + reason);
}

void show_rank(board_link* l, const json& v, const outbox_lap& lap) {
  if (!v.is_object() || !v.contains("rank") || !v["rank"].is_number_integer()) return;
  const json t = track_entry(l, lap.track);
  const long players = t.is_object() ? t.value("players", 0L) : 0L;
  const std::string rank = "Rank " + std::to_string(v["rank"].get<long>()) +
                           (players > 0 ? " of " + std::to_string(players) : "");
  // A kept best offered is told with its track, which may not be the one
  // being driven.
  std::string about;
  for (const kept_offer& k : l->offers)
    if (k.track == lap.track && k.keys == lap.keys) about = k.about;
  if (!about.empty()) tell(l, "the best lap kept of " + about + " is on the board: " + rank);
  const std::lock_guard<std::mutex> hold(l->lock);
  l->news.rank = rank;
  l->news.rank_track = lap.track;
  // On the screen a picture by its file's name: the few words have no room for a path.
  l->news.shown = about.empty() ? rank : about.substr(about.rfind('/') + 1) + ": " + rank;
  l->have_news = true;
}

// Sends the outbox's laps for this board and player, oldest first, until
// one gets no answer.
void send_waiting(board_link* l, bool fresh) {
  for (outbox_lap& lap : outbox_laps(l->setup.outbox)) {
    if (l->stop) return;
    if (!ours(l, lap)) continue;
    const std::string body = json{{"track", lap.track}, {"keys", lap.keys}}.dump();
    const std::string own = refused_here(body, lap.keys);
    if (!own.empty()) {
      set_aside(l, lap, own + "; not sent");
      continue;
    }
    const sign s = signed_in(l);
    if (s == sign::kNoAnswer) {
      show(l, "the board does not answer: the lap waits (" + std::to_string(laps_waiting(l)) + ")");
      return;
    }
    if (s == sign::kRefused) {
      hold(l, &lap, l->refused, l->refused_name);
      show(l, "the board refused the lap: " + l->refused +
                  (l->refused_name ? "; see vantrel.conf" : "; see vantrel-board login"));
      continue;
    }
    const http_answer a = call(l, "POST", "/api/laps", body, true);
    if (a.status == 0 || a.status >= 500) {
      show(l, "the board does not answer: the lap waits (" + std::to_string(laps_waiting(l)) + ")");
      return;
    }
    if (a.status == 429) {  // too many at once: it waits, as for a board that is down
      show(l, "the board is busy: the lap waits (" + std::to_string(laps_waiting(l)) + ")");
      return;
    }
    if (a.status == 401) {  // the kept key is not the name's: mended by a key from the player
      l->token.clear();
      l->refused = "the board does not know the key of " + l->setup.player;
      l->refused_name = false;
      tell(l, l->refused + " in " + l->setup.token_file + "; vantrel-board login --board " +
                  board_url(l->setup.board) + " --player " + l->setup.player +
                  " keeps the right one; the laps wait in " + l->setup.outbox);
      hold(l, &lap, l->refused, false);
      show(l, "the board refused the lap: " + l->refused + "; see vantrel-board login");
      continue;
    }
    if (a.status != 201) {
      set_aside(l, lap, answer_error(a));
      continue;
    }
    outbox_remove(lap);
    if (fresh) show_rank(l, json::parse(a.body, nullptr, false), lap);
  }
}

void fetch_record(board_link* l, const std::string& track) {
  const json t = track_entry(l, track);
  // An unknown track, a track without a record and a failed request all end the same way: empty
  // keys, reported as no_record.
  const json record = t.is_object() ? t.value("record", json()) : json();
  std::string keys, player;
  if (record.is_object() && record.contains("id") && record["id"].is_number_integer()) {
    const http_answer a =
        call(l, "GET", "/api/laps/" + std::to_string(record["id"].get<long long>()) + "/keys", "",
             false);
    if (a.status == 200) keys = a.body, player = record.value("player", "");
  }
  // Taken only after the requests, so the network never holds up a caller that wants the lock.
  const std::lock_guard<std::mutex> hold(l->lock);
  l->news.record = !keys.empty();
  l->news.no_record = keys.empty();
  l->news.record_keys = keys;
  l->news.record_player = player;
  l->have_news = true;
}

// A whole number of a JSON object's, within 0 to most; 0 when it is not one.
long whole_of(const json& object, const char* name, long most) {
  if (!object.is_object() || !object.contains(name) || !object[name].is_number_integer()) return 0;
  const long long n = object[name].get<long long>();
  return n >= 0 && n <= most ? static_cast<long>(n) : 0;
}

std::string text_of(const json& object, const char* name, size_t most) {
  if (!object.is_object() || !object.contains(name) || !object[name].is_string()) return "";
  const std::string text = object[name].get<std::string>();
  return text.size() <= most ? text : text.substr(0, most);
}

// The keys of a lap on the board, by its row's id; "" when they do not come.
std::string lap_keys(board_link* l, const json& row) {
  const long id = whole_of(row, "id", LONG_MAX);
  if (id <= 0) return "";
  const http_answer a = call(l, "GET", "/api/laps/" + std::to_string(id) + "/keys", "", false);
  return a.status == 200 ? a.body : "";
}

// A picture of the board's own track, kept in the tracks' folder as KEY.pcx
// once it is that track's; the file's path, or "".
std::string keep_picture(board_link* l, const std::string& key) {
  const std::string path = l->setup.tracks_folder + "/" + key + ".pcx";
  std::string bytes, why;
  if (host_read_file(path, kMaxTrackPicture, &bytes, &why) && l->setup.picture_key(bytes) == key)
    return path;
  const http_answer a = call(l, "GET", "/api/tracks/" + key + "/picture", "", false);
  if (a.status != 200 || a.body.size() > kMaxTrackPicture || l->setup.picture_key(a.body) != key)
    return "";
  if (!write_kept_file(path, "track picture", a.body, &why, kMakeFolders)) {
    tell(l, why + " (the board's track is not in the menu)");
    return "";
  }
  return path;
}

void fetch_tracks(board_link* l) {
  const http_answer a = call(l, "GET", "/api/tracks", "", false);
  const json all = a.status == 200 ? json::parse(a.body, nullptr, false) : json();
  std::vector<board_track> tracks;
  size_t own = 0;
  if (all.is_array())
    for (const json& t : all) {
      if (l->stop) return;
      board_track b;
      b.key = text_of(t, "id", kMaxTrackName + 64);
      if (!l->setup.is_track_key || !l->setup.is_track_key(b.key)) continue;
      b.name = text_of(t, "name", kMaxTrackName);
      b.number = static_cast<int>(whole_of(t, "number", 1000));
      const json record = t.is_object() ? t.value("record", json()) : json();
      b.record_frames = whole_of(record, "frames", kMaxScriptFrames);
      if (b.record_frames > 0) b.record_player = text_of(record, "player", kMaxTrackName);
      const json targets = t.is_object() ? t.value("targets", json()) : json();
      b.author = whole_of(targets, "author", kMaxScriptFrames);
      b.gold = whole_of(targets, "gold", kMaxScriptFrames);
      b.silver = whole_of(targets, "silver", kMaxScriptFrames);
      b.bronze = whole_of(targets, "bronze", kMaxScriptFrames);
      b.author_lap = t.is_object() && t.value("author_lap", false) == true;
      if (b.number == 0) {
        if (own == kMostBoardTracks || l->setup.tracks_folder.empty() || !l->setup.picture_key)
          continue;
        ++own;
        b.picture = keep_picture(l, b.key);
        if (b.picture.empty()) continue;
      }
      tracks.push_back(std::move(b));
    }
  const std::lock_guard<std::mutex> hold(l->lock);
  l->news.tracks_came = all.is_array();
  l->news.tracks = std::move(tracks);
  l->have_news = true;
}

void fetch_next(board_link* l, const std::string& track) {
  board_rival r;
  r.track = track;
  if (l->setup.player.empty()) {
    r.why = "no player = NAME in the settings, so no rank to race the next of";
  } else {
    const http_answer a =
        call(l, "GET", "/api/tracks/" + track + "/next?player=" + query_escaped(l->setup.player),
             "", false);
    const json v = a.status == 200 ? json::parse(a.body, nullptr, false) : json();
    const json next = v.is_object() ? v.value("next", json()) : json();
    const json mine = v.is_object() ? v.value("player", json()) : json();
    if (a.status != 200 || !v.is_object())
      r.why = answer_error(a);
    else if (!next.is_object())
      r.why = mine.is_object() ? l->setup.player + " holds the record" : "the table is empty";
    else if ((r.keys = lap_keys(l, next)).empty())
      r.why = "its keys did not come";
    r.player = text_of(next, "player", kMaxTrackName);
    r.rank = whole_of(next, "rank", LONG_MAX);
  }
  const std::lock_guard<std::mutex> hold(l->lock);
  l->news.next.push_back(std::move(r));
  l->have_news = true;
}

void fetch_author(board_link* l, const std::string& track) {
  board_rival r;
  r.track = track;
  const http_answer a = call(l, "GET", "/api/tracks/" + track + "/author", "", false);
  if (a.status == 200)
    r.keys = a.body;
  else
    r.why = a.status == 404 ? "the board has no author lap of it" : answer_error(a);
  r.player = "author";
  const std::lock_guard<std::mutex> hold(l->lock);
  l->news.authors.push_back(std::move(r));
  l->have_news = true;
}

// The lap's line in the file of laps offered: its track and its keys' digest.
std::string offered_line(const std::string& track, const std::string& keys) {
  return track + " " + sha256_hex(keys.data(), keys.size()) + "\n";
}

bool offered_before(board_link* l, const std::string& track, const std::string& keys) {
  std::string text, why;
  const std::string line = offered_line(track, keys);
  return !l->setup.offered.empty() &&
         host_read_file(l->setup.offered, kMaxOfferedFile, &text, &why) &&
         (text.compare(0, line.size(), line) == 0 || text.find("\n" + line) != std::string::npos);
}

void mark_offered(board_link* l, const std::string& track, const std::string& keys) {
  if (l->setup.offered.empty() || offered_before(l, track, keys)) return;
  std::string text, why;
  host_read_file(l->setup.offered, kMaxOfferedFile, &text, &why);
  const std::string line = offered_line(track, keys);
  if (text.size() + line.size() > kMaxOfferedFile) text.clear();  // the oldest go
  if (!write_kept_file(l->setup.offered, "laps offered", text + line, &why, kMakeFolders))
    tell(l, why);
}

bool put_in_outbox(board_link* l, const std::string& track, const std::string& keys) {
  outbox_lap lap;
  lap.board = l->setup.board;
  lap.player = l->setup.player;
  lap.track = track;
  lap.keys = keys;
  std::string why;
  if (!outbox_put(l->setup.outbox, &lap, &l->outbox_names, &why)) {
    tell(l, why + " (the lap is not sent)");
    return false;
  }
  mark_offered(l, track, keys);
  return true;
}

std::string lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

enum class on_board { kHas, kLacks, kCannotTell };

// Whether the track's table on the board holds a lap of this player's as
// fast as the kept best: its rows in the order of their times, read until
// the player's or a slower lap than the kept best, as the page finds the
// player's own row.
on_board board_has(board_link* l, const kept_offer& k) {
  const std::string me = lowercase(l->setup.player);
  for (long page = 0; page < kMostTablePages && !l->stop; ++page) {
    const http_answer a =
        call(l, "GET",
             "/api/tracks/" + k.track + "/laps?limit=" + std::to_string(kTableRows) +
                 "&offset=" + std::to_string(page * kTableRows),
             "", false);
    const json rows = a.status == 200 ? json::parse(a.body, nullptr, false) : json();
    if (!rows.is_array()) return on_board::kCannotTell;  // no answer, or no such track there
    for (const json& row : rows) {
      if (!row.is_object() || !row.contains("frames") || !row["frames"].is_number_integer())
        return on_board::kCannotTell;
      if (row["frames"].get<long>() > k.frames) return on_board::kLacks;
      if (lowercase(row.value("player", "")) == me) return on_board::kHas;
    }
    if (static_cast<long>(rows.size()) < kTableRows) return on_board::kLacks;
  }
  return on_board::kCannotTell;
}

// Whether the lap is in the outbox already, waiting or set aside.
bool in_outbox(board_link* l, const kept_offer& k) {
  for (const std::vector<outbox_lap>& laps :
       {outbox_laps(l->setup.outbox), outbox_set_aside(l->setup.outbox)})
    for (const outbox_lap& lap : laps)
      if (lap.track == k.track && lap.keys == k.keys && ours(l, lap)) return true;
  return false;
}

// The kept best of each track, found and proved on this thread, offered
// once the board is found to lack it: at the first start with a board, or
// again when its table has lost the lap. While the board cannot say, the
// file of laps offered answers: each lap once.
void offer_kept(board_link* l) {
  if (!l->setup.find_kept || l->stop) return;
  std::vector<std::string> lines;
  const std::vector<kept_offer> kept = l->setup.find_kept(l->setup.kept_folder, &l->stop, &lines);
  for (const std::string& line : lines) tell(l, line);
  bool any = false;
  for (const kept_offer& k : kept) {
    if (l->stop) return;
    if (in_outbox(l, k)) continue;
    const on_board found = board_has(l, k);
    const bool before = offered_before(l, k.track, k.keys);
    if (found == on_board::kHas) {
      mark_offered(l, k.track, k.keys);
      continue;
    }
    if (found == on_board::kCannotTell && before) continue;
    l->offers.push_back(k);
    any = put_in_outbox(l, k.track, k.keys) || any;
  }
  if (any && !l->stop) send_waiting(l, true);
}

void run(board_link* l) {
  // With no name the link only asks: nothing is sent as no one.
  if (!l->setup.player.empty()) {
    send_waiting(l, false);
    offer_kept(l);
  }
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
      if (l->setup.player.empty()) continue;
      put_in_outbox(l, j.track, j.keys);
      if (!l->stop) send_waiting(l, true);
    } else if (l->stop) {
    } else if (j.what == job::kRecord) {
      fetch_record(l, j.track);
    } else if (j.what == job::kTracks) {
      fetch_tracks(l);
    } else if (j.what == job::kNext) {
      fetch_next(l, j.track);
    } else {
      fetch_author(l, j.track);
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
  http_client_start();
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

void board_link_ask_tracks(board_link* l) { add_job(l, {job::kTracks, "", ""}); }

void board_link_ask_next(board_link* l, const std::string& track) {
  add_job(l, {job::kNext, track, ""});
}

void board_link_ask_author(board_link* l, const std::string& track) {
  add_job(l, {job::kAuthor, track, ""});
}

bool board_link_news(board_link* l, board_news* news) {
  // Does not wait: if the worker holds the lock this returns false, and the news is still there at
  // the next call.
  std::unique_lock<std::mutex> hold(l->lock, std::try_to_lock);
  if (!hold.owns_lock() || !l->have_news) return false;
  *news = std::move(l->news);
  // Moving leaves plain flags such as record as they were, so a fresh value is needed to keep old
  // news from showing again.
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
    if (j.what == job::kSendLap && !l->setup.player.empty()) put_in_outbox(l, j.track, j.keys);
  delete l;
}
