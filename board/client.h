// The board from the command line: a lap sent, a table read, a row's keys
// fetched, a player's key kept, against any board's URL, through the
// clients' link (client/: libcurl, the token file, the board's error line).
//
//   vantrel-board submit FILE [--board URL] --track N|FILE.pcx|NAME|KEY [--name NAME]
//                             [--player NAME]
//   vantrel-board top [--board URL] --track ... [--limit N]
//   vantrel-board ghost [--board URL] --track ... [--rank R] -o FILE
//   vantrel-board login [--board URL] [--player NAME] [--key-file FILE]
//
// --board and --player, left out, are the settings file's board = and
// player =. A player's key (the token) is kept where the game keeps it
// (client/board_account.h); the first submit registers the name, and login
// keeps a key the player has already (from the page, or another machine),
// checked with the board first.
#pragma once

#include <string>
#include <vector>

// Runs the command; its exit status (0 done, 1 refused or failed, 2 a
// command line that makes no sense), having said what happened.
int client_command(const std::string& command, const std::vector<std::string>& args);

// The usage lines of the four commands.
extern const char* const kClientUsage;
