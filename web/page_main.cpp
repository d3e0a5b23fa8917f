// The game as a web page. The page's script (web/run.js) starts a drive,
// hands over the player's key bytes, and calls page_frame from its animation
// callback; each frame is the drive's (game/drive.h), with the keys of a
// watched key script handed over first, as the runner's are. Drives are
// written down as key scripts in the runner's --record format, and the tests
// run a key script's frames at once on a virtual tick.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/builtin.h"
#include "game/author_lap.h"
#include "game/best_lap.h"
#include "game/drive.h"
#include "game/medals.h"
#include "game/rules_drive.h"
#include "game/track_choice.h"
#include "game/track_inset.h"
#include "gfx/pcx.h"
#include "host/read_file.h"
#include "input/key_script.h"
#include "input/keyboard.h"
#include "input/script_track.h"
#include "machine/pc_timer.h"
#include "platform/platform.h"
#include "system/system.h"
#include "track/track_id.h"
#include "track/track_list.h"

namespace {

struct page_ghost {
  std::string name, script;
  std::vector<key_event> keys;
};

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
  // The page's kept best lap, as a key script ("": none), and the frames of
  // its lap on the latest drive (-1: not driven there).
  std::string best;
  long best_frames = -1;
  // The ghosts the page races, in order (the first the target), and those the
  // trial's slots race on the drive now; the page's list is taken in between
  // two frames (ghosts_due), each slot whose ghost is unchanged left racing.
  std::vector<page_ghost> ghosts, raced;
  bool ghosts_due = false;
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

// The page's ghosts raced on the player's drive: slot by slot, a slot whose
// ghost is the same left as it races, the others set from the player's next
// lap; those whose keys drive no lap on this track left out. The slots past
// the last are dropped.
void race_ghosts() {
  d.ghosts_due = false;
  if (!d.running || d.watching) return;
  std::vector<page_ghost> raced;
  for (const page_ghost& g : d.ghosts) {
    const size_t slot = raced.size();
    if (slot == static_cast<size_t>(kMostGhosts)) break;
    const bool same =
        slot < d.raced.size() && d.raced[slot].name == g.name && d.raced[slot].script == g.script;
    std::string why;
    if (same ||
        trial_set_ghost(&d.run.trial, &d.run.game, static_cast<int>(slot), g.keys, g.name, &why)) {
      raced.push_back(g);
    } else {
      plat_message("the ghost %s is not raced: %s", g.name.c_str(), why.c_str());
    }
  }
  trial_drop_ghosts(&d.run.trial, &d.run.game, static_cast<int>(raced.size()));
  d.raced = std::move(raced);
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
  if (d.ghosts_due) race_ghosts();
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
  d.raced.clear();
  d.running = true;
  if (!watching) {
    believe_best();
    race_ghosts();
  }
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

// The `size` bytes the page put in the script buffer, which is freed.
std::string taken_script(int size) {
  std::string script =
      script_bytes && size > 0 ? std::string(script_bytes, static_cast<size_t>(size)) : "";
  std::free(script_bytes);
  script_bytes = nullptr;
  return script;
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

// The player's best lap kept by the page, a key script in the script
// buffer: every drive of the player's from now on believes it (the lap to
// beat) once its keys drive it on the drive's track. "" clears it. A drive
// on now takes it at once. Returns the lap's frames on the drive now (or the
// one that ended last), or -1 with page_text() saying why it is not
// believed; page_best_frames() tells the same for each drive that starts.
EMSCRIPTEN_KEEPALIVE int page_set_best(int size) {
  d.best = taken_script(size);
  if (d.running && !d.watching) believe_best();
  return static_cast<int>(d.best_frames);
}
EMSCRIPTEN_KEEPALIVE int page_best_frames() { return static_cast<int>(d.best_frames); }

// The ghosts raced beside the player, up to three, each named in the legend
// and coloured by its place (the first the target of the gaps): cleared,
// then added in order, each a key script in the script buffer whose fastest
// lap races from the player's next lap on. Every drive of the player's from
// now on races them; a drive on now takes the list before its next frame,
// a ghost it races already racing on. page_add_ghost returns the ghosts
// listed, or -1 with page_text() saying why this one is not (keys that do
// not parse, three listed already).
EMSCRIPTEN_KEEPALIVE void page_clear_ghosts() {
  d.ghosts.clear();
  d.ghosts_due = true;
}
EMSCRIPTEN_KEEPALIVE int page_add_ghost(int size, const char* name) {
  page_ghost g;
  g.name = std::string(name ? name : "").substr(0, kGhostNameColumns);
  g.script = taken_script(size);
  if (d.ghosts.size() == static_cast<size_t>(kMostGhosts)) {
    text = "at most " + std::to_string(kMostGhosts) + " ghosts race at once";
    return -1;
  }
  if (!script_keys(g.script, &g.keys)) return -1;
  d.ghosts.push_back(std::move(g));
  d.ghosts_due = true;
  return static_cast<int>(d.ghosts.size());
}
// The ghosts the drive on now races (the list taken first when one is due):
// how many, each one's name and the frames of its lap.
EMSCRIPTEN_KEEPALIVE int page_ghosts_raced() {
  if (d.ghosts_due) race_ghosts();
  return d.running && !d.watching ? static_cast<int>(d.raced.size()) : 0;
}
EMSCRIPTEN_KEEPALIVE const char* page_ghost_name(int i) {
  text = i >= 0 && i < page_ghosts_raced() ? d.run.trial.ghost_names[i] : "";
  return text.c_str();
}
EMSCRIPTEN_KEEPALIVE int page_ghost_frames(int i) {
  return i >= 0 && i < page_ghosts_raced() ? static_cast<int>(d.run.trial.ghosts[i].lap.frames())
                                           : -1;
}

// The author lap of built-in track `number` (the auto-driver's, raced as a
// ghost from the track menu) as a key script; "" when it has none.
EMSCRIPTEN_KEEPALIVE const char* page_author_script(int number) {
  text = builtin_author_script(number);
  return text.c_str();
}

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

// ---- The track menu's pictures and times ----------------------------------
namespace {
// The track the menu asks of (page_menu_track): its map, its lap course and
// its map's picture, and the fastest lap a kept script drives on it.
struct menu_asked {
  std::unique_ptr<track> course = std::make_unique<track>();  // large: not on the stack
  std::unique_ptr<lap_course> road = std::make_unique<lap_course>();
  track_inset inset;
  uint8_t rgba[kInsetSide * kInsetSide * 4];
  bool loaded = false;
  lap_result lap;
  medal_times medals;
};
menu_asked menu;

// The picture's map as the game reads it: the file the page wrote (a board's
// track), or the built-in track's picture in the page's files (the player's
// own), else the built-in copy.
bool read_menu_map(int number, const std::string& file, uint8_t* map) {
  const builtin_track* t = file.empty() ? find_builtin_track(number) : nullptr;
  if (file.empty() && !t) return false;
  std::string bytes, why;
  std::vector<uint8_t> frame(kFrameBytes);
  if (host_read_file(file.empty() ? picture_path("", t->picture) : file, kMaxReadBytes, &bytes,
                     &why)) {
    if (pcx_decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), frame.data()) < 0)
      return false;
  } else {
    size_t size = 0;
    const uint8_t* builtin = t ? builtin_picture(t->picture, &size) : nullptr;
    if (!builtin || pcx_decode(builtin, size, frame.data()) < 0) return false;
  }
  for (int r = 0; r < kTrackSize; ++r)
    std::memcpy(map + r * kTrackSize, frame.data() + r * kScreenWidth, kTrackSize);
  return true;
}
}  // namespace

// The track the menu shows next: built-in track `number`, or the picture
// `file` in the page's files when it is not "". Returns 1 when its picture
// is read; then page_menu_map() is its map (kInsetSide pixels a side, RGBA,
// see-through where the game would show), page_menu_lap() the frames of the
// fastest lap a key script drives on it and page_menu_medals() its medals.
EMSCRIPTEN_KEEPALIVE int page_menu_track(int number, const char* file) {
  const std::string path = file ? file : "";
  menu.loaded = read_menu_map(number, path, menu.course->map);
  if (!menu.loaded) return 0;
  build_lap_course(menu.road.get(), menu.course->map, menu.course->start.heading);
  build_track_inset(&menu.inset, menu.course->map, *menu.road);
  menu.medals = track_medals(track_choice{number, path});
  return 1;
}
EMSCRIPTEN_KEEPALIVE int page_menu_side() { return kInsetSide; }
EMSCRIPTEN_KEEPALIVE const uint8_t* page_menu_map() {
  uint8_t dac[256][3];
  plat_dac_palette(dac);
  uint8_t* out = menu.rgba;
  for (const uint8_t p : menu.inset.picture) {
    for (int c = 0; c < 3; ++c) *out++ = p == kOverlayClear ? 0 : plat_dac_to_8bit(dac[p][c]);
    *out++ = p == kOverlayClear ? 0 : 255;
  }
  return menu.rgba;
}
// The fastest lap the key script in the script buffer drives on the menu's
// track: its frames (0: none); page_menu_sectors takes its sectors.
EMSCRIPTEN_KEEPALIVE int page_menu_lap(int size) {
  menu.lap = lap_result{};
  const std::string script = taken_script(size);
  std::vector<key_event> keys;
  if (!menu.loaded || !script_keys(script, &keys) ||
      !rules_fastest_lap(*menu.course, *menu.road, keys, &menu.lap)) {
    menu.lap = lap_result{};
    return 0;
  }
  return static_cast<int>(menu.lap.frames());
}
// The menu's track's medals from the game (a built-in track's; none for a
// picture), author, gold, silver, bronze by i from 0.
EMSCRIPTEN_KEEPALIVE int page_menu_medal_time(int i) {
  const long times[] = {menu.medals.author, menu.medals.gold, menu.medals.silver,
                        menu.medals.bronze};
  return i >= 0 && i < 4 ? static_cast<int>(times[i]) : 0;
}
// The medal a lap of `frames` earns against these times: "Gold", "" for none.
EMSCRIPTEN_KEEPALIVE const char* page_medal_of(int frames, int author, int gold, int silver,
                                               int bronze) {
  medal_times times;
  times.author = author, times.gold = gold, times.silver = silver, times.bronze = bronze;
  text = frames > 0 ? medal_name(medal_for(frames, times)) : "";
  return text.c_str();
}
// The player's best sectors of a track, as the page keeps them beside its
// best lap: kSectors frame counts the page writes here (all 0: none kept)
// and reads back once a lap's sectors are taken in. Each take returns the
// theoretical best, their sum.
namespace {
int32_t kept_sectors[kSectors];
int take_sectors(const lap_result& lap) {
  best_lap best;
  long own[kSectors];
  lap_sectors(lap, own);
  for (int i = 0; i < kSectors; ++i)
    best.sectors[i] = kept_sectors[i] > 0 ? kept_sectors[i] : own[i];
  better_sectors(best.sectors, own);
  for (int i = 0; i < kSectors; ++i) kept_sectors[i] = static_cast<int32_t>(best.sectors[i]);
  return static_cast<int>(theoretical_best(best));
}
}  // namespace
EMSCRIPTEN_KEEPALIVE int32_t* page_sectors() { return kept_sectors; }
// Lap i of the player's drive, and the menu's lap (page_menu_lap).
EMSCRIPTEN_KEEPALIVE int page_take_lap_sectors(int i) {
  return i >= 0 && i < page_laps_done() ? take_sectors(d.laps[i]) : 0;
}
EMSCRIPTEN_KEEPALIVE int page_take_menu_sectors() {
  return menu.lap.frames() > 0 ? take_sectors(menu.lap) : 0;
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
