/*
 * Keeps the board's own tracks as menu entries apart from the menu itself, so that a reloaded menu
 * can be filled from them without reading files. Reading builds the entries, the trial's best is
 * laid over the one driven, and the last step appends copies to the menu. An entry is matched to
 * the track driven by its picture's path.
 */
#include "desktop/board_menu.h"

#include <memory>
#include <utility>

#include "game/best_lap.h"
#include "game/track_inset.h"

medal_times board_targets(const board_track& t) { return {t.author, t.gold, t.silver, t.bronze}; }

void board_menu_read(track_menu* board_menu, const std::vector<board_track>& tracks,
                     const std::string& best_folder, const track_choice& driven) {
  board_menu->tracks.clear();
  for (const board_track& t : tracks) {
    if (t.number != 0 || t.picture.empty()) continue;
    menu_track m;
    m.choice = track_choice{1, t.picture};
    // A track without a name shows the first 8 characters of its key.
    m.name = t.name.empty() ? t.key.substr(0, 8) : t.name;
    m.medals = board_targets(t);
    m.board_key = t.key;
    m.record_frames = t.record_frames;
    m.author_lap = t.author_lap;
    track_menu_add(board_menu, std::move(m), best_folder, driven);
  }
}

void board_menu_best(track_menu* board_menu, const track_choice& driven, const time_trial& t) {
  // A built-in track has an empty file and so matches no entry here, as each has a picture.
  for (menu_track& m : board_menu->tracks)
    if (m.choice.file == driven.file && t.have_best) {
      m.best_frames = t.best.lap.frames();
      m.ideal_frames = theoretical_best(t.best);
      m.earned = medal_for(m.best_frames, m.medals);
    }
}

void board_menu_into(track_menu* menu, track_menu* board_menu,
                     const std::vector<board_track>& tracks, const track_choice& driven,
                     const time_trial& trial) {
  for (menu_track& m : menu->tracks)
    for (const board_track& t : tracks)
      if (m.choice.file.empty() && t.number == m.choice.number) m.record_frames = t.record_frames;
  board_menu_best(board_menu, driven, trial);
  for (const menu_track& m : board_menu->tracks) {
    menu_track copy;
    copy.choice = m.choice;
    copy.name = m.name;
    // The map has a single owner, so the entry is copied field by field; a field added to
    // menu_track must be added here too.
    if (m.map) copy.map = std::make_unique<track_inset>(*m.map);
    copy.best_frames = m.best_frames;
    copy.ideal_frames = m.ideal_frames;
    copy.earned = m.earned;
    copy.medals = m.medals;
    copy.board_key = m.board_key;
    copy.record_frames = m.record_frames;
    copy.author_lap = m.author_lap;
    // Taken before the push, the size is the copy's index: with 12 entries there, it becomes 12.
    if (m.choice.file == driven.file) menu->at = static_cast<int>(menu->tracks.size());
    menu->tracks.push_back(std::move(copy));
  }
}
