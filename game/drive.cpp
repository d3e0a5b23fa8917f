#include "game/drive.h"

#include <algorithm>

#include "game/best_lap.h"
#include "game/ghost.h"
#include "game/rules_drive.h"
#include "gfx/screen.h"
#include "input/keyboard.h"
#include "machine/scan_codes.h"
#include "platform/platform.h"
#include "system/system.h"

namespace {

const std::vector<key_event> kNoKeys;

// Every byte on its way to the game, from a backend or the script alike.
// A press of the game's own keys, G, N and (esc_on_press) the player's Esc,
// is taken when it comes, however short: a press and a release within one frame's wait would
// leave the key table as it was when the frame reads it. A key held that
// repeats is no new press. A script's G and N count alike, so that a replay
// shows what the player saw; a script's Esc is read with the keys, as ever.
void note_own_key(drive* d, uint8_t byte) {
  if (byte == kKeyG && !key_table[kKeyG]) ++d->trial.g_presses;
  if (byte == kKeyN && !key_table[kKeyN]) ++d->overlay.n_presses;
  if (byte == kKeyEsc && d->setup.esc_on_press && !d->delivering && !d->ended) d->esc_tapped = true;
}

bool drive_key_filter(void* context, uint8_t byte) {
  drive& d = *static_cast<drive*>(context);
  if (d.delivering) return note_own_key(&d, byte), true;
  if (d.setup.track_menu && !d.letting_go && track_menu_key(&d.menu, byte)) return false;
  if (d.setup.restart_key && (byte == kKeyEnter || byte == (kKeyEnter | kKeyReleased))) {
    // Taken on the press, however short: no frame needs to see it.
    if (byte == kKeyEnter && !d.ended) d.restart_asked = true;
    return false;
  }
  if (!d.setup.player_drives) {
    const bool through = byte == kKeyEsc || byte == kKeyG || byte == (kKeyG | kKeyReleased) ||
                         byte == kKeyN || byte == (kKeyN | kKeyReleased);
    if (through) note_own_key(&d, byte);
    return through;
  }
  note_own_key(&d, byte);
  // A byte that comes while frame f waits for its tick is read by frame f + 1.
  if (!d.ended) d.recorded.push_back({d.game.frame, byte});
  return true;
}

// The script's bytes to the keyboard, then each other car's to its table.
void keys_in(drive* d) {
  game_state& g = d->game;
  d->delivering = true;
  feed_keys(&d->script, g.frame, [](uint8_t byte) { plat_key_byte(byte); });
  d->delivering = false;
  for (int i = 1; i < g.race.car_count; ++i) {
    uint8_t* keys = g.car_keys[i];
    feed_keys(&g.car_feeds[i], g.frame, [keys](uint8_t byte) { key_table_byte(keys, byte); });
  }
}

// The screen's own lines, over the presented frame; then the layer over the
// shown picture (the map, the wall hint), over the lines too and never in
// video memory.
void draw_screen_lines(drive* d) {
  draw_status_line(&d->game.race.timer);
  if (d->setup.timed && d->setup.trial_line) show_trial(&d->trial);
  if (!d->setup.overlay) return;
  overlay_frame(&d->overlay, d->game, d->setup.timed ? &d->trial : nullptr);
  if (d->setup.timed && d->setup.trial_line) show_trial_medal(&d->trial);
  if (d->setup.track_menu) track_menu_draw(d->menu, plat_overlay());
}

void make_sound(drive* d) {
  const bool playing = plat_sound_playing();
  d->sample_count = 0;
  if (!playing && !d->setup.sound_kept) return;
  d->sample_count = sound_feed_frame(&d->sound, d->game, d->lap_event_now, d->samples);
  if (playing) plat_sound_frame(d->samples, d->sample_count);
}

}  // namespace

void drive_start(drive* d, const drive_setup& setup) {
  d->setup = setup;
  game_state& g = d->game;
  game_start(&g, setup.asset_dir, setup.track);
  g.rules_only = setup.rules_only;
  if (!d->road) d->road = std::make_unique<lap_course>();
  build_lap_course(d->road.get(), g.course.map, g.course.start.heading);
  lap_clock_start(&d->clock);
  d->lap_event_now = kNoEvent;
  d->lap_started = false;
  sound_feed_start(&d->sound);
  d->sample_count = 0;
  d->script = setup.script ? key_feed{setup.script->data(), setup.script->size(), 0} : key_feed{};
  d->delivering = false;
  // A script the player drives with (a test playing the player) is the
  // start of what is written down.
  d->recorded.clear();
  if (setup.player_drives && setup.script) d->recorded = *setup.script;
  d->ended = false;
  d->restart_asked = false;
  d->esc_tapped = false;
  d->overlay.n_presses = 0;
  if (setup.timed) {
    const std::vector<key_event>* run_keys = setup.player_drives ? &d->recorded
                                             : setup.script      ? setup.script
                                                                 : &kNoKeys;
    trial_start(&d->trial, &g, d->road.get(), setup.keep_best, setup.ghost_of_best, run_keys);
    for (ghost_car& ghost : d->trial.ghosts) ghost.shown = setup.ghost_shown;
  }
  if (setup.overlay) overlay_start(&d->overlay, g, *d->road, setup.shown);
  d->letting_go = false;
  if (setup.track_menu) {
    track_menu_load(&d->menu, setup.asset_dir, best_lap_folder(), g.chosen);
    d->menu.open = setup.menu_at_start;
  }
  plat_set_key_filter(drive_key_filter, d);
}

// With the menu open the car stands: the driving keys held are let go, and
// written down so, since no key of the player's reaches the game meanwhile.
void let_go_for_menu(drive* d) {
  if (!d->menu.open || !d->setup.player_drives) return;
  d->letting_go = true;
  for (const uint8_t key : {kKeyUp, kKeyDown, kKeyLeft, kKeyRight})
    if (key_table[key])
      plat_key_byte(kKeyExtended), plat_key_byte(static_cast<uint8_t>(key | kKeyReleased));
  d->letting_go = false;
}

bool drive_frame(drive* d) {
  game_state& g = d->game;
  let_go_for_menu(d);
  keys_in(d);
  g.frame_start_tick = *clock_ptr;
  const lap_phase before = d->clock.phase;
  d->lap_event_now = rules_step(&g.race, &d->clock, *d->road, &d->lap);
  d->lap_started = before != kLapping && d->clock.phase == kLapping;
  if (!g.rules_only) draw_frame(&g);
  ++g.frame;
  if (d->setup.timed)
    trial_after_frame(&d->trial, &g, d->clock, d->lap_event_now, d->lap, d->lap_started);
  if (!g.rules_only) draw_screen_lines(d);
  make_sound(d);
  const bool limit_reached = d->setup.frame_limit > 0 && g.frame >= d->setup.frame_limit;
  // Esc tapped between two frames ends the drive as one held across a frame does.
  d->ended = g.race.quit_requested || limit_reached || d->esc_tapped;
  return !d->ended;
}

void drive_restart(drive* d, const track_choice* track) {
  // The driving keys the player holds now, as the window sends them.
  const uint8_t driving[] = {kKeyUp, kKeyDown, kKeyLeft, kKeyRight};
  bool held[sizeof driving] = {};
  for (size_t i = 0; i < sizeof driving; ++i) held[i] = key_table[driving[i]] != 0;
  plat_set_key_filter(nullptr, nullptr);
  Delete_Keyboard();
  drive_setup setup = d->setup;
  if (track) setup.track = track;
  setup.menu_at_start = false;  // the first start's alone
  // game_start sets mode 13h again, as on a PC: the display stays open.
  drive_start(d, setup);
  if (!setup.player_drives) return;
  const size_t script_keys = d->recorded.size();
  for (size_t i = 0; i < sizeof driving; ++i)
    if (held[i]) plat_key_byte(kKeyExtended), plat_key_byte(driving[i]);
  // Before a script's keys (a test playing the player): they are of frame 0.
  std::rotate(d->recorded.begin(), d->recorded.begin() + static_cast<long>(script_keys),
              d->recorded.end());
}

void drive_redraw(drive* d) {
  if (d->game.rules_only || d->ended) return;
  if (d->trial.g_presses == 0 && d->overlay.n_presses == 0) return;
  if (d->setup.timed) {
    for (ghost_car& ghost : d->trial.ghosts)
      ghost_after_frame(&ghost, &d->game, d->trial.g_presses);
    d->trial.g_presses = 0;
  }
  draw_frame(&d->game);
  draw_screen_lines(d);
}

void drive_end(drive* d) {
  d->ended = true;
  plat_set_key_filter(nullptr, nullptr);
  game_end(&d->game);
}
