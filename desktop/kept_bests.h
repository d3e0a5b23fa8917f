// The best laps kept in the data folder (game/best_lap.h), every track's,
// found for the board's link to offer: each file's replay line names its
// track (a built-in one by its number, a picture by its path), and the lap
// is proved on that track before it is offered. Run on the link's thread,
// never the frame's: it reads files and drives laps.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "client/board_link.h"

// The proved kept bests in the folder's best-<16 hex digits>.keys files, in
// the order of their names. One passed over is told in one line in *lines:
// a file that cannot be read or proved, a track picture that is gone. Files
// are only read, never moved: the game sets a bad one aside when it drives
// its track. Stops early once *stop is set.
std::vector<kept_offer> find_kept_bests(const std::string& folder, const std::atomic<bool>* stop,
                                        std::vector<std::string>* lines);
