// The player's token on a board, kept where the game keeps its data, as
// vantrel-board submit keeps it: in $XDG_DATA_HOME/vantrel/ (else
// ~/.local/share/vantrel/), one file for each board and name,
// board-<16 hex digits>.token, the digits the start of the SHA-256 of the
// board's URL (without a slash at its end), a newline and the name in
// lowercase; readable by the player alone (0600). The file is a comment line
// naming the player and the board, then the token on a line of its own.
#pragma once

#include <string>

// The board's URL as the tokens name it: without slashes at its end.
std::string board_url(const std::string& url);

// The file of that name's token on that board, or empty when there is no
// data folder.
std::string token_path(const std::string& board, const std::string& name);

// The file of the laps that name has offered that board (beside its token's,
// board-<16 hex digits>.sent): a line each, the track's key and the SHA-256
// of the lap's keys, so the game offers a kept best once. Empty when there
// is no data folder.
std::string offered_path(const std::string& board, const std::string& name);

// A token of the client's own making, for a name's registration: 128 bits
// from the system's random source, as 32 hex digits, as the board makes one.
std::string new_board_token();

// The file the token asked for with a name's registration is kept in until
// the board answers (beside the token's, board-<16 hex digits>.asked): a
// registration whose answer was lost is asked again with it.
std::string asked_path(const std::string& token_file);

// The token in the file, or false.
bool read_token(const std::string& path, std::string* token);

// Writes the token's file; false with *why.
bool keep_token(const std::string& path, const std::string& board, const std::string& name,
                const std::string& token, std::string* why);
