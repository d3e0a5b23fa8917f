// What a track's players aim at: its medal times and its author lap, and
// the row of the table just above a player's (the "next" rival).
//
// A built-in track's times are the game's own (game/medals.h), from its
// committed auto-driver lap. A player's track gets its author lap when it is
// added: the upload's check drives the auto-driver round it anyway, and the
// board proves those keys as it proves any lap and keeps them (a track added
// before the board did so has its lap driven on the checkers' threads once the
// server starts, while no upload waits). Its times are the author lap's
// medals until its table has kTablePlayers players; from then on they are
// the times of the rows at fixed places down its table: gold the time of the
// row the top tenth of the players reach, silver the top 30 %, bronze the top
// 60 %. A table of a few players says little of what a good lap is there; one
// of ten or more says it better than any driver of ours. Each is a time a
// player drove, so never faster than the record.
#pragma once

#include <string>

#include "board/store.h"
#include "game/medals.h"

struct board_service;
struct board_track;
struct drivable_track;

// Players a table needs before its targets come from it.
inline constexpr long kTablePlayers = 10;
// The share of the table, in per cent, that drives each medal's time or better.
inline constexpr long kTableGoldPerCent = 10, kTableSilverPerCent = 30, kTableBronzePerCent = 60;

struct track_targets {
  bool known = false;  // false: the board has none yet
  medal_times times;   // times.author 0: no author lap
  bool from_table = false;
  bool author_lap = false;  // the track's author lap can be had
};

// The place on a table of `players` whose time is the medal that
// `per_cent` of them reach: at least the first, at most the last.
long table_target_rank(long players, long per_cent);

// The targets of the track of that key (and built-in number, 0 for a
// player's) with `players` on its table now; false with *why when the store
// fails. Reads rows through the store's table, so what a table leaves out
// the targets do.
bool targets_of(board_store& store, const std::string& key, int number, long players,
                track_targets* targets, std::string* why);

// The key script of the track's author lap, as a lap's kept keys; kNone
// when it has none.
store_find author_keys(board_store& store, const board_track& track, std::string* keys,
                       std::string* why);

// The author lap a script of the auto-driver's drives on a track, proven
// as a lap is (frames 0 when it drives none).
author_lap prove_author_lap(const drivable_track& track, const std::string& script);

// Keeps the author lap of the player's track of that key: the auto-driver's
// keys (a key script) proven on the track. What fails (the store, or keys
// that prove no lap, kept as no lap) is said in the log under the request's
// id; a lap the store could not keep is driven again at the next start.
void keep_author_lap(board_service& board, const std::string& request_id, const std::string& key,
                     const std::string& script);

// Drives and keeps the author laps of the player's tracks the store has
// none of, one at a time on the track checkers' threads when no upload waits.
void drive_missing_author_laps(board_service& board);

// A player's row on a track's table and the row ranked just above it; with
// no row of the player's, the table's last row. False with *why when the
// store fails.
struct rows_around {
  bool has_player = false, has_next = false;
  table_row player, next;
};
// Found by reading the whole table a page at a time, as GET .../laps reads it.
bool rows_around_player(board_store& store, const std::string& track, const std::string& name,
                        rows_around* around, std::string* why);
// The same, the table's names in rank order kept in the server's memory
// with its tables (board/table_memory.h) while the store tells of every
// change, so that a player is placed without reading the table again,
// whatever name is asked: then only the rows wanted are read, and they are
// the player's (else the table is read whole, as above).
bool next_rows(board_service& board, const std::string& track, const std::string& name,
               rows_around* around, std::string* why);
