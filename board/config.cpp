/*
 * Turns an option's name and the text of its value into a field of board_config. A row of
 * kBoardOptions carries a getter returning a pointer to its field: a std::string for a text, a
 * long for a whole number, with the other getter left null. find_board_option picks the row by its
 * name, and set_board_option checks or parses the value first and writes through the getter last,
 * so a refused value leaves the config as it was.
 */
#include "board/config.h"

#include "board/log.h"
#include "board/proxy_address.h"
#include "host/whole_number.h"

namespace {

// The top for counts that need no tighter one. At this top --slowest-reader comes to 1000000 *
// 1024 = 1024000000 bytes a second in the HTTP server, well inside its 64-bit rate; that row's
// lower bound of 1 keeps the server from dividing by zero.
constexpr long kMostCount = 1000000;

}  // namespace

// Each row's getters are captureless lambdas: the table stays constant data.
const board_option kBoardOptions[] = {
    {"--db", "FILE|URL", "the store: a SQLite file, or a postgresql:// URL", 0, 0,
     [](board_config& c) { return &c.db; }, nullptr},
    {"--config", "FILE", "the settings file: these options as name = value lines", 0, 0,
     [](board_config& c) { return &c.config; }, nullptr},
    {"--listen", "ADDR:PORT", "where to listen (an IP address, [IPv6], and a port)", 0, 0,
     [](board_config& c) { return &c.listen; }, nullptr,
     [](const std::string& v) {
       std::string address;
       int port = 0;
       return parse_listen_address(v, &address, &port)
                  ? std::string()
                  : "option --listen takes ADDR:PORT (an IP address and a port), not '" +
                        v.substr(0, 80) + "'";
     }},
    {"--site", "DIR", "the page's built site, served beside the API", 0, 0,
     [](board_config& c) { return &c.site; }, nullptr},
    {"--from", "EXPORT", "audit: an export to read instead of a store", 0, 0,
     [](board_config& c) { return &c.from; }, nullptr},
    {"--why", "TEXT", "a moderation command's reason, kept with it", 0, 0,
     [](board_config& c) { return &c.why; }, nullptr},
    {"--player", "NAME", "laps: whose laps to list", 0, 0,
     [](board_config& c) { return &c.player; }, nullptr},
    {"--url", "URL", "health: the board to ask (http://HOST:PORT, or a proxy's https://NAME)", 0, 0,
     [](board_config& c) { return &c.url; }, nullptr},
    {"--wait", "SECONDS", "health: ask again until healthy for as long (0: once)", 0, 3600, nullptr,
     [](board_config& c) { return &c.wait_seconds; }},
    {"--trust-proxy", "ADDR[,ADDR...]",
     "proxies (addresses, CIDR ranges) whose X-Forwarded-For names the client", 0, 0,
     [](board_config& c) { return &c.trust_proxy; }, nullptr,
     [](const std::string& v) {
       // The ranges are dropped too. The parser's own reason goes out unchanged, and
       // set_board_option adds no option name to it.
       std::vector<address_range> ranges;
       std::string why;
       return parse_trusted_proxies(v, &ranges, &why) ? std::string() : why;
     }},
    {"--log-format", "text|json", "the log's lines: text, or JSON objects for log collectors", 0, 0,
     [](board_config& c) { return &c.log_format; }, nullptr,
     [](const std::string& v) {
       log_format f;
       return parse_log_format(v, &f)
                  ? std::string()
                  : "option --log-format takes text or json, not '" + v.substr(0, 80) + "'";
     }},
    {"--log-lines", "N", "log lines waiting for a slow reader; past it they are dropped, counted",
     1, kMostCount, nullptr, [](board_config& c) { return &c.log_lines; }},
    {"--metrics-listen", "ADDR:PORT", "metrics for Prometheus on a listener of their own (off)", 0,
     0, [](board_config& c) { return &c.metrics_listen; }, nullptr,
     [](const std::string& v) {
       std::string address;
       int port = 0;
       // Empty is let through before the parse, which would refuse it for having no colon: here it
       // means no metrics listener. --listen has no such way out, so an empty value is refused
       // there.
       return v.empty() || parse_listen_address(v, &address, &port)
                  ? std::string()
                  : "option --metrics-listen takes ADDR:PORT (an IP address and a port), not '" +
                        v.substr(0, 80) + "'";
     }},
    {"--health-wait-ms", "N", "GET /api/health: how long the store's writer may take to commit", 1,
     60000, nullptr, [](board_config& c) { return &c.health_wait_ms; }},
    {"--laps-per-player", "N", "laps a minute from one player", 1, kMostCount, nullptr,
     [](board_config& c) { return &c.limits.laps_per_player_minute; }},
    {"--laps-per-address", "N", "laps a minute from one address", 1, kMostCount, nullptr,
     [](board_config& c) { return &c.limits.laps_per_address_minute; }},
    {"--table-memory", "MIB", "memory for tables kept to answer reads (0: none)", 0, 65536, nullptr,
     [](board_config& c) { return &c.limits.table_memory_mib; }},
    {"--joins-per-address", "N", "players registered a minute from one address", 1, kMostCount,
     nullptr, [](board_config& c) { return &c.limits.joins_per_address_minute; }},
    {"--tracks-per-player", "N", "tracks one player may add, in all", 0, kMostCount, nullptr,
     [](board_config& c) { return &c.limits.tracks_per_player; }},
    {"--laps-kept", "N", "a player's latest laps of a track kept beside their best", 0, kMostCount,
     nullptr, [](board_config& c) { return &c.store.laps_kept; }},
    {"--track-checkers", "N", "threads checking uploaded tracks", 1, 64, nullptr,
     [](board_config& c) { return &c.limits.track_checkers; }},
    {"--track-queue", "N", "uploaded tracks waiting for a checker (then 503)", 0, 1000, nullptr,
     [](board_config& c) { return &c.limits.track_queue; }},
    {"--track-wait", "N", "seconds an upload may wait for a checker (then 503)", 1, 3600, nullptr,
     [](board_config& c) { return &c.limits.track_wait_seconds; }},
    {"--threads", "N", "threads answering requests (0: two for each core)", 0, 256, nullptr,
     [](board_config& c) { return &c.http.threads; }},
    {"--max-connections", "N", "connections open at once", 1, kMostCount, nullptr,
     [](board_config& c) { return &c.http.max_connections; }},
    {"--address-connections", "N", "connections open at once from one address", 1, kMostCount,
     nullptr, [](board_config& c) { return &c.http.address_connections; }},
    {"--db-connections", "N",
     "connections to the database at once, readers and writers (PostgreSQL: a fifth write)", 3,
     10000, nullptr, [](board_config& c) { return &c.store.connections; }},
    {"--idle-seconds", "N", "of silence that ends a connection", 1, 3600, nullptr,
     [](board_config& c) { return &c.http.idle_seconds; }},
    {"--head-seconds", "N", "from a connection's start or last answer to a request's head", 1, 3600,
     nullptr, [](board_config& c) { return &c.http.head_seconds; }},
    {"--request-seconds", "N", "from a request's first byte to its answer", 1, 3600, nullptr,
     [](board_config& c) { return &c.http.request_seconds; }},
    {"--slowest-reader", "KIB", "KiB a second an answer must be read at, past --request-seconds", 1,
     kMostCount, nullptr, [](board_config& c) { return &c.http.slowest_reader; }},
};

// Counted from the table, so a new row needs no edit here. The header's extern declaration is what
// lets other sources link to it: a const at this level is otherwise private to its own source.
const size_t kBoardOptionCount = sizeof kBoardOptions / sizeof kBoardOptions[0];

// Compares whole names, dashes included: "--db" is found, "db" is not. The first match wins, so a
// second row of the same name would never be reached. The pointer is into the constant table and
// stays good for the whole run.
const board_option* find_board_option(const std::string& name) {
  for (const board_option& o : kBoardOptions)
    if (name == o.name) return &o;
  return nullptr;
}

bool set_board_option(const board_option& option, const std::string& value, board_config* config,
                      std::string* why) {
  // The text getter alone decides how the value is read, so a row must set exactly one of the two:
  // with both it would be taken as a text, with neither the number path would call a null pointer.
  if (option.text) {
    // A row without a check takes any text, the empty one included.
    const std::string wrong = option.check ? option.check(value) : "";
    if (!wrong.empty()) {
      *why = wrong;
      return false;
    }
    *option.text(*config) = value;
    return true;
  }
  long n = 0;
  std::string wrong;
  // The bounds are read on this path only, which is why text rows leave them 0. For --wait they
  // are 0 and 3600, so 3601 is out of range. The number lands in a local first, and the option's
  // name is put before the reason here, where a text's check names it itself.
  if (!parse_whole(value, option.lo, option.hi, &n, &wrong)) {
    *why = std::string("option ") + option.name + ": " + wrong;
    return false;
  }
  *option.number(*config) = n;
  return true;
}
