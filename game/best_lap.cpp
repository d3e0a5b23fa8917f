/*
 * Keeps one track's fastest lap as a text file and believes such a file only after driving its
 * keys again. parse_claims reads what the tagged lines claim, check_best_lap replays the keys and
 * looks for a lap equal to the claim, and read_best_lap moves aside a file that fails.
 * keep_best_lap puts a new lap through the same check, then reads the kept file again under the
 * lock and writes the faster lap with the better sectors of both.
 */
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
#include "host/file_lock.h"
#include "host/read_file.h"
#include "host/write_file.h"
#include "input/keyboard.h"

namespace {

constexpr const char* kTag = "# best-lap ";

// The claims in the comment lines: the track, then the lap.
bool parse_claims(const std::string& text, best_lap* best, std::string* why) {
  // Lines without the tag are passed over, keys included; a tagged line that matches none of the
  // three forms fails the whole text.
  bool have_track = false, have_lap = false, have_sectors = false;
  long sectors[kSectors] = {};
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.compare(0, std::strlen(kTag), kTag) != 0) continue;
    const char* rest = line.c_str() + std::strlen(kTag);
    // sscanf does not count %n in its result, so the count proves the fields were read and
    // rest[used] proves that nothing follows them. A track of 17 hex digits stops after 16, leaves
    // a digit at rest[used] and ends as an unreadable line.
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
      // Checked before any sum of them, which a forged number could overflow.
      if (lap.first_frame < 0 || lap.last_frame <= lap.first_frame) {
        *why = "its lap's frames are out of order";
        return false;
      }
      // Below this limit last_frame + 1, both the number of frames to replay and the frame of the
      // closing Esc, is at most kMaxDriveFrames.
      if (lap.last_frame >= kMaxDriveFrames) {
        *why = "its lap ends past frame " + std::to_string(kMaxDriveFrames) +
               ", longer than any drive";
        return false;
      }
      char expected[24];
      format_lap_seconds(lap.frames(), expected, sizeof expected);
      if (frames != lap.frames() || std::strcmp(seconds, expected) != 0) {
        *why = "its lap's frames and time do not agree";
        return false;
      }
      have_lap = true;
    } else if (std::sscanf(rest, "sectors %ld %ld %ld %ld%n", &sectors[0], &sectors[1], &sectors[2],
                           &sectors[3], &used) == kSectors &&
               rest[used] == '\0') {
      have_sectors = true;
    } else {
      *why = "a best-lap line cannot be read";
      return false;
    }
  }
  if (!have_track || !have_lap) {
    *why = "it does not name its track and lap";
    return false;
  }
  lap_sectors(best->lap, best->sectors);
  // For a lap with sectors of 100, 110, 120 and 130 frames, a line of 95 110 120 130 passes, while
  // 101 or 0 in the first place is refused.
  if (have_sectors) {
    // Its own lap is among those the best sectors were taken over.
    for (int i = 0; i < kSectors; ++i)
      if (sectors[i] < 1 || sectors[i] > best->sectors[i]) {
        *why = "its best sectors are not within its lap's";
        return false;
      }
    std::memcpy(best->sectors, sectors, sizeof sectors);
  }
  return true;
}

// The lap's number is left out: check_best_lap takes it from the replay instead of believing the
// file.
bool same_lap(const lap_result& a, const lap_result& b) {
  return a.first_frame == b.first_frame && a.last_frame == b.last_frame &&
         a.splits[0] == b.splits[0] && a.splits[1] == b.splits[1] && a.splits[2] == b.splits[2];
}

}  // namespace

std::string check_best_lap(const std::string& text, const track& t, best_lap* best) {
  std::string why;
  // The claims come first because they give last_frame, which sets how far the keys are driven.
  // After a refusal *best may be half filled, so only an empty answer makes it usable.
  if (!parse_claims(text, best, &why)) return why;
  if (!parse_key_script(text.data(), text.size(), &best->keys, &why)) return "its keys: " + why;
  char id[17];
  std::snprintf(id, sizeof id, "%016" PRIx64, track_id(t.map));
  if (best->track_id != track_id(t.map))
    return "it is the best lap of another track, not " + std::string(id);
  // Frames count from 0, so a lap ending in frame 499 needs 500 frames driven.
  for (const lap_result& lap : drive_laps(best->keys, t, best->lap.last_frame + 1))
    if (same_lap(lap, best->lap)) {
      best->lap.number = lap.number;
      return "";
    }
  return "its keys do not drive the lap it claims";
}

namespace {

// Moves a bad file out of the way without losing it.
bool set_aside(const std::string& path, std::string* where) {
  for (int n = 1; n <= 100; ++n) {
    *where = path + (n == 1 ? ".bad" : ".bad-" + std::to_string(n));
    struct stat st;
    // rename would replace a file already at that name, so a taken one is passed over; lstat also
    // sees a link that leads nowhere. With all 100 names taken the bad file stays where it is.
    if (lstat(where->c_str(), &st) == 0) continue;
    return std::rename(path.c_str(), where->c_str()) == 0;
  }
  return false;
}

}  // namespace

// Splits run from the lap's start, so the middle sectors are differences of neighbours: splits
// 100, 210, 330 in a lap of 460 frames give 100, 110, 120, 130, which add up to the lap again.
void lap_sectors(const lap_result& lap, long sectors[kSectors]) {
  sectors[0] = lap.splits[0];
  sectors[1] = lap.splits[1] - lap.splits[0];
  sectors[2] = lap.splits[2] - lap.splits[1];
  sectors[3] = lap.frames() - lap.splits[2];
}

long theoretical_best(const best_lap& best) {
  long sum = 0;
  for (const long sector : best.sectors) sum += sector;
  return sum;
}

// A time of 0 or less in from counts as none, and an equal one changes nothing. Into 100 110 120
// 130, from 105 108 0 130 gives 100 108 120 130 and true.
bool better_sectors(long into[kSectors], const long from[kSectors]) {
  bool any = false;
  for (int i = 0; i < kSectors; ++i)
    if (from[i] > 0 && from[i] < into[i]) into[i] = from[i], any = true;
  return any;
}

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

best_lap best_lap_of(uint64_t track, const std::string& track_words, const lap_result& lap,
                     const std::vector<key_event>& keys) {
  best_lap best{track, lap, {}, {}, track_words};
  lap_sectors(lap, best.sectors);
  // Keys from before the lap's first frame are kept too, since the replay starts at frame 0 and
  // must bring the car to the line in the same state.
  for (const key_event& k : keys)
    if (k.frame <= lap.last_frame) best.keys.push_back(k);
  best.keys.push_back({lap.last_frame + 1, kKeyEsc});
  return best;
}

// The replay line asks for last_frame + 2 frames so that the Esc frame is included: a lap ending
// in frame 499 has Esc in frame 500, and frames 0 to 500 are 501.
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
  // These lines must keep the wording and order of the sscanf forms in parse_claims, or the next
  // reading refuses the file.
  std::snprintf(tags, sizeof tags,
                "%strack %016" PRIx64
                "\n"
                "%slap %ld first %ld last %ld frames %ld time %s splits %ld %ld %ld\n",
                kTag, b.track_id, kTag, lap.number, lap.first_frame, lap.last_frame, lap.frames(),
                seconds, lap.splits[0], lap.splits[1], lap.splits[2]);
  // The best sectors only when another lap drove one faster: a file of a
  // lap alone is as it always was.
  long own[kSectors];
  lap_sectors(lap, own);
  std::string sectors;
  if (std::memcmp(own, b.sectors, sizeof own) != 0)
    sectors = kTag + std::string("sectors ") + std::to_string(b.sectors[0]) + " " +
              std::to_string(b.sectors[1]) + " " + std::to_string(b.sectors[2]) + " " +
              std::to_string(b.sectors[3]) + "\n";
  return about + ("# " + replay + "\n") + tags + sectors + format_key_script(b.keys);
}

best_read read_best_lap(const std::string& path, const track& t, best_lap* best,
                        std::string* note) {
  note->clear();
  std::string text;
  int error = 0;
  std::string why;
  if (!host_read_file(path, kMaxReadBytes, &text, &why, &error)) {
    if (error == ENOENT) return best_read::kNone;
    if (error == ENOTDIR) {
      // Nothing to set aside: a file stands where a folder should.
      *note = path + ": best laps are not kept: a part of its folder is a file, not a folder";
      return best_read::kStuck;
    }
    why = "it cannot be read: " + why;
  } else {
    why = check_best_lap(text, t, best);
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

best_read open_best_lap(const std::string& path, const track& t, best_lap* best,
                        std::string* note) {
  // Without the lock (no folder yet, say) there is nothing left to clear.
  file_lock lock;
  std::string ignored;
  // Leftovers are cleared only with the lock held, since keep_best_lap writes under it and a new
  // file still being written must not be taken for one.
  if (file_lock_take(&lock, path, &ignored)) kept_file_clear_leftovers(path);
  const best_read found = read_best_lap(path, t, best, note);
  file_lock_release(&lock);
  return found;
}

bool write_best_lap(const std::string& path, const best_lap& best, std::string* error) {
  return write_kept_file(path, "best lap", format_best_lap(best, path), error, kMakeFolders);
}

best_kept keep_best_lap(const std::string& path, const track& t, const best_lap& best,
                        best_lap* kept, std::string* note, std::string* error) {
  note->clear();
  const std::string refused = path + ": cannot write the best lap: ";
  // What is written: the lap, with its sectors and the kept file's, the best of each.
  best_lap written = best;
  std::string text = format_best_lap(written, path);
  // The writer keeps only what the next start will believe.
  if (text.size() > kMaxReadBytes) {
    *error = refused + "its file would be larger than " + host_size_words(kMaxReadBytes) +
             ", more than a start reads";
    return best_kept::kNotKept;
  }
  best_lap proved;
  const std::string why = check_best_lap(text, t, &proved);
  if (!why.empty()) {
    *error = refused + "the next start would not believe it: " + why;
    return best_kept::kNotKept;
  }
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !make_folders(path.substr(0, slash), error))
    return best_kept::kNotKept;
  // From here to the release no case may return early, or the release would be skipped.
  file_lock lock;
  if (!file_lock_take(&lock, path, error)) {
    *error = refused + *error;
    return best_kept::kNotKept;
  }
  // Another run may have kept a lap since this one read the best.
  best_kept result = best_kept::kNotKept;
  switch (read_best_lap(path, t, kept, note)) {
    case best_read::kStuck:
      *error = *note;
      note->clear();
      break;
    case best_read::kProved:
      // A tie leaves the older lap in place.
      if (kept->lap.frames() <= best.lap.frames()) {
        // That lap stays; this one's better sectors are kept with it.
        kept->track_words = best.track_words;  // the same track's
        result = best_kept::kBeaten;
        // better_sectors changes *kept itself, so the caller gets the merged sectors; when none is
        // better, the && stops before the write and the file is left alone.
        if (better_sectors(kept->sectors, best.sectors) &&
            !write_kept_file(path, "best lap", format_best_lap(*kept, path), error))
          result = best_kept::kNotKept;
        break;
      }
      // The text proved above is written as it is unless the kept file had a faster sector.
      // Merging only lowers sectors, so they stay within the upper bound parse_claims sets.
      if (better_sectors(written.sectors, kept->sectors)) text = format_best_lap(written, path);
      [[fallthrough]];
    case best_read::kNone:
    case best_read::kSetAside:
      if (write_kept_file(path, "best lap", text, error)) result = best_kept::kKept;
      break;
  }
  file_lock_release(&lock);
  return result;
}

lap_kept keep_handed_lap(const lap_to_keep& lap, const track& t) {
  lap_kept done;
  done.path = lap.path;
  done.best = lap.best;
  done.sectors_only = lap.sectors_only;
  // done.best stays as handed over: merging with the file's sectors happens on keep_best_lap's own
  // copy, or in done.kept.
  done.outcome = keep_best_lap(lap.path, t, lap.best, &done.kept, &done.note, &done.error);
  return done;
}
