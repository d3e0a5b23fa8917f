#include "desktop/board_play.h"

#include <memory>
#include <utility>

#include "client/board_account.h"
#include "client/board_link.h"
#include "client/outbox.h"
#include "desktop/board_menu.h"
#include "desktop/board_words.h"
#include "desktop/controls.h"
#include "desktop/kept_bests.h"
#include "desktop/lap_keeper.h"
#include "desktop/rivals.h"
#include "game/author_lap.h"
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
  track_choice chosen;         // the track picked in the menu
  bool author_picked = false;  // with R: its author lap races first
  drive* d = nullptr;
  board_words words;             // the board's state, for a few seconds
  lap_keeper* keeper = nullptr;  // the best laps, kept off the frame's thread
  rivals ghosts;
  bool next_asked = false;
  std::vector<board_track> board_tracks;  // as the board last listed them
  track_menu board_menu;                  // its own tracks' entries, read once
};

const settings& player_settings(const play& p) { return *p.run->player; }

// A new best the frame left goes to the keeper; what keeping the earlier
// ones came to is told and taken in.
void keep_laps(play& p) {
  lap_to_keep lap;
  if (trial_take_lap_to_keep(&p.d->trial, &lap))
    lap_keeper_hand(p.keeper, std::move(lap), p.d->game.course);
  for (const lap_kept& done : lap_keeper_take(p.keeper))
    trial_lap_kept(&p.d->trial, &p.d->game, done);
}

// The board's list of the track driven, or nullptr.
const board_track* listed(const play& p, const std::string& key) {
  for (const board_track& t : p.board_tracks)
    if (t.key == key) return &t;
  return nullptr;
}

// The board's tracks in the menu, kept in play.board_menu (desktop/board_menu.h).
void read_board_menu(play& p) {
  board_menu_read(&p.board_menu, p.board_tracks, best_lap_folder(), p.d->game.chosen);
}
void board_best_into_menu(play& p) {
  ::board_menu_best(&p.board_menu, p.d->game.chosen, p.d->trial);
}
void board_tracks_into_menu(play& p) {
  board_menu_into(&p.d->menu, &p.board_menu, p.board_tracks, p.d->game.chosen, p.d->trial);
}

// A lap from the board to race beside the player.
rival board_rival_of(const play& p, ghost_kind kind, const board_rival& r, const char* about) {
  rival one;
  one.kind = kind;
  one.order = rival_order(player_settings(p), p.run->ghost_keys.size(), kind,
                          kind == ghost_kind::kAuthor && p.author_picked);
  std::string why;
  parse_key_script(r.keys.data(), r.keys.size(), &one.keys, &why);
  one.name = (kind == ghost_kind::kNext && !r.player.empty() ? r.player : ghost_kind_word(kind))
                 .substr(0, kGhostNameColumns);
  one.about = about;
  return one;
}

// After the drive's start on a track; again (quietly, nothing asked of the
// board twice) after each restart on it.
void started(play& p, bool again = false) {
  time_trial* trial = &p.d->trial;
  game_state* g = &p.d->game;
  const settings& s = player_settings(p);
  rivals_start(&p.ghosts, s);
  if (!again) {
    p.ghosts.known.clear();
    p.next_asked = false;
    const size_t files = p.run->ghost_keys.size();
    for (size_t i = 0; i < files; ++i) {
      rival one;
      one.order = static_cast<int>(i);
      one.file = true;
      one.keys = p.run->ghost_keys[i];
      one.name = ghost_name(p.run->ghost_files[i]);
      one.about = "--ghost " + p.run->ghost_files[i];
      p.ghosts.known.push_back(std::move(one));
    }
    // The author lap: built in, or the board's.
    rival author;
    author.kind = ghost_kind::kAuthor;
    author.order = rival_order(s, files, ghost_kind::kAuthor, p.author_picked);
    author.name = "author";
    author.about = "the author lap";
    const bool author_asked = p.author_picked || races(s, ghost_kind::kAuthor);
    if (author_asked && builtin_author_keys(g->chosen, &author.keys))
      p.ghosts.known.push_back(std::move(author));
    else if (author_asked && !p.link)
      plat_message("no author lap of %s to race without a board", track_name(g->chosen).c_str());
  }
  rivals_race_known(&p.ghosts, trial, g, again);
  if (p.link) board_tracks_into_menu(p);
  if (const board_track* t = p.link ? listed(p, track_key(g->course.map)) : nullptr)
    if (t->number == 0) trial->medals = board_targets(*t);
  if (!p.link || again) return;
  p.track = track_key(g->course.map);
  // The record and the next rank race once they come; the kept best until then, or if they never
  // do.
  if (races(s, ghost_kind::kRecord)) board_link_ask_record(p.link, p.track);
  if (races(s, ghost_kind::kNext)) board_link_ask_next(p.link, p.track), p.next_asked = true;
  if ((p.author_picked || races(s, ghost_kind::kAuthor)) && !g->chosen.file.empty())
    board_link_ask_author(p.link, p.track);
}

// A lap the board handed over, raced; a newer next rank instead of the old.
void take_rival(play& p, ghost_kind kind, const board_rival& r, const char* about) {
  if (r.track != p.track) return;  // asked for a track driven before
  if (r.keys.empty()) {
    plat_message("%s of this track: %s", about, r.why.c_str());
    return;
  }
  rival one = board_rival_of(p, kind, r, about);
  if (one.keys.empty()) {
    plat_message("%s of this track: its keys are not a key script", about);
    return;
  }
  for (rival& had : p.ghosts.known)
    if (!had.file && had.kind == kind) {
      if (format_key_script(had.keys) == format_key_script(one.keys)) return;  // the same lap
      // The next rank after a new best: a harder rival from the next lap.
      if (rivals_replace(&p.ghosts, &p.d->trial, &p.d->game, one)) {
        plat_message("the ghost races %s now, by %s", about, r.player.c_str());
        had = std::move(one);
      }
      return;
    }
  if (rivals_race(&p.ghosts, &p.d->trial, &p.d->game, one, false)) {
    plat_message(
        "the ghost races %s, by %s%s", about, r.player.c_str(),
        kind == ghost_kind::kNext ? (" (rank " + std::to_string(r.rank) + ")").c_str() : "");
    p.ghosts.known.push_back(std::move(one));
  }
}

void after_frame(play& p, time_trial* trial, bool new_best) {
  if (!p.link) return;
  // Under the menu's title: kept until it closes.
  if (!p.d->menu.open) board_words_frame(&p.words);
  if (new_best) {
    board_link_send(p.link, p.track, format_key_script(trial->best.keys));
    board_best_into_menu(p);
  }
  board_news news;
  if (!board_link_news(p.link, &news)) return;
  for (const std::string& line : news.lines) plat_message("%s", line.c_str());
  // A rank of another track (a best kept there, offered) is in the words alone.
  if (!news.rank.empty() && news.rank_track == p.track) {
    trial_add_to_line(trial, news.rank.c_str());
    // Past the rival above: the next one up.
    if (p.next_asked) board_link_ask_next(p.link, p.track);
  }
  if (!news.shown.empty() && news.shown != news.rank) board_words_set(&p.words, news.shown);
  if (news.record) {
    board_rival r{p.track, news.record_keys, news.record_player, 1, ""};
    take_rival(p, ghost_kind::kRecord, r, "the board's record");
  } else if (news.no_record) {
    plat_message("the board has no record of this track for the ghost%s",
                 p.ghosts.best_stands_in ? "; the best lap kept races" : "");
  }
  for (const board_rival& r : news.next)
    take_rival(p, ghost_kind::kNext, r, "the next rank above you");
  for (const board_rival& r : news.authors) take_rival(p, ghost_kind::kAuthor, r, "the author lap");
  if (news.tracks_came) {
    p.board_tracks = std::move(news.tracks);
    read_board_menu(p);
    // The menu again, as it stands, with the board's tracks.
    const int at = p.d->menu.at;
    const bool open = p.d->menu.open;
    track_menu_load(&p.d->menu, p.d->setup.asset_dir, best_lap_folder(), p.d->game.chosen);
    board_tracks_into_menu(p);
    p.d->menu.open = open;
    if (at < static_cast<int>(p.d->menu.tracks.size())) p.d->menu.at = at;
    if (const board_track* t = listed(p, p.track))
      if (t->number == 0) trial->medals = board_targets(*t);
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
  after_frame(p, &d.trial, new_best);
  if (go_on && d.menu.picked) {
    // Another track, or the same afresh: the board asked again.
    p.chosen = d.menu.tracks[static_cast<size_t>(d.menu.at)].choice;
    p.author_picked = d.menu.author;
    drive_restart(&d, &p.chosen);
    started(p);
  } else if (go_on && d.restart_asked) {
    drive_restart(&d);
    started(p, true);
  }
  return go_on;
}

std::string key_of_picture(const std::string& bytes) {
  const auto map = std::make_unique<uint8_t[]>(kTrackSize * kTrackSize);
  map_of_picture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), map.get());
  return track_key(map.get());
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
    board_setup b{s.board,
                  s.player,
                  token_path(s.board, s.player),
                  outbox_folder(),
                  offered_path(s.board, s.player),
                  best_lap_folder(),
                  find_kept_bests};
    if (s.player.empty()) {
      plat_message("board = %s but no player = NAME in the settings: no laps are sent",
                   s.board.c_str());
    } else if (b.token_file.empty()) {
      plat_message("no HOME or XDG_DATA_HOME: no laps are sent to the board");
      b.player.clear();
    }
    // The board's own tracks, their pictures kept beside the best laps.
    if (!best_lap_folder().empty()) b.tracks_folder = best_lap_folder() + "/tracks";
    b.is_track_key = [](const std::string& word) { return is_track_key(word); };
    b.picture_key = key_of_picture;
    p.link = board_link_start(b);
    board_link_ask_tracks(p.link);
  }
  drive_setup setup;
  setup.asset_dir = run.pictures;
  setup.track = run.track;
  setup.player_drives = true;
  setup.script = run.keys.empty() ? nullptr : &run.keys;  // --keys: played as the player's
  setup.timed = setup.trial_line = true;
  setup.keep_best = true;
  // The best lap races after the others, while there is room.
  setup.ghost_of_best =
      best_lap_races(s) && run.ghost_keys.size() < static_cast<size_t>(kMostGhosts);
  setup.ghost_shown = s.ghost;
  setup.overlay = true;
  setup.shown = desktop_overlay_setup(s);
  setup.restart_key = setup.esc_on_press = true;
  setup.track_menu = true;
  setup.menu_at_start = run.track_menu_first;
  // Paused, G and N still show or hide the ghosts and the map.
  window_while_paused([](void* context) { drive_redraw(static_cast<play*>(context)->d); }, &p);
  drive_start(&d, setup);
  started(p);
  plat_run_frames(frame, &p);
  // A lap handed over just before the end is still kept, and told.
  lap_keeper_stop(&keeper);
  for (const lap_kept& done : lap_keeper_take(&keeper)) trial_lap_kept(&d.trial, &d.game, done);
  window_while_paused(nullptr, nullptr);  // the run's state goes with this call
  drive_end(&d);
  if (p.link) board_link_stop(p.link);
  p.link = nullptr;
}
