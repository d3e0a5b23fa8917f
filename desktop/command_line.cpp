/*
 * Walks the words once from left to right, filling the options as it goes and stopping at the
 * first bad one, so what was set before it stays set. A value comes after = or as the next word,
 * which is then used up. A repeated --track or --keys replaces the earlier value, while --ghost
 * adds to a list.
 */
#include "desktop/command_line.h"

#include <cstring>

#include "game/time_trial.h"

bool parse_game_options(int argc, char** argv, game_options* options, std::string* error) {
  // Each option a word of its own; one that takes a value adds a case here.
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
      options->help = true;
    } else if (std::strcmp(word, "--version") == 0) {
      options->version = true;
    } else if (std::strcmp(word, "--track") == 0 || std::strncmp(word, "--track=", 8) == 0) {
      // "--track" is 7 characters, so word[7] is either = or the closing null. The next word is
      // taken as the value even if it looks like an option.
      const char* value = word[7] == '=' ? word + 8 : i + 1 < argc ? argv[++i] : nullptr;
      if (!value) {
        *error = "--track: needs a track number or a picture";
        return false;
      }
      std::string why;
      if (!parse_track_choice(value, &options->track, &why)) {
        *error = "--track " + std::string(value) + ": " + why;
        return false;
      }
      options->track_given = true;
    } else if (std::strcmp(word, "--ghost") == 0 || std::strncmp(word, "--ghost=", 8) == 0 ||
               std::strcmp(word, "--keys") == 0 || std::strncmp(word, "--keys=", 7) == 0) {
      // The fourth character tells --ghost from --keys, the only two options that reach here.
      const bool ghost = word[3] == 'h';
      const size_t length = ghost ? 7 : 6;
      const char* value = word[length] == '=' ? word + length + 1
                          : i + 1 < argc      ? argv[++i]
                                              : nullptr;
      // An empty value is refused too: an empty options->keys means that no script was given.
      if (!value || !*value) {
        *error = std::string(ghost ? "--ghost" : "--keys") + ": needs a key script";
        return false;
      }
      if (!ghost) {
        options->keys = value;
      } else if (options->ghosts.size() == static_cast<size_t>(kMostGhosts)) {
        *error = "--ghost " + std::string(value) + ": at most " + std::to_string(kMostGhosts) +
                 " ghosts race at once";
        return false;
      } else {
        options->ghosts.push_back(value);
      }
    } else {
      *error = std::string(word) + (word[0] == '-' ? ": unknown option" : ": unexpected argument");
      return false;
    }
  }
  return true;
}
