#include "game/best_lap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "game/track_choice.h"
#include "host/data_folders.h"
#include "host/read_file.h"
#include "host/write_file.h"
#include "input/keyboard.h"

namespace {

constexpr const char* kTag = "# best-lap ";

// The claims in the comment lines: the track, then the lap.
bool parse_claims(const std::string& text, best_lap* best, std::string* why) {
  bool have_track = false, have_lap = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.compare(0, std::strlen(kTag), kTag) != 0) continue;
    const char* rest = line.c_str() + std::strlen(kTag);
    int used = -1;
    lap_result& lap = best->lap;
    long frames = 0;
    char seconds[24] = {};
    if (std::sscanf(rest, "track %16" SCNx64 "%n", &best->track_id, &used) == 1 &&
        rest[used] == '\0') {
      have_track = true;
    } else if (std::sscanf(rest,
                           "lap %ld first %ld last %ld frames %ld time %23s splits %ld %ld %ld%n",
                           &lap.number, &lap.first_frame, &lap.last_frame, &frames, seconds,
                           &lap.splits[0], &lap.splits[1], &lap.splits[2], &used) == 8 &&
               rest[used] == '\0') {
      char expected[24];
      format_lap_seconds(lap.frames(), expected, sizeof expected);
      if (frames != lap.frames() || std::strcmp(seconds, expected) != 0) {
        *why = "its lap's frames and time do not agree";
        return false;
      }
      have_lap = true;
    } else {
      *why = "a best-lap line cannot be read";
      return false;
    }
  }
  if (!have_track || !have_lap) {
    *why = "it does not name its track and lap";
    return false;
  }
  return true;
}

bool same_lap(const lap_result& a, const lap_result& b) {
  return a.first_frame == b.first_frame && a.last_frame == b.last_frame &&
         a.splits[0] == b.splits[0] && a.splits[1] == b.splits[1] && a.splits[2] == b.splits[2];
}

// Why the file at path is no best lap of this track, or "" if it is one.
std::string check_best(const std::string& text, const track& t, best_lap* best) {
  std::string why;
  if (!parse_claims(text, best, &why)) return why;
  if (!parse_key_script(text.data(), text.size(), &best->keys, &why)) return "its keys: " + why;
  char id[17];
  std::snprintf(id, sizeof id, "%016" PRIx64, track_id(t.map));
  if (best->track_id != track_id(t.map))
    return "it is the best lap of another track, not " + std::string(id);
  if (best->lap.first_frame < 0 || best->lap.last_frame <= best->lap.first_frame)
    return "its lap's frames are out of order";
  if (best->lap.last_frame >= kMaxDriveFrames)
    return "its lap ends past frame " + std::to_string(kMaxDriveFrames) + ", longer than any drive";
  for (const lap_result& lap : drive_laps(best->keys, t, best->lap.last_frame + 1))
    if (same_lap(lap, best->lap)) {
      best->lap.number = lap.number;
      return "";
    }
  return "its keys do not drive the lap it claims";
}

// Moves a bad file out of the way without losing it.
bool set_aside(const std::string& path, std::string* where) {
  for (int n = 1; n <= 100; ++n) {
    *where = path + (n == 1 ? ".bad" : ".bad-" + std::to_string(n));
    struct stat st;
    if (lstat(where->c_str(), &st) == 0) continue;
    return std::rename(path.c_str(), where->c_str()) == 0;
  }
  return false;
}

}  // namespace

std::string best_lap_folder() {
  const std::string data = data_home();
  return data.empty() ? "" : data + "/vantrel";
}

std::string best_lap_path(const std::string& folder, uint64_t track) {
  char name[40];
  std::snprintf(name, sizeof name, "/best-%016" PRIx64 ".keys", track);
  return folder + name;
}

std::vector<lap_result> drive_laps(const std::vector<key_event>& keys, const track& t,
                                   long frames) {
  auto road = std::make_unique<lap_course>();
  build_lap_course(road.get(), t.map, t.start.heading);
  return rules_drive_laps(t, *road, keys, frames);
}

std::vector<lap_result> drive_laps(const std::vector<key_event>& keys, const track& t,
                                   const lap_course& course, long frames) {
  return rules_drive_laps(t, course, keys, frames);
}

best_lap best_lap_of(uint64_t track, const std::string& track_words, const lap_result& lap,
                     const std::vector<key_event>& keys) {
  best_lap best{track, lap, {}, track_words};
  for (const key_event& k : keys)
    if (k.frame <= lap.last_frame) best.keys.push_back(k);
  best.keys.push_back({lap.last_frame + 1, kKeyEsc});
  return best;
}

std::string format_best_lap(const best_lap& b, const std::string& path) {
  const lap_result& lap = b.lap;
  char seconds[24];
  format_lap_seconds(lap.frames(), seconds, sizeof seconds);
  // The line as written replays the lap: this file, on its own track.
  const std::string replay = "vantrel-replay --keys " + shell_word(path) + " --laps --frames " +
                             std::to_string(lap.last_frame + 2) +
                             (b.track_words.empty() ? "" : " " + b.track_words);
  char about[160], tags[256];
  std::snprintf(about, sizeof about,
                "# The best lap on this track: %ld frames (%s s), splits %ld %ld %ld, lap %ld of\n"
                "# the drive below. Replay it:\n",
                lap.frames(), seconds, lap.splits[0], lap.splits[1], lap.splits[2], lap.number);
  std::snprintf(tags, sizeof tags,
                "%strack %016" PRIx64
                "\n"
                "%slap %ld first %ld last %ld frames %ld time %s splits %ld %ld %ld\n",
                kTag, b.track_id, kTag, lap.number, lap.first_frame, lap.last_frame, lap.frames(),
                seconds, lap.splits[0], lap.splits[1], lap.splits[2]);
  return about + ("# " + replay + "\n") + tags + format_key_script(b.keys);
}

best_read read_best_lap(const std::string& path, const track& t, best_lap* best,
                        std::string* note) {
  note->clear();
  std::string text;
  int error = 0;
  std::string why;
  if (!host_read_file(path, kMaxReadBytes, &text, &why, &error)) {
    if (error == ENOENT) return best_read::kNone;
    why = "it cannot be read: " + why;
  } else {
    why = check_best(text, t, best);
    if (why.empty()) return best_read::kProved;
  }
  std::string where;
  if (set_aside(path, &where)) {
    *note = path + ": not a best lap to keep (" + why + "); set aside as " + where;
    return best_read::kSetAside;
  }
  *note = path + ": not a best lap to keep (" + why +
          "), and it cannot be moved aside: " + std::strerror(errno) +
          "; no best lap will be written over it";
  return best_read::kStuck;
}

bool write_best_lap(const std::string& path, const best_lap& best, std::string* error) {
  return write_kept_file(path, "best lap", format_best_lap(best, path), error, kMakeFolders);
}
