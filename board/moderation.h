// What an operator does to a board by hand, as commands on its store that
// every server on it sees at once: a player who lost their key gets a new
// one (servers read players from the store on each request); a lap is
// hidden or shown again, a player banned or let back, renamed, a track
// added by a player deleted; the players and a player's laps are listed.
// What the commands take off the tables stays in the store, apart
// (hidden_laps, banned_players, deleted_tracks), for the audit; the tables
// (bests) hold what is shown. A server hears of a command in its commit: on
// PostgreSQL by NOTIFY (board/change_listener.h), on SQLite by the count of
// commands in the file, read when another process committed. Each act is
// kept in the moderation table with its time and reason, which the export
// carries and the audit reads. A command false (or kFailed) says why in
// *why, one line: the store's words, or what will not do ("no player NAME
// on the board"), and then it changed nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "board/sql_link.h"
#include "board/store.h"

// What a lap `l` (with its player and track) meets when it is on the tables
// and the API: not hidden, its player not banned, its track not deleted.
inline constexpr const char* kVisibleLap =
    "l.id NOT IN (SELECT lap FROM hidden_laps) AND l.player NOT IN (SELECT player FROM "
    "banned_players) AND l.track NOT IN (SELECT key FROM deleted_tracks)";

// A new key for the player of that name (the old one refused from now on)
// in *key, to be shown once; `reason` is kept with the act.
bool moderation_new_key(board_store* store, const std::string& name, const std::string& reason,
                        std::string* key, std::string* why);

// The operator's commands. Each acts in one commit of its own, with its act
// and reason kept, and tells every server on the store of it (postgresql:
// the store is PostgreSQL); false when it cannot be done (no such lap,
// player or track; a name taken; the store failed).
bool moderation_hide_lap(board_store* store, bool postgresql, int64_t lap,
                         const std::string& reason, std::string* why);
bool moderation_show_lap(board_store* store, bool postgresql, int64_t lap,
                         const std::string& reason, std::string* why);
// A banned player's laps are off the tables and the API, and their key is
// refused with the reason; unban undoes both.
bool moderation_ban(board_store* store, bool postgresql, const std::string& name,
                    const std::string& reason, std::string* why);
bool moderation_unban(board_store* store, bool postgresql, const std::string& name,
                      const std::string& reason, std::string* why);
// The new name under the rules a player registers by; one that looks like
// another player's is taken.
bool moderation_rename(board_store* store, bool postgresql, const std::string& old_name,
                       const std::string& new_name, const std::string& reason, std::string* why);
// A track a player added, off the lists (its routes answer 404), its laps
// kept; a built-in track is refused.
bool moderation_delete_track(board_store* store, bool postgresql, const std::string& key,
                             const std::string& reason, std::string* why);

// How many of those commands the store has committed, ever, in *count.
bool moderation_count(sql_link& db, int64_t* count, std::string* why);

// What the commands took off the tables, for the audit's rebuild of them.
struct moderated_state {
  std::set<int64_t> hidden_laps, banned_players;
  std::set<std::string> deleted_tracks;
  bool hides(const lap_row& lap) const {
    return hidden_laps.count(lap.id) || banned_players.count(lap.player_id) ||
           deleted_tracks.count(lap.track);
  }
};
// Reads it into *state, and writes a line for each hidden lap, ban or
// deleted track that no act in the moderation table explains (a hand edit),
// adding their count to *unlogged.
bool moderation_state(board_store* store, std::FILE* out, moderated_state* state, long* unlogged,
                      std::string* why);

// What was done by hand, one act a line ("moderation: TIME ACT TARGET: WHY",
// or without ": WHY" when none was given),
// then their count: for the audit, which the acts explain (a key changed).
bool moderation_acts(board_store* store, std::FILE* out, std::string* why);
void moderation_act_line(std::FILE* out, int64_t when, const std::string& act,
                         const std::string& target, const std::string& why);

// The player's laps, one a line: number, track, frames, when (UTC); kNone
// when no player has that name.
store_find moderation_laps(board_store* store, const std::string& name, std::FILE* out,
                           std::string* why);

// The players, one a line: id, name, laps, when they joined (UTC).
bool moderation_players(board_store* store, std::FILE* out, std::string* why);
