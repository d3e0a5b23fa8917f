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

int64_t whole(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Every row of a query, a page at a time, ordered by its first column
// (a whole number) and read past `after`.
void each_page(sql_link& db, const std::string& sql,
               const std::function<void(const std::vector<std::string>&)>& f) {
  for (int64_t after = -1;;) {
    const sql_rows rows = db.query(sql.c_str(), {sql_int(after), sql_int(kPage)});
    for (const auto& r : rows) {
      after = whole(r[0]);
      f(r);
    }
    if (rows.size() < static_cast<size_t>(kPage)) return;
  }
}

}  // namespace

bool export_snapshot(board_store* store, bool postgresql, std::FILE* out, std::string* why) {
  const std::string begin =
      postgresql ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY" : "BEGIN";
  auto line = [out](const json& j) { std::fprintf(out, "%s\n", dump(j).c_str()); };
  try {
    store->read_snapshot(begin, [&](sql_link& db) {
      for (const builtin_track& b : kBuiltinTracks) {
        size_t size = 0;
        const uint8_t* bytes = builtin_track_picture(b.number, &size);
        uint8_t map[kTrackTexels];
        map_of_picture(bytes, size, map);
        line({{"kind", "track"}, {"id", track_key(map)}, {"name", b.name}, {"number", b.number}});
      }
      for (const auto& r : db.query(
               "SELECT key, name, picture, player, created FROM tracks ORDER BY created, key", {}))
        line({{"kind", "track"},
              {"id", r[0]},
              {"name", r[1]},
              {"picture", r[2]},
              {"player_id", whole(r[3])},
              {"when", whole(r[4])}});
      each_page(db,
                "SELECT id, name, name_key, token_hash, created FROM players WHERE id > $1 "
                "ORDER BY id LIMIT $2",
                [&](const std::vector<std::string>& r) {
                  line({{"kind", "player"},
                        {"id", whole(r[0])},
                        {"name", r[1]},
                        {"name_key", r[2]},
                        {"key_hash", r[3]},
                        {"when", whole(r[4])}});
                });
      each_page(db,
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
                });
      each_page(db,
                "SELECT lap, track, player, frames FROM bests WHERE lap > $1 ORDER BY lap LIMIT $2",
                [&](const std::vector<std::string>& r) {
                  line({{"kind", "best"},
                        {"lap", whole(r[0])},
                        {"track", r[1]},
                        {"player_id", whole(r[2])},
                        {"frames", whole(r[3])}});
                });
      each_page(db,
                "SELECT lap, track, path, player FROM lap_paths WHERE lap > $1 ORDER BY lap "
                "LIMIT $2",
                [&](const std::vector<std::string>& r) {
                  line({{"kind", "lap_path"},
                        {"lap", whole(r[0])},
                        {"track", r[1]},
                        {"path", r[2]},
                        {"player_id", whole(r[3])}});
                });
      for (const auto& r :
           db.query("SELECT at, act, target, why FROM moderation ORDER BY at, act, target", {}))
        line({{"kind", "moderation"},
              {"when", whole(r[0])},
              {"act", r[1]},
              {"target", r[2]},
              {"why", r[3]}});
    });
  } catch (const store_error& e) {
    *why = e.what();
    return false;
  }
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
  while ((c = getc_unlocked(in)) != EOF && c != '\n')
    if (line->size() <= kMaxLine) *line += static_cast<char>(c);
  return c != EOF || !line->empty();
}

// Why the lap's keys do not drive what the line says, or "".
std::string unproven(const json& j, const board_track& t) {
  lap_result driven;
  std::string why;
  if (!drive_kept_lap(*t.drive, j.at("keys").get<std::string>(), &driven, &why)) return why;
  const json splits = {driven.splits[0], driven.splits[1], driven.splits[2]};
  if (driven.frames() != j.at("frames").get<long>() ||
      driven.first_frame != j.at("first_frame").get<long>() ||
      driven.last_frame != j.at("last_frame").get<long>() || splits != j.at("splits"))
    return "its keys drive " + std::to_string(driven.frames()) + " frames (frames " +
           std::to_string(driven.first_frame) + " to " + std::to_string(driven.last_frame) +
           "), not the lap the line says";
  return "";
}

// One line into the board; the laps proven on the way.
void import_line(sql_link& db, const json& j,
                 std::map<std::string, std::shared_ptr<const board_track>>* tracks, long* laps) {
  const std::string kind = j.at("kind").get<std::string>();
  if (kind == "track") {
    if (!j.contains("picture")) return;  // a built-in track: on every board
    std::vector<uint8_t> picture;
    if (!bytes_of_hex(j.at("picture").get<std::string>(), &picture))
      throw store_error("the track's picture is not hex digits");
    auto t = make_board_track(picture, j.at("name").get<std::string>(), 0);
    if (t->key != j.at("id").get<std::string>())
      throw store_error("the track's picture is not the track " + j.at("id").get<std::string>());
    db.query("INSERT INTO tracks (key, name, picture, player, created) VALUES ($1, $2, $3, $4, $5)",
             {sql_text(t->key), sql_text(t->name), sql_text(j.at("picture").get<std::string>()),
              sql_int(j.at("player_id").get<int64_t>()), sql_int(j.at("when").get<int64_t>())});
    (*tracks)[t->key] = t;
  } else if (kind == "player") {
    db.query(
        "INSERT INTO players (id, name, name_key, token_hash, created) VALUES ($1, $2, $3, $4, $5)",
        {sql_int(j.at("id").get<int64_t>()), sql_text(j.at("name").get<std::string>()),
         sql_text(j.at("name_key").get<std::string>()),
         sql_text(j.at("key_hash").get<std::string>()), sql_int(j.at("when").get<int64_t>())});
  } else if (kind == "lap") {
    const std::string track = j.at("track").get<std::string>();
    const auto t = tracks->find(track);
    if (t == tracks->end()) throw store_error("the lap's track " + track + " is not on the board");
    const std::string problem = unproven(j, *t->second);
    if (!problem.empty())
      throw store_error("lap " + std::to_string(j.at("id").get<int64_t>()) + ": " + problem);
    db.query(
        "INSERT INTO laps (id, track, player, frames, first_frame, last_frame, split1, split2, "
        "split3, keys, address, created) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, "
        "$12)",
        {sql_int(j.at("id").get<int64_t>()), sql_text(track),
         sql_int(j.at("player_id").get<int64_t>()), sql_int(j.at("frames").get<int64_t>()),
         sql_int(j.at("first_frame").get<int64_t>()), sql_int(j.at("last_frame").get<int64_t>()),
         sql_int(j.at("splits").at(0).get<int64_t>()), sql_int(j.at("splits").at(1).get<int64_t>()),
         sql_int(j.at("splits").at(2).get<int64_t>()), sql_text(j.at("keys").get<std::string>()),
         sql_text(j.at("address").get<std::string>()), sql_int(j.at("when").get<int64_t>())});
    ++*laps;
  } else if (kind == "best") {
    db.query("INSERT INTO bests (track, player, lap, frames) VALUES ($1, $2, $3, $4)",
             {sql_text(j.at("track").get<std::string>()), sql_int(j.at("player_id").get<int64_t>()),
              sql_int(j.at("lap").get<int64_t>()), sql_int(j.at("frames").get<int64_t>())});
  } else if (kind == "lap_path") {
    db.query("INSERT INTO lap_paths (track, path, lap, player) VALUES ($1, $2, $3, $4)",
             {sql_text(j.at("track").get<std::string>()), sql_text(j.at("path").get<std::string>()),
              sql_int(j.at("lap").get<int64_t>()), sql_int(j.at("player_id").get<int64_t>())});
  } else if (kind == "moderation") {
    db.query(
        "INSERT INTO moderation (at, act, target, why) VALUES ($1, $2, $3, $4)",
        {sql_int(j.at("when").get<int64_t>()), sql_text(j.at("act").get<std::string>()),
         sql_text(j.at("target").get<std::string>()), sql_text(j.at("why").get<std::string>())});
  } else {
    throw store_error("no line of an export is a '" + kind.substr(0, 40) + "'");
  }
}

}  // namespace

long import_snapshot(board_store* store, bool postgresql, const std::string& path,
                     std::string* why) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!in) {
    *why = path + ": cannot open: " + std::strerror(errno);
    return -1;
  }
  std::map<std::string, std::shared_ptr<const board_track>> tracks;
  for (const builtin_track& b : kBuiltinTracks) {
    size_t size = 0;
    const uint8_t* bytes = builtin_track_picture(b.number, &size);
    auto t = make_board_track({bytes, bytes + size}, b.name, b.number);
    tracks[t->key] = t;
  }
  long laps = 0, number = 0;
  try {
    store->write_now([&](sql_link& db) {
      // From the start each time: a writer tries a failed commit once more.
      std::rewind(in.get());
      laps = number = 0;
      for (const char* table : {"players", "tracks", "laps"})
        if (whole(
                db.query((std::string("SELECT count(*) FROM ") + table).c_str(), {}).at(0).at(0)) !=
            0)
          throw store_error(std::string("the board is not empty: it has ") + table +
                            "; import goes into a new board only");
      std::string text;
      while (read_line(in.get(), &text)) {
        ++number;
        if (text.empty()) continue;
        if (text.size() > kMaxLine) throw store_error("longer than any line of an export");
        const json j = json::parse(text, nullptr, false);
        if (j.is_discarded() || !j.is_object() || !j.contains("kind") || !j["kind"].is_string())
          throw store_error("not a line of a board's export");
        try {
          import_line(db, j, &tracks, &laps);
        } catch (const json::exception&) {
          throw store_error("a " + j["kind"].get<std::string>() +
                            " line lacks a field or has the wrong kind of one");
        }
      }
      number = 0;  // past the lines: a failure now is the board's own
      if (postgresql)
        for (const char* table : {"players", "laps"})
          db.query((std::string("SELECT setval(pg_get_serial_sequence('") + table +
                    "', 'id'), (SELECT COALESCE(MAX(id), 0) + 1 FROM " + table + "), false)")
                       .c_str(),
                   {});
    });
  } catch (const store_error& e) {
    *why = number > 0 ? path + ": line " + std::to_string(number) + ": " + e.what() : e.what();
    return -1;
  }
  return laps;
}
