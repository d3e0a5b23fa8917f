/*
 * Counts what the board does and serves the figures to Prometheus over a small HTTP listener of
 * its own. metrics_start opens the listener, registers the metric families, hands the registry to
 * the listener and returns the object that the recording functions take. Those functions do
 * nothing when given a null pointer, so callers need not ask whether metrics are on. The pointers
 * in the object are set before metrics_start returns and not changed afterwards, so threads may
 * record without a lock here. metrics_stop frees it all, so it must come after the last recording
 * call.
 */
#include "board/metrics.h"

#include <prometheus/counter.h>
#include <prometheus/exposer.h>
#include <prometheus/gauge.h>
#include <prometheus/histogram.h>
#include <prometheus/registry.h>

#include <memory>
#include <vector>

namespace {

// Answer times' buckets, in seconds: a read is under a millisecond, a lap's
// proof some, a slow store far more.
const prometheus::Histogram::BucketBoundaries kAnswerBuckets = {
    0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};

// Writes in one commit: one alone, up to the store's most (256).
const prometheus::Histogram::BucketBoundaries kBatchBuckets = {1, 2, 4, 8, 16, 32, 64, 128, 256};

// A track's check: about two seconds of a core, longer on a busy one.
const prometheus::Histogram::BucketBoundaries kCheckBuckets = {0.1, 0.25, 0.5, 1,  2.5,
                                                               5,   10,   20,  40, 80};

// The limits a connection is refused or cut by, as their options are named.
const char* const kConnectionLimits[] = {"max_connections", "address_connections", "head_seconds",
                                         "request_seconds", "slowest_reader"};
// Label values a caller passes to metrics_upload_refused; add_upload_metrics creates a series for
// each, and another word would start a series of its own.
const char* const kUploadRefusals[] = {"queue_full", "waited"};

// Prometheus counts time in seconds, so a moment 250 ms ago gives 0.25, the unit the bucket bounds
// above are written in.
double seconds_since(metrics_moment began) {
  return std::chrono::duration<double>(metrics_now() - began).count();
}

// Why a lap was refused, by its status.
const char* refusal_reason(int status) {
  // The words become label values, so changing one ends its series and starts another. Both 400
  // and 415 fall under bad_request.
  switch (status) {
    case 400:
    case 415:
      return "bad_request";
    case 401:
      return "no_player";
    case 403:
      return "banned";
    case 409:
      return "copied";
    case 413:
      return "too_long";
    case 422:
      return "no_lap";
    case 429:
      return "rate_limit";
    case 503:
      return "store";
    // Also takes statuses such as 500, so a refused lap is counted under some reason whatever its
    // status.
    default:
      return "other";
  }
}

// Digits only: "42" passes, while "", "-5" and "12a" do not. The value is not converted, so a long
// run of digits cannot overflow.
bool is_number(const std::string& word) {
  return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

// Owns the registry, which in turn owns the metrics; the raw pointers here only borrow from it and
// are never deleted themselves. A Family pointer is kept where the label is known only when
// something is recorded, a plain metric pointer where the series is fixed at start.
struct board_metrics {
  std::shared_ptr<prometheus::Registry> registry = std::make_shared<prometheus::Registry>();
  // Declared after the registry so that it is destroyed first: the listener has stopped answering
  // before the metrics it reads are freed.
  std::unique_ptr<prometheus::Exposer> exposer;
  prometheus::Family<prometheus::Counter>* requests = nullptr;
  prometheus::Family<prometheus::Histogram>* answer_seconds = nullptr;
  prometheus::Counter* laps_proven = nullptr;
  prometheus::Family<prometheus::Counter>* laps_refused = nullptr;
  prometheus::Counter* rate_limited = nullptr;
  prometheus::Histogram* proof_seconds = nullptr;
  prometheus::Histogram* commit_seconds = nullptr;
  prometheus::Histogram* commit_writes = nullptr;
  prometheus::Counter* commits_failed = nullptr;
  prometheus::Gauge* write_queue = nullptr;
  // By role and state: [writer, reader, listener][idle, in use].
  prometheus::Gauge* db_links[3][2] = {};
  prometheus::Gauge* connections_open = nullptr;
  prometheus::Family<prometheus::Counter>* connections_refused = nullptr;
  prometheus::Gauge* uploads_queued = nullptr;
  prometheus::Counter* uploads_sound = nullptr;
  prometheus::Counter* uploads_faulty = nullptr;
  prometheus::Family<prometheus::Counter>* uploads_refused = nullptr;
  prometheus::Counter* uploads_dropped = nullptr;
  prometheus::Histogram* upload_check_seconds = nullptr;
};

// Turns a request's path into a label by replacing its variable parts, so that laps and tracks do
// not each get a series. "/api/tracks/abc/top" becomes "/api/tracks/:track/top", "/api/laps/42"
// becomes "/api/laps/:lap", and a path outside the API is "site".
std::string metrics_route(const std::string& path) {
  if (path != "/api" && path.rfind("/api/", 0) != 0) return "site";
  std::string route;
  size_t at = 1;
  std::vector<std::string> words;
  // With <=, a trailing slash yields a last empty word: "/api/laps/" splits into "api", "laps" and
  // "", and so keeps its slash in the route. "/api" ends after one word, as at is then 5 and the
  // size 4.
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    words.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  for (size_t i = 0; i < words.size(); ++i) {
    std::string word = words[i];
    // Replaced before the length is tested, so a track key longer than 16 characters still becomes
    // :track and not :other.
    if (i == 2 && words[1] == "tracks") word = ":track";
    if (i == 2 && words[1] == "laps" && is_number(word)) word = ":lap";
    // Anything past the API's own depth, or a word it has not, is one route.
    if (i > 3 || word.size() > 16) word = ":other";
    route += "/" + word;
  }
  // "/api" and three words of 16 make 4 + 3 * 17 = 55 characters. One deeper word adds "/:other"
  // for 62, which is kept; a second makes 69, and the whole route collapses.
  return route.size() > 64 ? "/api/:other" : route;
}

namespace {

// For a histogram without labels. The pointer returned stays good as long as the registry lives.
prometheus::Histogram* one_histogram(prometheus::Registry& r, const char* name, const char* help,
                                     const prometheus::Histogram::BucketBoundaries& buckets) {
  return &prometheus::BuildHistogram().Name(name).Help(help).Register(r).Add({}, buckets);
}

void add_store_metrics(board_metrics* m) {
  prometheus::Registry& r = *m->registry;
  m->proof_seconds = one_histogram(r, "vantrel_board_proof_seconds",
                                   "Time to drive a submitted lap's keys", kAnswerBuckets);
  m->commit_seconds = one_histogram(r, "vantrel_board_store_commit_seconds",
                                    "Time of each commit of the store's writers", kAnswerBuckets);
  m->commit_writes = one_histogram(r, "vantrel_board_store_commit_writes",
                                   "Writes (laps, players, tracks) in each commit", kBatchBuckets);
  m->commits_failed = &prometheus::BuildCounter()
                           .Name("vantrel_board_store_commits_failed_total")
                           .Help("Commits of the store's writers that failed and were rolled back")
                           .Register(r)
                           .Add({});
  m->write_queue = &prometheus::BuildGauge()
                        .Name("vantrel_board_store_write_queue")
                        .Help("Writes waiting for a writer's next commit")
                        .Register(r)
                        .Add({});
  auto& links = prometheus::BuildGauge()
                    .Name("vantrel_board_db_connections")
                    .Help("Database connections open, by role (writer, reader, listener) and state")
                    .Register(r);
  const char* const roles[] = {"writer", "reader", "listener"};
  const char* const states[] = {"idle", "in_use"};
  // Creates all six series at once, so each reads 0 before its first connection. The order of
  // roles and states must match the indexes used by move_link and metrics_reader_links.
  for (int role = 0; role < 3; ++role)
    for (int state = 0; state < 2; ++state)
      m->db_links[role][state] = &links.Add({{"role", roles[role]}, {"state", states[state]}});
}

void add_connection_metrics(board_metrics* m) {
  prometheus::Registry& r = *m->registry;
  m->connections_open = &prometheus::BuildGauge()
                             .Name("vantrel_board_connections_open")
                             .Help("HTTP connections open")
                             .Register(r)
                             .Add({});
  m->connections_refused =
      &prometheus::BuildCounter()
           .Name("vantrel_board_connections_refused_total")
           .Help("HTTP connections refused or cut by a limit, by the limit's option")
           .Register(r);
  // A labelled series does not exist until it is added; adding these now shows a limit that has
  // not been hit as 0 instead of leaving it out.
  for (const char* limit : kConnectionLimits) m->connections_refused->Add({{"limit", limit}});
}

void add_upload_metrics(board_metrics* m) {
  prometheus::Registry& r = *m->registry;
  m->uploads_queued = &prometheus::BuildGauge()
                           .Name("vantrel_board_uploads_queued")
                           .Help("Uploaded tracks waiting for a checker")
                           .Register(r)
                           .Add({});
  auto& checked = prometheus::BuildCounter()
                      .Name("vantrel_board_uploads_checked_total")
                      .Help("Uploaded tracks checked, by outcome (sound, faulty)")
                      .Register(r);
  m->uploads_sound = &checked.Add({{"outcome", "sound"}});
  m->uploads_faulty = &checked.Add({{"outcome", "faulty"}});
  m->uploads_refused = &prometheus::BuildCounter()
                            .Name("vantrel_board_uploads_refused_total")
                            .Help("Uploaded tracks refused unchecked, by reason")
                            .Register(r);
  for (const char* reason : kUploadRefusals) m->uploads_refused->Add({{"reason", reason}});
  m->uploads_dropped = &prometheus::BuildCounter()
                            .Name("vantrel_board_uploads_dropped_total")
                            .Help("Uploaded tracks whose client went before their check")
                            .Register(r)
                            .Add({});
  m->upload_check_seconds = one_histogram(r, "vantrel_board_upload_check_seconds",
                                          "Time of each uploaded track's check", kCheckBuckets);
}

}  // namespace

// The caller owns the result and ends it with metrics_stop. On failure it gets nullptr and the
// reason in *why.
board_metrics* metrics_start(const std::string& address, int port, std::string* why) {
  auto* m = new board_metrics;
  // An IPv6 address needs brackets to keep its colons apart from the port's: "::1" and 9100 give
  // "[::1]:9100".
  const std::string where =
      (address.find(':') != std::string::npos ? "[" + address + "]" : address) + ":" +
      std::to_string(port);
  // prometheus-cpp's Exposer says it cannot listen by throwing.
  try {
    // The 1 is the number of threads that answer scrapes.
    m->exposer = std::make_unique<prometheus::Exposer>(where, 1);
  } catch (const std::exception& e) {
    *why = "cannot listen for metrics on " + where + ": " + e.what();
    delete m;
    return nullptr;
  }
  prometheus::Registry& r = *m->registry;
  m->requests = &prometheus::BuildCounter()
                     .Name("vantrel_board_requests_total")
                     .Help("Requests answered, by route and status")
                     .Register(r);
  m->answer_seconds = &prometheus::BuildHistogram()
                           .Name("vantrel_board_answer_seconds")
                           .Help("Time from a request's whole arrival to its answer, by route")
                           .Register(r);
  m->laps_proven = &prometheus::BuildCounter()
                        .Name("vantrel_board_laps_proven_total")
                        .Help("Laps driven from their keys and stored")
                        .Register(r)
                        .Add({});
  m->laps_refused = &prometheus::BuildCounter()
                         .Name("vantrel_board_laps_refused_total")
                         .Help("Laps refused, by reason")
                         .Register(r);
  m->rate_limited = &prometheus::BuildCounter()
                         .Name("vantrel_board_rate_limited_total")
                         .Help("Requests refused by a rate limit (429)")
                         .Register(r)
                         .Add({});
  add_store_metrics(m);
  add_connection_metrics(m);
  add_upload_metrics(m);
  // Done last, so a scrape cannot see a half-registered set. The exposer holds the registry only
  // weakly; the shared_ptr in board_metrics keeps it alive.
  m->exposer->RegisterCollectable(m->registry);
  return m;
}

// Asks the listener itself, so a port chosen by the system is reported as the real one; 0 if it
// listens on none. Unlike the recording functions, it needs a non-null m.
int metrics_port(const board_metrics* m) {
  const std::vector<int> ports = m->exposer->GetListeningPorts();
  return ports.empty() ? 0 : ports[0];
}

void metrics_stop(board_metrics* m) { delete m; }

// One answer can count in several places: a POST to /api/laps answered 429 raises requests,
// rate_limited and laps_refused with reason rate_limit.
void metrics_answer(board_metrics* m, const request_record& a) {
  if (!m) return;
  const std::string route = metrics_route(a.path);
  m->requests->Add({{"route", route}, {"status", std::to_string(a.status)}}).Increment();
  // Add returns the existing series when the labels are already known, so calling it for each
  // answer does not reset anything. An answer of 2 ms is observed as 0.002 and falls in the 0.0025
  // bucket.
  m->answer_seconds->Add({{"route", route}}, kAnswerBuckets).Observe(a.ms / 1000);
  if (a.status == 429) m->rate_limited->Increment();
  // Compares the normalised route, and counts any status but 201 as a refusal.
  if (route == "/api/laps" && a.method == "POST") {
    if (a.status == 201)
      m->laps_proven->Increment();
    else
      m->laps_refused->Add({{"reason", refusal_reason(a.status)}}).Increment();
  }
}

void metrics_proof(board_metrics* m, metrics_moment began) {
  if (m) m->proof_seconds->Observe(seconds_since(began));
}

void metrics_commit(board_metrics* m, metrics_moment began, size_t writes, bool committed) {
  if (!m) return;
  // A failed commit adds to the failure count alone, so the time and size histograms describe only
  // commits that went through.
  if (!committed) {
    m->commits_failed->Increment();
    return;
  }
  m->commit_seconds->Observe(seconds_since(began));
  m->commit_writes->Observe(static_cast<double>(writes));
}

// Moves the gauge by a difference instead of setting it, so several writers can share it as long
// as each reports only its own change.
void metrics_write_queue(board_metrics* m, long change) {
  if (m) m->write_queue->Increment(static_cast<double>(change));
}

namespace {

// One connection of a role (0 writer, 2 listener) moved from *shown to now.
void move_link(board_metrics* m, int role, db_state* shown, db_state now) {
  // An unchanged state must leave the gauges alone, or repeated reports would count one connection
  // twice.
  if (!m || *shown == now) return;
  // The comparison serves as the index: 1 for in use, 0 for any other open state. Going from idle
  // to in use takes one from [role][0] and adds one to [role][1]. *shown must start as kClosed, or
  // the first move takes away a connection that was never added.
  if (*shown != db_state::kClosed) m->db_links[role][*shown == db_state::kInUse]->Decrement();
  if (now != db_state::kClosed) m->db_links[role][now == db_state::kInUse]->Increment();
  *shown = now;
}

}  // namespace

// The caller keeps one db_state for each connection and passes the same one every time; it is not
// locked here.
void metrics_writer_link(board_metrics* m, db_state* shown, db_state now) {
  move_link(m, 0, shown, now);
}

void metrics_listener_link(board_metrics* m, db_state* shown, db_state now) {
  move_link(m, 2, shown, now);
}

// Readers are reported as totals, so both gauges are overwritten and no state per connection is
// needed.
void metrics_reader_links(board_metrics* m, long idle, long in_use) {
  if (!m) return;
  m->db_links[1][0]->Set(static_cast<double>(idle));
  m->db_links[1][1]->Set(static_cast<double>(in_use));
}

void metrics_connections(board_metrics* m, long open) {
  if (m) m->connections_open->Set(static_cast<double>(open));
}

// limit must not be null, as it is made into a string; a word outside kConnectionLimits starts a
// new series.
void metrics_connection_refused(board_metrics* m, const char* limit) {
  if (m) m->connections_refused->Add({{"limit", limit}}).Increment();
}

void metrics_upload_queue(board_metrics* m, size_t waiting) {
  if (m) m->uploads_queued->Set(static_cast<double>(waiting));
}

// The time is observed for sound and faulty tracks alike, so the histogram's count equals the two
// outcomes together.
void metrics_upload_checked(board_metrics* m, bool sound, metrics_moment began) {
  if (!m) return;
  (sound ? m->uploads_sound : m->uploads_faulty)->Increment();
  m->upload_check_seconds->Observe(seconds_since(began));
}

void metrics_upload_refused(board_metrics* m, const char* reason) {
  if (m) m->uploads_refused->Add({{"reason", reason}}).Increment();
}

void metrics_upload_dropped(board_metrics* m) {
  if (m) m->uploads_dropped->Increment();
}
