#include "board/track_targets.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "board/api.h"
#include "board/lap_check.h"
#include "board/log.h"
#include "board/track_shelf.h"
#include "game/author_lap.h"
#include "input/key_script.h"
#include "track/track_list.h"
#include "trackcheck/track_drive.h"

namespace {

// Rows read at a time when a player's row is looked for.
constexpr long kRowsAtOnce = 500;

std::string lowercase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The time of the row at that place on the table in *frames; false when it
// has none (*why empty) or the store fails.
bool time_at(board_store& store, const std::string& track, long rank, long* frames,
             std::string* why) {
  std::vector<table_row> row;
  if (!store.table(track, 1, rank - 1, &row, why)) return false;
  if (row.empty()) return false;
  *frames = row[0].lap.frames;
  return true;
}

// The targets the table gives, beside the author time; false when it has
// too few rows for them (*why empty) or the store fails.
bool table_targets(board_store& store, const std::string& track, long players, long author,
                   medal_times* times, std::string* why) {
  if (players < kTablePlayers) return false;
  times->author = author;
  return time_at(store, track, table_target_rank(players, kTableGoldPerCent), &times->gold, why) &&
         time_at(store, track, table_target_rank(players, kTableSilverPerCent), &times->silver,
                 why) &&
         time_at(store, track, table_target_rank(players, kTableBronzePerCent), &times->bronze,
                 why);
}

// Drives the auto-driver round the track and keeps its lap, unless one is
// kept already (another server's, on PostgreSQL, may have come first).
void drive_author_lap(board_service& b, const std::string& key) {
  std::string why;
  author_lap kept;
  std::shared_ptr<const board_track> t;
  const store_find found = b.store->find_author_lap(key, false, &kept, &why);
  if (found == store_find::kNone && b.tracks.find(key, &t, &why) == store_find::kFound) {
    std::vector<key_event> keys;
    // No lap: no keys, and the track is kept as one with no author lap.
    drive_finding(t->drive->layout.map, &keys);
    keep_author_lap(b, "", key, keys.empty() ? "" : format_key_script(keys));
    return;
  }
  if (!why.empty()) log_error(b.log, "", "the author lap of track " + key + ": " + why);
}

}  // namespace

long table_target_rank(long players, long per_cent) {
  const long rank = (players * per_cent + 99) / 100;
  return rank < 1 ? 1 : rank > players ? players : rank;
}

bool targets_of(board_store& store, const std::string& key, int number, long players,
                track_targets* t, std::string* why) {
  *t = track_targets();
  if (number > 0) {
    const builtin_track* b = find_builtin_track(number);
    t->times = medal_times_of(b ? b->author_frames : 0);
    t->known = t->times.author > 0;
    t->author_lap = !builtin_author_script(number).empty();
    return true;
  }
  author_lap lap;
  const store_find found = store.find_author_lap(key, false, &lap, why);
  if (found == store_find::kFailed) return false;
  const bool driven = found == store_find::kFound && lap.frames > 0;
  t->author_lap = driven;
  why->clear();
  if (table_targets(store, key, players, driven ? lap.frames : 0, &t->times, why)) {
    t->known = t->from_table = true;
    return true;
  }
  if (!why->empty()) return false;
  t->times = medal_times_of(driven ? lap.frames : 0);
  t->known = driven;
  return true;
}

store_find author_keys(board_store& store, const board_track& track, std::string* keys,
                       std::string* why) {
  if (track.number > 0) {
    *keys = builtin_author_script(track.number);
    return keys->empty() ? store_find::kNone : store_find::kFound;
  }
  author_lap lap;
  const store_find found = store.find_author_lap(track.key, true, &lap, why);
  if (found != store_find::kFound) return found;
  if (lap.frames <= 0) return store_find::kNone;
  *keys = lap.keys;
  return store_find::kFound;
}

author_lap prove_author_lap(const drivable_track& track, const std::string& script) {
  author_lap lap;
  lap_result result;
  std::string why;
  if (check_lap(track, script.data(), script.size(), &result, &lap.keys, &why) != lap_verdict::kLap)
    return {};
  lap.frames = result.frames();
  return lap;
}

void keep_author_lap(board_service& b, const std::string& request_id, const std::string& key,
                     const std::string& script) {
  std::string why;
  std::shared_ptr<const board_track> t;
  if (b.tracks.find(key, &t, &why) != store_find::kFound) {
    log_error(b.log, request_id,
              "the author lap of track " + key + ": " + (why.empty() ? "no such track" : why));
    return;
  }
  const author_lap lap = script.empty() ? author_lap{} : prove_author_lap(*t->drive, script);
  if (lap.frames == 0)
    log_error(b.log, request_id,
              script.empty()
                  ? "the auto-driver drives no lap of track " + key
                  : "the auto-driver's keys drive no lap the board proves on track " + key);
  if (!b.store->add_author_lap(key, lap, &why))
    log_error(b.log, request_id, "the author lap of track " + key + ": " + why);
}

void drive_missing_author_laps(board_service& b) {
  // The list itself is read on a checker's thread too: the start waits on nothing.
  board_service* board = &b;
  b.checks.when_idle([board] {
    std::string why;
    std::vector<track_row> all;
    if (!board->store->tracks(&all, &why)) {
      log_error(board->log, "", "the tracks without author laps: " + why);
      return;
    }
    for (const track_row& t : all) {
      author_lap kept;
      const std::string key = t.key;
      if (board->store->find_author_lap(key, false, &kept, &why) != store_find::kFound)
        board->checks.when_idle([board, key] { drive_author_lap(*board, key); });
    }
  });
}

bool rows_around_player(board_store& store, const std::string& track, const std::string& name,
                        rows_around* around, std::string* why) {
  *around = rows_around();
  const std::string wanted = lowercase(name);
  bool have_last = false;
  table_row last;
  std::vector<table_row> rows;
  for (long offset = 0;; offset += kRowsAtOnce) {
    if (!store.table(track, kRowsAtOnce, offset, &rows, why)) return false;
    for (const table_row& row : rows) {
      if (lowercase(row.lap.player) == wanted) {
        around->has_player = true;
        around->player = row;
        around->has_next = have_last;
        if (have_last) around->next = last;
        return true;
      }
      last = row;
      have_last = true;
    }
    if (rows.size() < static_cast<size_t>(kRowsAtOnce)) break;
  }
  around->has_next = have_last;
  if (have_last) around->next = last;
  return true;
}

namespace {

// The table's names, lower case, one a line in rank order; false with *why.
bool table_names(board_store& store, const std::string& track, std::string* names,
                 std::string* why) {
  names->clear();
  std::vector<table_row> rows;
  for (long offset = 0;; offset += kRowsAtOnce) {
    if (!store.table(track, kRowsAtOnce, offset, &rows, why)) return false;
    for (const table_row& row : rows) *names += lowercase(row.lap.player) + "\n";
    if (rows.size() < static_cast<size_t>(kRowsAtOnce)) return true;
  }
}

// The place (from 1) of `wanted` among the names, and how many there are.
void place_of(const std::string& names, const std::string& wanted, long* rank, long* count) {
  *rank = 0;
  *count = 0;
  for (size_t at = 0; at < names.size();) {
    const size_t end = names.find('\n', at);
    ++*count;
    if (*rank == 0 && names.compare(at, end - at, wanted) == 0) *rank = *count;
    at = end + 1;
  }
}

}  // namespace

bool next_rows(board_service& b, const std::string& track, const std::string& name,
               rows_around* around, std::string* why) {
  // The ticket first: a drop between it and the read refuses what was read.
  const uint64_t ticket = b.memory.ticket();
  if (!b.store->hearing_changes()) return rows_around_player(*b.store, track, name, around, why);
  const std::string slot = track + " names";
  kept_answer kept;
  if (!b.memory.find(slot, &kept)) {
    if (!table_names(*b.store, track, &kept.body, why)) return false;
    b.memory.keep(ticket, slot, kept);
  }
  const std::string wanted = lowercase(name);
  long rank = 0, count = 0;
  place_of(kept.body, wanted, &rank, &count);
  *around = rows_around();
  // The player's row and the one above it; else the last two rows (and one
  // more, which a table that has grown since has).
  const long last = rank > 0 ? rank : count;
  const long first = std::max(1L, last - 1);
  const long wanted_rows = last > 0 ? last - first + 1 : 0;
  std::vector<table_row> rows;
  if (!b.store->table(track, wanted_rows + 1, first - 1, &rows, why)) return false;
  if (rank > 0 && rows.size() > static_cast<size_t>(wanted_rows)) rows.pop_back();
  // The table changed since the names were read (the memory not told yet).
  const bool same = rows.size() == static_cast<size_t>(wanted_rows) &&
                    (rank == 0 || lowercase(rows.back().lap.player) == wanted);
  if (!same) return rows_around_player(*b.store, track, name, around, why);
  if (count == 0) return true;
  if (rank > 0) {
    around->has_player = true;
    around->player = rows.back();
    around->has_next = rows.size() == 2;
    if (around->has_next) around->next = rows.front();
  } else {
    around->has_next = true;
    around->next = rows.back();
  }
  return true;
}
