// How one server on PostgreSQL hears of the laps every other server commits:
// a connection of its own that LISTENs on the board's channel, on a thread
// of its own. Each lap's transaction sends the track's key there (NOTIFY is
// delivered at commit, and only then), so every listening server hears of it
// as it is committed. A listening connection that fails, or stops answering
// the heartbeat, is opened again; until then the server is not hearing, and
// reads its tables from the database.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct board_log;
struct board_metrics;

// The channel, and the statement each lap's transaction runs with the key.
constexpr const char* kChangeChannel = "vantrel_tables";
constexpr const char* kNotifyChange = "SELECT pg_notify('vantrel_tables', $1)";

class change_listener {
 public:
  // Listens on the database at `url` once started; `heard` gets each
  // track's key, and "" whenever changes may have been missed (the
  // connection was lost, or is new): before hearing() turns false, and
  // before it turns true. Its failures are lines of `log` (board/log.h),
  // or of the program's messages when there is none. Its connection is
  // counted in `metrics` (board/metrics.h) while it is open.
  change_listener(std::string url, std::function<void(const std::string& track)> heard,
                  board_log* log = nullptr, board_metrics* metrics = nullptr);
  // Starts the listening thread; false with *why when it cannot start.
  bool start(std::string* why);
  ~change_listener();
  change_listener(const change_listener&) = delete;
  change_listener& operator=(const change_listener&) = delete;

  bool hearing() const { return hearing_.load(); }

  // What a lap's transaction sends for its track: the key and this
  // server's own mark, so that the listener passes over its own server's
  // news, which that server acted on before it answered.
  std::string news_of(const std::string& track) const { return track + " " + mark_; }

 private:
  void run();
  // Listens on one connection until it fails or the listener stops.
  void listen_once(struct pg_conn* db);
  bool wait_stopping(int ms);
  // Tells a notification of another server's lap, passing over this server's own.
  void tell(const char* news);
  void say(const std::string& line);

  std::string url_;
  std::string mark_;  // this server's, among all on the database
  std::function<void(const std::string&)> heard_;
  board_log* log_;
  board_metrics* metrics_;
  std::atomic<bool> hearing_{false};
  int wake_[2] = {-1, -1};  // a pipe: a byte in it ends the wait on the socket
  std::mutex lock_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread thread_;
};
