// vantrel-board: the board where every lap is proven by driving its keys.
//
//   vantrel-board serve [--db FILE|URL] [--listen ADDR:PORT] [--site DIR] [limits]
//   vantrel-board audit [--db FILE|URL | --from EXPORT]
//   vantrel-board export [--db FILE|URL]
//   vantrel-board new-key|players|laps|hide-lap|show-lap|ban|unban|rename|delete-track ...
//     (the operator's commands: board/moderation.h)
//   vantrel-board submit|top|ghost|login ... (board/client.h)
//
// Exit status: 0 done (audit: every lap drives its time), 1 a failure (audit:
// a lap that does not), 2 a command line that makes no sense.
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "board/api.h"
#include "board/audit.h"
#include "board/backup.h"
#include "board/client.h"
#include "board/config.h"
#include "board/health.h"
#include "board/health_client.h"
#include "board/http_server.h"
#include "board/log.h"
#include "board/metrics.h"
#include "board/moderation.h"
#include "board/players.h"
#include "board/service_watch.h"
#include "board/settings_file.h"
#include "board/snapshot.h"
#include "board/store.h"
#include "board/track_targets.h"
#include "host/whole_number.h"
#include "platform/platform.h"
#include "system/system.h"
#include "vantrel_version.h"

namespace {

constexpr const char* kOtherUsage =
    "       vantrel-board audit [--config FILE] [--db FILE|URL | --from EXPORT]\n"
    "       vantrel-board export [--config FILE] [--db FILE|URL]\n"
    "       vantrel-board backup [--config FILE] [--db FILE] FILE\n"
    "       vantrel-board import [--config FILE] [--db FILE|URL] EXPORT\n"
    "       vantrel-board new-key NAME --why TEXT [--config FILE] [--db FILE|URL]\n"
    "       vantrel-board players [--config FILE] [--db FILE|URL]\n"
    "       vantrel-board laps --player NAME [--config FILE] [--db FILE|URL]\n"
    "       vantrel-board hide-lap ID --why TEXT [--config FILE] [--db FILE|URL]\n"
    "       vantrel-board show-lap ID [--why TEXT] [--config FILE] [--db FILE|URL]\n"
    "       vantrel-board ban NAME --why TEXT [--config FILE] [--db FILE|URL]\n"
    "       vantrel-board unban NAME [--why TEXT] [--config FILE] [--db FILE|URL]\n"
    "       vantrel-board rename OLD NEW [--why TEXT] [--config FILE] [--db FILE|URL]\n"
    "       vantrel-board delete-track KEY --why TEXT [--config FILE] [--db FILE|URL]\n"
    "       vantrel-board health [--config FILE] [--listen ADDR:PORT | --url URL] [--wait "
    "SECONDS]\n";

// Options of one command alone, which serve does not take.
bool command_only(const std::string& name) {
  return name == "--from" || name == "--why" || name == "--player" || name == "--url" ||
         name == "--wait";
}

// The usage: serve's options from the one table, then the other commands.
std::string usage() {
  std::string u = "usage: vantrel-board serve [OPTION VALUE]...\n";
  for (size_t i = 0; i < kBoardOptionCount; ++i) {
    const board_option& o = kBoardOptions[i];
    if (command_only(o.name)) continue;
    std::string line = std::string("    ") + o.name + " " + o.value;
    line.resize(std::max<size_t>(line.size() + 1, 32), ' ');
    u += line + o.help + "\n";
  }
  return u + kOtherUsage;
}

int usage_error(const std::string& what) {
  plat_message("%s", what.c_str());
  std::fprintf(stderr, "%s%s\n", usage().c_str(), kClientUsage);
  return 2;
}

[[noreturn]] void fatal(const std::string& what) { plat_fatal("%s", what.c_str()); }

// A command of the operator's reads one thing at a time: a writer (for the
// schema) and a reader are all it needs, and on PostgreSQL the listener.
const store_options kOneAtATime = {3};
// The audit and the export answer nothing from the tables in memory, so
// they need no connection that hears of other servers' laps.
const store_options kReadingOnly = {.connections = 3, .listen = false};

// Parses the options a command takes into *c; "" or why not.
std::string parse(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
                  board_config* c) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& o = args[i];
    bool known = false;
    for (const std::string& a : allowed) known = known || a == o;
    const board_option* option = find_board_option(o);
    if (!known || !option) return "unknown option '" + o + "'";
    if (i + 1 >= args.size()) return "option " + o + " needs a value";
    std::string why;
    if (!set_board_option(*option, args[++i], c, &why)) return why;
  }
  return "";
}

// The command's options into *c: the settings file's (--config FILE) first,
// then the command line's, which win. -1, or the status to end with: a line
// of the file the board cannot use is named as FILE:LINE and it goes no further.
int read_options(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
                 board_config* c) {
  board_config given;
  const std::string problem = parse(args, allowed, &given);
  if (!problem.empty()) return usage_error(problem);
  if (!given.config.empty()) {
    std::string why;
    if (!read_board_settings(given.config, c, &why)) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 2;
    }
  }
  parse(args, allowed, c);  // as above: it cannot fail now
  return -1;
}

// Every option of the table: what serve takes.
std::vector<std::string> all_options() {
  std::vector<std::string> names;
  for (size_t i = 0; i < kBoardOptionCount; ++i)
    if (!command_only(kBoardOptions[i].name)) names.push_back(kBoardOptions[i].name);
  return names;
}

// The operator's commands on a store (board/moderation.h): the words each
// takes before its options, and whether it needs --why.
struct operator_command {
  const char* name;
  std::vector<const char*> words;  // for the usage's lines: "NAME", "ID"
  bool needs_why;
};

const operator_command kOperatorCommands[] = {
    {"new-key", {"NAME"}, true},
    {"players", {}, false},
    {"laps", {}, false},
    {"hide-lap", {"ID"}, true},
    {"show-lap", {"ID"}, false},
    {"ban", {"NAME"}, true},
    {"unban", {"NAME"}, false},
    {"rename", {"OLD", "NEW"}, false},
    {"delete-track", {"KEY"}, true},
};

const operator_command* find_operator_command(const std::string& name) {
  for (const operator_command& o : kOperatorCommands)
    if (name == o.name) return &o;
  return nullptr;
}

std::unique_ptr<board_store> open_or_fail(const std::string& db, const store_options& options) {
  std::string why;
  std::unique_ptr<board_store> store = open_store(db, options, &why);
  if (!store) fatal("cannot open the board: " + why);
  return store;
}

// Where the store is, for the listening line: a URL's host and database,
// never its password.
std::string store_words(const std::string& db) {
  if (db.rfind("postgres", 0) == 0) return "PostgreSQL";
  return "SQLite " + db;
}

// The metrics' listener for --metrics-listen, said where; nullptr for none.
board_metrics* start_metrics(const std::string& listen) {
  if (listen.empty()) return nullptr;
  std::string address, why;
  int port = 0;
  parse_listen_address(listen, &address, &port);  // checked as it was read
  board_metrics* metrics = metrics_start(address, port, &why);
  if (!metrics) fatal(why);
  const std::string shown = address.find(':') != std::string::npos ? "[" + address + "]" : address;
  std::printf("%s: metrics on http://%s:%d/metrics\n", plat_program_name(), shown.c_str(),
              metrics_port(metrics));
  return metrics;
}

// One of kOperatorCommands: its words, then its options, then the act.
int run_operator_command(const operator_command& o, const std::vector<std::string>& args,
                         board_config* c) {
  const std::string command = o.name;
  std::vector<std::string> options, words;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i].rfind("--", 0) == 0) {
      options.push_back(args[i]);
      if (i + 1 < args.size()) options.push_back(args[++i]);
    } else if (words.size() < o.words.size()) {
      words.push_back(args[i]);
    } else {
      return usage_error(command + " does not take '" + args[i] + "'");
    }
  }
  if (words.size() < o.words.size()) {
    std::string wanted;
    for (const char* w : o.words) wanted += std::string(" ") + w;
    return usage_error(command + " needs" + wanted);
  }
  const int status = read_options(options, {"--db", "--config", "--why", "--player"}, c);
  if (status >= 0) return status;
  if (o.needs_why && c->why.empty())
    return usage_error(command + " needs --why TEXT: the reason, kept with the act");
  if (command == "laps" && c->player.empty()) return usage_error("laps needs --player NAME");
  long lap = 0;
  if (command == "hide-lap" || command == "show-lap") {
    std::string why;
    if (!parse_whole(words[0], 1, LONG_MAX, &lap, &why))
      return usage_error(command + " takes a lap's number: " + why);
  }
  std::unique_ptr<board_store> store = open_or_fail(c->db, kOneAtATime);
  const bool postgresql = store_engine(c->db) == "postgresql";
  std::string why;
  bool done = true;
  if (command == "players") {
    done = moderation_players(store.get(), stdout, &why);
  } else if (command == "laps") {
    switch (moderation_laps(store.get(), c->player, stdout, &why)) {
      case store_find::kFound:
        break;
      case store_find::kNone:
        fatal("no player " + c->player + " on the board");
      case store_find::kFailed:
        done = false;
    }
  } else if (command == "new-key") {
    std::string key;
    done = moderation_new_key(store.get(), words[0], c->why, &key, &why);
    if (done) std::printf("%s\n", key.c_str());
  } else if (command == "hide-lap") {
    done = moderation_hide_lap(store.get(), postgresql, lap, c->why, &why);
  } else if (command == "show-lap") {
    done = moderation_show_lap(store.get(), postgresql, lap, c->why, &why);
  } else if (command == "ban") {
    done = moderation_ban(store.get(), postgresql, words[0], c->why, &why);
  } else if (command == "unban") {
    done = moderation_unban(store.get(), postgresql, words[0], c->why, &why);
  } else if (command == "rename") {
    done = moderation_rename(store.get(), postgresql, words[0], words[1], c->why, &why);
  } else if (command == "delete-track") {
    done = moderation_delete_track(store.get(), postgresql, words[0], c->why, &why);
  }
  if (!done) fatal(why);
  // An act that changed the board says so, for the operator who typed it.
  const std::string target = words.empty() ? "" : words[0];
  if (command == "hide-lap") std::printf("lap %s hidden\n", target.c_str());
  if (command == "show-lap") std::printf("lap %s shown again\n", target.c_str());
  if (command == "ban") std::printf("%s banned\n", target.c_str());
  if (command == "unban") std::printf("%s no longer banned\n", target.c_str());
  if (command == "rename")
    std::printf("%s is now %s\n", target.c_str(), tidy_name(words[1]).c_str());
  if (command == "delete-track") std::printf("track %s deleted\n", target.c_str());
  return 0;
}

int serve(const board_config& c) {
  http_options http = c.http;
  if (!parse_listen_address(c.listen, &http.address, &http.port))
    return usage_error("--listen takes ADDR:PORT (an IP address and a port), not '" + c.listen +
                       "'");
  std::string wrong;
  if (!parse_trusted_proxies(c.trust_proxy, &http.trusted_proxies, &wrong))
    return usage_error(wrong);
  // Every thread started from here on leaves SIGTERM and SIGINT to this one.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  log_format format = log_format::kText;
  if (!parse_log_format(c.log_format, &format))
    return usage_error("--log-format takes text or json, not '" + c.log_format + "'");

  std::string cannot;
  board_log* log =
      log_open(format, static_cast<size_t>(c.log_lines), STDOUT_FILENO, STDERR_FILENO, &cannot);
  if (!log) fatal(cannot);
  // The metrics first: the store counts its connections from the first.
  board_metrics* metrics = start_metrics(c.metrics_listen);
  store_options store_use = c.store;
  store_use.metrics = metrics;
  store_use.log = log;  // the listening connection's failures, on the log's queue
  std::unique_ptr<board_store> store = open_or_fail(c.db, store_use);
  http.log = log;
  http.metrics = metrics;
  board_service board(store.get(), c.limits);
  board.metrics = metrics;
  board.checks.count_in(metrics);
  board.site = c.site;
  board.log = log;
  board.health.engine = store_engine(c.db);
  board.health.wait_ms = c.health_wait_ms;
  std::string cannot_check;
  if (!board.checks.started(&cannot_check)) fatal(cannot_check);
  drive_missing_author_laps(board);
  int port = 0;
  std::string error;
  http_server* server = http_start(
      http, [&board](const api_request& r) { return handle_request(board, r); }, &port, &error);
  if (!server) fatal(error);
  const std::string shown =
      http.address.find(':') != std::string::npos ? "[" + http.address + "]" : http.address;
  std::printf("%s: listening on http://%s:%d/ (%s)\n", plat_program_name(), shown.c_str(), port,
              store_words(c.db).c_str());
  std::fflush(stdout);
  std::string cannot_watch;
  service_watch* watch =
      service_watch_start(board_url_of_listen(shown + ":" + std::to_string(port)), &cannot_watch);
  if (!watch && !cannot_watch.empty()) fatal(cannot_watch);
  int signal = 0;
  sigwait(&stop, &signal);
  service_watch_stop(watch);
  http_stop(server);
  health_stop(board.health);
  board.checks.stop();  // an old track's author lap being driven is kept first
  store.reset();        // the writer's last commit, then the store is closed
  log_close(log);
  metrics_stop(metrics);
  std::printf("%s: stopped by %s, every answered lap stored\n", plat_program_name(),
              signal == SIGTERM ? "SIGTERM" : "SIGINT");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  plat_set_program_name("vantrel-board");
  if (argc < 2)
    return usage_error(
        "expected a command: serve, audit, export, import, backup, health, an operator's command "
        "(new-key, players, laps, hide-lap, show-lap, ban, unban, rename, delete-track), submit, "
        "top, ghost or login");
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "--help" || command == "-h") {
    std::printf("%s%s\n", usage().c_str(), kClientUsage);
    return 0;
  }
  if (command == "--version") {
    std::printf("vantrel-board %s\n", kVantrelVersion);
    return 0;
  }
  if (sodium_init() < 0) fatal("the system's random source cannot be opened");
  board_config c;
  if (command == "serve") {
    const int status = read_options(args, all_options(), &c);
    if (status >= 0) return status;
    return serve(c);
  }
  if (command == "audit") {
    const int status = read_options(args, {"--db", "--from", "--config"}, &c);
    if (status >= 0) return status;
    std::string error;
    long bad = 0;
    if (!c.from.empty()) {
      bad = audit_export(c.from, stdout, &error);
    } else {
      std::unique_ptr<board_store> store = open_or_fail(c.db, kReadingOnly);
      bad = audit_store(store.get(), stdout, &error);
    }
    if (bad < 0) fatal(error);
    return bad == 0 ? 0 : 1;
  }
  if (command == "export") {
    const int status = read_options(args, {"--db", "--config"}, &c);
    if (status >= 0) return status;
    std::unique_ptr<board_store> store = open_or_fail(c.db, kReadingOnly);
    std::string error;
    if (!export_snapshot(store.get(), store_engine(c.db) == "postgresql", stdout, &error))
      fatal(error);
    return 0;
  }
  if (const operator_command* o = find_operator_command(command))
    return run_operator_command(*o, args, &c);
  if (command == "backup" || command == "import") {
    // The one word that is not an option is the file: the copy, or the export.
    std::vector<std::string> options;
    std::string file;
    for (size_t i = 0; i < args.size(); ++i) {
      if (args[i].rfind("--", 0) == 0) {
        options.push_back(args[i]);
        if (i + 1 < args.size()) options.push_back(args[++i]);
      } else if (file.empty()) {
        file = args[i];
      } else {
        return usage_error(command + " takes one file, not '" + args[i] + "' too");
      }
    }
    if (file.empty()) return usage_error(command + " needs a file");
    const int status = read_options(options, {"--db", "--config"}, &c);
    if (status >= 0) return status;
    std::string error;
    if (command == "import") {
      std::unique_ptr<board_store> store = open_or_fail(c.db, kOneAtATime);
      const long laps =
          import_snapshot(store.get(), store_engine(c.db) == "postgresql", file, &error);
      if (laps < 0) fatal(error);
      std::printf("%ld laps driven again and loaded\n", laps);
      return 0;
    }
    if (store_engine(c.db) != "sqlite")
      return usage_error(
          "backup copies a SQLite board; for PostgreSQL, pg_dump --format=custom --file FILE URL "
          "takes one consistent copy");
    if (!backup_sqlite_board(c.db, file, &error)) fatal(error);
    return 0;
  }
  if (command == "health") {
    const int status = read_options(args, {"--config", "--listen", "--url", "--wait"}, &c);
    if (status >= 0) return status;
    const std::string url = c.url.empty() ? board_url_of_listen(c.listen) : c.url;
    return health_command(url, c.wait_seconds);
  }
  if (command == "submit" || command == "top" || command == "ghost" || command == "login")
    return client_command(command, args);
  return usage_error("unknown command '" + command + "'");
}
