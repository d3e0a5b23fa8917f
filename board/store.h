// Where the board keeps its players, tracks and laps: one interface, two
// stores (SQLite in a file, PostgreSQL through libpq) with the same schema
// and the same answers. Every call may come from any thread. A call that can
// fail returns false (or kFailed) with *why the database's words, which name
// files and hosts: for the log and the operator, never for a client. SQL
// goes only through bound parameters.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/sql_link.h"

struct board_metrics;

// What a look-up found: the row, none, or a store that could not say.
enum class store_find { kFound, kNone, kFailed };
// What an addition did: added, refused as taken (a name, a track's key), or
// nothing, the store failing.
enum class store_add { kAdded, kTaken, kFailed };

struct player_row {
  int64_t id = 0;
  std::string name;
  bool banned = false;     // by the operator (board/moderation.h), for ban_reason
  std::string ban_reason;  // filled by find_player
};

struct lap_row {
  int64_t id = 0;
  std::string track;   // the track's key
  std::string player;  // the player's name
  int64_t player_id = 0;
  long frames = 0;  // the lap's time as stored: last_frame - first_frame when it was proven
  long first_frame = 0, last_frame = 0;
  long splits[3] = {0, 0, 0};
  int64_t when = 0;  // seconds since 1970, UTC
  std::string keys;  // filled only where asked for
  std::string path;  // what the lap is known by (board/lap_check.h: lap_path); given to add_lap
};

// A row of a track's table: the player's best lap and its place.
struct table_row {
  long rank = 0;
  lap_row lap;
};

// A row of a track's table as stored, with what it points at: the player
// (whose name is "" when that player is gone) and the lap's own player.
struct best_row {
  std::string track;
  int64_t player_id = 0;
  std::string player;
  int64_t lap = 0;
  int64_t lap_player = 0;  // 0 when that lap is gone
  long frames = 0;
};

struct track_row {
  std::string key;
  std::string name;
  std::vector<uint8_t> picture;  // the PCX, filled only where asked for
  int64_t when = 0;
};

// What a track's table says in short: how many players, and the record.
struct track_summary {
  long players = 0;
  bool has_record = false;
  lap_row record;
};

// A player's track's author lap: the auto-driver's lap of it, driven by the
// board when the track came (board/track_targets.h).
struct author_lap {
  long frames = 0;   // the lap's time as the board proved it; 0: the auto-driver laps it not
  std::string keys;  // the kept keys, as a lap's (board/lap_check.h); filled only where asked for
};

struct lap_receipt {
  int64_t id = 0;
  long rank = 0;      // the player's place on the track after this lap
  bool best = false;  // this lap is the player's new best there
  // Not empty when another player has a lap of this path on the track: their
  // name, and nothing was stored.
  std::string path_owner;
};

class board_store {
 public:
  virtual ~board_store() = default;
  // kTaken when the name (without regard to case) is.
  virtual store_add add_player(const std::string& name, const std::string& name_key,
                               const std::string& token_hash, int64_t when, std::string* why) = 0;
  virtual store_find find_player(const std::string& token_hash, player_row* player,
                                 std::string* why) = 0;
  // Stores a proven lap, durably, before it returns: lap.keys, lap.track,
  // lap.player_id, frames and splits, lap.when.
  virtual bool add_lap(const lap_row& lap, const std::string& address, lap_receipt* receipt,
                       std::string* why) = 0;
  virtual store_find find_lap(int64_t id, bool with_keys, lap_row* lap, std::string* why) = 0;
  // Each player's best lap once, by frames, ties by the earlier lap.
  virtual bool table(const std::string& track, long limit, long offset,
                     std::vector<table_row>* rows, std::string* why) = 0;
  virtual bool summary(const std::string& track, track_summary* summary, std::string* why) = 0;
  // kTaken when a track of that key is there already.
  virtual store_add add_track(const track_row& track, int64_t player_id, std::string* why) = 0;
  virtual store_find find_track(const std::string& key, bool with_picture, track_row* track,
                                std::string* why) = 0;
  // The author lap kept for the track; kNone when none is (not driven yet).
  virtual store_find find_author_lap(const std::string& track, bool with_keys, author_lap* lap,
                                     std::string* why) = 0;
  // Keeps the track's author lap, durably, unless one is kept already.
  virtual bool add_author_lap(const std::string& track, const author_lap& lap,
                              std::string* why) = 0;
  // How many tracks the player has added.
  virtual bool tracks_added(int64_t player_id, long* count, std::string* why) = 0;
  // The tracks players added, oldest first, without their pictures.
  virtual bool tracks(std::vector<track_row>* all, std::string* why) = 0;
  // Everything, for the audit and the export, in the order it came. A lap
  // whose player is gone comes with the player's name "". False with *why
  // when a read fails part way (f has seen the rows before it).
  virtual bool each_player(const std::function<void(const player_row&)>& f, std::string* why) = 0;
  virtual bool each_track(const std::function<void(const track_row&)>& f, std::string* why) = 0;
  virtual bool each_lap(const std::function<void(const lap_row&)>& f, std::string* why) = 0;
  // Every track's table as the API serves it: by track, then in its order.
  virtual bool each_best(const std::function<void(const best_row&)>& f, std::string* why) = 0;

  // Who to tell of every table that may have changed from now on: a track's
  // key once a lap on it (or the track itself) is committed, by this server
  // or, on PostgreSQL, by any other on the database; "" for every table at
  // once. nullptr: no one. Called from the store's own threads.
  virtual void watch_changes(std::function<void(const std::string& track)> changed) {
    (void)changed;
  }
  // Whether every change is being told now: while false (a store that
  // cannot tell, or PostgreSQL's listening connection away), tables are
  // read from the store each time. On SQLite it first looks whether another
  // process committed an operator's command, and tells of every table if so.
  virtual bool hearing_changes() const { return false; }
  // Runs work on a writer's connection in its next commit and waits for that
  // commit: the health check and the operator's commands, which are rare
  // and write in a few statements of their own. False with *why when the
  // work or the commit failed (nothing of it kept). A commit shared with
  // other writes that fails runs the work again in one of its own.
  virtual bool write_now(const sql_work& work, std::string* why) = 0;
  // Runs work on a reading connection inside one transaction begun with
  // `begin` (the store's words for a read-only snapshot): the export, which
  // sees the board at one commit however long it reads.
  virtual bool read_snapshot(const std::string& begin, const sql_work& work, std::string* why) = 0;
};

// How a store uses its database.
struct board_log;

struct store_options {
  // Connections to the database at once, writers and readers together; all
  // are opened at the start, and one that fails later is opened again (no
  // sooner than a moment after the last try), never one more.
  long connections = 40;
  // A player's laps of a track that are kept beside their best: the latest
  // this many. The others go in the commit of the lap that pushes them out.
  long laps_kept = 5;
  // Where the writers' commits and queue and the connections are counted
  // (board/metrics.h); nullptr: nowhere.
  board_metrics* metrics = nullptr;
  // On PostgreSQL, a connection of its own hears other servers' laps, for
  // the tables in memory: a command that answers nothing from them (an
  // audit, an export) has no need of one.
  bool listen = true;
  board_log* log = nullptr;  // where the listening connection's failures go (board/log.h)
};

// The store for --db: a postgresql:// (or postgres://) URL, else a SQLite
// file, made with the schema if new; nullptr with *why.
std::unique_ptr<board_store> open_store(const std::string& where, const store_options& options,
                                        std::string* why);
std::unique_ptr<board_store> open_sqlite_store(const std::string& path,
                                               const store_options& options, std::string* why);
std::unique_ptr<board_store> open_postgres_store(const std::string& url,
                                                 const store_options& options, std::string* why);
