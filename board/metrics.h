// The board's counts for Prometheus, in its text format on a listener of its
// own (--metrics-listen, off by default), through Debian's prometheus-cpp:
// answers by route and status, answer times by route, laps proven and
// refused by reason, refusals of the rate limits. A route is the path with
// its keys and numbers as words (/api/tracks/:track/laps), so the counts
// stay few however many tracks and laps there are.
#pragma once

#include <string>

#include "board/log.h"

struct board_metrics;

// Listens on ADDR:PORT (port 0: any free one); nullptr with *why if not.
board_metrics* metrics_start(const std::string& address, int port, std::string* why);
// The port it listens on.
int metrics_port(const board_metrics* metrics);
void metrics_stop(board_metrics* metrics);

// Counts one answer; a null metrics counts nothing.
void metrics_answer(board_metrics* metrics, const request_record& answer);

// The route a path counts under.
std::string metrics_route(const std::string& path);
