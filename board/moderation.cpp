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

void note_act(sql_link& db, const std::string& act, const std::string& target,
              const std::string& why) {
  db.query("INSERT INTO moderation (at, act, target, why) VALUES ($1, $2, $3, $4)",
           {sql_int(static_cast<int64_t>(std::time(nullptr))), sql_text(act), sql_text(target),
            sql_text(why)});
}

}  // namespace

std::string moderation_new_key(board_store* store, const std::string& name,
                               const std::string& why) {
  const std::string token = new_token();
  store->write_now([&](sql_link& db) {
    if (db.query("UPDATE players SET token_hash = $1 WHERE name_key = $2 RETURNING id",
                 {sql_text(token_hash(token)), sql_text(name_key(name))})
            .empty())
      throw store_error("no player " + name + " on the board");
    note_act(db, "new-key", name, why);
  });
  return token;
}

void moderation_act_line(std::FILE* out, int64_t when, const std::string& act,
                         const std::string& target, const std::string& why) {
  std::fprintf(out, "moderation: %s %s %s: %s\n", utc_day(when).c_str(), act.c_str(),
               target.c_str(), why.c_str());
}

void moderation_acts(board_store* store, std::FILE* out) {
  long acts = 0;
  store->read_snapshot("BEGIN", [&](sql_link& db) {
    for (const auto& r : db.query("SELECT at, act, target, why FROM moderation ORDER BY at", {})) {
      moderation_act_line(out, std::strtoll(r[0].c_str(), nullptr, 10), r[1], r[2], r[3]);
      ++acts;
    }
  });
  std::fprintf(out, "%ld %s of moderation\n", acts, acts == 1 ? "act" : "acts");
}

bool moderation_laps(board_store* store, const std::string& name, std::FILE* out) {
  bool found = false;
  store->read_snapshot("BEGIN", [&](sql_link& db) {
    const sql_rows player =
        db.query("SELECT id FROM players WHERE name_key = $1", {sql_text(name_key(name))});
    if (player.empty()) return;
    found = true;
    for (const auto& r :
         db.query("SELECT id, track, frames, created FROM laps WHERE player = $1 ORDER BY id",
                  {sql_int(std::strtoll(player[0][0].c_str(), nullptr, 10))}))
      std::fprintf(out, "%6s  %s  %6s frames  %s\n", r[0].c_str(), r[1].c_str(), r[2].c_str(),
                   utc_day(std::strtoll(r[3].c_str(), nullptr, 10)).c_str());
  });
  return found;
}

void moderation_players(board_store* store, std::FILE* out) {
  store->read_snapshot("BEGIN", [out](sql_link& db) {
    for (const auto& r : db.query(
             "SELECT p.id, p.name, p.created, (SELECT count(*) FROM laps l WHERE l.player = p.id) "
             "FROM players p ORDER BY p.id",
             {}))
      std::fprintf(out, "%6s  %-24s  %6s laps  joined %s\n", r[0].c_str(), r[1].c_str(),
                   r[3].c_str(), utc_day(std::strtoll(r[2].c_str(), nullptr, 10)).c_str());
  });
}
