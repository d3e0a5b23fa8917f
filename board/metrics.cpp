#include "board/metrics.h"

#include <prometheus/counter.h>
#include <prometheus/exposer.h>
#include <prometheus/histogram.h>
#include <prometheus/registry.h>

#include <memory>
#include <vector>

namespace {

// Answer times' buckets, in seconds: a read is under a millisecond, a lap's
// proof some, a slow store far more.
const prometheus::Histogram::BucketBoundaries kAnswerBuckets = {
    0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};

// Why a lap was refused, by its status.
const char* refusal_reason(int status) {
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
    default:
      return "other";
  }
}

bool is_number(const std::string& word) {
  return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

struct board_metrics {
  std::shared_ptr<prometheus::Registry> registry = std::make_shared<prometheus::Registry>();
  std::unique_ptr<prometheus::Exposer> exposer;
  prometheus::Family<prometheus::Counter>* requests = nullptr;
  prometheus::Family<prometheus::Histogram>* answer_seconds = nullptr;
  prometheus::Counter* laps_proven = nullptr;
  prometheus::Family<prometheus::Counter>* laps_refused = nullptr;
  prometheus::Counter* rate_limited = nullptr;
};

std::string metrics_route(const std::string& path) {
  if (path != "/api" && path.rfind("/api/", 0) != 0) return "site";
  std::string route;
  size_t at = 1;
  std::vector<std::string> words;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    words.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  for (size_t i = 0; i < words.size(); ++i) {
    std::string word = words[i];
    if (i == 2 && words[1] == "tracks") word = ":track";
    if (i == 2 && words[1] == "laps" && is_number(word)) word = ":lap";
    // Anything past the API's own depth, or a word it has not, is one route.
    if (i > 3 || word.size() > 16) word = ":other";
    route += "/" + word;
  }
  return route.size() > 64 ? "/api/:other" : route;
}

board_metrics* metrics_start(const std::string& address, int port, std::string* why) {
  auto* m = new board_metrics;
  const std::string where =
      (address.find(':') != std::string::npos ? "[" + address + "]" : address) + ":" +
      std::to_string(port);
  // prometheus-cpp's Exposer says it cannot listen by throwing.
  try {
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
  m->exposer->RegisterCollectable(m->registry);
  return m;
}

int metrics_port(const board_metrics* m) {
  const std::vector<int> ports = m->exposer->GetListeningPorts();
  return ports.empty() ? 0 : ports[0];
}

void metrics_stop(board_metrics* m) { delete m; }

void metrics_answer(board_metrics* m, const request_record& a) {
  if (!m) return;
  const std::string route = metrics_route(a.path);
  m->requests->Add({{"route", route}, {"status", std::to_string(a.status)}}).Increment();
  m->answer_seconds->Add({{"route", route}}, kAnswerBuckets).Observe(a.ms / 1000);
  if (a.status == 429) m->rate_limited->Increment();
  if (route == "/api/laps" && a.method == "POST") {
    if (a.status == 201)
      m->laps_proven->Increment();
    else
      m->laps_refused->Add({{"reason", refusal_reason(a.status)}}).Increment();
  }
}
