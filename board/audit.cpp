#include "board/audit.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "board/moderation.h"
#include "board/track_shelf.h"
#include "digest/digest.h"
#include "track/track_list.h"
#include "trackkey/track_key.h"

using nlohmann::json;

namespace {

// No line of an export is longer: a lap's keys are at most 1 MiB, written
// with JSON's escapes, and a track's picture as hex.
constexpr size_t kMaxExportLine = 16u << 20;

// The tracks an audit drives on, by key: the built-in ones and the others.
struct track_set {
  std::map<std::string, std::shared_ptr<const board_track>> by_key;
  track_set() {
    for (const builtin_track& b : kBuiltinTracks) {
      size_t size = 0;
      const uint8_t* bytes = builtin_track_picture(b.number, &size);
      auto t = make_board_track({bytes, bytes + size}, b.name, b.number);
      // Filed under the key worked out from the picture, which is what a lap's track is compared
      // with.
      by_key[t->key] = t;
    }
  }
};

std::string frames_words(long frames, const long* first_frame, const long splits[3]) {
  std::string w = std::to_string(frames) + " frames (";
  if (first_frame)
    w +=
        "frames " + std::to_string(first_frame[0]) + " to " + std::to_string(first_frame[1]) + ", ";
  return w + "splits " + std::to_string(splits[0]) + " " + std::to_string(splits[1]) + " " +
         std::to_string(splits[2]) + ")";
}

// Why the stored lap is not what its keys drive, or "". *driven: what they
// drive, when they drive a lap at all.
std::string lap_problem(const lap_row& lap, const track_set& tracks, bool* drives,
                        lap_result* driven) {
  *drives = false;
  const auto found = tracks.by_key.find(lap.track);
  if (found == tracks.by_key.end()) return "its track " + lap.track + " is not on the board";
  std::string why;
  if (!drive_kept_lap(*found->second->drive, lap.keys, driven, &why)) return why;
  *drives = true;
  if (driven->frames() != lap.frames || driven->first_frame != lap.first_frame ||
      driven->last_frame != lap.last_frame || driven->splits[0] != lap.splits[0] ||
      driven->splits[1] != lap.splits[1] || driven->splits[2] != lap.splits[2]) {
    const long stored[2] = {lap.first_frame, lap.last_frame};
    const long drove[2] = {driven->first_frame, driven->last_frame};
    return "stored as " + frames_words(lap.frames, stored, lap.splits) + ", but its keys drive " +
           frames_words(driven->frames(), drove, driven->splits);
  }
  return "";
}

// A lap as its keys drive it, for rebuilding the tables.
struct driven_lap {
  int64_t id = 0, player = 0;
  std::string player_name;
  long frames = 0;
  long splits[3] = {0, 0, 0};
  long stored_splits[3] = {0, 0, 0};
  bool operator<(const driven_lap& o) const {
    return frames != o.frames ? frames < o.frames : id < o.id;
  }
};

struct audit_count {
  long laps = 0, bad = 0, gone = 0;
  // What the laps drive: each track's players' bests, and every lap by id.
  std::map<std::string, std::map<int64_t, driven_lap>> bests;
  std::map<int64_t, driven_lap> by_id;
  // What the operator took off the tables, which the rebuild leaves off too.
  moderated_state moderated;

  void check(const lap_row& lap, const track_set& tracks, std::FILE* out) {
    ++laps;
    if (lap.player.empty()) {
      ++gone;
      std::fprintf(out, "lap %lld: its player is gone\n", static_cast<long long>(lap.id));
    }
    bool drives = false;
    lap_result driven;
    const std::string problem = lap_problem(lap, tracks, &drives, &driven);
    if (!problem.empty()) {
      ++bad;
      std::fprintf(out, "lap %lld by %s: %s\n", static_cast<long long>(lap.id), lap.player.c_str(),
                   problem.c_str());
    }
    driven_lap d;
    d.id = lap.id;
    d.player = lap.player_id;
    d.player_name = lap.player;
    for (int k = 0; k < 3; ++k) d.stored_splits[k] = lap.splits[k];
    if (drives) {
      d.frames = driven.frames();
      for (int k = 0; k < 3; ++k) d.splits[k] = driven.splits[k];
    }
    by_id[lap.id] = d;
    if (!drives || lap.player.empty() || moderated.hides(lap)) return;
    auto [at, added] = bests[lap.track].emplace(lap.player_id, d);
    if (!added && d < at->second) at->second = d;
  }

  long finish(std::FILE* out) const {
    std::fprintf(out, "%ld laps driven again, %ld %s not drive the time stored\n", laps, bad,
                 bad == 1 ? "does" : "do");
    return bad;
  }
};

// Each track's table as served, against the table the laps drive: the same
// players in the same order, each on the lap that is their best (the
// earliest of their fastest), with its frames and every split. Writes a line
// for each row that is not so; returns how many, or -1 with *why when the
// tables cannot be read.
long check_tables(board_store* store, const audit_count& count, std::FILE* out, std::string* why) {
  std::map<std::string, std::vector<best_row>> served;
  if (!store->each_best([&served](const best_row& b) { served[b.track].push_back(b); }, why))
    return -1;
  std::map<std::string, std::vector<driven_lap>> rebuilt;
  for (const auto& [track, players] : count.bests) {
    std::vector<driven_lap>& rows = rebuilt[track];
    for (const auto& [player, lap] : players) rows.push_back(lap);
    std::sort(rows.begin(), rows.end());
  }
  for (const auto& [track, rows] : served) rebuilt[track];  // a table the laps do not drive
  long wrong = 0;
  auto say = [&](const std::string& track, size_t rank, const std::string& what) {
    ++wrong;
    std::fprintf(out, "the table of track %s, rank %zu: %s\n", track.c_str(), rank, what.c_str());
  };
  for (const auto& [track, should] : rebuilt) {
    const auto found = served.find(track);
    const std::vector<best_row> none;
    const std::vector<best_row>& is = found == served.end() ? none : found->second;
    for (size_t i = 0; i < std::max(is.size(), should.size()); ++i) {
      const size_t rank = i + 1;
      if (i >= is.size()) {
        say(track, rank,
            "missing; the laps drive " + should[i].player_name + "'s lap " +
                std::to_string(should[i].id) + " there");
        continue;
      }
      const best_row& row = is[i];
      const std::string shown =
          (row.player.empty() ? "player " + std::to_string(row.player_id) + " (gone)"
                              : row.player) +
          "'s lap " + std::to_string(row.lap) + " (" + std::to_string(row.frames) + " frames)";
      if (i >= should.size()) {
        say(track, rank,
            "serves " + shown + ", past the " + std::to_string(should.size()) +
                (should.size() == 1 ? " row" : " rows") + " the laps drive");
        continue;
      }
      const driven_lap& best = should[i];
      if (row.player_id != best.player || row.lap != best.id || row.frames != best.frames) {
        say(track, rank,
            "serves " + shown + ", but the laps drive " + best.player_name + "'s lap " +
                std::to_string(best.id) + " (" + std::to_string(best.frames) + " frames) there");
        continue;
      }
      if (row.lap_player != row.player_id) {
        say(track, rank,
            "serves lap " + std::to_string(row.lap) + " as " + row.player +
                "'s, which is not theirs");
        continue;
      }
      const driven_lap& lap = count.by_id.at(row.lap);
      auto splits = [](const long* k) {
        return std::to_string(k[0]) + " " + std::to_string(k[1]) + " " + std::to_string(k[2]);
      };
      if (!std::equal(lap.splits, lap.splits + 3, lap.stored_splits))
        say(track, rank,
            "serves " + shown + " with the splits " + splits(lap.stored_splits) +
                ", but its keys drive " + splits(lap.splits));
    }
  }
  return wrong;
}

// The next line without its newline, read no further than one byte past
// kMaxExportLine; false at the end of the file.
bool read_line(std::FILE* in, std::string* line) {
  line->clear();
  // An int, so that EOF stays apart from the byte 0xFF.
  int c;
  // Bytes past the limit are read but dropped, so the line stops growing at 16777217 bytes, one
  // more than kMaxExportLine, which is how audit_export knows it was too long.
  while ((c = getc_unlocked(in)) != EOF && c != '\n')
    if (line->size() <= kMaxExportLine) *line += static_cast<char>(c);
  // A last line without a newline still counts. An empty line in the middle is true with no text,
  // while the end right after a newline is false.
  return c != EOF || !line->empty();
}

}  // namespace

long audit_store(board_store* store, std::FILE* out, std::string* error) {
  track_set tracks;
  if (!store->each_track(
          [&tracks](const track_row& t) {
            auto made = make_board_track(t.picture, t.name, 0);
            tracks.by_key[made->key] = made;
          },
          error))
    return -1;
  audit_count count;
  long unlogged = 0;
  if (!moderation_state(store, out, &count.moderated, &unlogged, error)) return -1;
  if (!store->each_lap([&](const lap_row& lap) { count.check(lap, tracks, out); }, error))
    return -1;
  const long bad = count.finish(out);
  const long wrong = check_tables(store, count, out, error);
  if (wrong < 0) return -1;
  std::fprintf(out,
               "%zu %s rebuilt from the laps, %ld %s not what the board serves; %ld %s of "
               "players gone\n",
               count.bests.size(), count.bests.size() == 1 ? "table" : "tables", wrong,
               wrong == 1 ? "row is" : "rows are", count.gone, count.gone == 1 ? "lap" : "laps");
  if (!moderation_acts(store, out, error)) return -1;
  if (unlogged > 0)
    std::fprintf(out, "%ld %s off the tables with no act of moderation\n", unlogged,
                 unlogged == 1 ? "thing" : "things");
  return bad + wrong + count.gone + unlogged;
}

long audit_export(const std::string& path, std::FILE* out, std::string* error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!in) {
    *error = path + ": cannot open: " + std::strerror(errno);
    return -1;
  }
  track_set tracks;
  audit_count count;
  std::string line;
  for (long number = 1; read_line(in.get(), &line); ++number) {
    const std::string where = path + ": line " + std::to_string(number);
    if (line.size() > kMaxExportLine) {
      *error = where + ": longer than any line of an export";
      return -1;
    }
    const json j = json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("kind") || !j["kind"].is_string()) {
      *error = where + ": not a line of a board's export";
      return -1;
    }
    // nlohmann's checked reads (get, at) say a missing or mistyped field by
    // throwing: caught here, at the line's reads, as the line's fault.
    try {
      const std::string kind = j["kind"];
      if (kind == "track" && j.contains("picture")) {
        std::vector<uint8_t> picture;
        if (!bytes_of_hex(j["picture"].get<std::string>(), &picture)) {
          *error = where + ": the track's picture is not hex digits";
          return -1;
        }
        auto t = make_board_track(picture, j["name"].get<std::string>(), 0);
        // A track goes by the key its own map gives, whatever the line says.
        tracks.by_key[t->key] = t;
      } else if (kind == "moderation") {
        moderation_act_line(out, j["when"].get<int64_t>(), j["act"].get<std::string>(),
                            j["target"].get<std::string>(), j["why"].get<std::string>());
      } else if (kind == "lap") {
        lap_row lap;
        lap.id = j["id"].get<int64_t>();
        lap.track = j["track"].get<std::string>();
        lap.player = j["player"].get<std::string>();
        lap.frames = j["frames"].get<long>();
        lap.first_frame = j["first_frame"].get<long>();
        lap.last_frame = j["last_frame"].get<long>();
        for (int k = 0; k < 3; ++k) lap.splits[k] = j["splits"].at(k).get<long>();
        lap.keys = j["keys"].get<std::string>();
        count.check(lap, tracks, out);
      }
    } catch (const json::exception&) {
      *error = where + ": a " + j["kind"].get<std::string>() +
               " line lacks a field or has the "
               "wrong kind of one";
      return -1;
    }
  }
  const long bad = count.finish(out);
  std::fprintf(out, "%ld %s of players gone\n", count.gone, count.gone == 1 ? "lap" : "laps");
  return bad + count.gone;
}
