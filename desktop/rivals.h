// The laps the desktop game races beside the player, besides the best lap
// kept: the --ghost files, the track's author lap, and the board's record and
// next rank above the player, which come later from the board's link. They
// race in one order, the first the target of the gaps: the files first, then
// the settings' kinds as ghost = names them (an author lap picked in the
// menu before them all); the best lap kept races after them while there is
// room. With ghost = record or next and no best, the best lap kept stands in
// until the first of the board's comes, which takes its place.
#pragma once

#include <string>
#include <vector>

#include "desktop/settings.h"
#include "game/game.h"
#include "game/time_trial.h"
#include "input/key_feed.h"

struct rival {
  int order = 0;  // its place among them (rival_order)
  ghost_kind kind = ghost_kind::kBest;
  bool file = false;  // a --ghost file's
  std::vector<key_event> keys;
  std::string name;   // in the legend
  std::string about;  // for a message: "--ghost fast.keys", "the board's record"
};

struct rivals {
  std::vector<rival> known;  // for the track driven, in no order
  std::vector<int> raced;    // the orders of those racing, slot by slot (the best lap's not)
  bool best_stands_in = false;
};

// Whether the best lap races: asked for, or standing in for the board's laps.
bool best_lap_races(const settings& s);

// The place of a --ghost file (0 on) or a settings kind among `files` files;
// an author lap picked in the menu (picked) is first of all.
int rival_order(const settings& s, size_t files, ghost_kind kind, bool picked = false);

// After the drive's start on a track: none racing yet, the best lap kept
// standing in for the board's if the settings ask so.
void rivals_start(rivals* r, const settings& s);

// Races one, in its place: false with a line through plat_message (unless
// quiet) when its keys drive no lap here or there is no room.
bool rivals_race(rivals* r, time_trial* trial, game_state* g, const rival& one, bool quiet);

// Races every one known, in order (after a restart, on the same track).
void rivals_race_known(rivals* r, time_trial* trial, game_state* g, bool quiet);

// A newer lap for the kind already racing (the next rank above, once the
// player has passed the last): it races instead from the player's next lap.
// False when none of that kind races.
bool rivals_replace(rivals* r, time_trial* trial, game_state* g, const rival& one);
