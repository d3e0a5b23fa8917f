// The board's settings file (serve --config FILE, and the package's
// /etc/vantrel-board/board.conf): every option of serve, each as a line
// `name = value` with the option's name without its dashes.
//
//   # /etc/vantrel-board/board.conf
//   db = /var/lib/vantrel-board/board.sqlite
//   listen = 127.0.0.1:8080
//   laps-per-player = 30
//
// A # at the start of a line or after a space starts a comment; blank lines
// are nothing. The file is read before the command line, which wins. Unlike
// the game's settings, a line the board cannot use stops it from starting:
// a server run with a setting it did not take is worse than none running.
#pragma once

#include <string>

#include "board/config.h"

// Reads the file at path into *config; false with *why "FILE:LINE: what"
// (or "FILE: what" when it cannot be read) at the first line it cannot use.
bool read_board_settings(const std::string& path, board_config* config, std::string* why);

// The setting's name of an option ("laps-per-player" for --laps-per-player).
std::string setting_name(const board_option& option);
