/*
 * Writes a board out as lines of JSON, one object a line marked by its "kind", and loads such a
 * file into an empty board. The order of the lines carries the references: players come before the
 * tracks and laps that name them, tracks before the laps driven on them, laps before the bests and
 * paths that point at them. Import takes the lines in that order, within one write of the store,
 * and drives each lap's keys again before it keeps the lap. A field's name is spelled both where
 * it is exported and in import_line, so the two must change together.
 */
#include "board/snapshot.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "board/lap_check.h"
#include "board/sql_link.h"
#include "board/track_shelf.h"
#include "digest/digest.h"
#include "track/track_list.h"
#include "trackkey/track_key.h"

using nlohmann::json;

namespace {

// Rows read at a time, and the longest line an export has (a lap's keys are
// at most 1 MiB, written with JSON's escapes; a track's picture as hex).
constexpr long kPage = 500;
constexpr size_t kMaxLine = 16u << 20;

// For columns that hold whole numbers: text with no digits at its start gives 0, not an error.
int64_t whole(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// An indent of -1 keeps the object on one line, and JSON escapes a newline inside a string, so one
// record is one line. Bytes that are not UTF-8 are replaced; by default nlohmann would throw on
// them.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Every row of a query, a page at a time, ordered by its first column
// (a whole number) and read past `after`; false with *why.
bool each_page(sql_link& db, const std::string& sql,
               const std::function<void(const std::vector<std::string>&)>& f, std::string* why) {
  // The query must ask for its first column > $1, order by it and end with LIMIT $2. That column
  // has to be unique, or rows sharing a value across a page's end would be skipped. Starting at -1
  // lets an id of 0 through.
  for (int64_t after = -1;;) {
    sql_rows rows;
    if (!db.query(sql.c_str(), {sql_int(after), sql_int(kPage)}, &rows, why)) return false;
    for (const auto& r : rows) {
      after = whole(r[0]);
      f(r);
    }
    // A short page is the last: 1200 rows are read as 500, 500 and 200. Exactly 1000 rows take a
    // third, empty read.
    if (rows.size() < static_cast<size_t>(kPage)) return true;
  }
}

// The acts of moderation, each a line, then what they took off the tables
// (board/moderation.h); false with *why.
bool moderation_lines(sql_link& db, const std::function<void(const json&)>& line,
                      std::string* why) {
  // All four tables are read before the first line is written, so a query that fails here leaves
  // none of these lines in the output.
  sql_rows acts, hidden, banned, deleted;
  if (!db.query("SELECT at, act, target, why FROM moderation ORDER BY at, act, target, why", {},
                &acts, why) ||
      !db.query("SELECT lap, at, why FROM hidden_laps ORDER BY lap", {}, &hidden, why) ||
      !db.query("SELECT player, name, at, why FROM banned_players ORDER BY player", {}, &banned,
                why) ||
      !db.query("SELECT key, at, why FROM deleted_tracks ORDER BY key", {}, &deleted, why))
    return false;
  for (const auto& r : acts)
    line({{"kind", "moderation"},
          {"when", whole(r[0])},
          {"act", r[1]},
          {"target", r[2]},
          {"why", r[3]}});
  for (const auto& r : hidden)
    line({{"kind", "hidden_lap"}, {"lap", whole(r[0])}, {"when", whole(r[1])}, {"why", r[2]}});
  for (const auto& r : banned)
    line({{"kind", "banned_player"},
          {"player_id", whole(r[0])},
          {"name", r[1]},
          {"when", whole(r[2])},
          {"why", r[3]}});
  for (const auto& r : deleted)
    line({{"kind", "deleted_track"}, {"id", r[0]}, {"when", whole(r[1])}, {"why", r[2]}});
  return true;
}

}  // namespace

bool export_snapshot(board_store* store, bool postgresql, std::FILE* out, std::string* why) {
  // The export is many statements, and PostgreSQL's default level gives each its own view of the
  // data. REPEATABLE READ holds them all to one view, so that a lap sent meanwhile cannot appear
  // without its player or track.
  const std::string begin =
      postgresql ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY" : "BEGIN";
  // The result of fprintf is not looked at here: an error stays set on the stream, and ferror
  // finds it at the end.
  auto line = [out](const json& j) { std::fprintf(out, "%s\n", dump(j).c_str()); };
  const bool read = store->read_snapshot(
      begin,
      [&](sql_link& db, std::string* failed) {
        // Players first: a track a player added names its player.
        if (!each_page(
                db,
                "SELECT id, name, name_key, token_hash, created FROM players WHERE id > $1 "
                "ORDER BY id LIMIT $2",
                [&](const std::vector<std::string>& r) {
                  // The token's hash goes out as "key_hash", and import puts it back in
                  // token_hash, so a token a player already holds still matches on the new board.
                  line({{"kind", "player"},
                        {"id", whole(r[0])},
                        {"name", r[1]},
                        {"name_key", r[2]},
                        {"key_hash", r[3]},
                        {"when", whole(r[4])}});
                },
                failed))
          return false;
        // Built-in tracks are written from the program's own list, with the key worked out from
        // the picture. Their lines have no "picture", and by that import_line tells them apart and
        // passes over them; they give a reader of the file the name behind a lap's track key.
        for (const builtin_track& b : kBuiltinTracks) {
          size_t size = 0;
          const uint8_t* bytes = builtin_track_picture(b.number, &size);
          uint8_t map[kTrackTexels];
          map_of_picture(bytes, size, map);
          line({{"kind", "track"}, {"id", track_key(map)}, {"name", b.name}, {"number", b.number}});
        }
        sql_rows rows;
        // The key is text, so each_page, which pages by a whole number, does not fit and the
        // tracks are read at once. The key breaks ties between equal times, so the order is
        // settled.
        if (!db.query(
                "SELECT key, name, picture, player, created FROM tracks ORDER BY created, key", {},
                &rows, failed))
          return false;
        for (const auto& r : rows)
          line({{"kind", "track"},
                {"id", r[0]},
                {"name", r[1]},
                {"picture", r[2]},
                {"player_id", whole(r[3])},
                {"when", whole(r[4])}});
        // The join is there for the player's name, which import does not read: it goes by
        // player_id. The columns are counted by position in the callback, so a change to the
        // SELECT must be followed there.
        if (!each_page(
                db,
                "SELECT l.id, l.track, p.name, l.player, l.frames, l.first_frame, l.last_frame, "
                "l.split1, l.split2, l.split3, l.created, l.keys, l.address FROM laps l JOIN "
                "players p ON p.id = l.player WHERE l.id > $1 ORDER BY l.id LIMIT $2",
                [&](const std::vector<std::string>& r) {
                  line({{"kind", "lap"},
                        {"id", whole(r[0])},
                        {"track", r[1]},
                        {"player", r[2]},
                        {"player_id", whole(r[3])},
                        {"frames", whole(r[4])},
                        {"first_frame", whole(r[5])},
                        {"last_frame", whole(r[6])},
                        {"splits", {whole(r[7]), whole(r[8]), whole(r[9])}},
                        {"when", whole(r[10])},
                        {"keys", r[11]},
                        {"address", r[12]}});
                },
                failed))
          return false;
        // Paged by lap, the first column here, as each_page needs; the same goes for lap_paths
        // below.
        if (!each_page(
                db,
                "SELECT lap, track, player, frames FROM bests WHERE lap > $1 ORDER BY lap LIMIT "
                "$2",
                [&](const std::vector<std::string>& r) {
                  line({{"kind", "best"},
                        {"lap", whole(r[0])},
                        {"track", r[1]},
                        {"player_id", whole(r[2])},
                        {"frames", whole(r[3])}});
                },
                failed))
          return false;
        if (!each_page(
                db,
                "SELECT lap, track, path, player FROM lap_paths WHERE lap > $1 ORDER BY lap "
                "LIMIT $2",
                [&](const std::vector<std::string>& r) {
                  line({{"kind", "lap_path"},
                        {"lap", whole(r[0])},
                        {"track", r[1]},
                        {"path", r[2]},
                        {"player_id", whole(r[3])}});
                },
                failed))
          return false;
        return moderation_lines(db, line, failed);
      },
      why);
  // Lines written before a failure stay in out, so a caller must not take the file for a whole
  // export when this returns false.
  if (!read) return false;
  // Buffered lines may reach the disk only at this flush, so a full disk can show itself here
  // first. ferror adds the failures of earlier writes. The stream stays open, for the caller to
  // close.
  if (std::fflush(out) != 0 || std::ferror(out)) {
    *why = "cannot write the export: " + std::string(std::strerror(errno));
    return false;
  }
  return true;
}

namespace {

// The next line without its newline, read no further than one byte past
// kMaxLine; false at the end of the file.
bool read_line(std::FILE* in, std::string* line) {
  line->clear();
  int c;
  // The unlocked read saves taking the stream's lock for each byte, and is right only while a
  // single thread uses the file. The rest of an overlong line is read and dropped; the one byte
  // kept past kMaxLine is how the caller tells it from a line of exactly that length.
  while ((c = getc_unlocked(in)) != EOF && c != '\n')
    if (line->size() <= kMaxLine) *line += static_cast<char>(c);
  // A last line without a newline still counts, and an empty line in the middle is not taken for
  // the end.
  return c != EOF || !line->empty();
}

// Why the lap's keys do not drive what the line says, or "".
std::string unproven(const json& j, const board_track& t) {
  // The keys are the evidence and the numbers only a claim: the lap is driven again on its track,
  // and the frames, both end frames and all three splits must come out the same.
  lap_result driven;
  std::string why;
  if (!drive_kept_lap(*t.drive, j.at("keys").get<std::string>(), &driven, &why)) return why;
  // Compared as a JSON array, so a line with more or fewer than three splits does not match.
  // nlohmann compares whole numbers by value, signed or unsigned.
  const json splits = {driven.splits[0], driven.splits[1], driven.splits[2]};
  if (driven.frames() != j.at("frames").get<long>() ||
      driven.first_frame != j.at("first_frame").get<long>() ||
      driven.last_frame != j.at("last_frame").get<long>() || splits != j.at("splits"))
    return "its keys drive " + std::to_string(driven.frames()) + " frames (frames " +
           std::to_string(driven.first_frame) + " to " + std::to_string(driven.last_frame) +
           "), not the lap the line says";
  return "";
}

// One line into the board; the laps proven on the way. False with *why for
// a line the board refuses or a statement that fails; a field missing or of
// the wrong kind is nlohmann's json::exception, which the caller catches.
bool import_line(sql_link& db, const json& j,
                 std::map<std::string, std::shared_ptr<const board_track>>* tracks, long* laps,
                 std::string* why) {
  const std::string kind = j.at("kind").get<std::string>();
  if (kind == "track") {
    if (!j.contains("picture")) return true;  // a built-in track: on every board
    std::vector<uint8_t> picture;
    if (!bytes_of_hex(j.at("picture").get<std::string>(), &picture)) {
      *why = "the track's picture is not hex digits";
      return false;
    }
    // The key is worked out again from the picture and must equal the line's id. Laps name their
    // track by that id, so a wrong picture would have them driven on another track. The 0 stands
    // where a built-in track passes its number.
    auto t = make_board_track(picture, j.at("name").get<std::string>(), 0);
    if (t->key != j.at("id").get<std::string>()) {
      *why = "the track's picture is not the track " + j.at("id").get<std::string>();
      return false;
    }
    if (!db.change(
            "INSERT INTO tracks (key, name, picture, player, created) VALUES ($1, $2, $3, $4, $5)",
            {sql_text(t->key), sql_text(t->name), sql_text(j.at("picture").get<std::string>()),
             sql_int(j.at("player_id").get<int64_t>()), sql_int(j.at("when").get<int64_t>())},
            why))
      return false;
    (*tracks)[t->key] = t;
    return true;
  }
  if (kind == "player") {
    // The id is kept as exported, not given out anew, because tracks, laps and bests refer to it.
    return db.change(
        "INSERT INTO players (id, name, name_key, token_hash, created) VALUES ($1, $2, $3, $4, $5)",
        {sql_int(j.at("id").get<int64_t>()), sql_text(j.at("name").get<std::string>()),
         sql_text(j.at("name_key").get<std::string>()),
         sql_text(j.at("key_hash").get<std::string>()), sql_int(j.at("when").get<int64_t>())},
        why);
  }
  if (kind == "lap") {
    const std::string track = j.at("track").get<std::string>();
    // Looked up in the map, not the database, since driving the lap needs the loaded track. A lap
    // line that comes before its track's line is therefore refused.
    const auto t = tracks->find(track);
    if (t == tracks->end()) {
      *why = "the lap's track " + track + " is not on the board";
      return false;
    }
    // Proven before the insert, so a lap whose keys do not bear it out never reaches the table.
    const std::string problem = unproven(j, *t->second);
    if (!problem.empty()) {
      *why = "lap " + std::to_string(j.at("id").get<int64_t>()) + ": " + problem;
      return false;
    }
    if (!db.change(
            "INSERT INTO laps (id, track, player, frames, first_frame, last_frame, split1, split2, "
            "split3, keys, address, created) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, "
            "$12)",
            {sql_int(j.at("id").get<int64_t>()), sql_text(track),
             sql_int(j.at("player_id").get<int64_t>()), sql_int(j.at("frames").get<int64_t>()),
             sql_int(j.at("first_frame").get<int64_t>()),
             sql_int(j.at("last_frame").get<int64_t>()),
             sql_int(j.at("splits").at(0).get<int64_t>()),
             sql_int(j.at("splits").at(1).get<int64_t>()),
             sql_int(j.at("splits").at(2).get<int64_t>()),
             sql_text(j.at("keys").get<std::string>()),
             sql_text(j.at("address").get<std::string>()), sql_int(j.at("when").get<int64_t>())},
            why))
      return false;
    // Counted only once the insert has succeeded; this becomes import_snapshot's result.
    ++*laps;
    return true;
  }
  // Each kind from here on is one insert. Some fields are not named as their columns are: "when"
  // fills at, "player_id" fills player, and a deleted track's "id" fills key.
  if (kind == "best")
    return db.change(
        "INSERT INTO bests (track, player, lap, frames) VALUES ($1, $2, $3, $4)",
        {sql_text(j.at("track").get<std::string>()), sql_int(j.at("player_id").get<int64_t>()),
         sql_int(j.at("lap").get<int64_t>()), sql_int(j.at("frames").get<int64_t>())},
        why);
  if (kind == "lap_path")
    return db.change(
        "INSERT INTO lap_paths (track, path, lap, player) VALUES ($1, $2, $3, $4)",
        {sql_text(j.at("track").get<std::string>()), sql_text(j.at("path").get<std::string>()),
         sql_int(j.at("lap").get<int64_t>()), sql_int(j.at("player_id").get<int64_t>())},
        why);
  if (kind == "moderation")
    return db.change(
        "INSERT INTO moderation (at, act, target, why) VALUES ($1, $2, $3, $4)",
        {sql_int(j.at("when").get<int64_t>()), sql_text(j.at("act").get<std::string>()),
         sql_text(j.at("target").get<std::string>()), sql_text(j.at("why").get<std::string>())},
        why);
  if (kind == "hidden_lap")
    return db.change("INSERT INTO hidden_laps (lap, at, why) VALUES ($1, $2, $3)",
                     {sql_int(j.at("lap").get<int64_t>()), sql_int(j.at("when").get<int64_t>()),
                      sql_text(j.at("why").get<std::string>())},
                     why);
  if (kind == "banned_player")
    return db.change(
        "INSERT INTO banned_players (player, name, at, why) VALUES ($1, $2, $3, $4)",
        {sql_int(j.at("player_id").get<int64_t>()), sql_text(j.at("name").get<std::string>()),
         sql_int(j.at("when").get<int64_t>()), sql_text(j.at("why").get<std::string>())},
        why);
  if (kind == "deleted_track")
    return db.change("INSERT INTO deleted_tracks (key, at, why) VALUES ($1, $2, $3)",
                     {sql_text(j.at("id").get<std::string>()), sql_int(j.at("when").get<int64_t>()),
                      sql_text(j.at("why").get<std::string>())},
                     why);
  *why = "no line of an export is a '" + kind.substr(0, 40) + "'";
  // An unknown kind stops the import; passing over it would lose part of the board without a word.
  return false;
}

}  // namespace

// Returns the number of laps loaded, or -1 with *why. 0 is a success: an export may hold no laps.
long import_snapshot(board_store* store, bool postgresql, const std::string& path,
                     std::string* why) {
  // Closes the file on every way out; a null pointer is not passed to fclose.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!in) {
    *why = path + ": cannot open: " + std::strerror(errno);
    return -1;
  }
  std::map<std::string, std::shared_ptr<const board_track>> tracks;
  // The built-in tracks go in first, since their lines carry no picture and laps on them must
  // still find a track to be driven on.
  for (const builtin_track& b : kBuiltinTracks) {
    size_t size = 0;
    const uint8_t* bytes = builtin_track_picture(b.number, &size);
    auto t = make_board_track({bytes, bytes + size}, b.name, b.number);
    tracks[t->key] = t;
  }
  // number is the line being read, and 0 whenever the work is not at a line; the message at the
  // end relies on this.
  long laps = 0, number = 0;
  const bool loaded = store->write_now(
      [&](sql_link& db, std::string* failed) {
        // From the start each time: a writer tries a failed commit once more.
        std::rewind(in.get());
        // Without this reset a second run would count each lap twice and name the wrong line.
        laps = number = 0;
        // Ids come from the file as they are, so rows already here could clash with them or be
        // mistaken for what the lines refer to.
        for (const char* table : {"players", "tracks", "laps"}) {
          sql_rows rows;
          int64_t count = 0;
          if (!db.query((std::string("SELECT count(*) FROM ") + table).c_str(), {}, &rows,
                        failed) ||
              !first_number(rows, &count, failed))
            return false;
          if (count != 0) {
            *failed = std::string("the board is not empty: it has ") + table +
                      "; import goes into a new board only";
            return false;
          }
        }
        std::string text;
        while (read_line(in.get(), &text)) {
          ++number;
          // Skipped after it is counted, so the number in a message is still the line's place in
          // the file.
          if (text.empty()) continue;
          // Tested before parsing, because read_line has cut such a line short and its JSON would
          // be blamed instead.
          if (text.size() > kMaxLine) {
            *failed = "longer than any line of an export";
            return false;
          }
          // With false as the last argument a syntax error gives a discarded value and no
          // exception.
          const json j = json::parse(text, nullptr, false);
          // The order matters: the kind is looked up only in an object. Knowing here that it is a
          // string lets the handler below read it without throwing again.
          if (j.is_discarded() || !j.is_object() || !j.contains("kind") || !j["kind"].is_string()) {
            *failed = "not a line of a board's export";
            return false;
          }
          // nlohmann's checked reads (at, get) say a missing or mistyped
          // field by throwing: caught here, the line's one call, as the
          // line's fault.
          try {
            if (!import_line(db, j, &tracks, &laps, failed)) return false;
          } catch (const json::exception&) {
            *failed = "a " + j["kind"].get<std::string>() +
                      " line lacks a field or has the wrong kind of one";
            return false;
          }
        }
        number = 0;  // past the lines: a failure now is the board's own
        // Rows inserted with their own ids do not move PostgreSQL's sequences, so the next new
        // player or lap would be given an id already taken. With a highest id of 41 the sequence
        // is set to 42, and the false makes 42 itself the next one given; an empty table starts at
        // 1.
        if (postgresql)
          for (const char* table : {"players", "laps"})
            if (!db.change(
                    (std::string("SELECT setval(pg_get_serial_sequence('") + table +
                     "', 'id'), (SELECT COALESCE(MAX(id), 0) + 1 FROM " + table + "), false)")
                        .c_str(),
                    {}, failed))
              return false;
        return true;
      },
      why);
  if (!loaded) {
    // Failures outside the lines, such as a board that is not empty, keep their message without a
    // line number.
    if (number > 0) *why = path + ": line " + std::to_string(number) + ": " + *why;
    return -1;
  }
  return laps;
}
