// The PostgreSQL store's connection, through libpq: parameters always sent
// apart from the statement, so no value is ever read as SQL.
#include <libpq-fe.h>

#include <map>
#include <new>

#include "board/sql_link.h"

namespace {

constexpr const char* kConnectSeconds = "5";

std::string one_line(const char* message) {
  std::string line = message ? message : "the database failed";
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  // libpq's messages run over lines, the later ones indented with a tab.
  std::string one;
  for (char c : line) {
    if (c == '\n' || c == '\t') c = ' ';
    if (c != ' ' || (!one.empty() && one.back() != ' ')) one += c;
  }
  line = one;
  return "postgresql: " + line;
}

class postgres_link : public sql_link {
 public:
  // Connects; false with *why.
  bool open(const std::string& url, std::string* why) {
    // A server that does not answer is given up on in seconds, not the
    // minutes a connection's own retries take: when connecting, and over TCP
    // when it stops answering later (keepalives, and a bound on unanswered
    // sends), so a lost host ends in a failed connection, opened again,
    // rather than a writer that waits for good. A URL that says otherwise
    // wins: its words come after these.
    const char* keys[] = {"connect_timeout",
                          "keepalives_idle",
                          "keepalives_interval",
                          "keepalives_count",
                          "tcp_user_timeout",
                          "dbname",
                          nullptr};
    const char* values[] = {kConnectSeconds, "10", "5", "3", "15000", url.c_str(), nullptr};
    db_ = PQconnectdbParams(keys, values, 1);
    if (PQstatus(db_) != CONNECTION_OK) {
      *why = one_line(PQerrorMessage(db_));
      return false;
    }
    // The server's notices (a table that is there already) are no news.
    PQsetNoticeProcessor(
        db_, [](void*, const char*) {}, nullptr);
    return true;
  }

  ~postgres_link() override { PQfinish(db_); }

  bool run(const std::string& sql, std::string* why) override {
    PGresult* result = PQexec(db_, sql.c_str());
    if (!check(result, why)) return false;
    PQclear(result);
    return true;
  }

  bool query(const char* sql, const std::vector<sql_value>& params, sql_rows* rows,
             std::string* why) override {
    rows->clear();
    std::vector<std::string> text(params.size());
    std::vector<const char*> values(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      text[i] = params[i].is_int ? std::to_string(params[i].number) : params[i].text;
      values[i] = text[i].c_str();
    }
    std::string name;
    if (!prepared(sql, static_cast<int>(params.size()), &name, why)) return false;
    PGresult* result = PQexecPrepared(db_, name.c_str(), static_cast<int>(params.size()),
                                      values.data(), nullptr, nullptr, 0);
    if (!check(result, why)) return false;
    // The rows are the one thing here that grows with the database: a
    // std::bad_alloc taking them is a failed statement, not the server's end.
    try {
      rows->resize(static_cast<size_t>(PQntuples(result)));
      for (size_t r = 0; r < rows->size(); ++r)
        for (int c = 0; c < PQnfields(result); ++c)
          (*rows)[r].emplace_back(PQgetvalue(result, static_cast<int>(r), c),
                                  static_cast<size_t>(PQgetlength(result, static_cast<int>(r), c)));
    } catch (const std::bad_alloc&) {
      PQclear(result);
      rows->clear();
      *why = "postgresql: out of memory for the rows read";
      return false;
    }
    PQclear(result);
    return true;
  }

  bool broken() const override { return PQstatus(db_) != CONNECTION_OK; }

 private:
  // True when the statement did; else the result is cleared and *why says why.
  bool check(PGresult* result, std::string* why) {
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return true;
    *why = one_line(result ? PQresultErrorMessage(result) : PQerrorMessage(db_));
    PQclear(result);
    return false;
  }

  // Each statement is prepared once a connection, under a name of its own.
  bool prepared(const char* sql, int params, std::string* name, std::string* why) {
    auto found = statements_.find(sql);
    if (found != statements_.end()) {
      *name = found->second;
      return true;
    }
    *name = "s" + std::to_string(statements_.size());
    PGresult* made = PQprepare(db_, name->c_str(), sql, params, nullptr);
    if (!check(made, why)) return false;
    PQclear(made);
    statements_[sql] = *name;
    return true;
  }

  PGconn* db_ = nullptr;
  std::map<std::string, std::string> statements_;
};

}  // namespace

std::unique_ptr<sql_link> connect_postgres(const std::string& url, std::string* why) {
  auto link = std::make_unique<postgres_link>();
  if (!link->open(url, why)) return nullptr;
  return link;
}

sql_dialect postgres_dialect() {
  // Servers that start at once on a new database make the tables one after
  // the other: two CREATE TABLE IF NOT EXISTS at once can both try.
  std::vector<std::string> schema = {"SELECT pg_advisory_xact_lock(7180734)"};
  for (std::string& statement : board_schema("BIGSERIAL PRIMARY KEY")) schema.push_back(statement);
  return {schema};
}
