// Where the board keeps its players, tracks and laps: one interface, two
// stores (SQLite in a file, PostgreSQL through libpq) with the same schema
// and the same answers. Every call may come from any thread; a store that
// fails throws store_error. SQL goes only through bound parameters.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class sql_link;

struct store_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct player_row {
  int64_t id = 0;
  std::string name;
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
  // False when the name (without regard to case) is taken.
  virtual bool add_player(const std::string& name, const std::string& name_key,
                          const std::string& token_hash, int64_t when) = 0;
  virtual bool find_player(const std::string& token_hash, player_row* player) = 0;
  // Stores a proven lap, durably, before it returns: lap.keys, lap.track,
  // lap.player_id, frames and splits, lap.when.
  virtual lap_receipt add_lap(const lap_row& lap, const std::string& address) = 0;
  virtual bool find_lap(int64_t id, bool with_keys, lap_row* lap) = 0;
  // Each player's best lap once, by frames, ties by the earlier lap.
  virtual std::vector<table_row> table(const std::string& track, long limit, long offset) = 0;
  virtual track_summary summary(const std::string& track) = 0;
  // False when a track of that key is there already.
  virtual bool add_track(const track_row& track, int64_t player_id) = 0;
  virtual bool find_track(const std::string& key, bool with_picture, track_row* track) = 0;
  // How many tracks the player has added.
  virtual long tracks_added(int64_t player_id) = 0;
  // The tracks players added, oldest first, without their pictures.
  virtual std::vector<track_row> tracks() = 0;
  // Everything, for the audit and the export, in the order it came. A lap
  // whose player is gone comes with the player's name "".
  virtual void each_player(const std::function<void(const player_row&)>& f) = 0;
  virtual void each_track(const std::function<void(const track_row&)>& f) = 0;
  virtual void each_lap(const std::function<void(const lap_row&)>& f) = 0;
  // Every track's table as the API serves it: by track, then in its order.
  virtual void each_best(const std::function<void(const best_row&)>& f) = 0;

  // Who to tell of every table that may have changed from now on: a track's
  // key once a lap on it (or the track itself) is committed, by this server
  // or, on PostgreSQL, by any other on the database; "" for every table at
  // once. nullptr: no one. Called from the store's own threads.
  virtual void watch_changes(std::function<void(const std::string& track)> changed) {
    (void)changed;
  }
  // Whether every change is being told now: while false (a store that
  // cannot tell, or PostgreSQL's listening connection away), tables are
  // read from the store each time.
  virtual bool hearing_changes() const { return false; }
  // Runs work on a writer's connection in its next commit and waits for that
  // commit: the health check and the operator's commands, which are rare
  // and write in a few statements of their own. Throws store_error.
  virtual void write_now(const std::function<void(sql_link&)>& work) = 0;
  // Runs work on a reading connection inside one transaction begun with
  // `begin` (the store's words for a read-only snapshot): the export, which
  // sees the board at one commit however long it reads. Throws store_error.
  virtual void read_snapshot(const std::string& begin,
                             const std::function<void(sql_link&)>& work) = 0;
};

// How a store uses its database.
struct store_options {
  // Connections to the database at once, writers and readers together; all
  // are opened at the start, and one that fails later is opened again (no
  // sooner than a moment after the last try), never one more.
  long connections = 40;
  // A player's laps of a track that are kept beside their best: the latest
  // this many. The others go in the commit of the lap that pushes them out.
  long laps_kept = 5;
};

// The store for --db: a postgresql:// (or postgres://) URL, else a SQLite
// file, made with the schema if new. Throws store_error.
std::unique_ptr<board_store> open_store(const std::string& where, const store_options& options);
std::unique_ptr<board_store> open_sqlite_store(const std::string& path,
                                               const store_options& options);
std::unique_ptr<board_store> open_postgres_store(const std::string& url,
                                                 const store_options& options);
