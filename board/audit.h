// Anyone with a copy of a board can check every entry of it: the audit
// drives each stored lap's keys again and compares the lap they drive with
// the lap stored, and the tables served with the tables those laps make. It reads a store, or an
// export (board/snapshot.h: the whole board as JSON lines, never a key).
#pragma once

#include <cstdio>
#include <string>

#include "board/store.h"

// Writes one line for each lap that does not drive its stored time, then
// rebuilds every track's table from what the laps drive (each player's
// best, in order, of the laps the operator left on the tables: none hidden,
// none of a banned player, none on a deleted track) and writes one line for
// each row the board serves otherwise (whose, which lap, its frames, its
// place, its splits), one for each lap whose player is gone, and one for
// each hidden lap, ban or deleted track that no act of moderation explains
// (board/moderation.h); then a summary. Returns the number of such laps,
// rows and things, or -1 with *error when the board cannot be read. An
// export holds no tables: audit_export checks the laps alone.
long audit_store(board_store* store, std::FILE* out, std::string* error);
long audit_export(const std::string& path, std::FILE* out, std::string* error);

// The export, which the audit reads too, is board/snapshot.h's.
