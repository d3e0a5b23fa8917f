// The board on HTTP, by libmicrohttpd: a pool of threads over poll(), and
// every limit a client could otherwise push on: connections in all and from
// one address, the bytes of the head (request line and headers) and of the
// body, a connection's idle time, and a deadline for each whole request and
// for each answer, so that a client sending or reading a byte a second is cut
// off all the same. Files are sent from the disk, never held whole.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "board/api.h"
#include "board/proxy_address.h"

struct board_log;
struct board_metrics;

struct http_options {
  std::string address = "127.0.0.1";
  int port = 8080;   // 0: any free port
  long threads = 0;  // 0: two for each core
  long max_connections = 1000;
  long address_connections = 100;  // at once from one address (an IPv6 one's /64)
  long idle_seconds = 10;
  long head_seconds = 5;       // from a connection's start or last answer to a request's head
  long request_seconds = 10;   // from a request's first byte to its answer
  long slowest_reader = 16;    // KiB a second an answer must be read at, past --request-seconds
  size_t max_head = 16 << 10;  // the request line and headers
  size_t max_body = 1 << 20;
  long max_arguments = 32;  // a query's; past them, 414 at once
  // Peers whose X-Forwarded-For names the client (--trust-proxy).
  std::vector<address_range> trusted_proxies;
  board_log* log = nullptr;          // where each answer's line goes (board/log.h)
  board_metrics* metrics = nullptr;  // where each answer is counted (board/metrics.h)
};

using http_handler = std::function<api_response(const api_request&)>;

class http_server;

// Starts serving; the port it listens on in *port. nullptr with *error.
http_server* http_start(const http_options& options, http_handler handler, int* port,
                        std::string* error);
// Stops taking connections, finishes the requests in hand, and ends.
void http_stop(http_server* server);

// "ADDR:PORT" (ADDR an IPv4 address or [IPv6]) into its parts; false if not so.
bool parse_listen_address(const std::string& text, std::string* address, int* port);
