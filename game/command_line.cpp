#include "game/command_line.h"

#include <cstring>

bool parse_game_options(int argc, char** argv, game_options* options, std::string* error) {
  // Each option a word of its own; one that takes a value adds a case here.
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
      options->help = true;
    } else if (std::strcmp(word, "--version") == 0) {
      options->version = true;
    } else {
      *error = std::string(word) + (word[0] == '-' ? ": unknown option" : ": unexpected argument");
      return false;
    }
  }
  return true;
}
