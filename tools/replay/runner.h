// The runner: the game's own frame loop on whatever machine it is linked
// with, its keys from a script or from the player, its frames, pictures and
// car written out.
#pragma once

#include <string>
#include <vector>

#include "game/key_script_file.h"
#include "input/key_script.h"
#include "tools/replay/options.h"

// Runs the game with the options' keys and outputs. With options.record the
// player's keys are written down instead, each at the frame that saw it;
// otherwise only the script's keys reach the game, and of the player's only
// Esc, which ends the run. Returns the exit status: 0, or 1 after a one-line
// message when an output cannot be written or a picture's frame never came.
int run_replay(const replay_options& options, const std::vector<key_event>& events);
