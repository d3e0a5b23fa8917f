// The board's store over either database: writer threads, each of which
// commits what has queued up in one transaction and then answers all of it
// (group commit: one sync to disk for many laps, none answered before it),
// and a pool of connections for reads. SQLite has one writer (the file takes
// one at a time); PostgreSQL several, each on a connection of its own.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include "board/change_listener.h"
#include "board/metrics.h"
#include "board/moderation.h"
#include "board/sql_link.h"
#include "board/store.h"
#include "digest/digest.h"

namespace {

// The most writes one commit takes: enough to share a sync among every
// request the server has in hand.
constexpr size_t kMaxBatch = 256;
// Rows read at a time by each_lap and the like.
constexpr long kPage = 500;

// Queries give every value as text, and this turns the integer columns back; text that does not
// begin with a number comes out as 0.
int64_t number(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// A statement that always gives a row (a count, an INSERT ... RETURNING)
// that gave none: a database that is not what the board made.
constexpr const char* kNoRow = "the database gave no row where a statement always gives one";

// lap_of reads these by position, so a change of order here needs the same change there. Queries
// that use it must name laps l and players p, and may add l.keys only as the last column.
constexpr const char* kLapColumns =
    "l.id, l.track, p.name, l.player, l.frames, l.first_frame, l.last_frame, l.split1, l.split2, "
    "l.split3, l.created";

lap_row lap_of(const std::vector<std::string>& r) {
  lap_row lap;
  lap.id = number(r[0]);
  lap.track = r[1];
  lap.player = r[2];
  lap.player_id = number(r[3]);
  lap.frames = number(r[4]);
  lap.first_frame = number(r[5]);
  lap.last_frame = number(r[6]);
  for (int k = 0; k < 3; ++k) lap.splits[k] = number(r[7 + k]);
  lap.when = number(r[10]);
  if (r.size() > 11) lap.keys = r[11];
  return lap;
}

// A write and where it goes in its commit. Every commit takes its rows'
// locks in one order, by this key (the table, then the row's key: a lap's
// track, then its player), so that two writers' commits can never each wait
// for the other's (a deadlock, which PostgreSQL breaks only after a second).
struct write_job {
  sql_work work;
  std::string order;
  // Set by the writer before `done`: whether the job's commit held, and why not.
  bool committed = false;
  std::string why;
  std::promise<void> done;
};

struct write_queue {
  std::deque<write_job*> jobs;
  std::condition_variable ready;
};

std::string lap_order(const std::string& track, int64_t player) {
  char id[24];
  std::snprintf(id, sizeof id, "%020lld", static_cast<long long>(player));
  return "laps " + track + " " + id;
}

// When a connection that failed may be tried again: soon after the first
// failure, then less and less often, so that a database that is down is not
// hammered and one that comes back is used again within seconds.
class reconnect_pace {
 public:
  // True when a try is due; else *why says what the last one met.
  bool due(std::string* why) const {
    if (std::chrono::steady_clock::now() >= next_) return true;
    *why = last_ + " (not tried again yet)";
    return false;
  }
  void failed(const std::string& why) {
    wait_ = std::min(kLongestWait, std::max(kFirstWait, wait_ * 2));
    next_ = std::chrono::steady_clock::now() + wait_;
    last_ = why;
  }
  void opened() { wait_ = std::chrono::milliseconds(0); }

 private:
  static constexpr std::chrono::milliseconds kFirstWait{100}, kLongestWait{2000};
  std::chrono::steady_clock::time_point next_{};
  std::chrono::milliseconds wait_{0};
  std::string last_;
};

// A writer thread's own connection (none while its database is away).
struct writer_link {
  std::unique_ptr<sql_link> link;
  reconnect_pace pace;
  db_state shown = db_state::kClosed;  // as the metrics last showed it
};

// How long a read waits for one of the reading connections to be free.
constexpr std::chrono::seconds kReaderWait{5};

class sql_store : public board_store {
 public:
  using connector = std::function<std::unique_ptr<sql_link>(bool writer, std::string* why)>;

  sql_store(connector connect, int readers, board_metrics* metrics)
      : connect_(std::move(connect)), readers_(readers), metrics_(metrics) {}

  // Every connection is opened before any thread starts, so a database that
  // refuses one (too many clients, say) is a failure naming which.
  bool open(int writers, std::string* why) {
    const int all = writers + readers_;
    std::vector<std::unique_ptr<sql_link>> links;
    for (int c = 0; c < all; ++c) {
      links.push_back(connect_(c < writers, why));
      if (!links.back()) {
        *why += " (connection " + std::to_string(c + 1) + " of the " + std::to_string(all) +
                " this server opens, as --db-connections says)";
        return false;
      }
    }
    for (int r = 0; r < readers_; ++r) idle_.push_back(std::move(links[writers + r]));
    count_readers();
    for (int w = 0; w < writers; ++w) queues_.push_back(std::make_unique<write_queue>());
    // std::thread says it cannot start one by throwing: the one place here.
    try {
      for (int w = 0; w < writers; ++w) {
        auto own = std::make_shared<writer_link>();
        own->link = std::move(links[w]);
        writers_.emplace_back([this, own, w] { write_loop(*own, *queues_[w]); });
      }
    } catch (const std::system_error& e) {
      stop_writers();
      *why = std::string("cannot start a writer thread: ") + e.what();
      return false;
    }
    return true;
  }

  ~sql_store() override { stop_writers(); }

  bool make_schema(const sql_dialect& dialect, std::string* why) {
    return write(
        "",
        [&dialect](sql_link& db, std::string* failed) {
          for (const std::string& statement : dialect.schema)
            if (!db.run(statement, failed)) return false;
          return true;
        },
        why);
  }

  store_add add_player(const std::string& name, const std::string& key, const std::string& hash,
                       int64_t when, std::string* why) override {
    bool added = false;
    if (!write(
            "players " + key,
            [&](sql_link& db, std::string* failed) {
              sql_rows id;
              if (!db.query("INSERT INTO players (name, name_key, token_hash, created) "
                            "VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING RETURNING id",
                            {sql_text(name), sql_text(key), sql_text(hash), sql_int(when)}, &id,
                            failed))
                return false;
              added = !id.empty();
              return true;
            },
            why))
      return store_add::kFailed;
    return added ? store_add::kAdded : store_add::kTaken;
  }

  store_find find_player(const std::string& hash, player_row* player, std::string* why) override {
    sql_rows rows;
    if (!read("SELECT p.id, p.name, b.player, b.why FROM players p LEFT JOIN banned_players b ON "
              "b.player = p.id WHERE p.token_hash = $1",
              {sql_text(hash)}, &rows, why))
      return store_find::kFailed;
    if (rows.empty()) return store_find::kNone;
    player->id = number(rows[0][0]);
    player->name = rows[0][1];
    player->banned = !rows[0][2].empty();
    player->ban_reason = rows[0][3];
    return store_find::kFound;
  }

  bool add_lap(const lap_row& lap, const std::string& address, lap_receipt* receipt,
               std::string* why) override {
    *receipt = lap_receipt();
    if (!write(
            lap_order(lap.track, lap.player_id),
            [&](sql_link& db, std::string* failed) {
              // Tried again alone when a shared commit fails: from the start.
              *receipt = lap_receipt();
              return store_lap(db, lap, address, receipt, failed);
            },
            why))
      return false;
    if (receipt->best) tell_watcher(lap.track);
    return true;
  }

  // The lap's statements in its writer's transaction; false at the first
  // that fails.
  bool store_lap(sql_link& db, const lap_row& lap, const std::string& address, lap_receipt* receipt,
                 std::string* why) {
    bool taken = false;
    if (!path_taken(db, lap, receipt, &taken, why)) return false;
    if (taken) return true;
    sql_rows id;
    if (!db.query(
            "INSERT INTO laps (track, player, frames, first_frame, last_frame, split1, split2, "
            "split3, keys, address, created) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) "
            "RETURNING id",
            {sql_text(lap.track), sql_int(lap.player_id), sql_int(lap.frames),
             sql_int(lap.first_frame), sql_int(lap.last_frame), sql_int(lap.splits[0]),
             sql_int(lap.splits[1]), sql_int(lap.splits[2]), sql_text(lap.keys), sql_text(address),
             sql_int(lap.when)},
            &id, why) ||
        !first_number(id, &receipt->id, why))
      return false;
    bool claimed = false;
    if (!claim_path(db, lap, receipt->id, &claimed, why)) return false;
    if (!claimed) {
      // Another writer stored the path first, in a transaction now done.
      if (!db.change("DELETE FROM laps WHERE id = $1 RETURNING id", {sql_int(receipt->id)}, why))
        return false;
      receipt->id = 0;
      return path_taken(db, lap, receipt, &taken, why);
    }
    sql_rows best_now, best, ahead;
    if (!db.query("INSERT INTO bests (track, player, lap, frames) VALUES ($1, $2, $3, $4) "
                  "ON CONFLICT (track, player) DO UPDATE SET lap = excluded.lap, "
                  "frames = excluded.frames WHERE excluded.frames < bests.frames RETURNING lap",
                  {sql_text(lap.track), sql_int(lap.player_id), sql_int(receipt->id),
                   sql_int(lap.frames)},
                  &best_now, why))
      return false;
    receipt->best = !best_now.empty();
    if (!db.query("SELECT frames, lap FROM bests WHERE track = $1 AND player = $2",
                  {sql_text(lap.track), sql_int(lap.player_id)}, &best, why))
      return false;
    if (best.empty() || best[0].size() < 2) {
      *why = kNoRow;
      return false;
    }
    const int64_t best_lap = number(best[0][1]);
    int64_t faster = 0;
    if (!db.query("SELECT count(*) FROM bests WHERE track = $1 AND (frames < $2 OR (frames = $2 "
                  "AND lap < $3))",
                  {sql_text(lap.track), sql_int(number(best[0][0])), sql_int(best_lap)}, &ahead,
                  why) ||
        !first_number(ahead, &faster, why))
      return false;
    receipt->rank = static_cast<long>(faster) + 1;
    if (!forget_old_laps(db, lap, best_lap, why)) return false;
    // Only a new best changes the table: a slower lap leaves it as it was.
    return !receipt->best || tell_other_servers(db, lap.track, why);
  }

  // Which of the player's laps of a track are kept: the best, the latest
  // laps_kept_ and those the operator hid (kept for the audit); the others
  // go, with their paths, in this commit.
  bool forget_old_laps(sql_link& db, const lap_row& lap, int64_t best_lap, std::string* why) {
    static const char* kOld =
        "SELECT id FROM laps WHERE track = $1 AND player = $2 AND id <> $3 AND id NOT IN "
        "(SELECT id FROM laps WHERE track = $1 AND player = $2 ORDER BY id DESC LIMIT $4) "
        "AND id NOT IN (SELECT lap FROM hidden_laps)";
    const std::vector<sql_value> which = {sql_text(lap.track), sql_int(lap.player_id),
                                          sql_int(best_lap), sql_int(laps_kept_)};
    const std::string in = std::string(" IN (") + kOld + ")";
    return db.change(("DELETE FROM lap_paths WHERE lap" + in + " RETURNING lap").c_str(), which,
                     why) &&
           db.change(("DELETE FROM laps WHERE id" + in + " RETURNING id").c_str(), which, why);
  }

  // *taken: another player has a lap of this path on the track, their
  // name in receipt->path_owner. (The player's own path again is a lap like
  // any other, and never a new best.)
  static bool path_taken(sql_link& db, const lap_row& lap, lap_receipt* receipt, bool* taken,
                         std::string* why) {
    *taken = false;
    if (lap.path.empty()) return true;
    sql_rows seen;
    if (!db.query("SELECT l.player, p.name FROM lap_paths l JOIN players p ON p.id = l.player "
                  "WHERE l.track = $1 AND l.path = $2",
                  {sql_text(lap.track), sql_text(lap.path)}, &seen, why))
      return false;
    if (seen.empty() || number(seen[0][0]) == lap.player_id) return true;
    receipt->path_owner = seen[0][1];
    *taken = true;
    return true;
  }

  // Keeps the lap's path as lap `id`'s if it is new; *claimed false when
  // another player's transaction kept it first (the unique key waits for
  // that one).
  static bool claim_path(sql_link& db, const lap_row& lap, int64_t id, bool* claimed,
                         std::string* why) {
    *claimed = true;
    if (lap.path.empty()) return true;
    sql_rows kept, owner;
    if (!db.query("INSERT INTO lap_paths (track, path, lap, player) VALUES ($1, $2, $3, $4) "
                  "ON CONFLICT DO NOTHING RETURNING lap",
                  {sql_text(lap.track), sql_text(lap.path), sql_int(id), sql_int(lap.player_id)},
                  &kept, why))
      return false;
    if (!kept.empty()) return true;
    if (!db.query("SELECT player FROM lap_paths WHERE track = $1 AND path = $2",
                  {sql_text(lap.track), sql_text(lap.path)}, &owner, why))
      return false;
    *claimed = !owner.empty() && number(owner[0][0]) == lap.player_id;
    return true;
  }

  store_find find_lap(int64_t id, bool with_keys, lap_row* lap, std::string* why) override {
    const std::string sql = std::string("SELECT ") + kLapColumns + (with_keys ? ", l.keys" : "") +
                            " FROM laps l JOIN players p ON p.id = l.player WHERE l.id = $1 AND " +
                            kVisibleLap;
    sql_rows rows;
    if (!read(sql.c_str(), {sql_int(id)}, &rows, why)) return store_find::kFailed;
    if (rows.empty()) return store_find::kNone;
    *lap = lap_of(rows[0]);
    return store_find::kFound;
  }

  bool table(const std::string& track, long limit, long offset, std::vector<table_row>* table,
             std::string* why) override {
    static const std::string sql =
        std::string("SELECT ") + kLapColumns +
        " FROM bests b JOIN laps l ON l.id = b.lap JOIN players p ON p.id = b.player "
        "WHERE b.track = $1 ORDER BY b.frames, b.lap LIMIT $2 OFFSET $3";
    table->clear();
    sql_rows rows;
    if (!read(sql.c_str(), {sql_text(track), sql_int(limit), sql_int(offset)}, &rows, why))
      return false;
    for (const auto& r : rows)
      table->push_back({offset + static_cast<long>(table->size()) + 1, lap_of(r)});
    return true;
  }

  bool summary(const std::string& track, track_summary* s, std::string* why) override {
    *s = track_summary();
    sql_rows rows;
    int64_t players = 0;
    if (!read("SELECT count(*) FROM bests WHERE track = $1", {sql_text(track)}, &rows, why) ||
        !first_number(rows, &players, why))
      return false;
    s->players = static_cast<long>(players);
    std::vector<table_row> first;
    if (!table(track, 1, 0, &first, why)) return false;
    s->has_record = !first.empty();
    if (s->has_record) s->record = first[0].lap;
    return true;
  }

  store_add add_track(const track_row& t, int64_t player_id, std::string* why) override {
    bool added = false;
    if (!write(
            "tracks " + t.key,
            [&](sql_link& db, std::string* failed) {
              sql_rows key;
              if (!db.query("INSERT INTO tracks (key, name, picture, player, created) "
                            "VALUES ($1, $2, $3, $4, $5) ON CONFLICT DO NOTHING RETURNING key",
                            {sql_text(t.key), sql_text(t.name),
                             sql_text(hex_of(t.picture.data(), t.picture.size())),
                             sql_int(player_id), sql_int(t.when)},
                            &key, failed))
                return false;
              added = !key.empty();
              return !added || tell_other_servers(db, t.key, failed);
            },
            why))
      return store_add::kFailed;
    if (!added) return store_add::kTaken;
    tell_watcher(t.key);
    return store_add::kAdded;
  }

  store_find find_track(const std::string& key, bool with_picture, track_row* t,
                        std::string* why) override {
    sql_rows rows;
    if (!read(with_picture ? "SELECT key, name, created, picture FROM tracks WHERE key = $1 AND "
                             "key NOT IN (SELECT key FROM deleted_tracks)"
                           : "SELECT key, name, created FROM tracks WHERE key = $1 AND key NOT IN "
                             "(SELECT key FROM deleted_tracks)",
              {sql_text(key)}, &rows, why))
      return store_find::kFailed;
    if (rows.empty()) return store_find::kNone;
    *t = track_of(rows[0]);
    return store_find::kFound;
  }

  store_find find_author_lap(const std::string& track, bool with_keys, author_lap* lap,
                             std::string* why) override {
    sql_rows rows;
    if (!read(with_keys ? "SELECT frames, keys FROM author_laps WHERE track = $1"
                        : "SELECT frames FROM author_laps WHERE track = $1",
              {sql_text(track)}, &rows, why))
      return store_find::kFailed;
    if (rows.empty()) return store_find::kNone;
    lap->frames = static_cast<long>(number(rows[0][0]));
    if (with_keys) lap->keys = rows[0][1];
    return store_find::kFound;
  }

  bool add_author_lap(const std::string& track, const author_lap& lap, std::string* why) override {
    bool added = false;
    if (!write(
            "tracks " + track,
            [&](sql_link& db, std::string* failed) {
              sql_rows kept;
              if (!db.query("INSERT INTO author_laps (track, frames, keys) VALUES ($1, $2, $3) "
                            "ON CONFLICT DO NOTHING RETURNING track",
                            {sql_text(track), sql_int(lap.frames), sql_text(lap.keys)}, &kept,
                            failed))
                return false;
              added = !kept.empty();
              // The list of tracks shows the targets that follow from it.
              return !added || tell_other_servers(db, track, failed);
            },
            why))
      return false;
    if (added) tell_watcher(track);
    return true;
  }

  bool tracks_added(int64_t player_id, long* count, std::string* why) override {
    sql_rows rows;
    if (!read("SELECT count(*) FROM tracks WHERE player = $1", {sql_int(player_id)}, &rows, why))
      return false;
    *count = rows.empty() || rows[0].empty() ? 0 : static_cast<long>(number(rows[0][0]));
    return true;
  }

  bool tracks(std::vector<track_row>* all, std::string* why) override {
    all->clear();
    sql_rows rows;
    if (!read("SELECT key, name, created FROM tracks WHERE key NOT IN (SELECT key FROM "
              "deleted_tracks) ORDER BY created, key",
              {}, &rows, why))
      return false;
    for (const auto& r : rows) all->push_back(track_of(r));
    return true;
  }

  bool each_player(const std::function<void(const player_row&)>& f, std::string* why) override {
    for (int64_t after = 0;;) {
      sql_rows rows;
      if (!read("SELECT id, name FROM players WHERE id > $1 ORDER BY id LIMIT $2",
                {sql_int(after), sql_int(kPage)}, &rows, why))
        return false;
      for (const auto& r : rows) {
        player_row p;
        p.id = after = number(r[0]);
        p.name = r[1];
        f(p);
      }
      if (rows.size() < static_cast<size_t>(kPage)) return true;
    }
  }

  // Deleted tracks too: the audit drives the laps kept on them.
  bool each_track(const std::function<void(const track_row&)>& f, std::string* why) override {
    sql_rows listed;
    if (!read("SELECT key FROM tracks ORDER BY created, key", {}, &listed, why)) return false;
    for (const auto& one : listed) {
      sql_rows rows;
      if (!read("SELECT key, name, created, picture FROM tracks WHERE key = $1", {sql_text(one[0])},
                &rows, why))
        return false;
      if (!rows.empty()) f(track_of(rows[0]));
    }
    return true;
  }

  bool read_snapshot(const std::string& begin, const sql_work& work, std::string* why) override {
    std::unique_ptr<sql_link> link = take_reader(why);
    if (!link) return false;
    if (link->run(begin, why) && work(*link, why) && link->run("COMMIT", why)) {
      give_back(std::move(link));
      return true;
    }
    const bool gone = link->broken();
    link.reset();  // whatever it was in the middle of goes with it
    give_back(nullptr, gone);
    return false;
  }

  bool write_now(const sql_work& work, std::string* why) override { return write("", work, why); }

  bool each_lap(const std::function<void(const lap_row&)>& f, std::string* why) override {
    // A left join: a lap whose player is gone still comes, for the audit to count.
    static const std::string sql = std::string("SELECT ") + kLapColumns +
                                   ", l.keys FROM laps l LEFT JOIN players p ON p.id = l.player "
                                   "WHERE l.id > $1 ORDER BY l.id LIMIT $2";
    for (int64_t after = 0;;) {
      sql_rows rows;
      if (!read(sql.c_str(), {sql_int(after), sql_int(kPage)}, &rows, why)) return false;
      for (const auto& r : rows) {
        const lap_row lap = lap_of(r);
        after = lap.id;
        f(lap);
      }
      if (rows.size() < static_cast<size_t>(kPage)) return true;
    }
  }

  bool each_best(const std::function<void(const best_row&)>& f, std::string* why) override {
    // Read a page at a time in the table's order, from the last row read on.
    static const std::string sql =
        "SELECT b.track, b.player, p.name, b.lap, l.player, b.frames FROM bests b "
        "LEFT JOIN players p ON p.id = b.player LEFT JOIN laps l ON l.id = b.lap "
        "WHERE b.track > $1 OR (b.track = $1 AND (b.frames > $2 OR (b.frames = $2 AND b.lap > "
        "$3))) ORDER BY b.track, b.frames, b.lap LIMIT $4";
    best_row last;
    last.frames = -1;
    for (;;) {
      sql_rows rows;
      if (!read(sql.c_str(),
                {sql_text(last.track), sql_int(last.frames), sql_int(last.lap), sql_int(kPage)},
                &rows, why))
        return false;
      for (const auto& r : rows) {
        last.track = r[0];
        last.player_id = number(r[1]);
        last.player = r[2];
        last.lap = number(r[3]);
        last.lap_player = number(r[4]);
        last.frames = static_cast<long>(number(r[5]));
        f(last);
      }
      if (rows.size() < static_cast<size_t>(kPage)) return true;
    }
  }

  void watch_changes(std::function<void(const std::string&)> changed) override {
    const std::lock_guard<std::mutex> hold(watch_lock_);
    watcher_ = std::move(changed);
  }

  bool hearing_changes() const override {
    if (listener_) return listener_->hearing();
    return own_changes_only_ && caught_up();
  }

  // SQLite's file has this server alone serving it: its own commits are
  // every lap there is, and an operator's command, which runs in a process
  // of its own, counts itself in the file (board/moderation.h).
  // Its connection for that is opened now, as every other is, and looks
  // once: what was committed before is no news.
  void hear_own_changes() {
    own_changes_only_ = true;
    caught_up();
  }

  // PostgreSQL's other servers: each lap's transaction tells them, and a
  // connection of this server's own hears what they tell.
  bool hear_other_servers(const std::string& url, board_log* log, std::string* why) {
    notify_ = kNotifyChange;
    listener_ = std::make_unique<change_listener>(
        url, [this](const std::string& track) { tell_watcher(track); }, log, metrics_);
    return listener_->start(why);
  }

  // A player's laps of a track kept beside the best: the latest this many.
  void keep_laps(long latest) { laps_kept_ = latest; }

 private:
  // In the lap's own transaction, so the others hear of it at its commit
  // and never of one rolled back.
  bool tell_other_servers(sql_link& db, const std::string& track, std::string* why) {
    return !notify_ || db.change(notify_, {sql_text(listener_->news_of(track))}, why);
  }

  void tell_watcher(const std::string& track) const {
    const std::lock_guard<std::mutex> hold(watch_lock_);
    if (watcher_) watcher_(track);
  }

  // SQLite: whether this server has heard of every operator's command
  // committed by another process, telling the watcher of every table when
  // one came. PRAGMA data_version on a connection of its own moves only when
  // another connection committed, and costs no read of a table; only then is
  // the count of commands read. False (tables read from the file) while that
  // connection cannot be had or read.
  bool caught_up() const {
    const std::lock_guard<std::mutex> hold(other_commits_.lock);
    std::string why;
    sql_rows version;
    int64_t commands = 0;
    if (!other_commits_.link) other_commits_.link = connect_(false, &why);
    if (!other_commits_.link ||
        !other_commits_.link->query("PRAGMA data_version", {}, &version, &why) || version.empty() ||
        version[0].empty()) {
      other_commits_.link.reset();
      other_commits_.version = -1;
      return false;
    }
    const int64_t now = number(version[0][0]);
    if (now == other_commits_.version) return true;
    if (!moderation_count(*other_commits_.link, &commands, &why)) {
      other_commits_.link.reset();
      other_commits_.version = -1;
      return false;
    }
    other_commits_.version = now;
    // The first look is where the count starts: nothing was kept before it.
    if (other_commits_.commands >= 0 && commands != other_commits_.commands) tell_watcher("");
    other_commits_.commands = commands;
    return true;
  }

  static track_row track_of(const std::vector<std::string>& r) {
    track_row t;
    t.key = r[0];
    t.name = r[1];
    t.when = number(r[2]);
    if (r.size() > 3) bytes_of_hex(r[3], &t.picture);
    return t;
  }

  // Runs the work in its writer's next commit and waits for that commit.
  // The writer is the row's own, by its key: two writers never want the
  // same row (which one would wait on until the other commits), and a
  // player's laps on a track come in the order they were sent.
  bool write(std::string order, sql_work work, std::string* why) {
    write_job job{std::move(work), std::move(order), false, {}, {}};
    std::future<void> done = job.done.get_future();
    write_queue& queue = *queues_[std::hash<std::string>{}(job.order) % queues_.size()];
    {
      const std::lock_guard<std::mutex> hold(queue_lock_);
      queue.jobs.push_back(&job);
      metrics_write_queue(metrics_, 1);
    }
    queue.ready.notify_one();
    done.get();
    if (!job.committed) *why = job.why;
    return job.committed;
  }

  void stop_writers() {
    {
      const std::lock_guard<std::mutex> hold(queue_lock_);
      stopping_ = true;
    }
    for (auto& queue : queues_) queue->ready.notify_all();
    for (std::thread& w : writers_) w.join();
    writers_.clear();
  }

  void write_loop(writer_link& own, write_queue& queue) {
    metrics_writer_link(metrics_, &own.shown, db_state::kIdle);
    for (;;) {
      std::vector<write_job*> batch;
      {
        std::unique_lock<std::mutex> hold(queue_lock_);
        queue.ready.wait(hold, [this, &queue] { return stopping_ || !queue.jobs.empty(); });
        if (queue.jobs.empty()) {
          metrics_writer_link(metrics_, &own.shown, db_state::kClosed);
          return;
        }
        while (!queue.jobs.empty() && batch.size() < kMaxBatch) {
          batch.push_back(queue.jobs.front());
          queue.jobs.pop_front();
        }
        metrics_write_queue(metrics_, -static_cast<long>(batch.size()));
      }
      // In the one order every commit keeps; a player's own laps stay in
      // the order they came.
      std::stable_sort(batch.begin(), batch.end(),
                       [](const write_job* a, const write_job* b) { return a->order < b->order; });
      // Usually the whole batch goes in one commit. When one job fails it
      // is rolled back and each job is done again in a commit of its own,
      // so that the one that fails alone hears of it.
      if (!counted_commit(own, batch, nullptr)) {
        for (write_job* job : batch) {
          job->committed = counted_commit(own, {job}, &job->why);
          job->done.set_value();
        }
      } else {
        for (write_job* job : batch) {
          job->committed = true;
          job->done.set_value();
        }
      }
    }
  }

  // commit, its time and writes counted, the writer's connection in use meanwhile.
  bool counted_commit(writer_link& own, const std::vector<write_job*>& jobs, std::string* failed) {
    const metrics_moment began = metrics_now();
    metrics_writer_link(metrics_, &own.shown, own.link ? db_state::kInUse : db_state::kClosed);
    const bool committed = commit(own, jobs, failed);
    metrics_commit(metrics_, began, jobs.size(), committed);
    metrics_writer_link(metrics_, &own.shown, own.link ? db_state::kIdle : db_state::kClosed);
    return committed;
  }

  // The jobs in one transaction: true when committed. On a failure the
  // transaction is rolled back and *failed (if given) holds why: the first
  // error, not the rollback's (SQLite ends a transaction itself when the disk
  // is full, and its ROLLBACK then only says that none is open). A connection
  // that cannot roll back, or has gone, is dropped and opened again later.
  bool commit(writer_link& own, const std::vector<write_job*>& jobs, std::string* failed) {
    std::string why;
    if (!own.link && !open_writer(own, &why)) return fail(why, failed);
    if (run_jobs(own, jobs, &why)) return true;
    // (No link left when BEGIN found it gone and could not open another.)
    std::string rollback;
    if (own.link && !own.link->run("ROLLBACK", &rollback)) own.link.reset();
    if (own.link && own.link->broken()) own.link.reset();
    // Gone now: the next try waits a moment, as after a failed connect.
    if (!own.link) own.pace.failed(why);
    return fail(why, failed);
  }

  // BEGIN, the jobs and COMMIT; false with *why at the first that fails.
  bool run_jobs(writer_link& own, const std::vector<write_job*>& jobs, std::string* why) {
    // The work is the callers' and may meet an exception of a library's
    // (std::bad_alloc above all): on the writer's own thread nothing else
    // would catch it, so here it is a failed commit like any other.
    try {
      if (!begin(own, why)) return false;
      for (write_job* job : jobs)
        if (!job->work(*own.link, why)) return false;
      return own.link->run("COMMIT", why);
    } catch (const std::exception& e) {
      *why = e.what();
      return false;
    }
  }

  bool open_writer(writer_link& own, std::string* why) {
    if (!own.pace.due(why)) return false;
    own.link = connect_(true, why);
    if (!own.link) {
      own.pace.failed(*why);
      return false;
    }
    own.pace.opened();
    return true;
  }

  // BEGIN, on a new connection when the one held is found gone (a database
  // restarted while this writer was idle): nothing was sent on it yet, so
  // trying again on another cannot do anything twice.
  bool begin(writer_link& own, std::string* why) {
    if (own.link->run(own.link->begin_writing(), why)) return true;
    if (!own.link->broken()) return false;
    own.link.reset();
    return open_writer(own, why) && own.link->run(own.link->begin_writing(), why);
  }

  static bool fail(const std::string& why, std::string* failed) {
    if (failed) *failed = why;
    return false;
  }

  // A read on one of the reading connections. One that fails is dropped, and
  // its place opened again by a later read (once its pace allows), so the
  // number of connections never grows past the store's bound.
  // A read is tried once more when its connection is found gone, on a new
  // one: the idle ones went with it (the database restarted, say), and are
  // dropped too, so one read finds that out for all of them.
  bool read(const char* sql, const std::vector<sql_value>& params, sql_rows* rows,
            std::string* why) {
    for (int attempt = 0;; ++attempt) {
      std::unique_ptr<sql_link> link = take_reader(why);
      if (!link) return false;
      if (link->query(sql, params, rows, why)) {
        give_back(std::move(link));
        return true;
      }
      const bool gone = link->broken();
      link.reset();
      give_back(nullptr, gone);
      if (!gone || attempt > 0) return false;
    }
  }

  // An idle reading connection, or a new one in the place of one dropped;
  // nullptr with *why.
  std::unique_ptr<sql_link> take_reader(std::string* why) {
    std::unique_lock<std::mutex> hold(pool_lock_);
    if (!reader_free_.wait_for(hold, kReaderWait, [this] {
          return !idle_.empty() || busy_ + static_cast<int>(idle_.size()) < readers_;
        })) {
      *why = "every one of the " + std::to_string(readers_) + " reading connections stayed busy";
      return nullptr;
    }
    ++busy_;
    if (!idle_.empty()) {
      std::unique_ptr<sql_link> link = std::move(idle_.back());
      idle_.pop_back();
      count_readers();
      return link;
    }
    if (!reader_pace_.due(why)) {
      --busy_;
      return nullptr;
    }
    hold.unlock();
    std::unique_ptr<sql_link> link = connect_(false, why);
    hold.lock();
    if (!link) {
      --busy_;
      reader_pace_.failed(*why);
      reader_free_.notify_one();
      return nullptr;
    }
    reader_pace_.opened();
    count_readers();
    return link;
  }

  // The reading connections for the metrics. Under pool_lock_.
  void count_readers() { metrics_reader_links(metrics_, static_cast<long>(idle_.size()), busy_); }

  // The connection back in the pool; nullptr for one dropped, and with it
  // every idle one when `all_stale`.
  void give_back(std::unique_ptr<sql_link> link, bool all_stale = false) {
    std::vector<std::unique_ptr<sql_link>> stale;
    {
      const std::lock_guard<std::mutex> hold(pool_lock_);
      --busy_;
      if (link) idle_.push_back(std::move(link));
      if (all_stale) stale.swap(idle_);
      count_readers();
    }
    reader_free_.notify_all();
  }

  connector connect_;
  // Each writer's queue, all under one lock.
  std::mutex queue_lock_;
  std::vector<std::unique_ptr<write_queue>> queues_;
  bool stopping_ = false;
  std::vector<std::thread> writers_;
  // The reading connections: at most readers_, idle_ and busy_ together.
  const int readers_;
  long laps_kept_ = 5;
  std::mutex pool_lock_;
  std::condition_variable reader_free_;
  std::vector<std::unique_ptr<sql_link>> idle_;
  int busy_ = 0;
  reconnect_pace reader_pace_;
  board_metrics* metrics_;  // where commits and connections are counted (board/metrics.h)
  // Who hears of changed tables (board/table_memory.h), and how.
  mutable std::mutex watch_lock_;
  std::function<void(const std::string&)> watcher_;
  bool own_changes_only_ = false;
  // SQLite: what this server last saw of other processes' commits.
  struct {
    std::mutex lock;
    std::unique_ptr<sql_link> link;
    int64_t version = -1, commands = -1;
  } mutable other_commits_;
  const char* notify_ = nullptr;
  // Last, so it is stopped first: its thread tells the watcher.
  std::unique_ptr<change_listener> listener_;
};

// PostgreSQL's writers: enough to keep its own group commit busy, a fifth of
// the connections and at most this many. SQLite's file takes one at a time.
constexpr int kPostgresWriters = 8;

int postgres_writers(long connections) {
  return static_cast<int>(std::clamp<long>(connections / 5, 1, kPostgresWriters));
}

}  // namespace

std::vector<std::string> board_schema(const std::string& id_key) {
  return {
      "CREATE TABLE IF NOT EXISTS players (id " + id_key +
          ", name TEXT NOT NULL, name_key TEXT NOT NULL UNIQUE, token_hash TEXT NOT NULL UNIQUE, "
          "created BIGINT NOT NULL)",
      // A picture is kept as hex digits: text is the one kind both stores
      // take and give alike.
      "CREATE TABLE IF NOT EXISTS tracks (key TEXT PRIMARY KEY, name TEXT NOT NULL, "
      "picture TEXT NOT NULL, player BIGINT NOT NULL REFERENCES players (id), "
      "created BIGINT NOT NULL)",
      "CREATE TABLE IF NOT EXISTS laps (id " + id_key +
          ", track TEXT NOT NULL, player BIGINT NOT NULL REFERENCES players (id), "
          "frames BIGINT NOT NULL, first_frame BIGINT NOT NULL, last_frame BIGINT NOT NULL, "
          "split1 BIGINT NOT NULL, split2 BIGINT NOT NULL, split3 BIGINT NOT NULL, "
          "keys TEXT NOT NULL, address TEXT NOT NULL, created BIGINT NOT NULL)",
      // Each player's best lap of each track: the table, read in order.
      "CREATE TABLE IF NOT EXISTS bests (track TEXT NOT NULL, "
      "player BIGINT NOT NULL REFERENCES players (id), lap BIGINT NOT NULL REFERENCES laps (id), "
      "frames BIGINT NOT NULL, PRIMARY KEY (track, player))",
      "CREATE INDEX IF NOT EXISTS bests_table ON bests (track, frames, lap)",
      // A player's laps of a track, latest first: those kept and those not.
      "CREATE INDEX IF NOT EXISTS laps_of_player ON laps (track, player, id)",
      // What each lap of a track is known by (its path), once on the track.
      "CREATE TABLE IF NOT EXISTS lap_paths (track TEXT NOT NULL, path TEXT NOT NULL, "
      "lap BIGINT NOT NULL REFERENCES laps (id), player BIGINT NOT NULL, "
      "PRIMARY KEY (track, path))",
      "CREATE INDEX IF NOT EXISTS lap_paths_lap ON lap_paths (lap)",
      // What the operator did by hand (board/moderation.h), and why.
      "CREATE TABLE IF NOT EXISTS moderation (at BIGINT NOT NULL, act TEXT NOT NULL, "
      "target TEXT NOT NULL, why TEXT NOT NULL)",
      // Each player's track's author lap (board/track_targets.h). No key to
      // tracks: a track deleted leaves it behind, harmless, as the same map
      // added again drives the same lap.
      "CREATE TABLE IF NOT EXISTS author_laps (track TEXT PRIMARY KEY, frames BIGINT NOT NULL, "
      "keys TEXT NOT NULL)",
      // What the operator took off the tables (board/moderation.h): kept
      // apart from what they hide, which stays for the audit.
      "CREATE TABLE IF NOT EXISTS hidden_laps (lap BIGINT PRIMARY KEY REFERENCES laps (id), "
      "at BIGINT NOT NULL, why TEXT NOT NULL)",
      "CREATE TABLE IF NOT EXISTS banned_players (player BIGINT PRIMARY KEY REFERENCES players "
      "(id), name TEXT NOT NULL, at BIGINT NOT NULL, why TEXT NOT NULL)",
      "CREATE TABLE IF NOT EXISTS deleted_tracks (key TEXT PRIMARY KEY, at BIGINT NOT NULL, "
      "why TEXT NOT NULL)",
      // How many such commands were committed: a server on a SQLite file
      // reads it when another process committed, to know its tables changed.
      "CREATE TABLE IF NOT EXISTS moderation_count (id BIGINT PRIMARY KEY, commands BIGINT NOT "
      "NULL)",
      // One row the health check writes, as a lap would be written.
      "CREATE TABLE IF NOT EXISTS board_health (id BIGINT PRIMARY KEY, checked BIGINT NOT NULL)",
  };
}

std::unique_ptr<board_store> open_sqlite_store(const std::string& path,
                                               const store_options& options, std::string* why) {
  // One connection is the writer's, one looks for other processes' commits.
  const int readers = static_cast<int>(std::max<long>(1, options.connections - 2));
  auto store = std::make_unique<sql_store>(
      [path](bool writer, std::string* failed) { return connect_sqlite(path, writer, failed); },
      readers, options.metrics);
  if (!store->open(1, why) || !store->make_schema(sqlite_dialect(), why)) return nullptr;
  store->keep_laps(options.laps_kept);
  store->hear_own_changes();
  return store;
}

std::unique_ptr<board_store> open_postgres_store(const std::string& url,
                                                 const store_options& options, std::string* why) {
  const int writers = postgres_writers(options.connections);
  // One of the connections is the one that listens for other servers' laps.
  const int readers = static_cast<int>(std::max<long>(1, options.connections - writers - 1));
  auto store = std::make_unique<sql_store>(
      [url](bool, std::string* failed) { return connect_postgres(url, failed); }, readers,
      options.metrics);
  if (!store->open(writers, why) || !store->make_schema(postgres_dialect(), why)) return nullptr;
  store->keep_laps(options.laps_kept);
  if (options.listen && !store->hear_other_servers(url, options.log, why)) return nullptr;
  return store;
}

std::unique_ptr<board_store> open_store(const std::string& where, const store_options& options,
                                        std::string* why) {
  if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0)
    return open_postgres_store(where, options, why);
  return open_sqlite_store(where, options, why);
}

bool first_number(const sql_rows& rows, int64_t* n, std::string* why) {
  if (rows.empty() || rows[0].empty()) {
    *why = kNoRow;
    return false;
  }
  *n = number(rows[0][0]);
  return true;
}
