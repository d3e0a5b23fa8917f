// A track of the player's own on which no lap can be timed is played all the
// same, after one line saying why (the words of the track check).
#pragma once

#include <string>

#include "game/track_choice.h"

// "FILE: no black finish line under the start at (75, 182); no lap can be
// timed on it, ..." for a chosen picture whose map breaks the game's lap
// rule (game/lap_rule.h); empty when a lap can be timed, for a built-in track,
// and for a picture that cannot be read (refused before this is asked).
std::string no_lap_warning(const track_choice& choice);
