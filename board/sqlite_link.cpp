// The SQLite store's connection: a file in WAL mode (readers never wait on
// the writer), every commit synced to disk before it returns.
#include <sqlite3.h>

#include <map>

#include "board/sql_link.h"
#include "board/store.h"

namespace {

// How long a statement waits for a lock another connection holds.
constexpr int kBusyMilliseconds = 10000;

class sqlite_link : public sql_link {
 public:
  sqlite_link(const std::string& path, bool writer) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw store_error(path + ": " + why);
    }
    sqlite3_busy_timeout(db_, kBusyMilliseconds);
    // FULL: in WAL mode the log is synced at every commit, so a lap that
    // was answered survives a crash of the machine, not only of the server.
    run(writer ? "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON"
               : "PRAGMA foreign_keys = ON");
    path_ = path;
  }

  ~sqlite_link() override {
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
  }

  void run(const std::string& sql) override {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      const std::string why = message ? message : sqlite3_errmsg(db_);
      sqlite3_free(message);
      throw store_error(path_ + ": " + why);
    }
  }

  sql_rows query(const char* sql, const std::vector<sql_value>& params) override {
    sqlite3_stmt* statement = prepared(sql);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    for (size_t i = 0; i < params.size(); ++i) {
      const int at = static_cast<int>(i + 1);
      const int done = params[i].is_int ? sqlite3_bind_int64(statement, at, params[i].number)
                                        : sqlite3_bind_text(statement, at, params[i].text.data(),
                                                            static_cast<int>(params[i].text.size()),
                                                            SQLITE_TRANSIENT);
      if (done != SQLITE_OK) fail();
    }
    sql_rows rows;
    for (;;) {
      const int step = sqlite3_step(statement);
      if (step == SQLITE_DONE) break;
      if (step != SQLITE_ROW) {
        sqlite3_reset(statement);
        fail();
      }
      std::vector<std::string>& row = rows.emplace_back();
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        const unsigned char* text = sqlite3_column_text(statement, c);
        row.emplace_back(text ? reinterpret_cast<const char*>(text) : "",
                         static_cast<size_t>(sqlite3_column_bytes(statement, c)));
      }
    }
    sqlite3_reset(statement);
    return rows;
  }

  // A file does not go away as a server does.
  bool broken() const override { return false; }

 private:
  [[noreturn]] void fail() { throw store_error(path_ + ": " + sqlite3_errmsg(db_)); }

  // Statements are prepared once a connection; $N becomes SQLite's ?N.
  sqlite3_stmt* prepared(const char* sql) {
    auto found = statements_.find(sql);
    if (found != statements_.end()) return found->second;
    std::string text = sql;
    for (char& c : text)
      if (c == '$') c = '?';
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK)
      fail();
    statements_[sql] = statement;
    return statement;
  }

  sqlite3* db_ = nullptr;
  std::string path_;
  std::map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

std::unique_ptr<sql_link> connect_sqlite(const std::string& path, bool writer) {
  return std::make_unique<sqlite_link>(path, writer);
}

sql_dialect sqlite_dialect() { return {board_schema("INTEGER PRIMARY KEY")}; }
