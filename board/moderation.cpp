/*
 * Carries out an operator's commands on the board's store and reads back what they left there.
 * Hiding, banning, renaming and deleting run as one piece of work through run_command: look up the
 * target, refuse if there is nothing to do, change the rows, and finish in act_done, which logs
 * the act and tells the servers. The laps table is only read here; what is shown lives in bests,
 * which is emptied or rebuilt from laps, so hiding and banning can be undone. A new key goes
 * straight to write_now and logs through note_act. The listings and the audit's reading go through
 * read_snapshot and change nothing in the store.
 */
#include "board/moderation.h"

#include <ctime>
#include <functional>

#include "board/change_listener.h"
#include "board/players.h"
#include "board/sql_link.h"
#include "board/utc_time.h"
#include "track/track_list.h"
#include "trackkey/track_key.h"

namespace {

// Logs an act without raising the count in moderation_count and without a NOTIFY. That is enough
// for a new key, since servers read players from the store on each request; an act that changes
// the tables has to go through act_done instead.
bool note_act(sql_link& db, const std::string& act, const std::string& target,
              const std::string& reason, std::string* why) {
  return db.change("INSERT INTO moderation (at, act, target, why) VALUES ($1, $2, $3, $4)",
                   {sql_int(static_cast<int64_t>(std::time(nullptr))), sql_text(act),
                    sql_text(target), sql_text(reason)},
                   why);
}

// Turns a column's text into a number. Text without leading digits, the empty string included,
// gives 0, so callers check for a missing row or value first.
int64_t whole(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// A command's work in one commit: false with *why when it fails or will not
// do, and then the commit is rolled back. It may run twice (a writer tries a
// failed commit again alone).
using command_work = std::function<bool(sql_link& db, int64_t now, std::string* why)>;

// Hands the work the current time as `now`, so that the row a command writes and its act in the
// log carry the same second. moderation_state matches the two by that time.
bool run_command(board_store* store, const command_work& work, std::string* why) {
  return store->write_now(
      [&](sql_link& db, std::string* failed) {
        // The clock is read inside the callback: if the work is tried again, row and act both take
        // the time of the new try and still agree.
        return work(db, static_cast<int64_t>(std::time(nullptr)), failed);
      },
      why);
}

// False with *why saying it: what a command will not do.
bool refuse(const std::string& what, std::string* why) {
  *why = what;
  // Being always false, it can be returned straight from a command's work, which rolls back
  // whatever that work had already written.
  return false;
}

// The act kept, and every server told in its commit: on PostgreSQL by
// NOTIFY (`track`'s tables, or "" for all), on SQLite by the count.
bool act_done(sql_link& db, bool postgresql, int64_t now, const std::string& act,
              const std::string& target, const std::string& reason, const std::string& track,
              std::string* why) {
  // The count is a single row with id 1: the first command inserts it with 1, the next one meets
  // the conflict and makes it 2. It is raised on PostgreSQL too, where the NOTIFY follows.
  if (!db.change("INSERT INTO moderation (at, act, target, why) VALUES ($1, $2, $3, $4)",
                 {sql_int(now), sql_text(act), sql_text(target), sql_text(reason)}, why) ||
      !db.change("INSERT INTO moderation_count (id, commands) VALUES (1, 1) ON CONFLICT (id) DO "
                 "UPDATE SET commands = moderation_count.commands + 1 RETURNING commands",
                 {}, why))
    return false;
  // PostgreSQL delivers a notification only when its transaction commits, so no server hears of a
  // command that was rolled back.
  return !postgresql || db.change(kNotifyChange, {sql_text(track)}, why);
}

// The player's row of a track's table again from their laps that are
// shown: the fastest, ties by the earlier lap; none when none is.
bool rebuild_best(sql_link& db, const std::string& track, int64_t player, std::string* why) {
  // Deleting first leaves room for the new row and also covers the case where no shown lap is
  // left. The row that hides or bans must be written or removed before this runs, because
  // kVisibleLap reads those tables within the same commit. For example, with lap 5 at 1200 frames,
  // lap 9 at 1200 and lap 12 at 1300, lap 5 holds the place; once 5 is hidden, lap 9 takes it.
  return db.change("DELETE FROM bests WHERE track = $1 AND player = $2 RETURNING lap",
                   {sql_text(track), sql_int(player)}, why) &&
         db.change((std::string("INSERT INTO bests (track, player, lap, frames) SELECT l.track, "
                                "l.player, l.id, l.frames FROM laps l WHERE l.track = $1 AND "
                                "l.player = $2 AND ") +
                    kVisibleLap + " ORDER BY l.frames, l.id LIMIT 1 RETURNING lap")
                       .c_str(),
                   {sql_text(track), sql_int(player)}, why);
}

// The player of that name (as the name rules compare names), or a refusal.
bool player_named(sql_link& db, const std::string& name, int64_t* id, std::string* stored,
                  std::string* why) {
  // Gives back the name as stored as well as the id, so that messages and the log use the board's
  // spelling and not what the operator typed.
  sql_rows r;
  if (!db.query("SELECT id, name FROM players WHERE name_key = $1", {sql_text(name_key(name))}, &r,
                why))
    return false;
  // *id and *stored are set only when a player was found; a caller must not use them after false.
  if (r.empty()) return refuse("no player " + name + " on the board", why);
  *id = whole(r[0][0]);
  *stored = r[0][1];
  return true;
}

// Hides a lap, or shows it again.
bool lap_seen(board_store* store, bool postgresql, int64_t lap, bool hide,
              const std::string& reason, std::string* why) {
  // Serves the messages and is also the act's target, for instance "42". moderation_state compares
  // that target with the lap number cast to text, so the two forms must stay alike.
  const std::string id = std::to_string(lap);
  return run_command(
      store,
      [&](sql_link& db, int64_t now, std::string* failed) {
        sql_rows l;
        // One query answers two questions: no row means there is no such lap, and an empty third
        // column means the lap has no row in hidden_laps.
        if (!db.query("SELECT l.track, l.player, h.lap FROM laps l LEFT JOIN hidden_laps h ON "
                      "h.lap = l.id WHERE l.id = $1",
                      {sql_int(lap)}, &l, failed))
          return false;
        if (l.empty()) return refuse("no lap " + id + " on the board", failed);
        const bool hidden = !l[0][2].empty();
        // Hiding twice is refused, not ignored: the hidden row keeps the time and reason of the
        // act that made it, and the log gains no act that changed nothing.
        if (hide && hidden) return refuse("lap " + id + " is hidden already", failed);
        if (!hide && !hidden) return refuse("lap " + id + " is not hidden", failed);
        const bool changed = hide
                                 ? db.change(
                                       "INSERT INTO hidden_laps (lap, at, why) VALUES ($1, $2, $3) "
                                       "RETURNING lap",
                                       {sql_int(lap), sql_int(now), sql_text(reason)}, failed)
                                 : db.change("DELETE FROM hidden_laps WHERE lap = $1 RETURNING lap",
                                             {sql_int(lap)}, failed);
        // The hidden row has changed by now, so the rebuild sees the lap's new state. Only the
        // table of this lap's track is affected, and that track is what the servers are told.
        return changed && rebuild_best(db, l[0][0], whole(l[0][1]), failed) &&
               act_done(db, postgresql, now, hide ? "hide-lap" : "show-lap", id, reason, l[0][0],
                        failed);
      },
      why);
}

}  // namespace

bool moderation_hide_lap(board_store* store, bool postgresql, int64_t lap,
                         const std::string& reason, std::string* why) {
  return lap_seen(store, postgresql, lap, true, reason, why);
}

bool moderation_show_lap(board_store* store, bool postgresql, int64_t lap,
                         const std::string& reason, std::string* why) {
  return lap_seen(store, postgresql, lap, false, reason, why);
}

bool moderation_ban(board_store* store, bool postgresql, const std::string& name,
                    const std::string& reason, std::string* why) {
  return run_command(
      store,
      [&](sql_link& db, int64_t now, std::string* failed) {
        // Taking the ban's row and the player's places in bests must happen in one commit, or the
        // tables would show a banned player. The laps stay, for unban to rebuild from.
        int64_t id = 0;
        std::string stored;
        sql_rows banned;
        if (!player_named(db, name, &id, &stored, failed) ||
            !db.query("SELECT player FROM banned_players WHERE player = $1", {sql_int(id)}, &banned,
                      failed))
          return false;
        if (!banned.empty()) return refuse(stored + " is banned already", failed);
        // The name is kept in the ban's row beside the id. It equals the act's target, and a later
        // rename leaves both as they were, so the audit can still match them. The track passed to
        // act_done is empty because a ban can touch many tables.
        return db.change(
                   "INSERT INTO banned_players (player, name, at, why) VALUES ($1, $2, $3, "
                   "$4) RETURNING player",
                   {sql_int(id), sql_text(stored), sql_int(now), sql_text(reason)}, failed) &&
               db.change("DELETE FROM bests WHERE player = $1 RETURNING lap", {sql_int(id)},
                         failed) &&
               act_done(db, postgresql, now, "ban", stored, reason, "", failed);
      },
      why);
}

bool moderation_unban(board_store* store, bool postgresql, const std::string& name,
                      const std::string& reason, std::string* why) {
  return run_command(
      store,
      [&](sql_link& db, int64_t now, std::string* failed) {
        int64_t id = 0;
        std::string stored;
        sql_rows unbanned, tracks;
        // The delete doubles as the test for a ban: RETURNING gives no row when there was none. It
        // has to come before the rebuilds, which skip the laps of anyone still in banned_players.
        if (!player_named(db, name, &id, &stored, failed) ||
            !db.query("DELETE FROM banned_players WHERE player = $1 RETURNING player",
                      {sql_int(id)}, &unbanned, failed))
          return false;
        if (unbanned.empty()) return refuse(stored + " is not banned", failed);
        // Takes in every track the player has laps on. Where their laps are hidden, or the track
        // is deleted, the rebuild finds no visible lap and puts nothing in bests.
        if (!db.query("SELECT DISTINCT track FROM laps WHERE player = $1 ORDER BY track",
                      {sql_int(id)}, &tracks, failed))
          return false;
        // A failure on one track fails the whole command, so the ban stays and no table is left
        // half restored.
        for (const auto& t : tracks)
          if (!rebuild_best(db, t[0], id, failed)) return false;
        return act_done(db, postgresql, now, "unban", stored, reason, "", failed);
      },
      why);
}

bool moderation_rename(board_store* store, bool postgresql, const std::string& old_name,
                       const std::string& new_name, const std::string& reason, std::string* why) {
  // The name is tidied before it is checked, and the tidied form is what gets compared and stored.
  // An unfit name is refused before the store is touched.
  const std::string name = tidy_name(new_name);
  const std::string problem = name_problem(name);
  if (!problem.empty()) return refuse("the new name will not do: " + problem, why);
  return run_command(
      store,
      [&](sql_link& db, int64_t now, std::string* failed) {
        int64_t id = 0;
        std::string stored;
        sql_rows other;
        // The player's own row is left out of the search, so a new spelling whose name_key equals
        // that of the old name is allowed.
        if (!player_named(db, old_name, &id, &stored, failed) ||
            !db.query("SELECT name FROM players WHERE name_key = $1 AND id <> $2",
                      {sql_text(name_key(name)), sql_int(id)}, &other, failed))
          return false;
        if (!other.empty())
          return refuse("the name " + name + " is taken, or one that looks like it: " + other[0][0],
                        failed);
        // The name and its name_key must change together, since players are looked up by name_key.
        // The act has the old name as its target and the new one in its reason: renaming to
        // "swift" with the reason "asked" is kept as "to swift: asked", and without a reason as
        // "to swift".
        return db.change("UPDATE players SET name = $1, name_key = $2 WHERE id = $3 RETURNING id",
                         {sql_text(name), sql_text(name_key(name)), sql_int(id)}, failed) &&
               act_done(db, postgresql, now, "rename", stored,
                        "to " + name + (reason.empty() ? "" : ": " + reason), "", failed);
      },
      why);
}

bool moderation_delete_track(board_store* store, bool postgresql, const std::string& key,
                             const std::string& reason, std::string* why) {
  std::string track = key;
  // Keys are compared as text, here and in the store, so a key typed in capitals is brought to
  // small letters first. The cast to unsigned char is needed because tolower is undefined for
  // negative values.
  for (char& c : track) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The message repeats at most 80 characters of what was typed, enough to show a key that is a
  // little too long without printing a very long argument.
  if (!is_track_key(track))
    return refuse("a track is known by 64 hex digits, not '" + key.substr(0, 80) + "'", why);
  // A built-in track is recognised by working out its key from its picture, the same way for each
  // one, so no list of keys has to be kept in step with the pictures. This is done before the
  // store is asked anything.
  for (const builtin_track& b : kBuiltinTracks) {
    size_t size = 0;
    const uint8_t* bytes = builtin_track_picture(b.number, &size);
    uint8_t map[kTrackTexels];
    map_of_picture(bytes, size, map);
    if (track_key(map) == track)
      return refuse("track " + track + " is the built-in track " + std::to_string(b.number) + " (" +
                        b.name + "): only a track a player added can be deleted",
                    why);
  }
  return run_command(
      store,
      [&](sql_link& db, int64_t now, std::string* failed) {
        sql_rows t;
        // The left join tells the cases apart: no row means an unknown track, an empty second
        // column a track still listed, and a filled one a track already deleted.
        if (!db.query("SELECT t.name, d.key FROM tracks t LEFT JOIN deleted_tracks d ON d.key = "
                      "t.key WHERE t.key = $1",
                      {sql_text(track)}, &t, failed))
          return false;
        if (t.empty()) return refuse("no track " + track + " on the board", failed);
        if (!t[0][1].empty())
          return refuse("track " + track + " (" + t[0][0] + ") is deleted already", failed);
        // The rows in tracks and laps stay; the row in deleted_tracks is what takes them out of
        // kVisibleLap. Clearing bests is a separate step because its rows are stored, not worked
        // out when read.
        return db.change(
                   "INSERT INTO deleted_tracks (key, at, why) VALUES ($1, $2, $3) "
                   "RETURNING key",
                   {sql_text(track), sql_int(now), sql_text(reason)}, failed) &&
               db.change("DELETE FROM bests WHERE track = $1 RETURNING lap", {sql_text(track)},
                         failed) &&
               act_done(db, postgresql, now, "delete-track", track, reason, track, failed);
      },
      why);
}

// Works on a link the caller already holds. A store on which no command has run has no row yet,
// which counts as 0; on a failed query *count is left as it was. New keys do not raise this
// number.
bool moderation_count(sql_link& db, int64_t* count, std::string* why) {
  sql_rows r;
  if (!db.query("SELECT commands FROM moderation_count WHERE id = 1", {}, &r, why)) return false;
  *count = r.empty() ? 0 : whole(r[0][0]);
  return true;
}

// Adds to *state and *unlogged without clearing them, so the caller starts both off empty. After a
// failure they may hold part of the answer.
bool moderation_state(board_store* store, std::FILE* out, moderated_state* state, long* unlogged,
                      std::string* why) {
  // Each row with whether the act that put it there is in the log: its
  // time, its target and its reason.
  struct kind {
    // Gives two columns: the row's key, and whether no act explains it. Time, target and reason
    // must all match, so a lap hidden at 1000 for "cut" is explained only by a hide-lap act at
    // 1000 for "cut"; changing the reason in one place by hand makes it count as unlogged. Rows
    // and log are compared in one statement, so a command committed meanwhile is seen with both or
    // with neither.
    const char* sql;
    const char* what;  // the row's kind, before its key
    const char* after;
  } const kinds[] = {
      {"SELECT CAST(h.lap AS TEXT), NOT EXISTS (SELECT 1 FROM moderation m WHERE m.at = h.at AND "
       "m.act = 'hide-lap' AND m.target = CAST(h.lap AS TEXT) AND m.why = h.why) FROM "
       "hidden_laps h ORDER BY h.lap",
       "lap", "is hidden, but no act of moderation hid it"},
      {"SELECT CAST(b.player AS TEXT), NOT EXISTS (SELECT 1 FROM moderation m WHERE m.at = b.at "
       "AND m.act = 'ban' AND m.target = b.name AND m.why = b.why) FROM banned_players b ORDER BY "
       "b.player",
       "player", "is banned, but no act of moderation banned them"},
      {"SELECT d.key, NOT EXISTS (SELECT 1 FROM moderation m WHERE m.at = d.at AND m.act = "
       "'delete-track' AND m.target = d.key AND m.why = d.why) FROM deleted_tracks d ORDER BY "
       "d.key",
       "track", "is deleted, but no act of moderation deleted it"},
  };
  return store->read_snapshot(
      "BEGIN",
      [&](sql_link& db, std::string* failed) {
        // The position in `kinds` decides which set a key goes into, so the order there and the
        // tests on k below must change together.
        for (int k = 0; k < 3; ++k) {
          sql_rows rows;
          if (!db.query(kinds[k].sql, {}, &rows, failed)) return false;
          for (const auto& r : rows) {
            if (k == 0) state->hidden_laps.insert(whole(r[0]));
            if (k == 1) state->banned_players.insert(whole(r[0]));
            if (k == 2) state->deleted_tracks.insert(r[0]);
            // PostgreSQL's true is "t", SQLite's "1".
            if (r[1] == "t" || r[1] == "1") {
              // The row is still added to *state: the audit needs what is in force, explained or
              // not.
              ++*unlogged;
              std::fprintf(out, "%s %s %s\n", kinds[k].what, r[0].c_str(), kinds[k].after);
            }
          }
        }
        return true;
      },
      why);
}

bool moderation_new_key(board_store* store, const std::string& name, const std::string& reason,
                        std::string* key, std::string* why) {
  // Made outside the callback, so that a repeated try stores the hash of the same token that is
  // handed out at the end.
  const std::string token = new_token();
  if (!store->write_now(
          [&](sql_link& db, std::string* failed) {
            sql_rows changed;
            // Only the token's hash is stored, so the key cannot be read back later. Overwriting
            // the old hash is what ends the old key.
            if (!db.query("UPDATE players SET token_hash = $1 WHERE name_key = $2 RETURNING id",
                          {sql_text(token_hash(token)), sql_text(name_key(name))}, &changed,
                          failed))
              return false;
            // An update that meets no row is not an error to the database, so the unknown name is
            // caught by the empty result.
            if (changed.empty()) {
              *failed = "no player " + name + " on the board";
              return false;
            }
            // The hash and the act are in the same commit: no key changes without a trace in the
            // log. The target is the name as the operator typed it.
            return note_act(db, "new-key", name, reason, failed);
          },
          why))
    return false;
  *key = token;
  return true;
}

void moderation_act_line(std::FILE* out, int64_t when, const std::string& act,
                         const std::string& target, const std::string& why) {
  std::fprintf(out, "moderation: %s %s %s%s%s\n", utc_time_text(when).c_str(), act.c_str(),
               target.c_str(), why.empty() ? "" : ": ", why.c_str());
}

// Lines are written while the rows are read, and the closing count only after the read succeeded,
// so output without that last line is incomplete.
bool moderation_acts(board_store* store, std::FILE* out, std::string* why) {
  long acts = 0;
  if (!store->read_snapshot(
          "BEGIN",
          [&](sql_link& db, std::string* failed) {
            sql_rows rows;
            if (!db.query("SELECT at, act, target, why FROM moderation ORDER BY at", {}, &rows,
                          failed))
              return false;
            for (const auto& r : rows) {
              moderation_act_line(out, std::strtoll(r[0].c_str(), nullptr, 10), r[1], r[2], r[3]);
              ++acts;
            }
            return true;
          },
          why))
    return false;
  std::fprintf(out, "%ld %s of moderation\n", acts, acts == 1 ? "act" : "acts");
  return true;
}

// The callback returns true for an unknown name too, since the read itself went well; `found` then
// tells kNone from kFound. A player without laps gives kFound and no lines. The query does not use
// kVisibleLap, so the operator also sees hidden laps, whose numbers are needed to show them again.
store_find moderation_laps(board_store* store, const std::string& name, std::FILE* out,
                           std::string* why) {
  bool found = false;
  if (!store->read_snapshot(
          "BEGIN",
          [&](sql_link& db, std::string* failed) {
            sql_rows player, laps;
            if (!db.query("SELECT id FROM players WHERE name_key = $1", {sql_text(name_key(name))},
                          &player, failed))
              return false;
            if (player.empty()) return true;
            found = true;
            if (!db.query(
                    "SELECT id, track, frames, created FROM laps WHERE player = $1 ORDER BY id",
                    {sql_int(std::strtoll(player[0][0].c_str(), nullptr, 10))}, &laps, failed))
              return false;
            for (const auto& r : laps)
              std::fprintf(out, "%6s  %s  %6s frames  %s\n", r[0].c_str(), r[1].c_str(),
                           r[2].c_str(),
                           utc_time_text(std::strtoll(r[3].c_str(), nullptr, 10)).c_str());
            return true;
          },
          why))
    return store_find::kFailed;
  return found ? store_find::kFound : store_find::kNone;
}

// Banned players are listed as well, and the count of laps includes hidden ones.
bool moderation_players(board_store* store, std::FILE* out, std::string* why) {
  return store->read_snapshot(
      "BEGIN",
      [out](sql_link& db, std::string* failed) {
        sql_rows rows;
        if (!db.query("SELECT p.id, p.name, p.created, (SELECT count(*) FROM laps l WHERE "
                      "l.player = p.id) FROM players p ORDER BY p.id",
                      {}, &rows, failed))
          return false;
        // The laps are the fourth column of the query but are printed before the joining time, the
        // third; keep the indexes in step with the SELECT.
        for (const auto& r : rows)
          std::fprintf(out, "%6s  %-24s  %6s laps  joined %s\n", r[0].c_str(), r[1].c_str(),
                       r[3].c_str(),
                       utc_time_text(std::strtoll(r[2].c_str(), nullptr, 10)).c_str());
        return true;
      },
      why);
}
