// A copy of a SQLite board while it serves: SQLite's online backup reads the
// whole database in one read transaction (in WAL mode the server's writes go
// on meanwhile), so the copy is the board as it was at one commit: every lap
// answered before the backup began is in it, and no half of a later one.
// The copy is written new, synced and renamed into place.
#pragma once

#include <string>

// False with *why when the board cannot be read or the copy cannot be kept.
bool backup_sqlite_board(const std::string& db, const std::string& file, std::string* why);
