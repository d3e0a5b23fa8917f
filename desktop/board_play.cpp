#include "desktop/board_play.h"

#include <memory>
#include <utility>

#include "client/board_account.h"
#include "client/board_link.h"
#include "client/outbox.h"
#include "desktop/board_words.h"
#include "desktop/controls.h"
#include "desktop/kept_bests.h"
#include "desktop/lap_keeper.h"
#include "game/best_lap.h"
#include "game/drive.h"
#include "game/time_trial.h"
#include "platform/platform.h"
#include "platform/window/window.h"
#include "system/system.h"
#include "trackkey/track_key.h"

namespace {

struct play {
  const desktop_run* run;
  board_link* link = nullptr;  // nullptr: no board
  std::string track;           // the track's board key
  bool record_asked = false;
  std::vector<key_event> record_keys;  // the board's record once it came and raced
  track_choice chosen;                 // the track picked in the menu
  drive* d = nullptr;
  board_words words;             // the board's state, for a few seconds
  lap_keeper* keeper = nullptr;  // the best laps, kept off the frame's thread
};

// A new best the frame left goes to the keeper; what keeping the earlier
// ones came to is told and taken in.
void keep_laps(play& p) {
  lap_to_keep lap;
  if (trial_take_lap_to_keep(&p.d->trial, &lap))
    lap_keeper_hand(p.keeper, std::move(lap), p.d->game.course);
  for (const lap_kept& done : lap_keeper_take(p.keeper))
    trial_lap_kept(&p.d->trial, &p.d->game, done);
}

// The board's record: in the best lap's place when that is first (ghost =
// record), else after the ghosts named (ghost = best, record, or --ghost).
bool race_record(const play& p, time_trial* trial, game_state* g,
                 const std::vector<key_event>& keys, std::string* why) {
  const bool in_best_place = trial->best_slot == 0 || trial->ghost_count == 0;
  if (p.run->player->ghost_record_beside || !in_best_place)
    return trial_add_ghost(trial, g, keys, "record", why);
  return trial_race_ghost(trial, g, keys, why, "record");
}

// After the drive's start; again (quietly, the record not asked twice) after
// each restart.
void started(play& p, time_trial* trial, game_state* g, bool again = false) {
  std::string why;
  for (size_t i = 0; i < p.run->ghost_keys.size(); ++i)
    if (!trial_add_ghost(trial, g, p.run->ghost_keys[i], ghost_name(p.run->ghost_files[i]), &why) &&
        !again)
      plat_message("--ghost %s: %s", p.run->ghost_files[i].c_str(), why.c_str());
  if (!p.link) return;
  if (again) {
    if (!p.record_keys.empty()) race_record(p, trial, g, p.record_keys, &why);
    return;
  }
  p.track = track_key(g->course.map);
  // The record races once it comes; the kept best until then, or if it never does.
  if (p.run->player->ghost_record && trial->ghost_count < kMostGhosts) {
    board_link_ask_record(p.link, p.track);
    p.record_asked = true;
  }
}

void after_frame(play& p, time_trial* trial, game_state* g, bool new_best) {
  if (!p.link) return;
  board_words_frame(&p.words);
  if (new_best) board_link_send(p.link, p.track, format_key_script(trial->best.keys));
  board_news news;
  if (!board_link_news(p.link, &news)) return;
  for (const std::string& line : news.lines) plat_message("%s", line.c_str());
  // A rank of another track (a best kept there, offered) is in the words alone.
  if (!news.rank.empty() && news.rank_track == p.track) trial_add_to_line(trial, news.rank.c_str());
  if (!news.shown.empty() && news.shown != news.rank) board_words_set(&p.words, news.shown);
  if (news.record) {
    std::vector<key_event> keys;
    std::string why;
    if (!parse_key_script(news.record_keys.data(), news.record_keys.size(), &keys, &why) ||
        !race_record(p, trial, g, keys, &why))
      plat_message("the board's record of this track: %s; the best lap kept races instead",
                   why.c_str());
    else
      p.record_keys = keys,
      plat_message("the ghost races the board's record, by %s", news.record_player.c_str());
  } else if (news.no_record && p.record_asked) {
    plat_message("the board has no record of this track for the ghost; the best lap kept races");
  }
}

// The frame: the drive's, then the board's part, which never waits.
bool frame(void* context) {
  play& p = *static_cast<play*>(context);
  drive& d = *p.d;
  const long best_before = d.trial.have_best ? d.trial.best.lap.frames() : 0;
  const bool go_on = drive_frame(&d);
  keep_laps(p);
  const bool new_best = d.lap_event_now == kLapDone && d.trial.have_best &&
                        d.trial.best.lap.frames() == d.lap.frames() &&
                        (best_before == 0 || d.lap.frames() < best_before);
  after_frame(p, &d.trial, &d.game, new_best);
  if (go_on && d.menu.picked) {
    // Another track, or the same afresh: the board's record asked again.
    p.chosen = d.menu.tracks[static_cast<size_t>(d.menu.at)].choice;
    p.record_keys.clear();
    drive_restart(&d, &p.chosen);
    started(p, &d.trial, &d.game);
  } else if (go_on && d.restart_asked) {
    drive_restart(&d);
    started(p, &d.trial, &d.game, true);
  }
  return go_on;
}

}  // namespace

void run_desktop_game(const desktop_run& run) {
  // The whole run's state, set up before the loop, as the game's own is; the
  // drive is large, so on the heap.
  const auto owned = std::make_unique<drive>();
  drive& d = *owned;
  play p{};
  lap_keeper keeper;
  p.run = &run;
  p.d = &d;
  p.keeper = &keeper;
  lap_keeper_start(&keeper);
  const settings& s = *run.player;
  if (!s.board.empty()) {
    if (s.player.empty())
      plat_message("board = %s but no player = NAME in the settings: no laps are sent",
                   s.board.c_str());
    else if (token_path(s.board, s.player).empty())
      plat_message("no HOME or XDG_DATA_HOME: no laps are sent to the board");
    else
      // The best laps kept of every track: found, proved and offered on the link's thread.
      p.link =
          board_link_start({s.board, s.player, token_path(s.board, s.player), outbox_folder(),
                            offered_path(s.board, s.player), best_lap_folder(), find_kept_bests});
  }
  drive_setup setup;
  setup.asset_dir = run.pictures;
  setup.track = run.track;
  setup.player_drives = true;
  setup.script = run.keys.empty() ? nullptr : &run.keys;  // --keys: played as the player's
  setup.timed = setup.trial_line = true;
  setup.keep_best = true;
  // The best lap races after the ghosts named, while there is room.
  setup.ghost_of_best = run.ghost_keys.size() < static_cast<size_t>(kMostGhosts);
  setup.ghost_shown = s.ghost;
  setup.overlay = true;
  setup.shown = desktop_overlay_setup(s);
  setup.restart_key = setup.esc_on_press = true;
  setup.track_menu = true;
  setup.menu_at_start = run.track_menu_first;
  // Paused, G and N still show or hide the ghosts and the map.
  window_while_paused([](void* context) { drive_redraw(static_cast<play*>(context)->d); }, &p);
  drive_start(&d, setup);
  started(p, &d.trial, &d.game);
  plat_run_frames(frame, &p);
  // A lap handed over just before the end is still kept, and told.
  lap_keeper_stop(&keeper);
  for (const lap_kept& done : lap_keeper_take(&keeper)) trial_lap_kept(&d.trial, &d.game, done);
  window_while_paused(nullptr, nullptr);  // the run's state goes with this call
  drive_end(&d);
  if (p.link) board_link_stop(p.link);
  p.link = nullptr;
}
