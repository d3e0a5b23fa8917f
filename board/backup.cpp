/*
 * Copies one SQLite database into another through two connections, after proving the source is a
 * board by counting its laps. That proof comes before the temporary file is made, so a wrong path
 * leaves nothing to undo. Once the temporary exists, a failed copy abandons it, and the commit
 * waits until both connections are closed.
 */
#include "board/backup.h"

#include <sqlite3.h>

#include "board/sql_link.h"
#include "host/write_file.h"

namespace {

std::string sqlite_why(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

}  // namespace

bool backup_sqlite_board(const std::string& db, const std::string& file, std::string* why) {
  sqlite3* from = nullptr;
  // A failed open can still hand back a connection, which holds the message and must be closed
  // after it is read.
  if (sqlite3_open_v2(db.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    *why = db + ": " + sqlite_why(from);
    sqlite3_close(from);
    return false;
  }
  sqlite3_busy_timeout(from, kSqliteBusyMilliseconds);
  // A file that is not a board is no board to copy.
  sqlite3_stmt* probe = nullptr;
  const bool board =
      sqlite3_prepare_v2(from, "SELECT count(*) FROM laps", -1, &probe, nullptr) == SQLITE_OK &&
      sqlite3_step(probe) == SQLITE_ROW;
  sqlite3_finalize(probe);
  if (!board) {
    *why = db + ": not a board: " + sqlite_why(from);
    sqlite3_close(from);
    return false;
  }
  kept_file kept;
  if (!kept_file_open(&kept, file, "backup", why)) {
    sqlite3_close(from);
    return false;
  }
  sqlite3* to = nullptr;
  bool copied = false;
  // Without SQLITE_OPEN_CREATE, the temporary must already exist here.
  if (sqlite3_open_v2(kept.temporary.c_str(), &to, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (backup) {
      // All pages in one step: one read transaction, one moment of the board.
      const int step = sqlite3_backup_step(backup, -1);
      // Finish does not report a step that ended busy or locked, so both results are checked.
      copied = sqlite3_backup_finish(backup) == SQLITE_OK && step == SQLITE_DONE;
    }
    if (!copied) *why = file + ": cannot write the backup: " + sqlite_why(to);
  } else {
    *why = file + ": cannot write the backup: " + sqlite_why(to);
  }
  if (sqlite3_close(to) != SQLITE_OK && copied) {
    *why = file + ": cannot write the backup: " + sqlite_why(to);
    copied = false;
  }
  sqlite3_close(from);
  if (!copied) {
    kept_file_abandon(&kept);
    return false;
  }
  return kept_file_commit(&kept, why);
}
