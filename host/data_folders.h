// The player's folders on the host, as the desktop's conventions name them:
// where a program keeps its data and its settings, and where pictures go.
// Each is an absolute folder or empty: a relative $XDG_* or $HOME counts as
// unset, so no file of ours lands wherever the program happened to start.
#pragma once

#include <string>

// $XDG_DATA_HOME, else $HOME/.local/share.
std::string data_home();
// $XDG_CONFIG_HOME, else $HOME/.config.
std::string config_home();
// $XDG_PICTURES_DIR, else the pictures folder named in the desktop's
// user-dirs.dirs (under config_home()), if it is a folder; ends in '/'.
// Empty when none is: the current folder.
std::string pictures_folder();
