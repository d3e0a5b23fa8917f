// The whole board as JSON lines, and back: `export` reads it in one
// transaction (the board at one commit, however long it takes), with
// everything a board holds: the tracks with their pictures, the players with
// their names and their keys' hashes (never a key), every lap with its keys,
// each track's table (bests), what each lap is known by (its path), the acts
// of moderation and what they took off the tables (hidden laps, banned
// players, deleted tracks).
// `import` loads such a file into an empty board in one transaction,
// driving every lap again first: a lap whose keys do not drive its time
// stops the import, naming its line, and the board stays empty. The audit
// reads the same file (audit --from).
#pragma once

#include <cstdio>
#include <string>

#include "board/store.h"

// postgresql: the store is PostgreSQL (its words for a snapshot differ).
bool export_snapshot(board_store* store, bool postgresql, std::FILE* out, std::string* why);
// The laps loaded, or -1 with *why.
long import_snapshot(board_store* store, bool postgresql, const std::string& path,
                     std::string* why);
