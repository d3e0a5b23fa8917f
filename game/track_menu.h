// The track menu: the built-in tracks side by side over the picture, each
// with its name, its map, the player's best lap on it and the medal that lap
// earns, its theoretical best and the board's record; the arrows move,
// Enter picks, R picks it with its author lap to race, T opens and closes it.
// Past three tracks the arrows page through them. It lives in the
// layer over the shown picture (plat_overlay), never in video memory, and
// the drive keeps every key but Esc from the game while it is open, so the
// car stands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/medals.h"
#include "game/track_choice.h"
#include "game/track_inset.h"

struct menu_track {
  track_choice choice;
  std::string name;
  std::unique_ptr<track_inset> map;
  long best_frames = 0;   // the best lap kept on it; 0: none
  long ideal_frames = 0;  // the sum of the best sectors kept with it; 0: none
  medal earned = medal::kNone;
  medal_times medals;
  // A track of the board's: its key there. The board's record (0: none, or
  // no board) is shown for the board's tracks and the built-in ones alike.
  std::string board_key;
  long record_frames = 0;
  bool author_lap = false;  // it has an author lap to race (R)
};

struct track_menu {
  bool open = false;
  int at = 0;             // the track the arrows are on
  bool picked = false;    // Enter or R: the program starts the drive on tracks[at]
  bool author = false;    // R picked it: the author lap races as the first ghost
  bool extended = false;  // an E0h prefix came, the next byte is a grey key's
  std::vector<menu_track> tracks;
};

// The built-in tracks, their pictures from asset_dir as the game reads them
// (the built-in copies where none is there), their best laps from best_folder
// (empty: none kept) as they stand, never moved or written. at: the track
// the arrows start on.
void track_menu_load(track_menu* menu, const char* asset_dir, const std::string& best_folder,
                     const track_choice& at);

// One more track after those there: a picture of a track (a board's, kept
// as a file), its map and its best lap read as track_menu_load reads them;
// the arrows go to it when it is the track driven (at). False, and the menu
// as it was, when the picture cannot be read.
bool track_menu_add(track_menu* menu, menu_track track, const std::string& best_folder,
                    const track_choice& at);

// A byte from the keyboard while the menu is open, or T: what it does to the
// menu. True when the menu takes it (it reaches no game).
bool track_menu_key(track_menu* menu, uint8_t byte);

// The menu over the layer, when it is open.
void track_menu_draw(const track_menu& menu, uint8_t* layer);

// "Ice Ring" for a built-in track; a picture's file name for one's own.
std::string track_name(const track_choice& choice);
// The same as the first screen says it: "Track 2  Frozen Lake", "mine.pcx".
std::string track_title(const track_choice& choice);
