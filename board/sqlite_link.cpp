// The SQLite store's connection: a file in WAL mode (readers never wait on
// the writer), every commit synced to disk before it returns.
#include <sqlite3.h>

#include <map>
#include <new>

#include "board/sql_link.h"

namespace {

class sqlite_link : public sql_link {
 public:
  // Opens the file; false with *why.
  bool open(const std::string& path, bool writer, std::string* why) {
    path_ = path;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      *why = path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
      return false;
    }
    sqlite3_busy_timeout(db_, kSqliteBusyMilliseconds);
    // FULL: in WAL mode the log is synced at every commit, so a lap that
    // was answered survives a crash of the machine, not only of the server.
    return run(
        writer ? "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON"
               : "PRAGMA foreign_keys = ON",
        why);
  }

  ~sqlite_link() override {
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
  }

  // The write lock taken at once, so a lock another process holds (an
  // operator's command, a sqlite3 shell) is waited for, up to kSqliteBusyMilliseconds.
  const char* begin_writing() const override { return "BEGIN IMMEDIATE"; }

  bool run(const std::string& sql, std::string* why) override {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    *why = path_ + ": " + (message ? message : sqlite3_errmsg(db_));
    sqlite3_free(message);
    return false;
  }

  bool query(const char* sql, const std::vector<sql_value>& params, sql_rows* rows,
             std::string* why) override {
    rows->clear();
    sqlite3_stmt* statement = nullptr;
    if (!prepared(sql, &statement)) return fail(why);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    for (size_t i = 0; i < params.size(); ++i) {
      const int at = static_cast<int>(i + 1);
      const int done = params[i].is_int ? sqlite3_bind_int64(statement, at, params[i].number)
                                        : sqlite3_bind_text(statement, at, params[i].text.data(),
                                                            static_cast<int>(params[i].text.size()),
                                                            SQLITE_TRANSIENT);
      if (done != SQLITE_OK) return fail(why);
    }
    // The rows are the one thing here that grows with the database: a
    // std::bad_alloc taking them is a failed statement, not the server's end.
    try {
      for (;;) {
        const int step = sqlite3_step(statement);
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) {
          sqlite3_reset(statement);
          return fail(why);
        }
        std::vector<std::string>& row = rows->emplace_back();
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
          const unsigned char* text = sqlite3_column_text(statement, c);
          row.emplace_back(text ? reinterpret_cast<const char*>(text) : "",
                           static_cast<size_t>(sqlite3_column_bytes(statement, c)));
        }
      }
    } catch (const std::bad_alloc&) {
      sqlite3_reset(statement);
      rows->clear();
      *why = path_ + ": out of memory for the rows read";
      return false;
    }
    sqlite3_reset(statement);
    return true;
  }

  // A file does not go away as a server does.
  bool broken() const override { return false; }

 private:
  bool fail(std::string* why) {
    *why = path_ + ": " + sqlite3_errmsg(db_);
    return false;
  }

  // Statements are prepared once a connection; $N becomes SQLite's ?N.
  bool prepared(const char* sql, sqlite3_stmt** statement) {
    auto found = statements_.find(sql);
    if (found != statements_.end()) {
      *statement = found->second;
      return true;
    }
    std::string text = sql;
    for (char& c : text)
      if (c == '$') c = '?';
    if (sqlite3_prepare_v3(db_, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) !=
        SQLITE_OK)
      return false;
    statements_[sql] = *statement;
    return true;
  }

  sqlite3* db_ = nullptr;
  std::string path_;
  std::map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

std::unique_ptr<sql_link> connect_sqlite(const std::string& path, bool writer, std::string* why) {
  auto link = std::make_unique<sqlite_link>();
  if (!link->open(path, writer, why)) return nullptr;
  return link;
}

sql_dialect sqlite_dialect() { return {board_schema("INTEGER PRIMARY KEY")}; }
