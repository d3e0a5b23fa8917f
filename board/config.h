// Everything an operator of a board may set, in one record, and the one table
// of options that the command line reads it through: each option's name, its
// value's word for the usage, its bounds and where it goes. A new limit is a
// field here and a row in board_options, nowhere else.
#pragma once

#include <cstddef>
#include <string>

#include "board/api.h"
#include "board/http_server.h"
#include "board/store.h"

struct board_config {
  std::string db = "board.sqlite";  // a SQLite file, or a postgresql:// URL
  std::string listen = "127.0.0.1:8080";
  std::string config;     // serve --config: the settings file (board/settings_file.h)
  std::string site;       // the page's built site to serve beside the API; empty: none
  std::string why;        // a moderation command's reason, kept with it
  std::string player;     // laps --player: whose laps to list
  std::string from;       // audit --from: an export to read instead of a store
  std::string url;        // health --url: the board to ask; empty: the one --listen names
  long wait_seconds = 0;  // health --wait: how long to ask again until healthy; 0: once
  // serve --trust-proxy: the proxies whose X-Forwarded-For is believed
  // (board/proxy_address.h); empty: none, the peer is the client
  std::string trust_proxy;
  std::string log_format = "text";  // text, or json for log collectors
  long log_lines = 10000;           // log lines waiting for their reader; past it, dropped
  std::string metrics_listen;       // ADDR:PORT for Prometheus (board/metrics.h); empty: none
  long health_wait_ms = 2000;       // GET /api/health: how long the writer may take
  board_limits limits;
  http_options http;
  store_options store;
};

struct board_option {
  const char* name;   // "--laps-per-player"
  const char* value;  // the usage's word for its value: "N", "FILE|URL"
  const char* help;   // one line for --help
  long lo, hi;        // a whole number's bounds; both 0 for a text
  std::string* (*text)(board_config&);
  long* (*number)(board_config&);
  // A text's own check: "" when the value will do, else why not, naming the
  // option ("option --listen takes ...").
  std::string (*check)(const std::string& value) = nullptr;
};

// The options, in the order --help lists them; kBoardOptionCount of them.
extern const board_option kBoardOptions[];
extern const size_t kBoardOptionCount;

// The option of that name ("--db"), or nullptr.
const board_option* find_board_option(const std::string& name);

// Sets one option from its value's text; false with *why naming the option.
bool set_board_option(const board_option& option, const std::string& value, board_config* config,
                      std::string* why);
