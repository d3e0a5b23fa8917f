// What an operator does to a board by hand, as commands on its store that
// every server on it sees at once (they read players from the store on each
// request): a player who lost their key gets a new one, and the board's
// players are listed. Each act is kept in the moderation table with its
// time and reason, which the export carries. A command false (or kFailed)
// says why in *why: the store's words, or "no player NAME on the board".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "board/store.h"

// A new key for the player of that name (the old one refused from now on)
// in *key, to be shown once; `reason` is kept with the act.
bool moderation_new_key(board_store* store, const std::string& name, const std::string& reason,
                        std::string* key, std::string* why);

// What was done by hand, one act a line ("moderation: TIME ACT TARGET: WHY"),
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
