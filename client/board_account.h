// The player's token on each board, kept where the game keeps its data: the
// file board-tokens in $XDG_DATA_HOME/vantrel/ (else ~/.local/share/vantrel/),
// readable by the player alone (0600). One line a board and player:
//
//   BOARD-URL <TAB> NAME <TAB> TOKEN
//
// the URL without a slash at its end, the name as the board took it. The
// desktop game and vantrel-board submit both read and write it here.
#pragma once

#include <string>

// The file's path, or empty when there is no data folder.
std::string tokens_path();

// The board's URL as the file names it: without slashes at its end.
std::string board_url(const std::string& url);

// The token of that name (without regard to case) on that board, or false.
bool read_token(const std::string& path, const std::string& board, const std::string& name,
                std::string* token);

// Adds or replaces that board and name's token; false with *why.
bool keep_token(const std::string& path, const std::string& board, const std::string& name,
                const std::string& token, std::string* why);
