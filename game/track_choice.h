// Which track a run drives: one of the built-in tracks by its number, or a
// track picture of the player's own. The game, the runner and the
// auto-driver take it from the same option, --track N or --track FILE.pcx.
#pragma once

#include <string>

struct track_choice {
  int number = 1;    // a built-in track (track/track_list.h)
  std::string file;  // not empty: this picture instead, the path as given
};

// "2" chooses built-in track 2; anything else is taken as a picture's path.
// On a number with no track, or an empty word, returns false with *error
// saying which tracks there are.
bool parse_track_choice(const std::string& word, track_choice* choice, std::string* error);

// A picture's file name in asset_dir (nullptr or "": the current folder).
std::string picture_path(const char* asset_dir, const char* name);

// The picture to load: the chosen file as given, or the built-in track's
// picture in asset_dir (nullptr or "": the current folder).
std::string track_picture_path(const track_choice& choice, const char* asset_dir);

// For a chosen file: false with *error ("FILE: cannot open: ...") when it
// cannot be read, or is a PNG (which says how to import it), so that a
// program can refuse before it starts. A built-in
// track always can be: its picture is compiled in.
bool track_choice_readable(const track_choice& choice, std::string* error);

// "track 2 (Frozen Lake)" or the file, for messages and headers.
std::string describe_track_choice(const track_choice& choice);

// The words that choose this track on a command line a player copies:
// "--track 2", or "--track PATH" with the picture's path quoted for the
// shell when it must be; nothing for track 1, every program's default. lasting: the path made
// absolute, for a line kept in a file far from the folder it was given in (as given when it cannot
// be).
std::string track_option(const track_choice& choice, bool lasting = false);

// A word as a POSIX shell reads it back: as it is when it holds only plain
// characters, else in single quotes.
std::string shell_word(const std::string& word);
