/*
 * Drives kept laps again and compares the result with the figures stored, reading either a store
 * or an export of one JSON object a line; it also writes that export. Both audits start from a
 * track_set of the built-in tracks, add the others, hand each lap to audit_count::check and return
 * how many laps failed, or -1 with *error set when the audit could not be finished. A track must
 * be known before its laps are checked, so audit_store loads tracks first and export_board writes
 * them first.
 */
#include "board/audit.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "board/digest.h"
#include "board/track_key.h"
#include "board/track_shelf.h"
#include "track/track_list.h"

using nlohmann::json;

namespace {

// No line of an export is longer: a lap's keys are at most 1 MiB, written
// with JSON's escapes, and a track's picture as hex.
constexpr size_t kMaxExportLine = 16u << 20;

// The indent of -1 keeps the object on one line, which the export's format depends on. Bytes that
// are not UTF-8 become replacement characters, where the default handler would throw.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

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

// Why the stored lap is not what its keys drive, or "".
std::string lap_problem(const lap_row& lap, const track_set& tracks) {
  // An unknown track counts against the lap and the audit goes on; it is not an error of the audit
  // itself.
  const auto found = tracks.by_key.find(lap.track);
  if (found == tracks.by_key.end()) return "its track " + lap.track + " is not on the board";
  lap_result driven;
  std::string why;
  if (!drive_kept_lap(*found->second->drive, lap.keys, &driven, &why)) return why;
  // An equal time is not enough: a lap with the right number of frames but another first frame or
  // split is reported too.
  if (driven.frames() != lap.frames || driven.first_frame != lap.first_frame ||
      driven.last_frame != lap.last_frame || driven.splits[0] != lap.splits[0] ||
      driven.splits[1] != lap.splits[1] || driven.splits[2] != lap.splits[2])
    return "stored as " + std::to_string(lap.frames) + " frames (frames " +
           std::to_string(lap.first_frame) + " to " + std::to_string(lap.last_frame) + ", splits " +
           std::to_string(lap.splits[0]) + " " + std::to_string(lap.splits[1]) + " " +
           std::to_string(lap.splits[2]) + "), but its keys drive " +
           std::to_string(driven.frames()) + " frames (frames " +
           std::to_string(driven.first_frame) + " to " + std::to_string(driven.last_frame) +
           ", splits " + std::to_string(driven.splits[0]) + " " + std::to_string(driven.splits[1]) +
           " " + std::to_string(driven.splits[2]) + ")";
  return "";
}

// Tallies one audit. A good lap adds only to laps and prints nothing, so the output is the bad
// laps followed by the line from finish.
struct audit_count {
  long laps = 0, bad = 0;
  void check(const lap_row& lap, const track_set& tracks, std::FILE* out) {
    ++laps;
    const std::string problem = lap_problem(lap, tracks);
    if (problem.empty()) return;
    ++bad;
    std::fprintf(out, "lap %lld by %s: %s\n", static_cast<long long>(lap.id), lap.player.c_str(),
                 problem.c_str());
  }
  // The verb follows the number of bad laps: "5 laps driven again, 1 does not drive the time
  // stored", but "0 do not". With no laps it still prints its line and returns 0.
  long finish(std::FILE* out) const {
    std::fprintf(out, "%ld laps driven again, %ld %s not drive the time stored\n", laps, bad,
                 bad == 1 ? "does" : "do");
    return bad;
  }
};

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
  try {
    track_set tracks;
    // All tracks are loaded before the first lap, or laps on a later one would be reported as on
    // no track. The 0 marks them as not built in.
    store->each_track([&tracks](const track_row& t) {
      auto made = make_board_track(t.picture, t.name, 0);
      tracks.by_key[made->key] = made;
    });
    audit_count count;
    // Laps are checked as the store hands them over. If it fails part way, the bad laps found so
    // far are already in out, but no total follows.
    store->each_lap([&](const lap_row& lap) { count.check(lap, tracks, out); });
    return count.finish(out);
  } catch (const store_error& e) {
    *error = e.what();
    return -1;
  }
}

long audit_export(const std::string& path, std::FILE* out, std::string* error) {
  // The pointer closes the file on each of the returns below.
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
    // A blank or broken line parses to a discarded value and ends the audit, since skipping it
    // could hide a lap from the count.
    const json j = json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("kind") || !j["kind"].is_string()) {
      *error = where + ": not a line of a board's export";
      return -1;
    }
    try {
      const std::string kind = j["kind"];
      // Lines of built-in tracks have no picture and are passed over, as track_set holds those
      // tracks already. Player lines match neither branch.
      if (kind == "track" && j.contains("picture")) {
        std::vector<uint8_t> picture;
        if (!bytes_of_hex(j["picture"].get<std::string>(), &picture)) {
          *error = where + ": the track's picture is not hex digits";
          return -1;
        }
        auto t = make_board_track(picture, j["name"].get<std::string>(), 0);
        // A track goes by the key its own map gives, whatever the line says.
        tracks.by_key[t->key] = t;
      } else if (kind == "lap") {
        // The line's "when" is not read, because the keys cannot confirm it and lap_problem does
        // not compare it.
        lap_row lap;
        lap.id = j["id"].get<int64_t>();
        lap.track = j["track"].get<std::string>();
        lap.player = j["player"].get<std::string>();
        lap.frames = j["frames"].get<long>();
        lap.first_frame = j["first_frame"].get<long>();
        lap.last_frame = j["last_frame"].get<long>();
        // at() throws on a list of fewer than three splits, which the catch below turns into an
        // error with the line's number.
        for (int k = 0; k < 3; ++k) lap.splits[k] = j["splits"].at(k).get<long>();
        lap.keys = j["keys"].get<std::string>();
        // Checked at once against the tracks read so far, so laps need not be held in memory, but
        // a track's line must stand above its laps.
        count.check(lap, tracks, out);
      }
    } catch (const json::exception&) {
      *error = where + ": a " + j["kind"].get<std::string>() +
               " line lacks a field or has the "
               "wrong kind of one";
      return -1;
    }
  }
  return count.finish(out);
}

bool export_board(board_store* store, std::FILE* out, std::string* error) {
  try {
    // Built-in tracks go out with a number in place of a picture; the map is decoded only to work
    // out the key that laps refer to.
    for (const builtin_track& b : kBuiltinTracks) {
      size_t size = 0;
      const uint8_t* bytes = builtin_track_picture(b.number, &size);
      uint8_t map[kTrackTexels];
      map_of_picture(bytes, size, map);
      std::fprintf(
          out, "%s\n",
          dump({{"kind", "track"}, {"id", track_key(map)}, {"name", b.name}, {"number", b.number}})
              .c_str());
    }
    store->each_track([out](const track_row& t) {
      std::fprintf(out, "%s\n",
                   dump({{"kind", "track"},
                         {"id", t.key},
                         {"name", t.name},
                         {"picture", hex_of(t.picture.data(), t.picture.size())}})
                       .c_str());
    });
    // Only the id and the name are written for a player.
    store->each_player([out](const player_row& p) {
      std::fprintf(out, "%s\n", dump({{"kind", "player"}, {"id", p.id}, {"name", p.name}}).c_str());
    });
    // Laps come last, after the tracks they name, with their keys in full, since an audit has to
    // drive them again.
    store->each_lap([out](const lap_row& l) {
      std::fprintf(out, "%s\n",
                   dump({{"kind", "lap"},
                         {"id", l.id},
                         {"track", l.track},
                         {"player", l.player},
                         {"frames", l.frames},
                         {"first_frame", l.first_frame},
                         {"last_frame", l.last_frame},
                         {"splits", {l.splits[0], l.splits[1], l.splits[2]}},
                         {"when", l.when},
                         {"keys", l.keys}})
                       .c_str());
    });
  } catch (const store_error& e) {
    *error = e.what();
    return false;
  }
  // The results of fprintf are not looked at above. Output is buffered, so a full disk may show
  // only at the flush, while ferror remembers an earlier failed write.
  if (std::fflush(out) != 0 || std::ferror(out)) {
    *error = "cannot write the export";
    return false;
  }
  return true;
}
