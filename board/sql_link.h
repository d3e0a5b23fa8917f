// One connection to a database, as the board's store uses it: statements
// with numbered parameters ($1, $2, ...) bound, never spliced into the text,
// and every value in and out as an integer or text. The two stores differ
// only here and in their schema. Every call that can fail returns false with
// *why the database's own words (a file's path or "postgresql: " first).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sql_value {
  bool is_int;
  int64_t number;
  std::string text;
};
inline sql_value sql_int(int64_t n) { return {true, n, {}}; }
inline sql_value sql_text(std::string s) { return {false, 0, std::move(s)}; }

using sql_rows = std::vector<std::vector<std::string>>;

class sql_link {
 public:
  virtual ~sql_link() = default;
  // Statements without parameters (the schema, BEGIN, COMMIT ...).
  virtual bool run(const std::string& sql, std::string* why) = 0;
  // One statement; its rows as text in *rows.
  virtual bool query(const char* sql, const std::vector<sql_value>& params, sql_rows* rows,
                     std::string* why) = 0;
  // One statement whose rows are not wanted.
  bool change(const char* sql, const std::vector<sql_value>& params, std::string* why) {
    sql_rows rows;
    return query(sql, params, &rows, why);
  }
  // True once the connection is known to be gone (the server went away):
  // it is of no more use and is opened again.
  virtual bool broken() const = 0;
  // What begins a transaction that writes. SQLite's plain BEGIN takes its
  // write lock only at the first write, and refuses that upgrade at once
  // (without waiting its busy time) when another connection holds the lock.
  virtual const char* begin_writing() const { return "BEGIN"; }
};

// The schema and its statements in each store's own words, where they differ.
struct sql_dialect {
  std::vector<std::string> schema;  // run once at the start, each if not there yet
};

// Work on a connection, in a transaction the store begins and ends: false
// with *why at the first statement (or check) that fails, and the
// transaction is rolled back.
using sql_work = std::function<bool(sql_link& db, std::string* why)>;

// How long a SQLite connection waits for another's lock (an operator's
// command, a backup, a sqlite3 shell) before its statement fails.
inline constexpr int kSqliteBusyMilliseconds = 10000;

// A new connection, or nullptr with *why.
std::unique_ptr<sql_link> connect_sqlite(const std::string& path, bool writer, std::string* why);
std::unique_ptr<sql_link> connect_postgres(const std::string& url, std::string* why);
// The first column of the first row as a whole number (a count, an id a
// statement returns), or false with *why when the statement gave no row.
bool first_number(const sql_rows& rows, int64_t* n, std::string* why);
// The tables, the same in each store but for the key that numbers rows.
std::vector<std::string> board_schema(const std::string& id_key);
sql_dialect sqlite_dialect();
sql_dialect postgres_dialect();
