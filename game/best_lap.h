// The best lap of each track, kept between runs as the key script of the run
// that drove it: anyone can replay it to see the lap, and the time trial
// proves it the same way before it believes it.
//
// A track is known by the FNV-1a 64 checksum of its map; its best
// lap lives in best-<16 hex digits>.keys under $XDG_DATA_HOME/vantrel/
// (default ~/.local/share/vantrel/). Besides the keys the file holds comment
// lines naming the track and the lap's first and last frame, splits and time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/lap_clock.h"
#include "game/rules_drive.h"
#include "input/key_script.h"
#include "track/track.h"
#include "track/track_id.h"

// A lap's parts: from the line to the first split, between the splits, and
// from the last split to the line.
inline constexpr int kSectors = 4;

struct best_lap {
  uint64_t track_id;
  lap_result lap;
  // The player's best time of each sector over every lap driven on the track
  // (kept on a "# best-lap sectors" line when one is faster than the lap's
  // own; a file without it, or from before there was one, has the lap's own).
  long sectors[kSectors];
  // The keys of the run from its first frame to the lap's last, and Esc in
  // the frame after, so that a plain replay ends just past the line.
  std::vector<key_event> keys;
  // The words that choose its track on the replay's command line
  // (track_option, lasting); empty: track 1. Not read back from the file.
  std::string track_words;
};

// The lap's own sectors, in frames.
void lap_sectors(const lap_result& lap, long sectors[kSectors]);

// The theoretical best: the sum of the best sectors.
long theoretical_best(const best_lap& best);

// Each sector of *into that `from` drove faster takes from's time; true when
// any did.
bool better_sectors(long into[kSectors], const long from[kSectors]);

// $XDG_DATA_HOME/vantrel, else $HOME/.local/share/vantrel; empty if neither
// is set to an absolute folder.
std::string best_lap_folder();
std::string best_lap_path(const std::string& folder, uint64_t track);

// The laps the keys drive on the track by the game's rules alone, over at
// most `frames` frames: rules_drive_laps (game/rules_drive.h), the drive's
// own rules, over a lap course built for the call.
std::vector<lap_result> drive_laps(const std::vector<key_event>& keys, const track& t, long frames);

// The best lap of this track (chosen on a command line by track_words) for a
// lap driven by these keys: the run's keys up to the lap's end, then Esc.
best_lap best_lap_of(uint64_t track, const std::string& track_words, const lap_result& lap,
                     const std::vector<key_event>& keys);

enum class best_read { kNone, kProved, kSetAside, kStuck };

// Reads the best file at path and replays it on the track. kNone: there is
// none. kProved: *best holds it. kSetAside: it could not be read, is not a
// best file, names another track, or does not replay to the lap it claims; it
// has been renamed to PATH.bad (or PATH.bad-2 and on) and *note says so in one
// line. kStuck: such a file could not be moved away; *note says so, and no
// best lap may be written over it.
best_read read_best_lap(const std::string& path, const track& t, best_lap* best, std::string* note);

// As read_best_lap, and first, under the file's lock (host/file_lock.h),
// the new files that runs killed while writing it left beside it cleared.
best_read open_best_lap(const std::string& path, const track& t, best_lap* best, std::string* note);

// Why text is no best lap of track t, or "" when it is one; *best then
// holds it. What read_best_lap asks of a file, and keep_best_lap of a lap
// before it is written.
std::string check_best_lap(const std::string& text, const track& t, best_lap* best);

enum class best_kept { kKept, kBeaten, kNotKept };

// Keeps best as the best lap in path unless the one there is as fast. Under
// the file's lock, the file is read and proved again, since another run may
// have kept a lap since this one read it: kBeaten, and *kept holds that lap,
// when it is as fast or faster (written again with best's sectors where they
// are better: kNotKept when that fails). kKept: best was written, with the
// best sectors of the two. kNotKept, with
// *error in one line: a lap the next start would not believe (past
// kMaxDriveFrames, a file past the reader's limit), a file that cannot be
// moved aside, or the writing failed. A file set aside on the way is told in
// *note.
best_kept keep_best_lap(const std::string& path, const track& t, const best_lap& best,
                        best_lap* kept, std::string* note, std::string* error);

// A new best lap that the time trial took at once and leaves for its program
// to keep after the frame: the drive itself never locks, reads or writes a
// kept file, so no frame waits on a disk. path "": none waits.
struct lap_to_keep {
  std::string path;
  best_lap best;
  // The same best lap as before, kept again for its best sectors, which a
  // slower lap bettered.
  bool sectors_only = false;
};

// What keeping a handed lap came to: keep_best_lap's outcome, its lines'
// words and, with kBeaten, the lap another run kept.
struct lap_kept {
  std::string path;
  best_lap best;              // the lap handed over
  bool sectors_only = false;  // kept again for its sectors alone
  best_kept outcome = best_kept::kNotKept;
  best_lap kept;
  std::string note, error;
};

// Keeps the handed lap on track t (keep_best_lap). It touches no shared
// state, so it may run on a thread of its own.
lap_kept keep_handed_lap(const lap_to_keep& lap, const track& t);

// Writes the best lap to path through a new file in the same folder (made,
// with its parents, if missing), synced and renamed over the old one, so a
// crash leaves the old best or the new, never half of one. False with
// *error, and the old file as it was, when it cannot.
bool write_best_lap(const std::string& path, const best_lap& best, std::string* error);

// The file's text, kept at path: its comment gives the line that replays it.
std::string format_best_lap(const best_lap& best, const std::string& path);
