#include "board/api.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <functional>
#include <nlohmann/json.hpp>

#include "board/address_group.h"
#include "board/cache_tags.h"
#include "board/lap_check.h"
#include "board/log.h"
#include "board/metrics.h"
#include "board/players.h"
#include "board/site_files.h"
#include "board/track_targets.h"
#include "board/utc_time.h"
#include "game/lap_clock.h"
#include "host/whole_number.h"
#include "trackcheck/canonical_picture.h"
#include "trackkey/track_key.h"

using nlohmann::json;

namespace {

// No request body of the API nests deeper than this; a deeper one is refused
// before it is parsed.
constexpr int kMaxJsonDepth = 8;
// Rows of a table in one answer, and the default.
constexpr long kMaxRows = 100, kDefaultRows = 10;
// Ten digits, the longest text query_number takes, so its length test turns away no offset in
// range unless it is padded with zeros.
constexpr long kMaxOffset = 1000000000;

api_response json_response(int status, const json& value) {
  // Text that is not UTF-8 (it can only come from what a client sent) is
  // written with replacement characters, never refused half way.
  return {status, "application/json", value.dump(-1, ' ', false, json::error_handler_t::replace)};
}

int64_t now_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

// Milliseconds on a clock that never steps back, for the limits.
int64_t steady_ms() {
  // The clock's zero is arbitrary, so these values mean something only against each other; times
  // that are stored come from now_seconds.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A lap's time in seconds as the lap clock shows it (whole hundredths), as
// the number the answers carry beside its frames.
double lap_seconds_number(long frames) {
  return static_cast<double>(lap_centiseconds(frames)) / 100.0;
}

json lap_json(const lap_row& lap) {
  return {{"id", lap.id},
          {"track", lap.track},
          {"player", lap.player},
          {"frames", lap.frames},
          {"seconds", lap_seconds_number(lap.frames)},
          {"splits", {lap.splits[0], lap.splits[1], lap.splits[2]}},
          {"when", utc_time_text(lap.when)}};
}

// The deepest nesting of arrays and objects in the text, strings skipped.
int json_depth(const std::string& text) {
  // Brackets are counted, not matched, so broken text gets a number too and is left for the parser
  // to refuse. {"a":[1,"]["]} gives 2: the brace, then the bracket, while the two inside the
  // string are skipped.
  int depth = 0, deepest = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // The character after a backslash is stepped over, so an escaped quote does not end the
      // string. A backslash at the very end only moves i past the size, which ends the loop.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// The body as a JSON object, or false with *refusal set.
bool body_object(const api_request& r, json* body, api_response* refusal) {
  // The parser stops at a NUL as at the text's end, and would take what
  // follows it unread; no JSON text holds one.
  if (r.body.find('\0') != std::string::npos) {
    *refusal = error_response(400, "the body is not JSON: a NUL byte in it");
    return false;
  }
  if (json_depth(r.body) > kMaxJsonDepth) {
    *refusal = error_response(
        400, "the body nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    return false;
  }
  *body = json::parse(r.body, nullptr, false);
  if (body->is_discarded()) {
    *refusal = error_response(400, "the body is not JSON");
    return false;
  }
  if (!body->is_object()) {
    *refusal = error_response(400, "the body is not a JSON object");
    return false;
  }
  return true;
}

// The member as a string, or false with *refusal naming it.
bool string_member(const json& body, const char* name, std::string* value, api_response* refusal) {
  const auto found = body.find(name);
  if (found == body.end()) {
    *refusal = error_response(400, std::string("the body has no \"") + name + "\"");
    return false;
  }
  if (!found->is_string()) {
    *refusal = error_response(400, std::string("\"") + name + "\" is not a string");
    return false;
  }
  *value = found->get<std::string>();
  return true;
}

std::string lowercase(std::string s) {
  // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
  // can hold.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The token of an Authorization header: the scheme "Bearer" in any case, as
// HTTP's schemes are, then spaces and the token; false if it is not so.
bool bearer_token(const std::string& header, std::string* token) {
  const std::string kBearer = "bearer";
  if (header.size() <= kBearer.size() || lowercase(header.substr(0, kBearer.size())) != kBearer ||
      header[kBearer.size()] != ' ')
    return false;
  const size_t start = header.find_first_not_of(' ', kBearer.size());
  if (start == std::string::npos) return false;
  *token = header.substr(start);
  return true;
}

// The answer when the store fails: its reason names files and hosts, so it
// goes to the log, and the client hears only that it failed.
api_response store_failed(board_service& b, const api_request& r, const std::string& why) {
  log_error(b.log, r.id, why);
  return error_response(503, "the board's store failed; try again later");
}

// The player whose token the request carries, or false with *refusal (403
// with the operator's reason for a banned one).
bool signed_in(board_service& b, const api_request& r, player_row* player, api_response* refusal) {
  std::string token;
  if (!bearer_token(r.authorization, &token)) {
    *refusal = error_response(401, "no token: send Authorization: Bearer TOKEN");
    return false;
  }
  std::string why;
  switch (b.store->find_player(token_hash(token), player, &why)) {
    case store_find::kFound:
      if (!player->banned) return true;
      *refusal =
          error_response(403, player->name + " is banned from the board: " + player->ban_reason);
      return false;
    case store_find::kNone:
      *refusal = error_response(401, "the token is no player's");
      return false;
    case store_find::kFailed:
      break;
  }
  *refusal = store_failed(b, r, why);
  return false;
}

// The track the path names, or nullptr with *refusal.
std::shared_ptr<const board_track> named_track(board_service& b, const api_request& r,
                                               const std::string& word, int missing_status,
                                               api_response* refusal) {
  if (!is_track_key(word)) {
    *refusal = error_response(
        missing_status, "a track is known by 64 hex digits, not '" + word.substr(0, 80) + "'");
    return nullptr;
  }
  std::shared_ptr<const board_track> t;
  std::string why;
  switch (b.tracks.find(lowercase(word), &t, &why)) {
    case store_find::kFound:
      return t;
    case store_find::kNone:
      *refusal = error_response(missing_status, "no track " + lowercase(word) + " on the board");
      return nullptr;
    case store_find::kFailed:
      break;
  }
  *refusal = store_failed(b, r, why);
  return nullptr;
}

api_response add_player(board_service& b, const api_request& r) {
  json body;
  api_response refusal;
  std::string name;
  if (!body_object(r, &body, &refusal) || !string_member(body, "name", &name, &refusal))
    return refusal;
  name = tidy_name(name);
  const std::string problem = name_problem(name);
  if (!problem.empty()) return error_response(422, problem);
  if (!b.joins_per_address.allow(r.address, steady_ms()))
    return error_response(429, "too many new players from " + r.address + " this minute");
  // A client may give the token itself, kept before it asks: a registration
  // whose answer was lost is asked again with it and answered alike.
  std::string token;
  const bool proposed = body.contains("token");
  if (proposed) {
    if (!string_member(body, "token", &token, &refusal)) return refusal;
    if (!token_text(token))
      return error_response(422, "a token given is " + std::to_string(kTokenDigits) +
                                     " hex digits (lowercase), from a random source");
  } else {
    token = new_token();
  }
  std::string why;
  switch (b.store->add_player(name, name_key(name), token_hash(token), now_seconds(), &why)) {
    case store_add::kAdded:
      break;
    case store_add::kTaken: {
      player_row player;
      const store_find own =
          proposed ? b.store->find_player(token_hash(token), &player, &why) : store_find::kNone;
      if (own == store_find::kFailed) return store_failed(b, r, why);
      if (own == store_find::kFound && name_key(player.name) == name_key(name))
        return json_response(201, {{"name", player.name}, {"token", token}});
      return error_response(409, "the name " + name + " is taken, or one that looks like it");
    }
    case store_add::kFailed:
      return store_failed(b, r, why);
  }
  return json_response(201, {{"name", name}, {"token", token}});
}

// The name a key is the player's of: a client checks a key before it keeps it.
api_response who_signs(board_service& b, const api_request& r) {
  api_response refusal;
  player_row player;
  if (!signed_in(b, r, &player, &refusal)) return refusal;
  return json_response(200, {{"name", player.name}});
}

api_response add_lap(board_service& b, const api_request& r) {
  api_response refusal;
  player_row player;
  if (!signed_in(b, r, &player, &refusal)) return refusal;
  const int64_t now = now_seconds(), now_ms = steady_ms();
  if (!b.per_player.allow(std::to_string(player.id), now_ms))
    return error_response(429, "too many laps from " + player.name + " this minute");
  if (!b.per_address.allow(address_group_of_text(r.address), now_ms))
    return error_response(429, "too many laps from " + r.address + " this minute");
  json body;
  std::string track_word, keys;
  if (!body_object(r, &body, &refusal) || !string_member(body, "track", &track_word, &refusal) ||
      !string_member(body, "keys", &keys, &refusal))
    return refusal;
  const auto t = named_track(b, r, track_word, 422, &refusal);
  if (!t) return refusal;
  lap_result lap;
  lap_row row;
  std::string why;
  const metrics_moment proof_began = metrics_now();
  const lap_verdict verdict = check_lap(*t->drive, keys.data(), keys.size(), &lap, &row.keys, &why);
  metrics_proof(b.metrics, proof_began);
  switch (verdict) {
    case lap_verdict::kLap:
      break;
    case lap_verdict::kTooLong:
      return error_response(413, why);
    case lap_verdict::kNotScript:
    case lap_verdict::kNoLap:
      return error_response(422, why);
  }
  row.track = t->key;
  row.player = player.name;
  row.player_id = player.id;
  row.frames = lap.frames();
  row.first_frame = lap.first_frame;
  row.last_frame = lap.last_frame;
  for (int k = 0; k < 3; ++k) row.splits[k] = lap.splits[k];
  row.when = now;
  row.path = lap_path(*t->drive, row.keys, lap);
  lap_receipt receipt;
  if (!b.store->add_lap(row, r.address, &receipt, &why)) return store_failed(b, r, why);
  if (!receipt.path_owner.empty())
    return error_response(409, "the lap is " + receipt.path_owner +
                                   "'s: the car goes the very way it went in a lap of theirs here");
  row.id = receipt.id;
  json answer = lap_json(row);
  answer["rank"] = receipt.rank;
  answer["best"] = receipt.best;
  return json_response(201, answer);
}

// A row as GET /api/tracks/KEY/laps gives it.
json table_row_json(const table_row& row) {
  json j = lap_json(row.lap);
  j.erase("track");
  j["rank"] = row.rank;
  return j;
}

json targets_json(const track_targets& t) {
  if (!t.known) return nullptr;
  return {{"author", t.times.author},
          {"gold", t.times.gold},
          {"silver", t.times.silver},
          {"bronze", t.times.bronze},
          {"from", t.from_table ? "table" : "author"}};
}

// The track in the list of tracks, with its table in short and its
// targets; false with *why.
bool track_json(board_service& b, const std::string& key, const std::string& name, int number,
                json* t, std::string* why) {
  track_summary s;
  track_targets targets;
  if (!b.store->summary(key, &s, why) ||
      !targets_of(*b.store, key, number, s.players, &targets, why))
    return false;
  *t = {{"id", key}, {"name", name}, {"players", s.players}};
  if (number > 0) (*t)["number"] = number;
  (*t)["record"] = s.has_record ? lap_json(s.record) : json(nullptr);
  (*t)["targets"] = targets_json(targets);
  (*t)["author_lap"] = targets.author_lap;
  return true;
}

// The answer kept in the server's memory under `slot`, or the one `make`
// reads from the store, kept there for the next read while the store tells
// of every change (board/table_memory.h).
api_response from_memory(board_service& b, const std::string& slot,
                         const std::function<api_response()>& make) {
  // The ticket first: a drop between it and the read refuses what was read.
  const uint64_t ticket = b.memory.ticket();
  const bool heard = b.store->hearing_changes();
  kept_answer kept;
  api_response answer;
  if (heard && b.memory.find(slot, &kept)) {
    answer.body = std::move(kept.body);
    answer.etag = std::move(kept.etag);
  } else {
    answer = make();
    if (answer.status != 200) return answer;
    mark_cacheable(&answer, cache_kind::kChanging);
    if (heard) b.memory.keep(ticket, slot, {answer.body, answer.etag});
  }
  mark_cacheable(&answer, cache_kind::kChanging);
  return answer;
}

api_response list_tracks(board_service& b, const api_request& r) {
  return from_memory(b, table_memory::kTrackList, [&b, &r] {
    json all = json::array();
    std::string why;
    std::vector<track_row> added;
    json one;
    for (const auto& t : b.tracks.builtin()) {
      if (!track_json(b, t->key, t->name, t->number, &one, &why)) return store_failed(b, r, why);
      all.push_back(one);
    }
    if (!b.store->tracks(&added, &why)) return store_failed(b, r, why);
    for (const track_row& t : added) {
      if (!track_json(b, t.key, t.name, 0, &one, &why)) return store_failed(b, r, why);
      all.push_back(one);
    }
    return json_response(200, all);
  });
}

// A whole number in [0, most] from the query, or false with *refusal.
bool query_number(const api_request& r, const char* name, long fallback, long most, long* value,
                  api_response* refusal) {
  const auto found = r.query.find(name);
  *value = fallback;
  if (found == r.query.end()) return true;
  std::string why;
  if (!parse_whole(found->second, 0, most, value, &why)) {
    *refusal = error_response(
        400, std::string(name) + " is a whole number from 0 to " + std::to_string(most));
    return false;
  }
  return true;
}

api_response track_table(board_service& b, const api_request& r, const std::string& word) {
  api_response refusal;
  const auto t = named_track(b, r, word, 404, &refusal);
  if (!t) return refusal;
  long limit = 0, offset = 0;
  if (!query_number(r, "limit", kDefaultRows, kMaxRows, &limit, &refusal) ||
      !query_number(r, "offset", 0, kMaxOffset, &offset, &refusal))
    return refusal;
  return from_memory(b, table_slot(t->key, limit, offset), [&] {
    json rows = json::array();
    std::vector<table_row> table;
    std::string why;
    if (!b.store->table(t->key, limit, offset, &table, &why)) return store_failed(b, r, why);
    for (const table_row& row : table) rows.push_back(table_row_json(row));
    return json_response(200, rows);
  });
}

// The author lap's keys, as a lap's keys are given.
api_response track_author(board_service& b, const api_request& r, const std::string& word) {
  api_response refusal;
  const auto t = named_track(b, r, word, 404, &refusal);
  if (!t) return refusal;
  std::string keys, why;
  switch (author_keys(*b.store, *t, &keys, &why)) {
    case store_find::kFound:
      break;
    case store_find::kNone:
      return error_response(404, "the track " + t->key + " has no author lap");
    case store_find::kFailed:
      return store_failed(b, r, why);
  }
  api_response answer{200, "text/plain; charset=utf-8", keys};
  mark_cacheable(&answer, cache_kind::kForGood);
  return answer;
}

// The player's row on the track's table and the one to beat next.
api_response track_next(board_service& b, const api_request& r, const std::string& word) {
  api_response refusal;
  const auto t = named_track(b, r, word, 404, &refusal);
  if (!t) return refusal;
  const auto asked = r.query.find("player");
  if (asked == r.query.end()) return error_response(400, "say whose: ?player=NAME");
  const std::string name = tidy_name(asked->second);
  if (const std::string problem = name_problem(name); !problem.empty())
    return error_response(400, "player: " + problem);
  rows_around around;
  std::string why;
  if (!next_rows(b, t->key, name, &around, &why)) return store_failed(b, r, why);
  api_response answer = json_response(
      200, {{"player", around.has_player ? table_row_json(around.player) : json(nullptr)},
            {"next", around.has_next ? table_row_json(around.next) : json(nullptr)}});
  mark_cacheable(&answer, cache_kind::kChanging);
  return answer;
}

api_response track_picture(board_service& b, const api_request& r, const std::string& word) {
  api_response refusal;
  const auto t = named_track(b, r, word, 404, &refusal);
  if (!t) return refusal;
  api_response picture{200, "image/x-pcx", std::string(t->picture.begin(), t->picture.end())};
  mark_cacheable(&picture, cache_kind::kPicture);
  return picture;
}

// The name of a track on the board whose name looks like `name` in
// *other, or ""; false with *why when the store cannot say.
bool track_named_like(board_service& b, const std::string& name, std::string* other,
                      std::string* why) {
  const std::string key = name_key(name);
  other->clear();
  for (const auto& t : b.tracks.builtin())
    if (name_key(t->name) == key) {
      *other = t->name;
      return true;
    }
  std::vector<track_row> added;
  if (!b.store->tracks(&added, why)) return false;
  for (const track_row& t : added)
    if (name_key(t.name) == key) {
      *other = t.name;
      return true;
    }
  return true;
}

api_response add_track(board_service& b, const api_request& r) {
  api_response refusal;
  player_row player;
  if (!signed_in(b, r, &player, &refusal)) return refusal;
  const int64_t now_ms = steady_ms();
  if (!b.per_player.allow(std::to_string(player.id), now_ms))
    return error_response(429, "too many laps and tracks from " + player.name + " this minute");
  if (!b.per_address.allow(address_group_of_text(r.address), now_ms))
    return error_response(429, "too many laps and tracks from " + r.address + " this minute");
  std::string name, why;
  const auto named = r.query.find("name");
  if (named != r.query.end()) {
    name = tidy_name(named->second);
    const std::string problem = name_problem(name);
    if (!problem.empty()) return error_response(422, "the track's " + problem.substr(4));
    std::string other;
    if (!track_named_like(b, name, &other, &why)) return store_failed(b, r, why);
    if (!other.empty())
      return error_response(409, "a track is named " + other + " on the board already");
  }
  long added = 0;
  if (!b.store->tracks_added(player.id, &added, &why)) return store_failed(b, r, why);
  if (added >= b.most_tracks)
    return error_response(429, player.name + " has added " + std::to_string(b.most_tracks) +
                                   " tracks, as many as a player may");
  const std::vector<uint8_t> picture(r.body.begin(), r.body.end());
  // A track the board has is known by its map alone, before any check.
  uint8_t map[kTrackTexels];
  map_of_picture(picture.data(), picture.size(), map);
  const std::string key = track_key(map);
  std::shared_ptr<const board_track> there;
  switch (b.tracks.find(key, &there, &why)) {
    case store_find::kFound:
      return error_response(409, "the track is on the board already, as " + there->name);
    case store_find::kNone:
      break;
    case store_find::kFailed:
      return store_failed(b, r, why);
  }
  std::vector<std::string> problems;
  std::string author_script;
  switch (b.checks.check(picture, r.client_gone, &problems, &author_script)) {
    case track_check_outcome::kChecked:
      break;
    case track_check_outcome::kFull: {
      api_response busy = error_response(503, "the board is checking other tracks; try again soon");
      busy.retry_after = "5";
      return busy;
    }
    case track_check_outcome::kGone:
      return error_response(503, "the client went before its track was checked");
  }
  if (!problems.empty()) {
    json answer = {{"error", "the track check found " + std::to_string(problems.size()) +
                                 (problems.size() == 1 ? " problem" : " problems")},
                   {"problems", problems}};
    return json_response(422, answer);
  }
  if (name.empty()) name = "Track " + key.substr(0, 8);
  // Kept as the game sees it: nothing a file carried past its picture.
  switch (b.store->add_track({key, name, canonical_track_picture(picture), now_seconds()},
                             player.id, &why)) {
    case store_add::kAdded:
      break;
    case store_add::kTaken:
      return error_response(409, "the track is on the board already");
    case store_add::kFailed:
      return store_failed(b, r, why);
  }
  keep_author_lap(b, r.id, key, author_script);
  return json_response(201, {{"id", key}, {"name", name}});
}

// The lap number in the path, or false.
bool lap_number(const std::string& word, int64_t* id) {
  long n = 0;
  std::string why;
  if (!parse_whole(word, 0, LONG_MAX, &n, &why)) return false;
  *id = n;
  return true;
}

api_response find_lap(board_service& b, const api_request& r, const std::string& word, bool keys) {
  int64_t id = 0;
  lap_row lap;
  std::string why;
  const store_find found =
      lap_number(word, &id) ? b.store->find_lap(id, keys, &lap, &why) : store_find::kNone;
  if (found == store_find::kFailed) return store_failed(b, r, why);
  if (found == store_find::kNone)
    return error_response(404, "no lap " + word.substr(0, 24) + " on the board");
  api_response answer = keys ? api_response{200, "text/plain; charset=utf-8", lap.keys}
                             : json_response(200, lap_json(lap));
  mark_cacheable(&answer, keys ? cache_kind::kForGood : cache_kind::kChanging);
  return answer;
}

// Splits after the leading slash and keeps empty words: /api/tracks/ab/laps gives api, tracks, ab,
// laps, while /api/laps/ gives api, laps and an empty word, which route takes for a lap number and
// find_lap answers with 404.
std::vector<std::string> path_words(const std::string& path) {
  std::vector<std::string> words;
  size_t at = 1;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    words.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// 200 when a lap would be committed now, 503 otherwise. The store's own
// reason names files and hosts: it goes to the log, the client hears the kind.
api_response health(board_service& b, const api_request& r) {
  const health_report h = check_health(b.health);
  if (h.writes) return json_response(200, {{"store", h.engine}, {"writes", "ok"}});
  log_error(b.log, r.id, "health: " + h.reason);
  const bool late = h.reason.rfind("the store's writer did not commit", 0) == 0;
  return json_response(
      503,
      {{"store", h.engine},
       {"writes", "failing"},
       {"error", late ? h.reason : "the store's writer cannot commit; the reason is in the log"}});
}

api_response route(board_service& b, const api_request& r) {
  const std::vector<std::string> w = path_words(r.path);
  const bool get = r.method == "GET" || r.method == "HEAD", post = r.method == "POST";
  const size_t n = w.size();
  if (n == 2 && w[1] == "health") {
    if (get) return health(b, r);
  } else if (n == 2 && w[1] == "players") {
    if (post) return add_player(b, r);
  } else if (n == 3 && w[1] == "players" && w[2] == "me") {
    if (get) return who_signs(b, r);
  } else if (n == 2 && w[1] == "laps") {
    if (post) return add_lap(b, r);
  } else if (n == 2 && w[1] == "tracks") {
    if (get) return list_tracks(b, r);
    if (post) return add_track(b, r);
  } else if (n == 4 && w[1] == "tracks" && w[3] == "laps") {
    if (get) return track_table(b, r, w[2]);
  } else if (n == 4 && w[1] == "tracks" && w[3] == "picture") {
    if (get) return track_picture(b, r, w[2]);
  } else if (n == 4 && w[1] == "tracks" && w[3] == "author") {
    if (get) return track_author(b, r, w[2]);
  } else if (n == 4 && w[1] == "tracks" && w[3] == "next") {
    if (get) return track_next(b, r, w[2]);
  } else if (n == 3 && w[1] == "laps") {
    if (get) return find_lap(b, r, w[2], false);
  } else if (n == 4 && w[1] == "laps" && w[3] == "keys") {
    if (get) return find_lap(b, r, w[2], true);
  } else {
    return error_response(404, "no such thing on the board");
  }
  return error_response(405, r.method.substr(0, 16) + " is not for " + r.path.substr(0, 80));
}

// A body is read only as the type its route takes: a track's picture as
// image/x-pcx, everything else as application/json; 415 otherwise.
bool body_type_taken(const api_request& r, api_response* refusal) {
  if (r.method != "POST") return true;
  const char* wanted = path_words(r.path) == std::vector<std::string>{"api", "tracks"}
                           ? "image/x-pcx"
                           : "application/json";
  if (r.content_type == wanted) return true;
  *refusal =
      error_response(415, std::string("send the body as ") + wanted + ", not " +
                              (r.content_type.empty() ? "no type" : r.content_type.substr(0, 80)));
  return false;
}

}  // namespace

api_response error_response(int status, const std::string& why) {
  return json_response(status, {{"error", why}});
}

bool answer_may_wait(const api_request& r) {
  const std::vector<std::string> w = path_words(r.path);
  return r.method == "POST" && w.size() == 2 && w[1] == "tracks";
}

api_response handle_request(board_service& b, const api_request& r) {
  if (r.path != "/api" && r.path.compare(0, 5, "/api/") != 0) {
    if (!b.site.empty() && (r.method == "GET" || r.method == "HEAD"))
      return site_file(b.site, r.path);
    return error_response(404, "no such thing on the board");
  }
  api_response refusal;
  if (!body_type_taken(r, &refusal)) return refusal;
  api_response answer = route(b, r);
  answer_if_changed(r, &answer);
  return answer;
}
