// The board's API, apart from HTTP: a request in, a response out. Every
// answer is JSON (an error is {"error": "one line"}) but a lap's keys and
// an author lap's (text) and a track's picture (PCX).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "board/health.h"
#include "board/rate_limit.h"
#include "board/store.h"
#include "board/table_memory.h"
#include "board/track_checks.h"
#include "board/track_shelf.h"

struct board_log;
struct board_metrics;

struct api_request {
  std::string method;
  std::string path;                          // as sent, before any ?
  std::map<std::string, std::string> query;  // the arguments after ?
  std::string authorization;                 // the header, if sent
  std::string content_type;                  // the body's type, lower case, no parameters
  std::string body;
  std::string address;        // the sender's, for the limits
  std::string if_none_match;  // the ETags the sender has kept, if any
  // Whether the sender has closed the connection; unset: never asked.
  std::function<bool()> client_gone;
  std::string id;  // the request's, in the log and in X-Request-Id
};

struct api_response {
  api_response() = default;
  api_response(int s, std::string t, std::string b)
      : status(s), type(std::move(t)), body(std::move(b)) {}
  int status = 200;
  std::string type = "application/json";
  std::string body;
  // A file sent from the disk instead of body (a site's file), and its size;
  // the HTTP server owns it and closes it. -1: none.
  int file = -1;
  uint64_t file_size = 0;
  std::string etag;         // board/cache_tags.h; empty: none
  std::string cache;        // Cache-Control; empty: no-store for JSON
  std::string retry_after;  // seconds, for a 503 that will pass; empty: none
  std::string request_id;   // sent back as X-Request-Id; set by the server
};

struct board_limits {
  long laps_per_player_minute = 30;
  long laps_per_address_minute = 120;
  long table_memory_mib = 64;   // tables kept to answer reads (board/table_memory.h); 0: none
  long track_checkers = 1;      // threads checking uploaded tracks (about 2 s of a core each)
  long track_queue = 4;         // uploads waiting for a checker; past that, 503 at once
  long track_wait_seconds = 5;  // the longest an upload waits for a checker; then 503
  long joins_per_address_minute = 20;  // players registered from one address
  long tracks_per_player = 20;         // tracks one player may add, in all
};

// The store's changes drop tables from `memory`: the store is closed (its
// threads stopped) before the service goes.
struct board_service {
  board_service(board_store* s, const board_limits& limits)
      : store(s),
        tracks(s),
        per_player(limits.laps_per_player_minute),
        per_address(limits.laps_per_address_minute),
        joins_per_address(limits.joins_per_address_minute),
        most_tracks(limits.tracks_per_player),
        memory(static_cast<size_t>(limits.table_memory_mib) << 20),
        checks(static_cast<int>(limits.track_checkers), static_cast<size_t>(limits.track_queue),
               limits.track_wait_seconds * 1000) {
    store->watch_changes([this](const std::string& track) {
      memory.drop(track);
      tracks.changed();
    });
    health.store = s;
  }
  board_service(const board_service&) = delete;
  board_service& operator=(const board_service&) = delete;
  board_store* store;
  track_shelf tracks;
  rate_limit per_player;
  rate_limit per_address;
  rate_limit joins_per_address;
  long most_tracks;
  table_memory memory;
  track_checks checks;
  std::string site;                  // the page's built site to serve beside the API; empty: none
  board_log* log = nullptr;          // where a failure's reason goes (board/log.h)
  health_watch health;               // GET /api/health (board/health.h)
  board_metrics* metrics = nullptr;  // where proofs are timed (board/metrics.h); null: nowhere
};

api_response handle_request(board_service& board, const api_request& request);
// Whether answering the request may wait on other work (an upload waits
// for its track check): the HTTP server answers such a request on a
// thread of its own, so the other connections of its thread go on.
bool answer_may_wait(const api_request& request);

// The JSON of an error.
api_response error_response(int status, const std::string& why);
