#include "board/moderation.h"

#include <ctime>

#include "board/players.h"
#include "board/sql_link.h"

namespace {

std::string utc_day(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

bool note_act(sql_link& db, const std::string& act, const std::string& target,
              const std::string& reason, std::string* why) {
  return db.change("INSERT INTO moderation (at, act, target, why) VALUES ($1, $2, $3, $4)",
                   {sql_int(static_cast<int64_t>(std::time(nullptr))), sql_text(act),
                    sql_text(target), sql_text(reason)},
                   why);
}

}  // namespace

bool moderation_new_key(board_store* store, const std::string& name, const std::string& reason,
                        std::string* key, std::string* why) {
  const std::string token = new_token();
  if (!store->write_now(
          [&](sql_link& db, std::string* failed) {
            sql_rows changed;
            if (!db.query("UPDATE players SET token_hash = $1 WHERE name_key = $2 RETURNING id",
                          {sql_text(token_hash(token)), sql_text(name_key(name))}, &changed,
                          failed))
              return false;
            if (changed.empty()) {
              *failed = "no player " + name + " on the board";
              return false;
            }
            return note_act(db, "new-key", name, reason, failed);
          },
          why))
    return false;
  *key = token;
  return true;
}

void moderation_act_line(std::FILE* out, int64_t when, const std::string& act,
                         const std::string& target, const std::string& why) {
  std::fprintf(out, "moderation: %s %s %s: %s\n", utc_day(when).c_str(), act.c_str(),
               target.c_str(), why.c_str());
}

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
                           r[2].c_str(), utc_day(std::strtoll(r[3].c_str(), nullptr, 10)).c_str());
            return true;
          },
          why))
    return store_find::kFailed;
  return found ? store_find::kFound : store_find::kNone;
}

bool moderation_players(board_store* store, std::FILE* out, std::string* why) {
  return store->read_snapshot(
      "BEGIN",
      [out](sql_link& db, std::string* failed) {
        sql_rows rows;
        if (!db.query("SELECT p.id, p.name, p.created, (SELECT count(*) FROM laps l WHERE "
                      "l.player = p.id) FROM players p ORDER BY p.id",
                      {}, &rows, failed))
          return false;
        for (const auto& r : rows)
          std::fprintf(out, "%6s  %-24s  %6s laps  joined %s\n", r[0].c_str(), r[1].c_str(),
                       r[3].c_str(), utc_day(std::strtoll(r[2].c_str(), nullptr, 10)).c_str());
        return true;
      },
      why);
}
