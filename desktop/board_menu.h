// The board's tracks in the track menu: the record beside each built-in
// track, and the board's own tracks after them, from the pictures the link
// kept, with the medals of their targets. Their entries are read once, when
// the board's list comes, and copied into the menu each time the drive starts
// it afresh, so that no restart reads them all again.
#pragma once

#include <string>
#include <vector>

#include "client/board_link.h"
#include "game/medals.h"
#include "game/time_trial.h"
#include "game/track_menu.h"

// A board track's targets as medals.
medal_times board_targets(const board_track& track);

// The entries of the board's own tracks with a kept picture into
// *board_menu (its tracks only), their best laps read from best_folder.
void board_menu_read(track_menu* board_menu, const std::vector<board_track>& tracks,
                     const std::string& best_folder, const track_choice& driven);

// The entry of the track driven, when it is one of them: its best lap as the
// trial holds it now.
void board_menu_best(track_menu* board_menu, const track_choice& driven, const time_trial& trial);

// Into the menu as the drive loaded it: the records of the built-in tracks,
// then the board's own (the one driven with the trial's best, the arrows on it).
void board_menu_into(track_menu* menu, track_menu* board_menu,
                     const std::vector<board_track>& tracks, const track_choice& driven,
                     const time_trial& trial);
