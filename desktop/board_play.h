// The desktop game's run with what its player adds to it: other laps raced
// as ghosts (vantrel --ghost FILE, the board's record with ghost = record, or
// beside the best lap with ghost = best, record), and a board (board = URL, player = NAME) that
// each new best lap is sent to in the background, its rank shown on the trial's line when it comes.
#pragma once

#include <string>
#include <vector>

#include "desktop/settings.h"
#include "game/track_choice.h"
#include "input/key_script.h"

struct desktop_run {
  const char* pictures = nullptr;
  const track_choice* track = nullptr;
  bool track_menu_first = false;  // the track menu opens before the first drive
  const settings* player = nullptr;
  // vantrel --ghost FILE, each: its keys and the file's name, raced in this order.
  std::vector<std::vector<key_event>> ghost_keys;
  std::vector<std::string> ghost_files;
  // vantrel --keys FILE: played as the player's keys; empty: none.
  std::vector<key_event> keys;
};

// Runs the game to its end, the board's link stopped after the last frame.
void run_desktop_game(const desktop_run& run);
