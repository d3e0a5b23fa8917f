// The board from the command line: a lap sent, a table read, a row's keys
// fetched, against any board's URL.
//
//   vantrel-board submit FILE --board URL --track N|FILE.pcx|KEY --player NAME
//   vantrel-board top --board URL --track ... [--limit N]
//   vantrel-board ghost --board URL --track ... [--rank R] -o FILE
//
// A player's token is kept where the game keeps its own files,
// $XDG_DATA_HOME/vantrel/ (else ~/.local/share/vantrel/), one file for each
// board and name, readable by the player alone; the first submit registers
// the name.
#pragma once

#include <string>
#include <vector>

// Runs the command; its exit status (0 done, 1 refused or failed, 2 a
// command line that makes no sense), having said what happened.
int client_command(const std::string& command, const std::vector<std::string>& args);

// The usage lines of the three commands.
extern const char* const kClientUsage;
