// The board's store over either database: writer threads, each of which
// commits what has queued up in one transaction and then answers all of it
// (group commit: one sync to disk for many laps, none answered before it),
// and a pool of connections for reads. SQLite has one writer (the file takes
// one at a time); PostgreSQL several, each on a connection of its own.
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <thread>

#include "board/digest.h"
#include "board/sql_link.h"
#include "board/store.h"

namespace {

// The most writes one commit takes: enough to share a sync among every
// request the server has in hand.
constexpr size_t kMaxBatch = 256;
// Rows read at a time by each_lap and the like.
constexpr long kPage = 500;

// Queries give every value as text, and this turns the integer columns back; text that does not
// begin with a number comes out as 0.
int64_t number(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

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

using write_work = std::function<void(sql_link&)>;

// One caller's write, which lives on that caller's stack in write(). The queue and the batches
// hold plain pointers to it, valid because the caller waits on done.
struct write_job {
  write_work work;
  std::promise<void> done;
};

class sql_store : public board_store {
 public:
  sql_store(std::function<std::unique_ptr<sql_link>(bool writer)> connect, int writers, int readers)
      : connect_(std::move(connect)), readers_wanted_(readers) {
    for (int w = 0; w < writers; ++w) {
      std::shared_ptr<sql_link> link = connect_(true);
      writers_.emplace_back([this, link]() mutable { write_loop(link); });
    }
  }

  ~sql_store() override {
    {
      // The flag is set under the lock, or a writer could test it, miss the change and then sleep
      // through the notification.
      const std::lock_guard<std::mutex> hold(queue_lock_);
      stopping_ = true;
    }
    queue_ready_.notify_all();
    for (std::thread& w : writers_) w.join();
  }

  void make_schema(const sql_dialect& dialect) {
    // One write, so the statements share a transaction. The PostgreSQL schema counts on that: its
    // advisory lock is held until the transaction ends, and so covers the tables made after it.
    write([&dialect](sql_link& db) {
      for (const std::string& statement : dialect.schema) db.run(statement);
    });
  }

  bool add_player(const std::string& name, const std::string& key, const std::string& hash,
                  int64_t when) override {
    bool added = false;
    write([&](sql_link& db) {
      // A name key or token hash that is already there makes the insert do nothing and return no
      // row. That gives false, not an exception that would make the whole batch run again.
      added = !db.query(
                     "INSERT INTO players (name, name_key, token_hash, created) "
                     "VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING RETURNING id",
                     {sql_text(name), sql_text(key), sql_text(hash), sql_int(when)})
                   .empty();
    });
    return added;
  }

  bool find_player(const std::string& hash, player_row* player) override {
    const sql_rows rows =
        read("SELECT id, name FROM players WHERE token_hash = $1", {sql_text(hash)});
    if (rows.empty()) return false;
    player->id = number(rows[0][0]);
    player->name = rows[0][1];
    return true;
  }

  lap_receipt add_lap(const lap_row& lap, const std::string& address) override {
    lap_receipt receipt;
    // The lap, the player's best and the rank go in one transaction, so a lap is not stored
    // without its effect on bests. The work may run twice, when its batch fails; each run sets id,
    // best and rank anew.
    write([&](sql_link& db) {
      const sql_rows id = db.query(
          "INSERT INTO laps (track, player, frames, first_frame, last_frame, split1, split2, "
          "split3, keys, address, created) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) "
          "RETURNING id",
          {sql_text(lap.track), sql_int(lap.player_id), sql_int(lap.frames),
           sql_int(lap.first_frame), sql_int(lap.last_frame), sql_int(lap.splits[0]),
           sql_int(lap.splits[1]), sql_int(lap.splits[2]), sql_text(lap.keys), sql_text(address),
           sql_int(lap.when)});
      receipt.id = number(id.at(0).at(0));
      // A row comes back when the player had no best on this track or this lap has fewer frames.
      // An equal time changes nothing, so the earlier lap stays the best.
      receipt.best =
          !db.query(
                 "INSERT INTO bests (track, player, lap, frames) VALUES ($1, $2, $3, $4) "
                 "ON CONFLICT (track, player) DO UPDATE SET lap = excluded.lap, "
                 "frames = excluded.frames WHERE excluded.frames < bests.frames RETURNING lap",
                 {sql_text(lap.track), sql_int(lap.player_id), sql_int(receipt.id),
                  sql_int(lap.frames)})
               .empty();
      // Read again because the rank is that of the player's best, which may be an older lap than
      // this one.
      const sql_rows best =
          db.query("SELECT frames, lap FROM bests WHERE track = $1 AND player = $2",
                   {sql_text(lap.track), sql_int(lap.player_id)});
      // Ties go to the lower lap id, the same order table() uses. With bests of 900 (lap 5), 900
      // (lap 7) and 950, the holder of lap 7 has one ahead and gets rank 2.
      const sql_rows ahead = db.query(
          "SELECT count(*) FROM bests WHERE track = $1 AND (frames < $2 OR (frames = $2 AND lap < "
          "$3))",
          {sql_text(lap.track), sql_int(number(best.at(0)[0])), sql_int(number(best.at(0)[1]))});
      receipt.rank = static_cast<long>(number(ahead.at(0).at(0))) + 1;
    });
    return receipt;
  }

  bool find_lap(int64_t id, bool with_keys, lap_row* lap) override {
    const std::string sql = std::string("SELECT ") + kLapColumns + (with_keys ? ", l.keys" : "") +
                            " FROM laps l JOIN players p ON p.id = l.player WHERE l.id = $1";
    const sql_rows rows = read(sql.c_str(), {sql_int(id)});
    if (rows.empty()) return false;
    *lap = lap_of(rows[0]);
    return true;
  }

  std::vector<table_row> table(const std::string& track, long limit, long offset) override {
    static const std::string sql =
        std::string("SELECT ") + kLapColumns +
        " FROM bests b JOIN laps l ON l.id = b.lap JOIN players p ON p.id = b.player "
        "WHERE b.track = $1 ORDER BY b.frames, b.lap LIMIT $2 OFFSET $3";
    // Ranks are counted from the offset: with offset 50 the first row gets 50 + 0 + 1 = 51.
    std::vector<table_row> table;
    for (const auto& r : read(sql.c_str(), {sql_text(track), sql_int(limit), sql_int(offset)}))
      table.push_back({offset + static_cast<long>(table.size()) + 1, lap_of(r)});
    return table;
  }

  track_summary summary(const std::string& track) override {
    track_summary s;
    s.players = static_cast<long>(
        number(read("SELECT count(*) FROM bests WHERE track = $1", {sql_text(track)}).at(0).at(0)));
    const std::vector<table_row> first = table(track, 1, 0);
    s.has_record = !first.empty();
    if (s.has_record) s.record = first[0].lap;
    return s;
  }

  bool add_track(const track_row& t, int64_t player_id) override {
    bool added = false;
    write([&](sql_link& db) {
      // The picture goes in as hex, which track_of turns back. A key already there returns no row,
      // and the first track under it stays as it is.
      added = !db.query(
                     "INSERT INTO tracks (key, name, picture, player, created) "
                     "VALUES ($1, $2, $3, $4, $5) ON CONFLICT DO NOTHING RETURNING key",
                     {sql_text(t.key), sql_text(t.name),
                      sql_text(hex_of(t.picture.data(), t.picture.size())), sql_int(player_id),
                      sql_int(t.when)})
                   .empty();
    });
    return added;
  }

  bool find_track(const std::string& key, bool with_picture, track_row* t) override {
    const sql_rows rows =
        read(with_picture ? "SELECT key, name, created, picture FROM tracks WHERE key = $1"
                          : "SELECT key, name, created FROM tracks WHERE key = $1",
             {sql_text(key)});
    if (rows.empty()) return false;
    *t = track_of(rows[0]);
    return true;
  }

  std::vector<track_row> tracks() override {
    std::vector<track_row> all;
    for (const auto& r : read("SELECT key, name, created FROM tracks ORDER BY created, key", {}))
      all.push_back(track_of(r));
    return all;
  }

  void each_player(const std::function<void(const player_row&)>& f) override {
    // Pages go by the last id seen, not by an offset, so each read starts right after it. A page
    // of fewer than 500 rows is the last: 1000 players take three reads, of 500, 500 and 0.
    for (int64_t after = 0;;) {
      const sql_rows rows = read("SELECT id, name FROM players WHERE id > $1 ORDER BY id LIMIT $2",
                                 {sql_int(after), sql_int(kPage)});
      for (const auto& r : rows) f({after = number(r[0]), r[1]});
      if (rows.size() < static_cast<size_t>(kPage)) return;
    }
  }

  void each_track(const std::function<void(const track_row&)>& f) override {
    // tracks() lists without pictures and each is then fetched alone, so only one picture at a
    // time is held here.
    for (const track_row& listed : tracks()) {
      track_row t;
      if (find_track(listed.key, true, &t)) f(t);
    }
  }

  void each_lap(const std::function<void(const lap_row&)>& f) override {
    static const std::string sql = std::string("SELECT ") + kLapColumns +
                                   ", l.keys FROM laps l JOIN players p ON p.id = l.player "
                                   "WHERE l.id > $1 ORDER BY l.id LIMIT $2";
    // Paged as in each_player, so at most one page of key scripts is in memory. f runs with no
    // link taken, since read() has given it back by then.
    for (int64_t after = 0;;) {
      const sql_rows rows = read(sql.c_str(), {sql_int(after), sql_int(kPage)});
      for (const auto& r : rows) {
        const lap_row lap = lap_of(r);
        after = lap.id;
        f(lap);
      }
      if (rows.size() < static_cast<size_t>(kPage)) return;
    }
  }

 private:
  static track_row track_of(const std::vector<std::string>& r) {
    track_row t;
    t.key = r[0];
    t.name = r[1];
    t.when = number(r[2]);
    if (r.size() > 3) bytes_of_hex(r[3], &t.picture);
    return t;
  }

  // Runs the work in the writer's next commit and waits for that commit.
  void write(write_work work) {
    // The work may refer to the caller's locals, since this call does not return before it has
    // run. It must also bear being run again after a rollback.
    write_job job{std::move(work), {}};
    std::future<void> done = job.done.get_future();
    {
      const std::lock_guard<std::mutex> hold(queue_lock_);
      queue_.push_back(&job);
    }
    queue_ready_.notify_one();
    // Rethrows here, on the caller's thread, what the writer stored for a job that failed.
    done.get();
  }

  void write_loop(std::shared_ptr<sql_link> link) {
    for (;;) {
      std::vector<write_job*> batch;
      {
        // Held only while jobs are taken, so that others can queue theirs during the commit, to go
        // in a later batch.
        std::unique_lock<std::mutex> hold(queue_lock_);
        queue_ready_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
        // Woken with nothing queued means stopping; while jobs remain, a stopping writer goes on
        // with them.
        if (queue_.empty()) return;
        while (!queue_.empty() && batch.size() < kMaxBatch) {
          batch.push_back(queue_.front());
          queue_.pop_front();
        }
      }
      // Usually the whole batch goes in one commit. When one job fails it
      // is rolled back and each job is done again in a commit of its own,
      // so that the one that fails alone hears of it.
      if (!commit(link, batch, nullptr))
        for (write_job* job : batch) {
          std::exception_ptr failed;
          commit(link, {job}, &failed);
          if (failed)
            job->done.set_exception(failed);
          else
            job->done.set_value();
        }
      else
        for (write_job* job : batch) job->done.set_value();
    }
  }

  // The jobs in one transaction: true when committed. On a failure the
  // transaction is rolled back and *failed (if given) holds why.
  bool commit(std::shared_ptr<sql_link>& link, const std::vector<write_job*>& jobs,
              std::exception_ptr* failed) {
    try {
      // A link is made again after a failure (a restarted database, say).
      if (!link) link = connect_(true);
      link->run("BEGIN");
      try {
        // In queue order on one connection, so a job sees the rows of those before it.
        for (write_job* job : jobs) job->work(*link);
        link->run("COMMIT");
        return true;
      } catch (const store_error&) {
        link->run("ROLLBACK");
        throw;
      }
    } catch (const std::exception& e) {
      if (!dynamic_cast<const store_error*>(&e) || !link) link.reset();
      if (failed) *failed = std::make_exception_ptr(store_error(e.what()));
      return false;
    }
  }

  sql_rows read(const char* sql, const std::vector<sql_value>& params) {
    // The link belongs to this read alone until it is given back, so two threads never share one.
    std::unique_ptr<sql_link> link = take_reader();
    try {
      sql_rows rows = link->query(sql, params);
      give_back(std::move(link));
      return rows;
    } catch (const store_error&) {
      // A link that failed is dropped, not pooled: the next read makes a new one.
      throw;
    }
  }

  std::unique_ptr<sql_link> take_reader() {
    {
      const std::lock_guard<std::mutex> hold(pool_lock_);
      if (!pool_.empty()) {
        std::unique_ptr<sql_link> link = std::move(pool_.back());
        pool_.pop_back();
        return link;
      }
    }
    // Connecting happens outside the lock, so a slow connection does not hold up other readers.
    return connect_(false);
  }

  void give_back(std::unique_ptr<sql_link> link) {
    const std::lock_guard<std::mutex> hold(pool_lock_);
    // The limit is on links kept, not on links open: when 32 are already idle, this one is
    // destroyed as it goes out of scope.
    if (pool_.size() < static_cast<size_t>(readers_wanted_)) pool_.push_back(std::move(link));
  }

  std::function<std::unique_ptr<sql_link>(bool)> connect_;
  int readers_wanted_;
  // Guards queue_ and stopping_.
  std::mutex queue_lock_;
  std::condition_variable queue_ready_;
  std::deque<write_job*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> writers_;
  // Guards pool_, which holds idle links only.
  std::mutex pool_lock_;
  std::vector<std::unique_ptr<sql_link>> pool_;
};

// Connections kept for reads: one for each thread that serves requests at
// once, about. PostgreSQL's writers: enough to keep its own group commit busy.
constexpr int kReaders = 32, kPostgresWriters = 8;

}  // namespace

// Tables come in the order their REFERENCES need: players first, laps before bests. id_key is
// joined into the text as SQL, so it must be a fixed phrase such as BIGSERIAL PRIMARY KEY.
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
  };
}

std::unique_ptr<board_store> open_sqlite_store(const std::string& path) {
  auto store = std::make_unique<sql_store>(
      [path](bool writer) { return connect_sqlite(path, writer); }, 1, kReaders);
  // Reading links are made on demand, so none is opened before the tables are there.
  store->make_schema(sqlite_dialect());
  return store;
}

std::unique_ptr<board_store> open_postgres_store(const std::string& url) {
  auto store = std::make_unique<sql_store>([url](bool) { return connect_postgres(url); },
                                           kPostgresWriters, kReaders);
  store->make_schema(postgres_dialect());
  return store;
}

std::unique_ptr<board_store> open_store(const std::string& where) {
  // Only a full URL prefix picks PostgreSQL; a name such as postgres.sqlite is a file.
  if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0)
    return open_postgres_store(where);
  return open_sqlite_store(where);
}
