// The desktop game's run with what its player adds to it: another lap raced
// as the ghost (vantrel --ghost FILE, or the board's record with
// ghost = record), and a board (board = URL, player = NAME) that each new
// best lap is sent to in the background, its rank shown on the trial's line
// when it comes.
#pragma once

#include <string>
#include <vector>

#include "desktop/settings.h"
#include "game/track_choice.h"
#include "input/key_script.h"

struct desktop_run {
  const char* pictures = nullptr;
  const track_choice* track = nullptr;
  const settings* player = nullptr;
  // vantrel --ghost FILE: its keys and the file's name; empty: none.
  std::vector<key_event> ghost_keys;
  std::string ghost_file;
  // vantrel --keys FILE: played as the player's keys; empty: none.
  std::vector<key_event> keys;
};

// Runs the game to its end, the board's link stopped after the last frame.
void run_desktop_game(const desktop_run& run);
