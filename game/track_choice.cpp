/*
 * Turns the word given for a track into a track_choice, a built-in number or a picture's path, and
 * turns that choice back into a path to open, a description or an option for a command line. A
 * non-empty file wins throughout; number counts only when file is empty. Parsing accepts a file
 * name without opening it, so a mistyped one is caught only by track_choice_readable.
 */
#include "game/track_choice.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/read_file.h"
#include "host/whole_number.h"
#include "track/track_list.h"

bool parse_track_choice(const std::string& word, track_choice* choice, std::string* error) {
  // One to three digits make a track number; anything longer is a file name, so "12" is a track
  // but "1000" and "./12" are files.
  const bool digits =
      !word.empty() && word.size() < 4 && word.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) {
    if (word.empty()) {
      *error = "--track needs a track number or a picture";
      return false;
    }
    *choice = track_choice{1, word};
    return true;
  }
  long number = 0;
  std::string why;
  // On failure *choice keeps its old value, and the message built here replaces why.
  if (!parse_whole(word, 1, kBuiltinTrackCount, &number, &why) ||
      !find_builtin_track(static_cast<int>(number))) {
    *error = "there is no track " + word + "; the built-in tracks are 1 to " +
             std::to_string(kBuiltinTrackCount) + ", or give a track picture (FILE.pcx)";
    return false;
  }
  *choice = track_choice{static_cast<int>(number), ""};
  return true;
}

std::string picture_path(const char* asset_dir, const char* name) {
  if (!asset_dir || !*asset_dir) return name;
  std::string path = asset_dir;
  if (path.back() != '/') path += '/';
  return path + name;
}

// The player's own path is used as given, without asset_dir; an unknown number falls back to the
// first built-in picture.
std::string track_picture_path(const track_choice& choice, const char* asset_dir) {
  if (!choice.file.empty()) return choice.file;
  const builtin_track* t = find_builtin_track(choice.number);
  return picture_path(asset_dir, t ? t->picture : kBuiltinTracks[0].picture);
}

bool track_choice_readable(const track_choice& choice, std::string* error) {
  if (choice.file.empty()) return true;
  // A PNG first, whether it can be read or not: it is the player's painting,
  // which the track tool makes into a track picture.
  const std::string& f = choice.file;
  // The ending matches in either case: "art/My.PNG" suggests "art/My.pcx".
  if (f.size() > 4 && strcasecmp(f.c_str() + f.size() - 4, ".png") == 0) {
    const std::string pcx = f.substr(0, f.size() - 4) + ".pcx";
    *error = f + ": a PNG is not a track picture; import it first with vantrel-track import " +
             shell_word(f) + " -o " + shell_word(pcx) + ", then drive --track " + shell_word(pcx);
    return false;
  }
  // Read whole here, so that a pipe, a device or a huge file is refused
  // before the game starts rather than waited on when the track is drawn.
  std::string bytes, why;
  // The bytes are dropped: this proves the file can be read, not that it holds a picture.
  if (!host_read_file(choice.file, kMaxReadBytes, &bytes, &why)) {
    *error = choice.file + ": cannot open the track: " + why;
    return false;
  }
  return true;
}

std::string describe_track_choice(const track_choice& choice) {
  if (!choice.file.empty()) return choice.file;
  const builtin_track* t = find_builtin_track(choice.number);
  return "track " + std::to_string(choice.number) + (t ? std::string(" (") + t->name + ")" : "");
}

std::string track_option(const track_choice& choice, bool lasting) {
  if (choice.file.empty())
    return choice.number == 1 ? "" : "--track " + std::to_string(choice.number);
  char absolute[PATH_MAX];
  // A lasting option must work from another folder, so a relative path is made absolute; if
  // realpath fails, the path stays as given.
  const bool made = lasting && choice.file[0] != '/' && realpath(choice.file.c_str(), absolute);
  return "--track " + shell_word(made ? absolute : choice.file);
}

std::string shell_word(const std::string& word) {
  // An empty word must be quoted too, or the shell would drop it.
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_-./+,:@%=") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // reopens them: it's becomes 'it'\''s'.
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
