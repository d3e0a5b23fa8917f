#include "board/http_server.h"

#include <arpa/inet.h>
#include <linux/tcp.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "board/address_group.h"
#include "board/log.h"
#include "board/metrics.h"
#include "host/whole_number.h"
#include "system/system.h"

namespace {

using clock_type = std::chrono::steady_clock;

// How often the deadline keeper looks at the connections.
constexpr auto kDeadlineLook = std::chrono::milliseconds(200);

// How often a stopping server looks whether the requests in hand are answered.
constexpr auto kDrainLook = std::chrono::milliseconds(20);

// Connections the library may hold past --max-connections: those cut to make
// room for a new one, until it sees them closed.
long connection_slack(long max_connections) { return std::max(16L, max_connections / 8); }

// Descriptors beyond two for each connection (its socket, and a site file it
// sends): the store's connections, the log, the library's own.
constexpr long kOtherFiles = 256;

// Where a connection is, each step with a deadline of its own but the board's.
enum class step {
  head,     // waiting for a request's head: from the connection's start or its last answer
  body,     // the head is in, the body is coming
  board,    // all in: the board's own time is not the client's
  sending,  // the answer is going out as the client reads it
};

// What the server knows of one connection: its socket, its step and when that
// step must end.
struct connection_watch {
  int fd = -1;
  std::string group;  // whom it counts against (board/address_group.h)
  step now = step::head;
  clock_type::time_point began;       // of its request (or of its wait for one)
  clock_type::time_point step_began;  // of its step
  clock_type::time_point deadline;    // of its step; none while the board works
  bool cut = false;
  // Sending: what the client had acknowledged of the connection's bytes when
  // its answer began to go, when the socket can say (TCP's own count).
  bool measured = false;
  uint64_t acked_before = 0;
};

// The bytes of a TCP connection its peer has acknowledged so far; false if
// the socket cannot say.
bool bytes_acked(int fd, uint64_t* acked) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
      size < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked)
    return false;
  *acked = info.tcpi_bytes_acked;
  return true;
}

// One request being read: its body so far.
struct pending_request {
  std::string body;
  bool headed = false;              // its head has been looked at
  bool answered = false;            // refused on its head alone
  bool too_big = false;             // its body went past the limit
  bool too_many_arguments = false;  // its query had more than the server reads
  // Answered on a thread of its own (answer_may_wait), the connection
  // suspended meanwhile: the request, and its answer once `ready`.
  bool waiting = false;
  std::atomic<bool> ready{false};
  api_request request;
  api_response response;
  std::chrono::steady_clock::time_point began;
};

// What one request's head says of its body: every Content-Length and
// Transfer-Encoding it sent.
struct body_framing {
  std::vector<std::string> lengths, encodings;
};

MHD_Result collect_framing(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto* framing = static_cast<body_framing*>(cls);
  if (strcasecmp(key, "Content-Length") == 0) framing->lengths.push_back(value ? value : "");
  if (strcasecmp(key, "Transfer-Encoding") == 0) framing->encodings.push_back(value ? value : "");
  return MHD_YES;
}

// What is wrong with a request's head, with the status that says so; "" if
// nothing. Where two readers of the head could disagree on where its body
// ends (a proxy in front and this server), the request is refused rather
// than read one way.
std::string head_problem(MHD_Connection* c, const char* version, int* status) {
  *status = 400;
  if (version && std::strcmp(version, "HTTP/1.1") == 0 &&
      !MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Host"))
    return "an HTTP/1.1 request needs a Host header";
  body_framing framing;
  MHD_get_connection_values(c, MHD_HEADER_KIND, collect_framing, &framing);
  if (!framing.lengths.empty() && !framing.encodings.empty())
    return "a request has a Content-Length or a Transfer-Encoding, not both";
  for (const std::string& length : framing.lengths)
    if (length != framing.lengths.front()) return "two different Content-Lengths";
  if (framing.encodings.size() > 1) return "more than one Transfer-Encoding";
  if (!framing.encodings.empty() && strcasecmp(framing.encodings.front().c_str(), "chunked") != 0) {
    *status = 501;
    return "no Transfer-Encoding is taken but chunked";
  }
  return "";
}

// The body's type as the API compares it: lower case, without parameters.
std::string body_type(MHD_Connection* c) {
  const char* type = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Content-Type");
  std::string out;
  for (const char* t = type; t && *t && *t != ';'; ++t)
    if (*t != ' ' && *t != '\t')
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(*t)));
  return out;
}

}  // namespace

class http_server {
 public:
  http_options options;
  http_handler handler;
  MHD_Daemon* daemon = nullptr;
  std::mutex watch_lock;
  std::map<MHD_Connection*, connection_watch*> watched;
  std::map<std::string, long> groups;  // connections open from each address group
  long live = 0;                       // connections open and not cut
  std::thread keeper;
  std::mutex keeper_lock;
  std::condition_variable keeper_wake;
  bool stopping = false;
  std::atomic<bool> closing{false};  // stopping: every answer closes its connection

  // Moves the connection to its next step and sets that step's deadline:
  // a request's head within --head-seconds of its start (or of the answer
  // before it), its body within --request-seconds; an answer of `bytes`
  // within --request-seconds and what the slowest reader allowed needs for
  // its bytes.
  void set_step(MHD_Connection* c, step next, uint64_t bytes = 0) {
    const std::lock_guard<std::mutex> hold(watch_lock);
    auto found = watched.find(c);
    if (found == watched.end()) return;
    connection_watch& w = *found->second;
    const auto now = clock_type::now();
    const std::chrono::seconds request(options.request_seconds);
    w.step_began = now;
    if (next == step::head) {
      w.began = now;
      w.deadline = now + std::chrono::seconds(options.head_seconds);
    }
    if (next == step::body) w.deadline = w.began + request;
    if (next == step::sending) {
      const uint64_t rate = static_cast<uint64_t>(options.slowest_reader) * 1024;
      w.deadline = now + request + std::chrono::seconds(bytes / rate);
      w.measured = bytes_acked(w.fd, &w.acked_before);
    }
    w.now = next;
  }

  // Shuts the connection's socket; the library then sees it closed and lets
  // it go. `limit`: the option whose limit cut it, for the metrics (nullptr:
  // the server is stopping). Under watch_lock.
  void cut(connection_watch& w, const char* limit) {
    shutdown(w.fd, SHUT_RDWR);
    w.cut = true;
    --live;
    metrics_connections(options.metrics, live);
    if (limit) metrics_connection_refused(options.metrics, limit);
  }

  // With every place taken, one connection is cut for a new one: the one
  // longest waiting for a request or sending its head (idle, or a holder of a
  // half-sent one), else the one longest sending its body, else the answer
  // read the slowest; never one the board is answering. False if none could
  // go. Under watch_lock.
  bool make_room(const connection_watch* newcomer) {
    const auto now = clock_type::now();
    connection_watch* victim = nullptr;
    double victim_pace = 0;
    for (auto& [connection, w] : watched) {
      if (w == newcomer || w->cut || w->now == step::board) continue;
      const double pace = w->now == step::sending ? reading_pace(*w, now) : 0;
      const bool better =
          !victim || w->now < victim->now ||
          (w->now == victim->now &&
           (w->now == step::sending ? pace < victim_pace : w->step_began < victim->step_began));
      if (better) {
        victim = w;
        victim_pace = pace;
      }
    }
    if (!victim) return false;
    cut(*victim, "max_connections");
    return true;
  }

  // Bytes a second the client has taken of its answer so far (the answer's
  // age alone where the socket cannot say: the older, the slower).
  static double reading_pace(const connection_watch& w, clock_type::time_point now) {
    const double seconds = std::chrono::duration<double>(now - w.step_began).count() + 1e-3;
    uint64_t acked = 0;
    if (!w.measured || !bytes_acked(w.fd, &acked)) return 1 / seconds;
    return static_cast<double>(acked - w.acked_before) / seconds;
  }

  // Whether a peer's address is one whose connections are not counted: a
  // trusted proxy speaks for many clients.
  bool counted(const std::string& group) const {
    return options.trusted_proxies.empty() || !address_trusted(options.trusted_proxies, group);
  }

  // Whether an answer's reader, past its first --request-seconds, has taken
  // less than --slowest-reader KiB for each second since: read at that rate
  // all along, it finishes when the answer's fixed deadline would come.
  bool reads_too_slowly(const connection_watch& w, clock_type::time_point now) const {
    const double late = std::chrono::duration<double>(now - w.step_began).count() -
                        static_cast<double>(options.request_seconds);
    uint64_t acked = 0;
    if (late <= 0 || !bytes_acked(w.fd, &acked)) return now > w.deadline;
    const double wanted = late * static_cast<double>(options.slowest_reader) * 1024;
    return static_cast<double>(acked - w.acked_before) < wanted;
  }

  // Shuts the socket of every connection past its step's deadline; the
  // server then sees it closed and lets it go.
  void keep_deadlines() {
    std::unique_lock<std::mutex> wait(keeper_lock);
    while (!keeper_wake.wait_for(wait, kDeadlineLook, [this] { return stopping; })) {
      const auto now = clock_type::now();
      const std::lock_guard<std::mutex> hold(watch_lock);
      for (auto& [connection, watch] : watched) {
        if (watch->cut || watch->now == step::board) continue;
        const bool measured = watch->now == step::sending && watch->measured;
        if (measured ? reads_too_slowly(*watch, now) : now > watch->deadline)
          cut(*watch, watch->now == step::head ? "head_seconds"
                      : measured               ? "slowest_reader"
                                               : "request_seconds");
      }
    }
  }
};

namespace {

std::string client_address(MHD_Connection* c) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  return address_text(info ? info->client_addr : nullptr);
}

MHD_Result join_forwarded(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto* joined = static_cast<std::string*>(cls);
  if (value && strcasecmp(key, "X-Forwarded-For") == 0) {
    if (!joined->empty()) *joined += ',';
    *joined += value;
  }
  return MHD_YES;
}

// The client's address: the peer's, or from a trusted proxy the one its
// X-Forwarded-For headers name (board/proxy_address.h).
std::string request_address(const http_server& server, MHD_Connection* c) {
  const std::string peer = client_address(c);
  if (server.options.trusted_proxies.empty()) return peer;
  std::string forwarded;
  MHD_get_connection_values(c, MHD_HEADER_KIND, join_forwarded, &forwarded);
  return forwarded_client(server.options.trusted_proxies, peer, forwarded);
}

// One line a request, put on the log's queue: the log never waits on its reader.
void log_request(const http_server& server, const std::string& id, const std::string& address,
                 const char* method, const char* url, int status, size_t bytes,
                 clock_type::time_point began) {
  request_record r;
  r.id = id;
  r.address = address;
  r.method = loggable(method);
  r.path = loggable(url);
  r.status = status;
  r.bytes = bytes;
  r.ms = std::chrono::duration<double, std::milli>(clock_type::now() - began).count();
  log_request(server.options.log, r);
  metrics_answer(server.options.metrics, r);
}

uint64_t answer_bytes(const api_response& r) { return r.file >= 0 ? r.file_size : r.body.size(); }

// `close`: the connection ends after it (a request refused on its head, whose
// body, if any, is not read).
MHD_Result answer(http_server& server, MHD_Connection* c, const api_response& r,
                  bool close_after = false) {
  // A file goes from the disk as the client reads it (the library's own
  // sending from a descriptor, which closes it): never whole in memory.
  MHD_Response* response =
      r.file >= 0 ? MHD_create_response_from_fd64(r.file_size, r.file)
                  : MHD_create_response_from_buffer(r.body.size(), const_cast<char*>(r.body.data()),
                                                    MHD_RESPMEM_MUST_COPY);
  if (!response) {
    if (r.file >= 0) close(r.file);
    return MHD_NO;
  }
  MHD_add_response_header(response, "Content-Type", r.type.c_str());
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  if (!r.request_id.empty())
    MHD_add_response_header(response, "X-Request-Id", r.request_id.c_str());
  if (!r.etag.empty()) MHD_add_response_header(response, "ETag", r.etag.c_str());
  if (!r.retry_after.empty())
    MHD_add_response_header(response, "Retry-After", r.retry_after.c_str());
  if (!r.cache.empty())
    MHD_add_response_header(response, "Cache-Control", r.cache.c_str());
  else if (r.type == "application/json")
    MHD_add_response_header(response, "Cache-Control", "no-store");
  // A client refused for its size or for a request not as HTTP has it has
  // nothing more to say on this connection.
  if (close_after || r.status == 400 || r.status == 413 || server.closing)
    MHD_add_response_header(response, "Connection", "close");
  const MHD_Result queued = MHD_queue_response(c, static_cast<unsigned>(r.status), response);
  MHD_destroy_response(response);
  if (queued == MHD_YES) server.set_step(c, step::sending, answer_bytes(r));
  return queued;
}

// Whether the client has closed its side of the connection (or it broke):
// a request it has given up on.
bool client_has_gone(MHD_Connection* c) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
  if (!info) return true;
  pollfd p{info->connect_fd, POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

MHD_Result refuse_early(http_server& server, MHD_Connection* c, pending_request* p, int status,
                        const std::string& why, const char* method, const char* url) {
  p->answered = true;
  api_response r = error_response(status, why);
  r.request_id = new_request_id();
  log_request(server, r.request_id, request_address(server, c), method, url, status, r.body.size(),
              clock_type::now());
  return answer(server, c, r, true);
}

// Logs the request's answer and queues it.
MHD_Result finish(http_server& server, MHD_Connection* c, const api_request& r,
                  api_response response, clock_type::time_point began) {
  if (r.method == "HEAD") response.body.clear();
  response.request_id = r.id;
  log_request(server, r.id, r.address, r.method.c_str(), r.path.c_str(), response.status,
              answer_bytes(response), began);
  return answer(server, c, response);
}

// Answers a request that may wait (an upload waiting for its check) on a
// thread of its own, the connection suspended meanwhile: the server's thread
// goes on with the other connections it holds, whose deadlines would
// otherwise run out behind the wait. Resumed, the library asks on_request
// again, which queues the answer. The stop waits for it as for any request
// in hand (the connection stays at step::board until it is answered).
void answer_apart(http_server& server, MHD_Connection* c, pending_request* p, api_request r,
                  clock_type::time_point began) {
  p->request = std::move(r);
  p->began = began;
  p->waiting = true;
  MHD_suspend_connection(c);
  auto work = [&server, c, p] {
    p->response = server.handler(p->request);
    p->ready = true;
    // The last act: the connection, p with it, may be done with at once.
    MHD_resume_connection(c);
  };
  try {
    std::thread(work).detach();
  } catch (const std::system_error&) {
    work();  // no thread to be had: answered here, as any other request
  }
}

MHD_Result collect_argument(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto* query = static_cast<std::map<std::string, std::string>*>(cls);
  // Keeps at most 32 names. Below that a repeated name takes its last value, and one without a
  // value becomes an empty string. MHD_YES asks for the next argument.
  if (query->size() < 32) (*query)[key] = value ? value : "";
  return MHD_YES;
}

MHD_Result on_request(void* cls, MHD_Connection* c, const char* url, const char* method,
                      const char* version, const char* upload, size_t* upload_size,
                      void** context) {
  http_server& server = *static_cast<http_server*>(cls);
  auto* p = static_cast<pending_request*>(*context);
  if (!p) {  // on_uri makes it; this is for a head the library took without
    p = new pending_request;
    *context = p;
  }
  if (!p->headed) {
    p->headed = true;
    server.set_step(c, step::body);
    if (p->too_many_arguments)
      return refuse_early(
          server, c, p, 414,
          "more than " + std::to_string(server.options.max_arguments) + " query arguments", method,
          url);
    int status = 0;
    const std::string problem = head_problem(c, version, &status);
    if (!problem.empty()) return refuse_early(server, c, p, status, problem, method, url);
    const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Content-Length");
    if (length && std::strtoull(length, nullptr, 10) > server.options.max_body)
      return refuse_early(server, c, p, 413, "the body is larger than 1 MiB", method, url);
    return MHD_YES;
  }
  if (*upload_size > 0) {
    // Past the limit the rest is read and let go (the request's deadline
    // bounds how long), and refused at its end: the library answers no
    // sooner once a body is coming.
    if (p->body.size() + *upload_size > server.options.max_body) {
      p->too_big = true;
      p->body.clear();
    }
    if (!p->too_big) p->body.append(upload, *upload_size);
    *upload_size = 0;
    return MHD_YES;
  }
  if (p->answered) return MHD_YES;
  if (p->waiting) {  // resumed: its answer is ready
    if (!p->ready) return MHD_YES;
    p->waiting = false;
    p->answered = true;
    return finish(server, c, p->request, std::move(p->response), p->began);
  }
  server.set_step(c, step::board);
  if (p->too_big)
    return refuse_early(server, c, p, 413, "the body is larger than 1 MiB", method, url);
  const auto began = clock_type::now();
  api_request r;
  r.method = method;
  r.path = url;
  MHD_get_connection_values(c, MHD_GET_ARGUMENT_KIND, collect_argument, &r.query);
  const char* authorization = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Authorization");
  if (authorization) r.authorization = authorization;
  r.content_type = body_type(c);
  const char* tags = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "If-None-Match");
  if (tags) r.if_none_match = tags;
  r.body = std::move(p->body);
  r.address = request_address(server, c);
  r.client_gone = [c] { return client_has_gone(c); };
  r.id = new_request_id();
  if (answer_may_wait(r)) {
    answer_apart(server, c, p, std::move(r), began);
    return MHD_YES;
  }
  return finish(server, c, r, server.handler(r), began);
}

void on_completed(void* cls, MHD_Connection* c, void** context, MHD_RequestTerminationCode) {
  delete static_cast<pending_request*>(*context);
  *context = nullptr;
  http_server& server = *static_cast<http_server*>(cls);
  // The next request on this connection starts its clock now.
  server.set_step(c, step::head);
}

// As soon as a request's line is in, before the library reads its query:
// one with more arguments than the server reads has them dropped here (the
// library would otherwise fill the connection's memory with them and answer
// nothing) and is refused once its head is in.
void* on_uri(void* cls, const char* uri, MHD_Connection*) {
  const http_server& server = *static_cast<http_server*>(cls);
  auto* p = new pending_request;
  char* query = const_cast<char*>(std::strchr(uri, '?'));
  if (query) {
    long arguments = 1;
    for (const char* q = query; *q; ++q) arguments += *q == '&' || *q == ';';
    if (arguments > server.options.max_arguments) {
      p->too_many_arguments = true;
      query[1] = '\0';
    }
  }
  return p;
}

// Before a connection is taken: refused if its address group has its
// connections already.
MHD_Result on_accept(void* cls, const sockaddr* address, socklen_t) {
  http_server& server = *static_cast<http_server*>(cls);
  const std::string group = address_group(address);
  const std::lock_guard<std::mutex> hold(server.watch_lock);
  if (!server.counted(address_text(address))) return MHD_YES;
  auto found = server.groups.find(group);
  if (found == server.groups.end() || found->second < server.options.address_connections)
    return MHD_YES;
  metrics_connection_refused(server.options.metrics, "address_connections");
  return MHD_NO;
}

void on_connection(void* cls, MHD_Connection* c, void** socket_context,
                   MHD_ConnectionNotificationCode code) {
  http_server& server = *static_cast<http_server*>(cls);
  const std::lock_guard<std::mutex> hold(server.watch_lock);
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    const MHD_ConnectionInfo* fd = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
    const MHD_ConnectionInfo* peer = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    const sockaddr* address = peer ? peer->client_addr : nullptr;
    const auto now = clock_type::now();
    auto* watch = new connection_watch;
    watch->fd = fd ? fd->connect_fd : -1;
    if (server.counted(address_text(address))) watch->group = address_group(address);
    watch->began = watch->step_began = now;
    watch->deadline = now + std::chrono::seconds(server.options.head_seconds);
    *socket_context = watch;
    if (watch->fd < 0) return;
    server.watched[c] = watch;
    ++server.live;
    metrics_connections(server.options.metrics, server.live);
    // Two from one group may pass the look before either is counted: the
    // later is cut here.
    const bool crowded =
        !watch->group.empty() && ++server.groups[watch->group] > server.options.address_connections;
    if (crowded)
      server.cut(*watch, "address_connections");
    else if (server.live > server.options.max_connections && !server.make_room(watch))
      server.cut(*watch, "max_connections");
  } else {
    auto* watch = static_cast<connection_watch*>(*socket_context);
    *socket_context = nullptr;
    if (!watch) return;
    if (server.watched.erase(c) != 0) {
      if (!watch->cut) metrics_connections(server.options.metrics, --server.live);
      if (!watch->group.empty() && --server.groups[watch->group] <= 0)
        server.groups.erase(watch->group);
    }
    delete watch;
  }
}

void log_library(void* cls, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  std::string line = text;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  board_log* log = static_cast<http_server*>(cls)->options.log;
  if (log)
    log_error(log, "", "http: " + line);
  else
    plat_message("http: %s", line.c_str());
}

}  // namespace

bool parse_listen_address(const std::string& text, std::string* address, int* port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 >= text.size()) return false;
  std::string host = text.substr(0, colon);
  long number = 0;
  std::string why;
  if (!parse_whole(text.substr(colon + 1), 0, 65535, &number, &why)) return false;
  *port = static_cast<int>(number);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  unsigned char probe[sizeof(in6_addr)];
  if (inet_pton(AF_INET, host.c_str(), probe) != 1 && inet_pton(AF_INET6, host.c_str(), probe) != 1)
    return false;
  *address = host;
  return true;
}

// Makes room for the connections among the descriptors the process may open:
// the soft limit raised as far as it needs (and the hard limit lets), else
// --max-connections lowered to what fits, and said.
void fit_descriptor_limit(http_options* options) {
  auto needed = [](long connections) {
    return 2 * (connections + connection_slack(connections)) + kOtherFiles;
  };
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return;
  const rlim_t want = static_cast<rlim_t>(needed(options->max_connections));
  if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < want) {
    files.rlim_cur = files.rlim_max == RLIM_INFINITY ? want : std::min(want, files.rlim_max);
    if (setrlimit(RLIMIT_NOFILE, &files) != 0) getrlimit(RLIMIT_NOFILE, &files);
  }
  if (files.rlim_cur == RLIM_INFINITY || files.rlim_cur >= want) return;
  long fits = options->max_connections;
  while (fits > 1 && static_cast<rlim_t>(needed(fits)) > files.rlim_cur) --fits;
  plat_message("at most %lu files open (ulimit -n): --max-connections %ld lowered to %ld",
               static_cast<unsigned long>(files.rlim_cur), options->max_connections, fits);
  options->max_connections = fits;
  options->address_connections = std::min(options->address_connections, fits);
}

http_server* http_start(const http_options& options, http_handler handler, int* port,
                        std::string* error) {
  auto* server = new http_server;
  server->options = options;
  fit_descriptor_limit(&server->options);
  const long connections = server->options.max_connections;
  server->handler = std::move(handler);
  sockaddr_storage where{};
  // poll(), not epoll: with a pool of threads over epoll, the library's
  // quiesce at the stop races a worker taking the listening socket out of its
  // own epoll set and aborts the server (seen once in a few hundred SIGTERMs
  // with requests in flight); over poll the quiesce only signals each worker.
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL | MHD_USE_ITC |
                   MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
  if (options.address.find(':') != std::string::npos) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&where);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(static_cast<uint16_t>(options.port));
    inet_pton(AF_INET6, options.address.c_str(), &a->sin6_addr);
    // [::] is every address, IPv4's too, as servers take it.
    flags |= IN6_IS_ADDR_UNSPECIFIED(&a->sin6_addr) ? MHD_USE_DUAL_STACK : MHD_USE_IPv6;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&where);
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<uint16_t>(options.port));
    inet_pton(AF_INET, options.address.c_str(), &a->sin_addr);
  }
  unsigned threads = static_cast<unsigned>(options.threads);
  if (threads == 0) threads = std::max(4u, 2 * std::thread::hardware_concurrency());
  server->daemon = MHD_start_daemon(
      flags, static_cast<uint16_t>(options.port), on_accept, server, on_request, server,
      MHD_OPTION_EXTERNAL_LOGGER, log_library, server, MHD_OPTION_SOCK_ADDR, &where,
      MHD_OPTION_THREAD_POOL_SIZE, threads, MHD_OPTION_CONNECTION_LIMIT,
      static_cast<unsigned>(connections + connection_slack(connections)),
      MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(options.idle_seconds),
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, options.max_head, MHD_OPTION_NOTIFY_COMPLETED,
      on_completed, server, MHD_OPTION_NOTIFY_CONNECTION, on_connection, server,
      MHD_OPTION_URI_LOG_CALLBACK, on_uri, server, MHD_OPTION_END);
  if (!server->daemon) {
    *error = "cannot listen on " + options.address + ":" + std::to_string(options.port) + ": " +
             std::strerror(errno);
    delete server;
    return nullptr;
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(server->daemon, MHD_DAEMON_INFO_BIND_PORT);
  *port = info ? info->port : options.port;
  // std::thread says it cannot start one by throwing.
  try {
    server->keeper = std::thread([server] { server->keep_deadlines(); });
  } catch (const std::system_error& e) {
    *error = std::string("cannot start the thread that keeps the deadlines: ") + e.what();
    MHD_stop_daemon(server->daemon);
    delete server;
    return nullptr;
  }
  return server;
}

void http_stop(http_server* server) {
  // No new connections from here on; the listening socket is ours to close.
  const MHD_socket listening = MHD_quiesce_daemon(server->daemon);
  if (listening != MHD_INVALID_SOCKET) close(listening);
  // Every request in hand is answered, the connection closed after it; one
  // waiting for a request (or still sending its head) is closed now. The
  // steps' deadlines still bound how long a client can hold this up.
  server->closing = true;
  for (;;) {
    {
      const std::lock_guard<std::mutex> hold(server->watch_lock);
      long in_hand = 0;
      for (auto& [connection, watch] : server->watched) {
        if (watch->cut) continue;
        if (watch->now == step::head)
          server->cut(*watch, nullptr);
        else
          ++in_hand;
      }
      if (in_hand == 0) break;
    }
    std::this_thread::sleep_for(kDrainLook);
  }
  MHD_stop_daemon(server->daemon);
  {
    const std::lock_guard<std::mutex> hold(server->keeper_lock);
    server->stopping = true;
  }
  server->keeper_wake.notify_all();
  server->keeper.join();
  delete server;
}
