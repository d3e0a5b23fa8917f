// The author laps: the auto-driver's lap of each built-in track, whose time
// is the track's author time (game/medals.h). They are compiled into every
// program (assets/builtin.h), so the game races them as a ghost and the board
// serves them with no file beside either.
#pragma once

#include <string>
#include <vector>

#include "game/track_choice.h"
#include "input/key_feed.h"

// The key script of built-in track `number`'s author lap, as committed; ""
// when that track has none (or there is no such track).
std::string builtin_author_script(int number);

// The keys of the chosen track's author lap (a whole run from frame 0, as a
// ghost is given them). False for a track with none: a picture of the
// player's own, whose author lap, if any, is the board's to hand over.
bool builtin_author_keys(const track_choice& track, std::vector<key_event>* keys);
