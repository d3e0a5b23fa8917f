// The board's API, apart from HTTP: a request in, a response out. Every
// answer is JSON (an error is {"error": "one line"}) but a lap's keys
// (text) and a track's picture (PCX).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "board/rate_limit.h"
#include "board/store.h"
#include "board/track_shelf.h"

struct api_request {
  std::string method;
  std::string path;                          // as sent, before any ?
  std::map<std::string, std::string> query;  // the arguments after ?
  std::string authorization;                 // the header, if sent
  std::string body;
  std::string address;  // the sender's, for the limits
};

struct api_response {
  int status = 200;
  std::string type = "application/json";
  std::string body;
  // A file sent from the disk instead of body (a site's file), and its size;
  // the HTTP server owns it and closes it. -1: none.
  int file = -1;
  uint64_t file_size = 0;
};

struct board_limits {
  long laps_per_player_minute = 30;
  long laps_per_address_minute = 120;
};

struct board_service {
  board_service(board_store* s, const board_limits& limits)
      : store(s),
        tracks(s),
        per_player(limits.laps_per_player_minute),
        per_address(limits.laps_per_address_minute) {}
  board_store* store;
  track_shelf tracks;
  rate_limit per_player;
  rate_limit per_address;
  std::string site;  // the page's built site to serve beside the API; empty: none
};

api_response handle_request(board_service& board, const api_request& request);

// The JSON of an error.
api_response error_response(int status, const std::string& why);
