// The board's counts for Prometheus, in its text format on a listener of its
// own (--metrics-listen, off by default), through Debian's prometheus-cpp:
// answers by route and status, answer times by route, laps proven and
// refused by reason, refusals of the rate limits, the time a lap's proof
// takes, the store's commits (their time and the writes in each), its
// writers' queue and its connections, the HTTP connections open and those
// a limit refused or cut, and the uploads waiting for the track check and
// what came of them. A route is the path with its keys and numbers as words
// (/api/tracks/:track/laps), so the counts stay few however many tracks and
// laps there are.
//
// Each place that has something to count calls one function here; a null
// metrics (none asked for) counts nothing, so the callers never ask.
#pragma once

#include <chrono>
#include <cstddef>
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

// When something began, for the time it took.
using metrics_moment = std::chrono::steady_clock::time_point;
inline metrics_moment metrics_now() { return std::chrono::steady_clock::now(); }

// A submitted lap's keys driven (board/lap_check.h: check_lap), from `began`.
void metrics_proof(board_metrics* metrics, metrics_moment began);

// The store's writers: a commit of `writes` writes (a group commit) begun at
// `began`, committed or rolled back; writes put on a writer's queue (+1) or
// taken off it for a commit (-n).
void metrics_commit(board_metrics* metrics, metrics_moment began, size_t writes, bool committed);
void metrics_write_queue(board_metrics* metrics, long change);

// A database connection's state, as the metrics last showed it.
enum class db_state { kClosed, kIdle, kInUse };
// A writer's connection now `now`, having been `*shown` (then made `now`).
void metrics_writer_link(board_metrics* metrics, db_state* shown, db_state now);
// PostgreSQL's listening connection (board/change_listener.h) now `now`:
// idle while it is open, as PostgreSQL shows a connection waiting for news.
void metrics_listener_link(board_metrics* metrics, db_state* shown, db_state now);
// The reading connections now: `idle` open and free, `in_use` taken.
void metrics_reader_links(board_metrics* metrics, long idle, long in_use);

// The HTTP connections open now (cut ones not counted).
void metrics_connections(board_metrics* metrics, long open);
// A connection refused, or cut, by a limit, named as its option is without
// its dashes ("max_connections", "address_connections", "head_seconds",
// "request_seconds", "slowest_reader").
void metrics_connection_refused(board_metrics* metrics, const char* limit);

// Uploaded tracks waiting for a checker now.
void metrics_upload_queue(board_metrics* metrics, size_t waiting);
// An upload checked from `began` to now: sound, or with problems.
void metrics_upload_checked(board_metrics* metrics, bool sound, metrics_moment began);
// An upload refused unchecked: "queue_full" (at once), "waited" (no checker
// took it in time).
void metrics_upload_refused(board_metrics* metrics, const char* reason);
// An upload whose client went before its check.
void metrics_upload_dropped(board_metrics* metrics);

// The route a path counts under.
std::string metrics_route(const std::string& path);
