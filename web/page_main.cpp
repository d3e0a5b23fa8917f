// The game as a web page. The page's script (web/run.js) starts a drive,
// hands over the player's key bytes, and calls page_frame from its animation
// callback; each frame is the drive's (game/drive.h), with the keys of a
// watched key script handed over first, as the runner's are. Drives are
// written down as key scripts in the runner's --record format, and the tests
// run a key script's frames at once on a virtual tick.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/best_lap.h"
#include "game/drive.h"
#include "game/track_choice.h"
#include "host/read_file.h"
#include "input/key_script.h"
#include "input/keyboard.h"
#include "input/script_track.h"
#include "machine/pc_timer.h"
#include "platform/platform.h"
#include "track/track_id.h"
#include "track/track_list.h"

namespace {

struct page_drive {
  drive run;
  bool running = false;  // between drive_start and drive_end
  track_choice track;    // the built-in track driven, by its number
  // Watching a script: its keys reach the game at their frames, and of the
  // player's only Esc (and G). Otherwise the player drives, timed as in the
  // window (each split and lap on the line under the status line).
  bool watching = false;
  std::vector<key_event> script;
  // The player's last drive, each byte at the frame whose car step saw it,
  // and its frames, kept while a script is watched after it.
  std::vector<key_event> recorded;
  long recorded_frames = 0;
  std::vector<lap_result> laps;  // the player's laps of this drive, for the page to keep and send
  // The page's kept best lap and the ghost's lap, as key scripts ("": none),
  // and the frames of their laps on the latest drive (-1: not driven there).
  std::string best, ghost;
  long best_frames = -1, ghost_frames = -1;
};
page_drive d;
std::string text;  // the last string handed to the page
// The picture of the track driven instead of a built-in one (a track from the
// board, written into the page's files); empty: the built-in track.
std::string track_file;

// The keys of a script, or false with text saying why.
bool script_keys(const std::string& script, std::vector<key_event>* keys) {
  std::string error;
  if (parse_key_script(script.data(), script.size(), keys, &error)) return true;
  text = error;
  return false;
}

void believe_best() {
  std::vector<key_event> keys;
  d.best_frames = -1;
  if (d.best.empty()) return;
  if (script_keys(d.best, &keys) && trial_believe_best(&d.run.trial, d.run.game, keys, &text))
    d.best_frames = d.run.trial.best.lap.frames();
}

void race_ghost() {
  std::vector<key_event> keys;
  d.ghost_frames = -1;
  if (d.ghost.empty()) return;
  if (script_keys(d.ghost, &keys) && trial_race_ghost(&d.run.trial, &d.run.game, keys, &text))
    d.ghost_frames = d.run.trial.ghosts[0].lap.frames();
}

// The player's drive so far, or the last one while a script is watched.
const std::vector<key_event>& drive_keys() {
  return d.running && !d.watching ? d.run.recorded : d.recorded;
}

void finish_drive() {
  if (!d.running) return;
  drive_end(&d.run);
  d.running = false;
  if (!d.watching) d.recorded = d.run.recorded, d.recorded_frames = d.run.game.frame;
}

// The frame step: the drive's frame, and a lap of the player's kept for the
// page. Once the game asks to quit (or the tests' frames are done) the run
// ends here, after its last frame.
bool page_frame_step(void*) {
  const bool go_on = drive_frame(&d.run);
  if (!d.watching && d.run.lap_event_now == kLapDone) d.laps.push_back(d.run.lap);
  if (!go_on) finish_drive();
  return go_on;
}

// A fresh run of the game on built-in track `track` (1 when there is none of
// that number) with the pictures from picture_folder (empty: the current
// folder, where the page puts the player's own; the built-in ones for those
// missing), its frames from the frame loop; frame_limit 0: no limit.
void begin_drive(const char* picture_folder, int track, bool watching, long frame_limit) {
  finish_drive();
  d.track.number = find_builtin_track(track) ? track : 1;
  d.track.file = track_file;
  d.watching = watching;
  if (!watching) d.recorded_frames = 0, d.laps.clear();
  drive_setup setup;
  setup.asset_dir = picture_folder;
  setup.track = &d.track;
  // A script driven as the player's drive (the tests') is its recording.
  setup.script = &d.script;
  setup.player_drives = !watching;
  setup.esc_on_press = true;  // the page's Esc, however short
  setup.frame_limit = frame_limit;
  setup.timed = setup.trial_line = !watching;
  // The map over the picture; the way off a wall in the page's keys
  // (web/keys.js: the arrows, and W, A, S, D for them) on the player's drive.
  setup.overlay = true;
  if (!watching) setup.shown.wall_hint = wall_hint_words("Down/S", "Left/A", "Right/D");
  drive_start(&d.run, setup);
  if (!watching) {
    believe_best();
    race_ghost();
  }
  d.running = true;
  plat_run_frames(page_frame_step, nullptr);
}

// The key script the page hands over, in the heap: a C string argument
// would be copied onto the stack, which a script of megabytes overruns.
char* script_bytes = nullptr;

// Parses the `size` bytes the page put in the script buffer, which it frees.
bool load_script(int size) {
  std::string error;
  const bool good = script_bytes && size >= 0 &&
                    parse_key_script(script_bytes, static_cast<size_t>(size), &d.script, &error);
  std::free(script_bytes);
  script_bytes = nullptr;
  if (good) return true;
  text = error.empty() ? "no key script was handed over" : error;
  d.script.clear();
  return false;
}

// The frame loop's wait for the tests' runs: the next tick comes at once.
void next_tick() { plat_set_tick(static_cast<uint16_t>(*plat_tick_word() + 1)); }

}  // namespace

extern "C" {

// A drive with the player's keys.
EMSCRIPTEN_KEEPALIVE void page_drive_start(const char* picture_folder, int track) {
  finish_drive();
  d.script.clear();
  begin_drive(picture_folder, track, false, 0);
}

// Room in the heap for a key script of `size` bytes, which the page copies
// there before page_watch_start or page_run_frames; nullptr, with page_text()
// saying why in the runner's words, for one larger than the runner reads.
EMSCRIPTEN_KEEPALIVE char* page_script_buffer(int size) {
  std::free(script_bytes);
  script_bytes = nullptr;
  if (size < 0 || static_cast<size_t>(size) > kMaxKeyScriptBytes) {
    text = "cannot read the key script: larger than " + host_size_words(kMaxKeyScriptBytes);
    return nullptr;
  }
  script_bytes = static_cast<char*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
  if (!script_bytes) text = "cannot read the key script: not enough memory for it";
  return script_bytes;
}

// The track the key script of `size` bytes in the script buffer says it was
// driven on (its replay line's --track: "2", "1" when it names none, a
// picture's file), or "" when it has no replay line.
EMSCRIPTEN_KEEPALIVE const char* page_script_track(int size) {
  text.clear();
  if (script_bytes && size >= 0) script_track_word(std::string(script_bytes, size), &text);
  return text.c_str();
}

// Watching the key script of `size` bytes in the script buffer at the game's
// pace. Returns nullptr, or what is wrong with the script ("line N: ...") and
// starts nothing.
EMSCRIPTEN_KEEPALIVE const char* page_watch_start(int size, const char* picture_folder, int track) {
  finish_drive();
  if (!load_script(size)) return text.c_str();
  begin_drive(picture_folder, track, true, 0);
  return nullptr;
}

// One byte from the player's keyboard or touch buttons.
EMSCRIPTEN_KEEPALIVE void page_key_byte(int byte) {
  if (d.running) plat_key_byte(static_cast<uint8_t>(byte));
}

// Ends the run now, as the page's Stop does.
EMSCRIPTEN_KEEPALIVE void page_drive_stop() {
  finish_drive();
  plat_run_frames(nullptr, nullptr);
}

// For the tests: a fresh run of the key script in the script buffer for up to `frames` frames at
// once, through the frame loop with a tick that moves on by one each wait, as
// the headless runner's; watched, or (as_drive) timed as the player's drive. Returns the frames run
// (fewer if the script pressed Esc), or -1 with page_text() saying what is wrong with the script.
// The screen is left as the last frame drew it.
EMSCRIPTEN_KEEPALIVE int page_run_frames(int script_size, int frames, const char* picture_folder,
                                         int track, int as_drive) {
  finish_drive();
  if (!load_script(script_size)) return -1;
  if (frames < 1) return 0;
  begin_drive(picture_folder, track, !as_drive, frames);
  plat_machine_run_frames(page_frame_step, nullptr, next_tick);
  plat_run_frames(nullptr, nullptr);
  const long run = d.run.game.frame;
  if (as_drive) {  // the keys of frames that never ran were never seen
    while (!d.recorded.empty() && d.recorded.back().frame >= run) d.recorded.pop_back();
    d.recorded_frames = run;
  }
  return static_cast<int>(run);
}

// The player's last drive as a key script in the --record format: every byte
// at the frame whose car step saw it, and last the frames to replay it with.
EMSCRIPTEN_KEEPALIVE const char* page_recording() {
  const long frames = d.running && !d.watching ? d.run.game.frame : d.recorded_frames;
  char tail[160];
  std::snprintf(tail, sizeof tail,
                "# %ld frames: vantrel-replay --keys drive.keys --frames %ld%s%s\n", frames, frames,
                d.track.number != 1 ? " --track " : "",
                d.track.number != 1 ? std::to_string(d.track.number).c_str() : "");
  text =
      "# A drive recorded in Vantrel's page, each key at the frame whose car step saw it.\n"
      "# The last line gives the number of frames to replay it with.\n" +
      format_key_script(drive_keys()) + tail;
  return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* page_text() { return text.c_str(); }

// The track picture that the next drives read instead of the built-in track
// (a file the page wrote); "" goes back to the built-in ones.
EMSCRIPTEN_KEEPALIVE void page_use_track_file(const char* path) { track_file = path ? path : ""; }

// The laps of the player's drive so far, each one's frames, and the key
// script that drives it: the drive's keys up to the lap's end, then Esc, as
// a best lap is kept. The page keeps and sends these; nothing else is kept.
EMSCRIPTEN_KEEPALIVE int page_laps_done() { return static_cast<int>(d.laps.size()); }
EMSCRIPTEN_KEEPALIVE int page_lap_frames(int i) {
  return i >= 0 && i < page_laps_done() ? static_cast<int>(d.laps[i].frames()) : 0;
}
EMSCRIPTEN_KEEPALIVE const char* page_lap_script(int i) {
  if (i < 0 || i >= page_laps_done()) return "";
  const lap_result& lap = d.laps[i];
  const best_lap best = best_lap_of(track_id(d.run.game.course.map), "", lap, drive_keys());
  char head[160];
  std::snprintf(head, sizeof head,
                "# A lap driven in Vantrel's page: lap %ld, %ld frames, from frame %ld to %ld.\n",
                lap.number, lap.frames(), lap.first_frame, lap.last_frame);
  text = head + format_key_script(best.keys);
  return text.c_str();
}

namespace {
// The `size` bytes the page put in the script buffer, which is freed.
std::string taken_script(int size) {
  std::string script =
      script_bytes && size > 0 ? std::string(script_bytes, static_cast<size_t>(size)) : "";
  std::free(script_bytes);
  script_bytes = nullptr;
  return script;
}
}  // namespace

// The player's best lap kept by the page, and the lap raced as the ghost,
// each a key script in the script buffer: every drive of the player's from now on believes the
// best (the lap to beat) once its keys drive it on the drive's track, and
// races the ghost's fastest lap from the player's first lap. "" clears it.
// A drive on now takes it at once. Returns the lap's frames on the drive now
// (or the one that ended last), or -1 with page_text() saying why it is not
// believed or raced; page_best_frames() and page_ghost_frames() tell the same
// for each drive that starts.
EMSCRIPTEN_KEEPALIVE int page_set_best(int size) {
  d.best = taken_script(size);
  if (d.running && !d.watching) believe_best();
  return static_cast<int>(d.best_frames);
}
EMSCRIPTEN_KEEPALIVE int page_set_ghost(int size) {
  d.ghost = taken_script(size);
  if (d.running && !d.watching) race_ghost();
  return static_cast<int>(d.ghost_frames);
}
EMSCRIPTEN_KEEPALIVE int page_best_frames() { return static_cast<int>(d.best_frames); }
EMSCRIPTEN_KEEPALIVE int page_ghost_frames() { return static_cast<int>(d.ghost_frames); }

// A lap's frames in seconds, as the game's line shows them: "41.27".
EMSCRIPTEN_KEEPALIVE const char* page_lap_seconds(int frames) {
  char seconds[24];
  format_lap_seconds(frames, seconds, sizeof seconds);
  text = seconds;
  return text.c_str();
}

// Words the page adds to the trial's line ("Rank 4 of 37").
EMSCRIPTEN_KEEPALIVE void page_add_to_line(const char* words) {
  if (d.running && !d.watching && words) trial_add_to_line(&d.run.trial, words);
}

// The PC's timer, which paces the page's frames as it paces the window's.
EMSCRIPTEN_KEEPALIVE int page_timer_hz() { return static_cast<int>(kTimerHz); }
EMSCRIPTEN_KEEPALIVE int page_pulses_per_tick() { return static_cast<int>(kPulsesPerTick); }

// The built-in tracks for the page's chooser: "Ice Ring", or nullptr when
// there is no track of that number; and the picture it is read from.
EMSCRIPTEN_KEEPALIVE const char* page_track_name(int number) {
  const builtin_track* t = find_builtin_track(number);
  return t ? t->name : nullptr;
}
EMSCRIPTEN_KEEPALIVE const char* page_track_picture(int number) {
  const builtin_track* t = find_builtin_track(number);
  return t ? t->picture : nullptr;
}

// What the page shows beside the screen and the tests read: frames run,
// whether a run is on and is a watched script, the frames of the player's
// last drive, and the keys the game holds.
EMSCRIPTEN_KEEPALIVE int page_frames_run() { return static_cast<int>(d.run.game.frame); }
EMSCRIPTEN_KEEPALIVE int page_running() { return d.running; }
EMSCRIPTEN_KEEPALIVE int page_watching() { return d.watching; }
EMSCRIPTEN_KEEPALIVE int page_recorded_frames() {
  return static_cast<int>(d.running && !d.watching ? d.run.game.frame : d.recorded_frames);
}
EMSCRIPTEN_KEEPALIVE int page_key_held(int make) {
  return make >= 0 && make < kKeyTableSize ? key_table[make] : 0;
}

}  // extern "C"

// The page's script runs everything; main only keeps the runtime alive.
int main() { return 0; }
